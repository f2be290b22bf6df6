// The level-up choice: one card per drawn skill, a free skip and reroll counted on the hero, two
// rewarded videos (take every card, reroll again), a native advert card in place of a fourth card,
// the evolution recipes and the hero's current weapon and item groups. Holds pause bit 32 from its
// request to its disposal, which announces "CLOSE_LVUP_PANEL".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screens/ScreenAssets.h"
#include "ui/PanelBase.h"

class Hero;

class Panel_shengji : public PanelBase {
  public:
    static constexpr const char* URL = "ui://main/Panel_shengji";
    static constexpr const char* AD_NATIVE = "skill_item";
    static constexpr const char* AD_GET_ALL = "get_all_skill";
    static constexpr const char* AD_RND = "rnd_skill";
    static constexpr const char* LANG_COUNT = "19";
    static constexpr const char* SOUND = ScreenAssets::kLevelUpSound;
    static constexpr int PAUSE_BIT = 32;
    // Groups shown in each of the weapon and item lists.
    static constexpr int MAX_GROUPS = 6;

    Panel_shengji();
    std::string getSourceName() override { return URL; }
    std::string PANEL_NAME() const override { return "Panel_shengji"; }
    void getExportNodeNames() override;
    void onLoaded() override;
    void dispose() override;

    // Opens the screen for the skill draft (context: the drawn ids).
    static void fillSeam();

    std::vector<std::string> skillIdList;
    bool bAdv = false;

    std::shared_ptr<plat::ui::Image> spriteListBg;
    std::shared_ptr<plat::ui::List> listSkill, listWeapon, listItem;
    std::shared_ptr<plat::ui::TextField> textJumpCount, textRetryCount;
    std::shared_ptr<plat::ui::Button> buttonJump, buttonRetry, buttonGetAll, buttonRndAgain, buttonSuper;

    void updateButtonState();
    void fillSkill();
    void rndSkill();

    void on_click_buttonJump();
    void on_click_buttonRetry();
    void on_click_buttonGetAll();
    void on_click_buttonRndAgain();
    void on_click_buttonSuper();

  private:
    void refreshCards();
    void renderCard(int index, const plat::ui::NodePtr& row);
    void onCardClick(const plat::ui::NodePtr& row);
    void dropAdvertCard();
    static Hero* hero();
};
