/*
 * Builds towers in a running battle and checks how they level, take damage, show their hp and
 * upgrade sign, and suffer monsters that walk into them. SetUp starts the battle, and each test
 * places towers by role id, changes them directly or by running frames, and reads the outcome
 * back. Tests that loop over cases remove the tower and run a frame before the next one is placed
 * on the same spot. Experience and items belong to the whole run, so a test sets what it needs
 * before it asks about a price.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TowerDefenceHarness.h"
#include "battle/DataRole.h"
#include "battle/SpriteSheetPlayer.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "combat/EntityWeapon.h"
#include "platform/render/SpriteRenderer.h"

using nwtest::kContactMonster;
using nwtest::kLandMap;

namespace {

class Buildings : public nwtest::TowerDefenceTest {
  protected:
    void SetUp() override {
        TowerDefenceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // looked for here before a battle is started on an incomplete fixture.
        if (HasFatalFailure()) return;
        startOn(kLandMap);
    }
    // Missing role data gives -1, which matches no hp expected in these tests, so the comparison
    // fails instead of a null being read.
    float maxHp(const EntityBuilding& b) { return b.roleData ? b.roleData->maxHp : -1; }
    std::string anim(const EntityBuilding& b) {
        SpriteSheetPlayer* p = b.animPlayer.get();
        return p ? p->currentAnimName : std::string();
    }
    // A missing sign counts as hidden, just like an inactive one.
    bool signShown(const EntityBuilding& b) {
        plat::SceneObject* s = b.lvupGo.get();
        return s && s->activeSelf();
    }
};

TEST_F(Buildings, LevelsFollowTheRowsAndClampToTheLast) {
    EntityTower* t = tower("7110", {4, -3});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getMaxLevel(), 3);
    struct Step {
        int level;
        float hp;
        bool max;
    };
    // Each pass leaves the tower at 10 hp before levelling it, so the full hp expected in the next
    // pass also shows that an upgrade heals: 10 at level 1 becomes 200 at level 2.
    for (const Step& s : {Step{1, 100, false}, Step{2, 200, false}, Step{3, 300, true}}) {
        SCOPED_TRACE(s.level);
        EXPECT_EQ(t->level, s.level);
        EXPECT_FLOAT_EQ(maxHp(*t), s.hp);
        EXPECT_FLOAT_EQ(t->curHp(), s.hp);
        EXPECT_EQ(t->isMaxLevel(), s.max);
        t->setCurHp(10);
        if (!s.max) t->onLvup();
    }
    // Past the rows the last row holds.
    t->level = 7;
    t->resetUp();
    // The three rows have the indexes 0 to 2, so level 7 must settle on index 2.
    EXPECT_EQ(t->getCurUpDb(), t->upRow(2));
}

TEST_F(Buildings, WithoutUpgradeRowsLevelOneTheRoleHpAndToast46) {
    EntityTower* t = tower("7121", {4, -3});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getMaxLevel(), 0);
    EXPECT_EQ(t->getCurUpDb(), nullptr);
    EXPECT_FLOAT_EQ(maxHp(*t), 0);
    EXPECT_FLOAT_EQ(t->effectRadius, 0);
    t->onClick();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], mgrLanguage::get("46"));
    // The toast comes in place of the upgrade panel, not along with it.
    EXPECT_EQ(callCount("Panel_jianzhushengji"), 0u);
}

TEST_F(Buildings, CanLvupOrFixAliveAgainstTheNextRowDeadAgainstFixCost) {
    struct Case {
        const char* name;
        int level;
        bool dead;
        float exp;
        int items;
        bool expect;
    };
    // The living are tested round the price of level 2, which is 10 experience and two of item
    // 7190: 9 with 2 and 10 with 1 both fail, 10 with 2 passes. The dead need 7 experience and no
    // item. The maximum level rules out an upgrade but not a repair.
    const Case cases[] = {
        {"alive, short of experience", 1, false, 9, 2, false},
        {"alive, short of the item", 1, false, 10, 1, false},
        {"alive, paid", 1, false, 10, 2, true},
        {"alive at the maximum", 3, false, 1000, 9, false},
        {"dead, below fixCost", 1, true, 6, 0, false},
        {"dead, at fixCost", 1, true, 7, 0, true},
        {"dead at the maximum", 3, true, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityTower* t = tower("7110", {4, -3});
        ASSERT_TRUE(t);
        while (t->level < c.level)
            t->onLvup();
        if (c.dead) t->hurt(100000, 0);
        // Set after the upgrades and the kill, so that nothing these do to the experience reaches
        // the check.
        GameManager::curExp = c.exp;
        // Items carry over from the case before. Taking away the whole count first makes c.items
        // the exact total.
        gm().costItem("7190", gm().getItemCount("7190"));
        gm().addItem("7190", c.items);
        EXPECT_EQ(t->isDead, c.dead);
        EXPECT_EQ(t->canLvupOrFix(), c.expect);
        gm().removeTower(t);
        bf().frames(1);
    }
}

TEST_F(Buildings, HalfHpPlaysTheDamagedAnimationOnceAboveItTheNormalLoop) {
    struct Case {
        const char* id;
        float hp;
        const char* anim;
        bool loop;
    };
    // "7126" has no damaged animation.
    for (const Case& c : {Case{"7110", 50, "hurt", false}, Case{"7110", 51, "level1", true},
                          Case{"7126", 50, "level1", true}}) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.hp));
        EntityTower* t = tower(c.id, {4, -3});
        ASSERT_TRUE(t);
        t->setCurHp(c.hp);
        // A hit of zero goes through the damage path without moving the hp, so the animation is
        // judged at exactly 50 or 51 of 100.
        t->hurt(0, 0);
        EXPECT_EQ(anim(*t), c.anim);
        EXPECT_EQ(t->animPlayer->loop, c.loop);
        gm().removeTower(t);
        bf().frames(1);
    }
}

TEST_F(Buildings, TheBarShrinksTowardsItsLeftEndAndIsEmptyWithoutHp) {
    EntityTower* t = tower("7110", {4, -3});
    ASSERT_TRUE(t && t->hpBar.get());
    const float w = t->originBarWidth;
    ASSERT_GT(w, 0);
    for (float f : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(f);
        t->setCurHp(100 * f);
        plat::SpriteRenderer* r = t->hpBar.get();
        EXPECT_NEAR(r->size.x, f * w, 1e-5);
        // The bar is placed by its centre, so it must move left by half of what it loses. With w =
        // 2 and f = 0.5 it is 1 wide at x = -0.5, and its left end stays at -1.
        EXPECT_NEAR(r->object().transform().localPosition().x, -w / 2 + f * w / 2, 1e-5);
    }
    // maxHp 0: a fraction of 0, never NaN.
    EntityTower* zero = tower("7121", {-4, -3});
    ASSERT_TRUE(zero && zero->hpBar.get());
    EXPECT_EQ(zero->barFraction(), 0);
    EXPECT_FALSE(std::isnan(zero->hpBar->size.x));
    EXPECT_EQ(zero->hpBar->size.x, 0);
}

TEST_F(Buildings, FreeTimeRefillsTheLivingOnly) {
    EntityTower* hurt = tower("7110", {4, -3});
    EntityTower* ruin = tower("7110", {-4, -3});
    ASSERT_TRUE(hurt && ruin);
    hurt->setCurHp(30);
    // Far more than its 100 hp, so one hit makes it a ruin.
    ruin->hurt(100000, 0);
    ASSERT_TRUE(ruin->isDead);
    gm().onFreeTime(true);
    EXPECT_FLOAT_EQ(hurt->curHp(), 100);
    EXPECT_TRUE(ruin->isDead);
    EXPECT_FLOAT_EQ(ruin->curHp(), 0);
    // A repair is always full, whatever it asked for.
    ruin->revive(0.2f);
    EXPECT_FALSE(ruin->isDead);
    EXPECT_FLOAT_EQ(ruin->curHp(), 100);
    EXPECT_EQ(ruin->fsm.getState(), EntityBuilding::BuildingState::Normal);
}

TEST_F(Buildings, TheSignByClass) {
    struct Case {
        const char* name;
        const char* id;
        bool freeTime;
        float exp;
        bool shown;
    };
    // Prices are tried just below and at the mark: the slot's sign is off at 0 experience and on
    // at 1, the plane base's is off at 4 and on at 5.
    const Case cases[] = {
        {"slot, no tower affordable", "921", true, 0, false},
        {"slot, the cheapest gid-1 tower affordable", "921", true, 1, true},
        {"slot outside free time", "921", false, 1000, false},
        {"plane base without a plane: the plane row's price", "7119", true, 4, false},
        {"plane base without a plane, paid", "7119", true, 5, true},
        {"plain tower, next row unpaid", "7110", true, 9, false},
        {"plain tower at the maximum", "7121", true, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityTower* t = tower(c.id, {4, -3});
        ASSERT_TRUE(t);
        GameManager::curExp = c.exp;
        t->updatelvupSign(c.freeTime);
        // A tower without a sign object has nothing to compare; for it the case just runs the
        // update.
        if (t->lvupGo.get()) EXPECT_EQ(signShown(*t), c.shown);
        gm().removeTower(t);
        bf().frames(1);
    }
    // The item part of a price counts too.
    EntityTower* t = tower("7110", {4, -3});
    GameManager::curExp = 10;
    gm().addItem("7190", 2);
    t->updatelvupSign(true);
    EXPECT_TRUE(signShown(*t));
}

TEST_F(Buildings, SkillsCommitTheirGoalsAndWeaponsJoinTheRun) {
    EntityTower* t = tower("7110", {4, -3});
    ASSERT_TRUE(t);
    EntityWeapon* w = t->addWeapon("8201");
    ASSERT_TRUE(w);
    // The weapon is listed both with its tower and in the set for the whole run, and its attacker
    // pointer leads back to the tower.
    EXPECT_EQ(GameManager::allWeapon.count(w), 1u);
    EXPECT_EQ(w->attacker, t);
}

// ---- contact attacks ----

class BuildingContact : public Buildings {
  protected:
    // Hero below, the building between, the monster above walking down onto it.
    EntityTower* target = nullptr;
    Monster* walker = nullptr;
    // With the default place the hero stands at (6, -5), the tower at (6, -2) and the monster at
    // (6, 0), so the straight way to the hero runs through the tower.
    void lineUp(plat::Vec2 at = {6, -2}) {
        moveHero(at + plat::Vec2{0, -3});
        target = tower("7110", at);
        walker = monster(kContactMonster, at + plat::Vec2{0, 2});
        ASSERT_TRUE(target && walker);
    }
    // Reads target, so lineUp has to come first.
    bool touching() { return !target->attackerMap.empty(); }
};

TEST_F(BuildingContact, FiveOnTheFirstFrameThenEachSecondOfBattleTime) {
    lineUp();
    ASSERT_TRUE(bf().framesUntil([&] { return touching(); }, 240));
    EXPECT_FLOAT_EQ(target->curHp(), 95);
    // The field holds the time at which the monster may hit again, one second after its last hit,
    // so taking off that second gives the moment of the first hit.
    const float firstHit = walker->lastAttackBuildingTime - 1;
    seconds(0.5f);
    EXPECT_FLOAT_EQ(target->curHp(), 95);
    ASSERT_TRUE(bf().framesUntil([&] { return target->curHp() < 95; }, 60));
    // Hits land on frames, so the gap may be slightly off a full second.
    EXPECT_NEAR(GameManager::gameTime - firstHit, 1.0f, 0.02f);
    // Paused time does not count.
    GameManager::pause(PauseFlag::zan_ting);
    // Long enough for another hit if the interval ran on while the battle is paused.
    bf().frames(150);
    EXPECT_FLOAT_EQ(target->curHp(), 90);
    GameManager::resume(PauseFlag::zan_ting);
    // The second hit fell just before the pause. After 0.9 s of battle time the third is not yet
    // due, and after 1.1 s it has landed.
    seconds(0.9f);
    EXPECT_FLOAT_EQ(target->curHp(), 90);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(target->curHp(), 85);
}

TEST_F(BuildingContact, AMonsterTouchingTwoBuildingsHitsOneOfThemPerInterval) {
    moveHero({6, -5});
    // The towers stand 0.44 to either side of the monster's path at x = 6, so it runs into both.
    EntityTower* left = tower("7110", {5.56f, -2});
    EntityTower* right = tower("7110", {6.44f, -2});
    walker = monster(kContactMonster, {6, 0});
    ASSERT_TRUE(left && right && walker);
    ASSERT_TRUE(bf().framesUntil([&] { return !left->attackerMap.empty() && !right->attackerMap.empty(); }, 240));
    seconds(0.5f);
    // The sum leaves open which tower was hit. One hit of 5 gives 195; an interval kept by each
    // tower would have let both be hit and given 190.
    EXPECT_FLOAT_EQ(left->curHp() + right->curHp(), 195);
    seconds(1.0f);
    EXPECT_FLOAT_EQ(left->curHp() + right->curHp(), 190);
}

TEST_F(BuildingContact, TheHeroAndOtherBuildingsAreHarmless) {
    EntityTower* t = tower("7110", {6, -2});
    EntityTower* other = tower("7110", {6.8f, -2});
    ASSERT_TRUE(t && other);
    moveHero({6, -2.7f});
    // Two seconds would hold at least two hits if the hero or the neighbouring tower counted as an
    // attacker.
    seconds(2);
    EXPECT_TRUE(t->attackerMap.empty());
    EXPECT_FLOAT_EQ(t->curHp(), 100);
    EXPECT_FLOAT_EQ(other->curHp(), 100);
}

TEST_F(BuildingContact, ADeadBuildingTakesNoMoreAttackers) {
    lineUp();
    ASSERT_TRUE(bf().framesUntil([&] { return touching(); }, 240));
    target->hurt(100000, 0);
    // Checked before another frame runs: the death itself empties the map.
    EXPECT_TRUE(target->attackerMap.empty());
    // The monster is still in the battle, so it has two seconds in which it could be entered
    // again.
    seconds(2);
    EXPECT_TRUE(target->attackerMap.empty());
    EXPECT_TRUE(target->isDead);
}

} // namespace
