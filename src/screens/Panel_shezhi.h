// The settings screen of the main menu: six toggles saved the moment they change, the channel's
// service text, and a hidden tap area that brings up the developer menu on the twentieth tap.
#pragma once

#include <memory>
#include <string>

#include "ui/CustomSettingToggle.h"
#include "ui/PanelBase.h"

class Panel_shezhi : public PanelBase {
  public:
    static constexpr int DEBUG_TAPS = 20;

    void dispose() override;
    std::string getSourceName() override { return "ui://main/Panel_shezhi"; }
    std::string PANEL_NAME() const override { return "Panel_shezhi"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    std::shared_ptr<plat::ui::TextField> textKefu;
    std::shared_ptr<plat::ui::Loader> debugNode;
    std::shared_ptr<CustomSettingToggle> buttonSound, buttonMusic, buttonVideoRecord, buttonEffect, buttonJoystick,
        buttonDamageNumber;
    std::shared_ptr<plat::ui::Button> buttonBack;

    int debugTaps() const { return debugTaps_; }
    void on_click_buttonBack();

  private:
    void initDebug();
    int debugTaps_ = 0;
};
