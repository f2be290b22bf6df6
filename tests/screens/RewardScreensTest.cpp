// The reward notice, the unlock notice and the recipe list: who grants what, the native block's
// close button, the tap challenge's hold released by every notice, and the unlock texts.
#include "ShopsHarness.h"
#include "battle/BattleRoles.h"
#include "combat/MonsterCreater.h"
#include "core/mgrLanguage.h"
#include "progression/mItem.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_gongxihuode.h"
#include "screens/Panel_gongxijiesuo.h"
#include "screens/Panel_miji.h"

using shopstest::ShopsTest;

namespace {

// Skills whose group numbers equal the item ids used below. The first one's name is a language
// key, so the notice has to look its text up.
constexpr const char* kSkills = R"([
  {"id": "s7900", "name": "item_7900_name", "group": 7900, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7901", "name": "n7901", "group": 7901, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7902", "name": "n7902", "group": 7902, "icon": "ui://icon/skill_prop_2"}
])";

// Fixture that adds the small skill table above to the shops harness.
class RewardScreens : public ShopsTest {
  protected:
    void SetUp() override {
        ShopsTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        nwtest::BattleFixture::useSkills(kSkills);
    }
    // Gives -1 without an item manager, so a missing manager is not mistaken for an empty bag.
    int held(const std::string& item) { return mItem::Inst ? mItem::Inst->getItemAmount(item) : -1; }
};

TEST_F(RewardScreens, WhoGrantsTheRewardByReasonItemAndRun) {
    ASSERT_NE(mItem::Inst, nullptr);
    // Reason, item and place of the notice, with the growth expected in experience and in the held
    // amount of item 7900.
    struct Case {
        const char* reason;
        const char* item;
        bool inRun;
        int expGain, itemGain;
    };
    // A notice that only shows grants nothing. Otherwise item 7900 is added in or out of a run,
    // while item 4 becomes experience and only inside one: a count of 6 gives 6 experience in a
    // run and nothing outside.
    const Case cases[] = {
        {"ONLY_SHOW", "4", false, 0, 0}, {"ONLY_SHOW", "7900", false, 0, 0},
        {"", "4", false, 0, 0},          {"", "7900", false, 0, 6},
        {"ONLY_SHOW", "4", true, 0, 0},  {"ONLY_SHOW", "7900", true, 0, 0},
        {"", "4", true, 6, 0},           {"", "7900", true, 0, 6},
    };
    // The cases outside a run stand first, because the HUD opened for the first case in a run
    // stays open for those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + " " + c.item + (c.inRun ? " in a run" : " outside"));
        if (c.inRun && !GameManager::Inst) ASSERT_TRUE(openHud());
        const float exp = GameManager::curExp;
        const int had = held("7900");
        // The hold is taken before every notice, also those that grant nothing, since closing has
        // to release it in each case.
        GameManager::pause(PauseFlag::guang_xing_dian_ji);
        auto p = openLoaded<Panel_gongxihuode>(std::any(ItemInfo{c.item, 6, c.reason}));
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->spriteIcon->visible());
        EXPECT_EQ(p->textCount->text(), "+6");
        EXPECT_FALSE(p->buttonClose->visible());
        // The second tap on the closing notice must not grant again: the gain stays 6, not 12.
        click(p->buttonOk.get());
        click(p->buttonOk.get());
        ASSERT_TRUE(framesUntilClosed<Panel_gongxihuode>());
        EXPECT_FLOAT_EQ(GameManager::curExp - exp, static_cast<float>(c.expGain));
        EXPECT_EQ(held("7900") - had, c.itemGain);
        EXPECT_EQ(GameManager::pauseFlag & PauseFlag::guang_xing_dian_ji, 0);
    }
}

// With the native block shown, OK is hidden and the close button takes its place, so closing has
// to grant the 3 items or they would be lost.
TEST_F(RewardScreens, WithTheNativeBlockTheCloseButtonGrantsLikeOk) {
    offerAdverts({Panel_gongxihuode::AD_NATIVE}, "embedded");
    const int had = held("7900");
    auto p = openLoaded<Panel_gongxihuode>(std::any(ItemInfo{"7900", 3, ""}));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->comAd);
    EXPECT_FALSE(p->buttonOk->visible());
    EXPECT_TRUE(p->buttonClose->visible());
    click(p->buttonClose.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gongxihuode>());
    EXPECT_EQ(held("7900") - had, 3);
}

TEST_F(RewardScreens, ANoticeWithoutAnItemShowsAndGrantsNothingAndStillReleasesTheHold) {
    ASSERT_TRUE(openHud());
    const int had = held("7900");
    GameManager::pause(PauseFlag::guang_xing_dian_ji);
    // A bare number in place of an ItemInfo. The notice logs one error, hides icon and count, and
    // can still be closed.
    auto p = openLoaded<Panel_gongxihuode>(std::any(7900));
    ASSERT_TRUE(p);
    EXPECT_EQ(errorsWith("not an item"), 1u);
    EXPECT_FALSE(p->spriteIcon->visible());
    EXPECT_FALSE(p->textCount->visible());
    click(p->buttonOk.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gongxihuode>());
    EXPECT_EQ(held("7900"), had);
    // Without this release the run would stay paused after a notice that had nothing to give.
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

TEST_F(RewardScreens, TheManagersNoticeCallOpensOneNoticeEach) {
    int created = 0;
    // The callback adds 1 for each panel reported as created, so the wait below ends when both are
    // there, or fails after 120 frames.
    Seams::Panel_gongxihuode(ItemInfo{"7900", 2, showItemType::ONLY_SHOW}, [&](bool ok) { created += ok; });
    Seams::Panel_gongxihuode(ItemInfo{"7901", 1, showItemType::ONLY_SHOW}, [&](bool ok) { created += ok; });
    ASSERT_TRUE(bf().framesUntil([&] { return created == 2; }, 120));
    // Both stay open side by side: the second notice neither replaces nor joins the first.
    EXPECT_EQ(openCount<Panel_gongxihuode>(), 2);
    // No recorded call is left, so the requests reached the real panel.
    EXPECT_TRUE(Seams::callsOf("Panel_gongxihuode").empty());
}

TEST_F(RewardScreens, TheUnlockNoticeShowsTheSkillOrTheShopText) {
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    // What is handed to the notice, and the text, icon and number of logged errors it should lead
    // to.
    struct Case {
        std::any ctx;
        std::string text;
        std::string icon;
        size_t errors;
    };
    const std::string shopText = mgrLanguage::get(Panel_gongxijiesuo::LANG_SHOP_UNLOCKED);
    // Guards the comparisons below, which an empty text could satisfy without showing anything.
    EXPECT_FALSE(shopText.empty());
    // No context means the shop; a known skill shows its own name and icon; s7949 is not in the
    // table, so it falls back to the shop's text and logs one error.
    const Case cases[] = {
        {std::any(), shopText, "ui://main/sh_unlock", 0},
        {std::any(std::string("s7900")), mgrLanguage::get("item_7900_name"), "ui://icon/skill_prop_0", 0},
        {std::any(std::string("s7949")), shopText, "ui://main/sh_unlock", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log keeps growing over the cases, so only the difference is compared.
        const size_t before = errorsWith("Panel_gongxijiesuo");
        Seams::Panel_gongxijiesuo(c.ctx);
        auto p = found<Panel_gongxijiesuo>();
        ASSERT_TRUE(framesUntilLoaded(p));
        EXPECT_EQ(p->textName->text(), c.text);
        EXPECT_EQ(p->spriteIcon->url(), c.icon);
        EXPECT_EQ(errorsWith("Panel_gongxijiesuo") - before, c.errors);
        click(p->buttonOk.get());
        ASSERT_TRUE(framesUntilClosed<Panel_gongxijiesuo>());
    }
    Seams::Panel_gongxijiesuo(std::any());
    ASSERT_TRUE(framesUntilLoaded(found<Panel_gongxijiesuo>()));
    // The end of the run closes a notice nobody has tapped.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_FINISH);
    ASSERT_TRUE(framesUntilClosed<Panel_gongxijiesuo>());
}

TEST_F(RewardScreens, TheShopUnlocksOnTheThirdDayWithThePlainNotice) {
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    auto* days = dynamic_cast<MonsterCreaterDayNight*>(GameManager::Inst->monCreaterDayNight.get());
    ASSERT_NE(days, nullptr);
    // The wave index starts from zero, so index 1 is the second day. No notice may be open there;
    // the next step to index 2 brings it.
    while (days->curWaveIdx() < 1)
        days->nextWave();
    bf().frames(3);
    EXPECT_EQ(openCount<Panel_gongxijiesuo>(), 0);
    days->nextWave();
    auto p = found<Panel_gongxijiesuo>();
    ASSERT_TRUE(framesUntilLoaded(p));
    EXPECT_EQ(p->textName->text(), mgrLanguage::get(Panel_gongxijiesuo::LANG_SHOP_UNLOCKED));
    EXPECT_TRUE(Seams::callsOf("Panel_gongxijiesuo").empty());
}

TEST_F(RewardScreens, ASkillThatUnlocksATowerOpensTheNoticeOnce) {
    // A buildable tower of the map whose unlock skill is s7901 (laid for this test only).
    auto savedRoles = db::get_role_db_map();
    // A building row tied to the skill by preSkillId. It is laid before the run opens, so the run
    // sees it from the start.
    db_d::role_db tower;
    tower.id = "7949";
    tower.type = static_cast<int32_t>(RoleType::Building);
    tower.gid = 1;
    tower.preSkillId = "s7901";
    db::get_role_db_map().set("7949", tower);
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    bf().hero()->addSkill("s7901");
    auto p = found<Panel_gongxijiesuo>();
    ASSERT_TRUE(framesUntilLoaded(p));
    // The notice carries the skill's name and icon, not those of the tower.
    EXPECT_EQ(p->textName->text(), mgrLanguage::get("n7901"));
    EXPECT_EQ(p->spriteIcon->url(), "ui://icon/skill_prop_1");
    click(p->buttonOk.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gongxijiesuo>());
    // Asks again directly for the same skill in the same run, which has to stay silent.
    mgrMap::tryAlertTowerUnlockTip("s7901");
    bf().frames(3);
    EXPECT_EQ(openCount<Panel_gongxijiesuo>(), 0) << "once a run";
    closeHud();
    // The saved copy goes back only after the HUD is closed, so no running game has its role table
    // changed underneath it.
    db::get_role_db_map() = savedRoles;
}

TEST_F(RewardScreens, TheRecipeListHasOneCellPerRecipeOfTheMap) {
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    auto p = openLoaded<Panel_miji>();
    ASSERT_TRUE(p);
    // Looks an id up in the panel's own list, which is also what the cell count is compared with.
    const auto has = [&](const char* id) { return std::find(p->ids.begin(), p->ids.end(), id) != p->ids.end(); };
    EXPECT_TRUE(has("7900")) << "listed for this map";
    EXPECT_FALSE(has("7901")) << "another map's recipe";
    EXPECT_EQ(p->listMiJi->numItems(), static_cast<int>(p->ids.size()));
    click(p->buttonBack.get());
    ASSERT_TRUE(framesUntilClosed<Panel_miji>());
}

} // namespace
