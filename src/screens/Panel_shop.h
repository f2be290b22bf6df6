// The in-run skill shop: the run's skill offer or the potion list in one list with two tabs, a
// rewarded redraw of the offer and the evolution recipes.
#pragma once

#include <memory>
#include <string>

#include "ui/PanelBase.h"

class Panel_shop : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_shop";
    static constexpr const char* AD_RND_SHOP = "rnd_shop_skill";
    Panel_shop();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_shop"; }
    void getExportNodeNames() override;
    void onLoaded() override;

    // The skill manager's shop call opens this screen.
    static void fillSeam();

    // Tab index 0 shows skills, any other index potions.
    bool isSkillTab() const;
    int skillCount() const;
    int waterCount() const;

    void on_click_buttonWater();
    void on_click_buttonSkill();
    void on_click_buttonBuyRetry();
    void on_click_buttonSuper();
    void on_click_buttonBack();

    std::shared_ptr<plat::ui::Button> buttonWater, buttonSkill, buttonBuyRetry, buttonSuper, buttonBack;
    std::shared_ptr<plat::ui::Node> emptyTip;
    std::shared_ptr<plat::ui::List> listSkill;
    plat::ui::Controller* tab = nullptr;

  private:
    void renderCell(int i, const plat::ui::NodePtr& cell);
    void setCount(int n);
};
