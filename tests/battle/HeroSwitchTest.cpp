// The in-run role switch: the new hero stands where the old one stood, keeps every skill (their
// stats again, their coins not), brings its own row and level-1 skills, and the old hero stays
// allocated, dead and viewless until the battle ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeroHarness.h"
#include "battle/CameraController.h"
#include "combat/Movers.h"
#include "core/db.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

class HeroSwitch : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        if (HasFatalFailure()) return;
        // Level 1 gives each hero the skills of its own list.
        expRow.skillList1 = {"h_exp_a"};
        expRow.skillList2 = {"h_exp_b"};
        mgrSkill::expList = {nullptr, &expRow, nullptr};
        mgrSkill::maxLevel = 2;
        if (!db::get_item_db("2")) {
            db_d::item_db coin;
            coin.id = "2";
            coin.type = 1;
            db::allDbs().item_db.set("2", coin);
        }
    }
    db_d::exp_db expRow;
};

TEST_F(HeroSwitch, TheNewHeroStandsThereKeepsEverySkillAndAddsItsOwn) {
    Hero* old = startWith();
    ASSERT_TRUE(old);
    ASSERT_TRUE(old->addSkill("h_power"));
    old->setPosition({3, 2});
    bf().frames(1);
    const plat::Vec2 at = old->position();

    old->switchRole(kSwitchHero);
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    ASSERT_NE(h, old);
    EXPECT_EQ(h->poolKey, kSwitchHero);
    EXPECT_EQ(GameManager::heroId, kSwitchHero);
    EXPECT_TRUE(h->changedRole());
    EXPECT_FALSE(old->changedRole());
    EXPECT_NEAR(plat::Vec2::distance(h->position(), at), 0, 1e-4f);
    // Its own row and level-1 skills, then the kept ones in their order.
    EXPECT_EQ(skillIds(*h),
              (std::vector<std::string>{"h8501_row", "h_exp_b", "10001", "h_exp_a", "h_power"}));
    // The kept power skill and its own row skill both count.
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1.75f);
    // The movers, the camera and the director know the new hero.
    EXPECT_EQ(MoveBase::hero(), &h->entity());
    CameraController* cam = gm().cameraCtrl.get();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->currentHero.inst(), &h->entity());
    // The old hero is dead-marked and viewless, but still there to be reached.
    EXPECT_TRUE(old->isDead);
    EXPECT_EQ(old->view(), nullptr);
    // Its template was not in the battle's preload: the view binds once it has arrived.
    ASSERT_TRUE(bf().framesUntil([&] { return h->bLoaded; }, 60));
    ASSERT_TRUE(h->viewObject.get());
    EXPECT_EQ(h->viewObject.get()->name(), "Hero_1002");
    // The battle goes on with the new hero.
    const float t0 = GameManager::gameTime;
    bf().frames(10);
    EXPECT_GT(GameManager::gameTime, t0);
    EXPECT_NEAR(plat::Vec2::distance(h->position(), at), 0, 1e-3f);
}

TEST_F(HeroSwitch, ARowSkillRaisesTheNewHerosPowerAtStartAndAfterASwitch) {
    Hero* first = startWith(kSwitchHero);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->powerValue.value(), 1.5f);
    bf().endBattle();
    Hero* h = startWith();
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1);
    h->switchRole(kSwitchHero);
    Hero* next = bf().hero();
    ASSERT_TRUE(next);
    EXPECT_FLOAT_EQ(next->powerValue.value(), 1.5f);
    // The old hero kept what it had.
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1);
}

TEST_F(HeroSwitch, KeptSkillsGrantTheirCoinsOnlyOnce) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    ASSERT_TRUE(mItem::Inst);
    const int coins0 = mItem::Inst->getItemAmount("2");
    ASSERT_TRUE(h->addSkill("h_coins"));
    const int coins1 = mItem::Inst->getItemAmount("2");
    EXPECT_EQ(coins1, coins0 + 10);
    EXPECT_FLOAT_EQ(h->luckValue(), 1.1f);
    h->switchRole(kSwitchHero);
    Hero* next = bf().hero();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->containsSkill("h_coins"));
    EXPECT_EQ(mItem::Inst->getItemAmount("2"), coins1);
    // Its other operation runs again on the new hero.
    EXPECT_FLOAT_EQ(next->luckValue(), 1.1f);
}

TEST_F(HeroSwitch, ARidingHeroGetsOffAndAnUnknownRoleKeepsTheHero) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    h->switchRole("h_nope");
    EXPECT_EQ(bf().hero(), h);
    EXPECT_FALSE(h->isDead);
    EXPECT_TRUE(logged("role_db has no row [h_nope]"));

    // Riding with no boat on the map: getting off has nothing to undo, and the switch goes on.
    h->onHurt = [](float) { return true; };
    h->switchRole(kSwitchHero);
    ASSERT_NE(bf().hero(), h);
}

TEST_F(HeroSwitch, TwoSwitchesInARowAndTheEndOfTheBattleFreeEveryHero) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    h->switchRole(kSwitchHero);
    bf().frames(2);
    bf().hero()->switchRole(kBattleHero);
    bf().frames(2);
    Hero* last = bf().hero();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->poolKey, kBattleHero);
    EXPECT_TRUE(last->changedRole());
    EXPECT_EQ(last->getSkillLevel(8501), 1);
    // The tear-down frees the replaced heroes (the sanitizer run checks it).
    bf().endBattle();
    EXPECT_EQ(GameManager::Inst, nullptr);
}

} // namespace

namespace {

TEST_F(HeroSwitch, ARunningSpeedPotionMovesToTheNewHeroAndEndsThere) {
    db_d::water_db speed;
    speed.id = "3";
    speed.time = 1;
    speed.param = 2;
    db::allDbs().water_db.set("3", speed);
    Hero* old = startWith();
    ASSERT_TRUE(old);
    EXPECT_FLOAT_EQ(old->moveSpeed.value(), 2);
    gm().addWater("3");
    EXPECT_FLOAT_EQ(old->moveSpeed.value(), 4);
    old->switchRole(kSwitchHero);
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(h->moveSpeed.value(), 5);
    // Its end takes the slot back on the new hero only.
    EXPECT_TRUE(bf().framesUntil([&] { return gm().waterList.empty(); }, 120));
    EXPECT_FLOAT_EQ(h->moveSpeed.value(), 3);
    EXPECT_FLOAT_EQ(old->moveSpeed.value(), 4);
}

} // namespace
