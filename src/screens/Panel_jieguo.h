// The result screen: the run's figures, the weapons ranked by damage, the climb title, the
// statistics of tower defence and tower climb; OK ends the run and returns to the main menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PanelBase.h"

class EntityWeapon;

class Panel_jieguo : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_jieguo";
    static constexpr int INFO_CELLS = 4;

    Panel_jieguo();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_jieguo"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    std::shared_ptr<plat::ui::Loader> spriteRole;
    std::shared_ptr<plat::ui::TextField> textRoleName;
    std::shared_ptr<plat::ui::TextField> textMapName;
    std::shared_ptr<plat::ui::TextField> textTitle;
    std::shared_ptr<plat::ui::Button> buttonOk;
    std::shared_ptr<plat::ui::List> listSkill;
    std::shared_ptr<plat::ui::List> listInfo;

    bool success = false;
    // The run's weapons, most damage first.
    std::vector<EntityWeapon*> weapons;

    void on_click_buttonOk();

    // The title of an info cell.
    static std::string infoText(int index);

  private:
    void sendStatistics();
    bool confirmed_ = false;
};
