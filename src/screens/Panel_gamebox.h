// The bonus box: freezes the battle, shows the "game_box" native block and offers a video that
// grants a level-up draft. Its context is the floating box's restart, run at disposal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/PanelBase.h"

class ComNativeAd;

class Panel_gamebox : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_gamebox";
    static constexpr const char* AD_FREE_LVUP = "free_lvup2";
    static constexpr const char* AD_NATIVE = "game_box";
    Panel_gamebox();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_gamebox"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // The HUD's bonus box opens this screen.
    static void fillSeam();

    void on_click_buttonAdLvup();
    void on_click_buttonClose();
    void on_click_buttonNativePanel();
    void on_click_buttonNativeDownload();
    void on_click_buttonNativeClose();

    std::shared_ptr<ComNativeAd> comAd;
    std::shared_ptr<plat::ui::Button> buttonAdLvup, buttonNativePanel, buttonNativeDownload, buttonNativeClose,
        buttonClose;
    std::shared_ptr<plat::ui::Component> comNativeAd;
    std::shared_ptr<plat::ui::Loader> advIcon;
    std::shared_ptr<plat::ui::TextField> advTitle, advDesc;
};
