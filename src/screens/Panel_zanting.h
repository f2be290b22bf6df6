// The in-run pause screen: holds pause bit 64, the run's setting toggles, the hero's weapon and item
// groups, continue, leave (after a confirmation, as a lost run without revive) and a hidden tap area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PanelBase.h"

class CustomSettingToggle;

class Panel_zanting : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_zanting";
    static constexpr int PAUSE_BIT = 64;
    static constexpr int DEBUG_TAPS = 20;
    static constexpr int MAX_GROUPS = 6;

    Panel_zanting() = default;
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_zanting"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    // Installs the screen behind the HUD's settings seam.
    static void fillSeam();

    std::shared_ptr<plat::ui::List> listWeapon;
    std::shared_ptr<plat::ui::List> listItem;
    std::shared_ptr<plat::ui::Button> buttonContinue;
    std::shared_ptr<CustomSettingToggle> buttonSound;
    std::shared_ptr<CustomSettingToggle> buttonMusic;
    std::shared_ptr<CustomSettingToggle> buttonVideoRecord;
    std::shared_ptr<CustomSettingToggle> buttonEffect;
    std::shared_ptr<CustomSettingToggle> buttonJoystick;
    std::shared_ptr<CustomSettingToggle> buttonDamageNumber;
    std::shared_ptr<plat::ui::Button> buttonBack;
    std::shared_ptr<plat::ui::Loader> debugNode;

    int debugTapCount = 0;
    std::vector<int> weaponGroups, itemGroups;

    void on_click_buttonContinue();
    void on_click_buttonBack();

  private:
    void fillLists();
    void onDebugTap();
    void leaveRun();
    void stayInRun();
};
