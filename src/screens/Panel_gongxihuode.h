// The reward notice: one item with its count; confirming grants it unless the caller already did
// (reason "ONLY_SHOW"). Carries the "award_item" native block. Its disposal ends the tap
// challenge's hold on the battle.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class ComNativeAd;

class Panel_gongxihuode : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_gongxihuode";
    static constexpr const char* AD_NATIVE = "award_item";
    Panel_gongxihuode();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_gongxihuode"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // Every reward notice call of the managers opens one of these.
    static void fillSeam();

    void on_click_buttonOk();
    void on_click_buttonClose() { on_click_buttonOk(); }
    void on_click_buttonNativePanel();
    void on_click_buttonNativeDownload();
    void on_click_buttonNativeClose();

    std::shared_ptr<ComNativeAd> comAd;
    std::shared_ptr<plat::ui::Loader> spriteIcon, advIcon;
    std::shared_ptr<plat::ui::TextField> textCount, advTitle, advDesc;
    std::shared_ptr<plat::ui::Button> buttonOk, buttonClose, buttonNativePanel, buttonNativeDownload,
        buttonNativeClose;
    std::shared_ptr<plat::ui::Component> comNativeAd;

  private:
    void initNative();
    bool granted_ = false;
};
