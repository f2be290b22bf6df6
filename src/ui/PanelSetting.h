// The title screen's settings: music, sound effects and recording switches, the channel's
// advanced settings and service address, and a hidden tap target for the developer menu. It lives
// in a package of its own, loaded when the screen first opens.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class ScaleButton;

class PanelSetting : public PanelBase {
  public:
    static constexpr int DEBUG_TAPS = 20;

    PanelSetting() { bOpenAndCloseAnim = true; }
    std::string getSourceName() override { return "ui://PanelSetting/PanelSetting"; }
    std::string PANEL_NAME() const override { return "设置界面"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    plat::ui::Controller* musicCtrl = nullptr;
    plat::ui::Controller* soundCtrl = nullptr;
    plat::ui::Controller* videoRecordCopCtrl = nullptr;
    plat::ui::Controller* videoRecordUsrCtrl = nullptr;

    std::shared_ptr<plat::ui::Loader> debugNode;
    std::shared_ptr<plat::ui::Button> buttonClose;
    ScaleButton* buttonSwitchMusic = nullptr;
    ScaleButton* buttonSwitchEffect = nullptr;
    ScaleButton* buttonSwithchVideo = nullptr;
    std::shared_ptr<plat::ui::Button> LB_buttonNativeBannerGo, buttonAdvanceSetting;
    std::shared_ptr<plat::ui::TextField> labelMail;

    int debugTaps() const { return debugTaps_; }

    void on_click_buttonClose();
    void on_click_buttonSwitchMusic();
    void on_click_buttonSwitchEffect();
    void on_click_buttonSwithchVideo();
    void on_click_LB_buttonNativeBannerGo();
    void on_click_buttonAdvanceSetting();

  private:
    void fill();
    void initDebug();
    int debugTaps_ = 0;
};
