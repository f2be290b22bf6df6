// The rows of the battle's pop-up lists: level texts and badges, the evolution hint, shop prices,
// the recruit row, skill details, weapon statistics and the native advert cell.
#include "WidgetTestUtil.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "services/ComNativeAd.h"
#include "services/SdkStruct.h"
#include "ui/BattleRows.h"

using namespace widgettest;

namespace {

// Three rows share group 7500, so the hero can hold two of them while the third is on offer. 7510
// is marked repeatable and 7590 super. Icons differ between groups, so a url tells whose icon a
// row shows.
constexpr const char* kSkills = R"([
  {"id": "s7500", "name": "n7500", "desc": "d7500", "group": 7500, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7500b", "name": "n7500", "desc": "d7500", "group": 7500, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7500c", "name": "n7500", "desc": "d7500", "group": 7500, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7501", "group": 7501, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7502", "group": 7502, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7510", "group": 7510, "bRepeat": true, "icon": "ui://icon/skill_prop_3"},
  {"id": "s7590", "group": 7590, "bSuper": true, "icon": "ui://icon/skill_prop_4"}
])";

class BattleRows : public WidgetBattleTest {
  protected:
    // The skill table goes in between the base set-up and start(), so the battle begins with it. A
    // failed ASSERT here makes the test framework skip the test body, which is why hero() can
    // dereference the pointer without a check.
    void SetUp() override {
        WidgetBattleTest::SetUp();
        nwtest::BattleFixture::useSkills(kSkills);
        start();
        ASSERT_NE(bf().hero(), nullptr);
    }
    Hero& hero() { return *bf().hero(); }
    // Frames until the recruit shop has been told to close `count` times (the role's view loads
    // first).
    bool framesUntilClosed(const int& closed, int count = 1) {
        // closed refers to the counter that the message handler raises while frames() runs; with a
        // copy the loop would run all its 600 turns. A count already reached returns true without
        // a frame.
        for (int i = 0; i < 600 && closed < count; ++i)
            frames();
        return closed >= count;
    }
};

TEST_F(BattleRows, LevelTextIsTheNextLevelAndARepeatableSkillHasNeitherLevelNorBadge) {
    struct Case {
        const char* skill;
        int owned; // skills of the group the hero holds
        const char* level;
        bool badge;
    };
    // The level shown is the number of skills held in the group plus one: two of group 7500 give
    // Lv3, none of 7501 gives Lv1. The badge marks a group the hero has nothing of, yet the
    // repeatable s7510 gets none although it is not held.
    const Case cases[] = {{"s7500c", 2, "Lv3", false}, {"s7501", 0, "Lv1", true}, {"s7510", 0, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        if (c.owned) {
            hero().addSkill("s7500");
            hero().addSkill("s7500b");
        }
        auto row = ui.make<CustomSkillItem>(CustomSkillItem::URL);
        ASSERT_NE(row, nullptr);
        row->setData(c.skill);
        EXPECT_EQ(row->textLevel->text(), c.level);
        EXPECT_EQ(row->spriteNew->visible(), c.badge);
        EXPECT_EQ(row->skillId, std::optional<std::string>(c.skill));
        auto chest = ui.make<CustomSkillItem2>(CustomSkillItem2::URL);
        chest->setData(c.skill);
        EXPECT_EQ(chest->textLevel->text(), c.level);
        EXPECT_EQ(chest->spriteNew->visible(), c.badge);
    }
    // A climb map writes no level on the level-up row but keeps the badge rule.
    GameManager::isPaTaMode = true;
    auto row = ui.make<CustomSkillItem>(CustomSkillItem::URL);
    row->setData("s7501");
    EXPECT_EQ(row->textLevel->text(), "");
    EXPECT_TRUE(row->spriteNew->visible());
    // The flag is global and outlives the row. The checks since it was set are EXPECTs, which
    // carry on after a failure, so this reset is still reached.
    GameManager::isPaTaMode = false;
}

TEST_F(BattleRows, OnlyTheFirstMatchingRecipeNamesTheEvolutionPartner) {
    // Recipes: (7500, 7501) first, (7502, 7500) second. The hero holds 7502 only.
    hero().addSkill("s7502");
    auto row = ui.make<CustomSkillItemBuy>(CustomSkillItemBuy::URL);
    row->setSkill("s7500");
    // 7502 is held and the second recipe pairs it with 7500, but the search stops at the first
    // recipe containing 7500. Its partner 7501 is missing, so no hint appears.
    EXPECT_FALSE(row->groupSuper->visible());
    hero().addSkill("s7501");
    row->setSkill("s7500");
    EXPECT_TRUE(row->groupSuper->visible());
    EXPECT_EQ(row->spriteIconSuper->url(), "ui://icon/skill_prop_1");
    // A repeatable skill never shows the hint.
    auto chest = ui.make<CustomSkillItem2>(CustomSkillItem2::URL);
    chest->setData("s7510");
    EXPECT_FALSE(chest->groupSuper->visible());
    // An evolution skill turns the chest row's page; an unknown skill leaves the row as it was.
    chest->setData("s7590");
    EXPECT_EQ(chest->getControllerAt(0)->selectedIndex(), 1);
    chest->setData("no_such_skill");
    EXPECT_EQ(chest->skillId, std::optional<std::string>("s7590"));
}

TEST_F(BattleRows, PotionPriceFollowsTheTowerShopAndTheBuyPaysAndAnnounces) {
    auto row = ui.make<CustomSkillItemBuy>(CustomSkillItemBuy::URL);
    row->setWater("7500");
    EXPECT_EQ(row->price, 25);
    EXPECT_EQ(row->buttonBuy->title(), "25");
    // With this shop entry in place the base price of 25 is multiplied by 1.5. That makes 37.5,
    // and the fraction is dropped rather than rounded, so the row asks 37.
    Seams::battle.TowerShop_Inst = [] {
        return std::optional<Seams::BattleEntries::ShopInfo>(Seams::BattleEntries::ShopInfo{{0, 0}, 1, 1.5f});
    };
    row->setWater("7500");
    EXPECT_EQ(row->price, 37);
    EXPECT_EQ(row->textLevel->text(), "");
    EXPECT_FALSE(row->spriteNew->visible());

    int bought = 0;
    KVEventDispatcher::RegisterCommonEvent(MSG::SHOP_BUY_SUC, [&](const std::any&) { ++bought; });
    // 10 is below the price of 37, so the click must neither send the message nor take part of the
    // experience. With 40 the same click pays in full, and 40 - 37 leaves 3.
    GameManager::curExp = 10;
    row->on_click_buttonBuy();
    EXPECT_EQ(bought, 0);
    EXPECT_FLOAT_EQ(GameManager::curExp, 10);
    GameManager::curExp = 40;
    row->on_click_buttonBuy();
    EXPECT_EQ(bought, 1);
    EXPECT_FLOAT_EQ(GameManager::curExp, 3);
}

TEST_F(BattleRows, SkillForSaleIsGreyedWhenOwnedOrTooDear) {
    auto row = ui.make<CustomSkillItemBuy>(CustomSkillItemBuy::URL);
    // Ample experience takes the price out of the question, so the first two fills differ only in
    // whether the hero holds s7501.
    GameManager::curExp = 100000;
    row->setSkill("s7501");
    EXPECT_FALSE(row->buttonBuy->grayed());
    EXPECT_TRUE(row->buttonBuy->touchable());
    hero().addSkill("s7501");
    row->setSkill("s7501");
    EXPECT_TRUE(row->buttonBuy->grayed());
    EXPECT_FALSE(row->buttonBuy->touchable());
    // Here the cause is reversed: s7502 is not held, so only the missing experience can grey the
    // button.
    GameManager::curExp = 0;
    row->setSkill("s7502");
    EXPECT_TRUE(row->buttonBuy->grayed());
}

TEST_F(BattleRows, FreeRecruitStartsAtOnceAndAPaidOneNeedsTheExperience) {
    int closed = 0;
    KVEventDispatcher::RegisterCommonEvent(MSG::CLOSE_LVUP_PANEL, [&](const std::any&) { ++closed; });
    auto free = ui.make<CustomShopRoleItem>(CustomShopRoleItem::URL);
    free->setData(nwtest::kBattleHero);
    EXPECT_EQ(free->price, 0);
    EXPECT_FALSE(free->groupPrice->visible());
    EXPECT_EQ(free->buttonStart->title(), "开始");
    GameManager::curExp = 0;
    free->on_click_buttonStart();
    // The message comes some frames after the click. This is an ASSERT because the paid half goes
    // on from closed being 1.
    ASSERT_TRUE(framesUntilClosed(closed));

    auto paid = ui.make<CustomShopRoleItem>(CustomShopRoleItem::URL);
    paid->setData("7505");
    EXPECT_TRUE(paid->groupPrice->visible());
    EXPECT_EQ(paid->textPrice->text(), "12");
    EXPECT_EQ(paid->buttonStart->title(), "购买");
    EXPECT_TRUE(paid->groupSuper->visible());
    EXPECT_FALSE(paid->buttonAdGet->visible());
    // Experience is still 0 against a price of 12. The 30 frames give a recruit started by mistake
    // time to show up before the counter is checked.
    paid->on_click_buttonStart();
    frames(30);
    EXPECT_EQ(closed, 1);
    GameManager::curExp = 20;
    paid->on_click_buttonStart();
    ASSERT_TRUE(framesUntilClosed(closed, 2));
    EXPECT_FLOAT_EQ(GameManager::curExp, 8);
}

TEST_F(BattleRows, DetailRowAndWeaponStatistics) {
    hero().addSkill("s7500");
    auto detail = ui.make<CustomSKillDetailItem>(CustomSKillDetailItem::URL);
    // This row takes the group number, not a skill id, and shows the level held now: one skill is
    // Lv1, where the offer rows would show Lv2.
    detail->setData(7500);
    EXPECT_EQ(detail->curLv, 1);
    EXPECT_EQ(detail->textLevel->text(), "Lv1");
    EXPECT_EQ(detail->spriteIcon->url(), "ui://icon/skill_prop_0");

    EntityWeapon* weapon = hero().addWeapon("8201");
    ASSERT_NE(weapon, nullptr);
    // A weapon that has existed 0.4 s counts one second.
    weapon->totalTime = GameManager::gameTime - 0.4f;
    weapon->totalDamage = 1234.5;
    auto info = ui.make<CustomWeaponInfoItem>(CustomWeaponInfoItem::URL);
    info->setData(*weapon);
    // totalTime holds a moment of game time, not a length. Dividing 1234.5 by the real 0.4 s would
    // give about 3086 per second; with the time raised to 1 s the rate equals the total, and both
    // read 1.2K.
    EXPECT_EQ(info->textTime->text(), "00:01");
    EXPECT_EQ(info->textDamage->text(), "1.2K");
    EXPECT_EQ(info->textDamagePerSec->text(), info->textDamage->text());
}

TEST_F(BattleRows, TheNativeAdvertCellIsNeverASkillAndClosesItsBlock) {
    auto row = ui.make<CustomSkillItem>(CustomSkillItem::URL);
    // The row gets a skill first so that setAdv has something to undo: the id must be emptied and
    // the normal content hidden.
    row->setData("s7501");
    row->setAdv("skill_item");
    EXPECT_FALSE(row->skillId.has_value());
    EXPECT_FALSE(row->groupBase->visible());
    ASSERT_NE(row->ad.comAd, nullptr);
    EXPECT_EQ(row->ad.comAd->advName, "skill_item");
    // The block shows the cell once its advert arrives, and only its own point's.
    EXPECT_FALSE(row->ad.comNativeAd->visible());
    // The advert point travels in AdvUserData. DispatchEventImm runs the handlers before it
    // returns, so visibility can be checked without a frame.
    auto loaded = [](const std::string& point, const char* title) {
        NativeAdvLoadedData d{SdkStruct::NativeData{std::string("ui://base/white_dot"), std::string("desc"),
                                                    std::string(title), {}},
                              AdvUserData{point, {}, false}};
        KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, d);
    };
    loaded("map_item", "other");
    EXPECT_FALSE(row->ad.comNativeAd->visible());
    loaded("skill_item", "An advert");
    EXPECT_TRUE(row->ad.comNativeAd->visible());
    EXPECT_EQ(row->ad.advTitle->text(), "An advert");
    // A second setAdv keeps the block.
    auto* block = row->ad.comAd.get();
    row->setAdv("skill_item");
    EXPECT_EQ(row->ad.comAd.get(), block);
    // The normal fill hides the cell again.
    row->setData("s7502");
    EXPECT_FALSE(row->ad.comNativeAd->visible());
    EXPECT_TRUE(row->groupBase->visible());
}

TEST_F(BattleRows, TheNativeCellsCloseButtonClosesItsBlock) {
    auto row = ui.make<CustomSkillItem>(CustomSkillItem::URL);
    row->setAdv("skill_item");
    NativeAdvLoadedData d{SdkStruct::NativeData{std::string("ui://base/white_dot"), {}, std::string("t"), {}},
                          AdvUserData{std::string("skill_item"), {}, false}};
    KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, d);
    ASSERT_TRUE(row->ad.comNativeAd->visible());
    // The click drops the row's block and hides the cell within the dispatch itself. From here
    // comAd is null, and both a later advert and release() have to cope with that.
    row->ad.buttonNativeClose->dispatch(plat::ui::EventType::Click);
    EXPECT_EQ(row->ad.comAd, nullptr);
    EXPECT_FALSE(row->ad.comNativeAd->visible());
    // A late advert for the closed block shows nothing.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, d);
    EXPECT_FALSE(row->ad.comNativeAd->visible());
    // The row's release after that is harmless.
    row->ad.release();
    EXPECT_EQ(row->ad.comAd, nullptr);
}

} // namespace
