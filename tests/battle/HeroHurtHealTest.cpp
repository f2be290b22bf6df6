// The hero's hits and heals: shield, invincibility, damage reduction, the lethal-hit save, the
// short invincibility after a hit, the heal timers and their green numbers, and oxygen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeroHarness.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"

using namespace nwtest;

namespace {

// Starts a battle with the fixture hero for each test and keeps a plain pointer to it. The tests
// write the hero's and its role data's fields directly, call one entry point such as hurt(),
// heal() or costO2(), then read the fields back, running frames only where a countdown matters.
class HeroHurtHeal : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the battle would start on a failed fixture.
        if (HasFatalFailure()) return;
        hero = startWith();
        ASSERT_TRUE(hero);
        // Each test begins without the invincibility of a previous hit.
        hero->setLeftInvincibleTime(0);
    }
    // A missing shield object counts as hidden.
    bool shieldShown() const {
        plat::SceneObject* s = hero->shieldEffect.get();
        return s && s->activeSelf();
    }
    // Recorded calls pile up until Seams::clearCalls(), so a test that counts them has to clear
    // them first.
    std::vector<SeamCall> healNumbers() const { return Seams::callsOf("CustomDamageNum.playItem"); }
    Hero* hero = nullptr;
};

TEST_F(HeroHurtHeal, OneHitThroughShieldInvincibilityReductionAndTheLethalSave) {
    struct Case {
        const char* name;
        float hp;
        bool bShield;
        float shield;   // points left
        float leftInv;  // invincible before the hit
        float armour;   // damage reduction
        float saveCd;   // lethal-hit save cooldown (0: none)
        float saveLeft; // its countdown
        float damage;
        // What hurt() returns, which is also the hit points lost in these cases.
        float taken;
        float hpAfter;
        float shieldAfter;
        float invAfter;
        float saveLeftAfter;
    };
    // Read from the configuration, so the expected times follow a change of that value.
    const float inv = db::game_cnf::inv_time_from_hurt;
    // The shield is charged first and may go negative, and only its overflow reaches the armour.
    // With 10 points, a hit of 25 leaves -15 and passes on 15; a reduction of 3 makes that 12, so
    // 100 falls to 88. A hit that ends at 0 starts no short invincibility.
    const std::vector<Case> cases = {
        {"plain hit", 100, false, 0, 0, 0, 0, 0, 25, 25, 75, 0, inv, 0},
        {"shield of 10 hit for 25", 100, true, 10, 0, 0, 0, 0, 25, 15, 85, -15, inv, 0},
        {"shield and reduction", 100, true, 10, 0, 3, 0, 0, 25, 12, 88, -15, inv, 0},
        {"shield absorbs the whole hit", 100, true, 10, 0, 0, 0, 0, 4, 0, 100, 6, 0, 0},
        {"a broken shield takes nothing", 100, true, -15, 0, 0, 0, 0, 10, 10, 90, -15, inv, 0},
        {"invincible: the shield still wears", 100, true, 10, 1, 0, 0, 0, 4, 0, 100, 6, 1, 0},
        {"invincible without shield", 100, false, 0, 1, 0, 0, 0, 40, 0, 100, 0, 1, 0},
        {"reduction 3 against 2", 100, false, 0, 0, 3, 0, 0, 2, 0, 100, 0, 0, 0},
        {"lethal hit, save ready", 20, false, 0, 0, 0, 30, -1, 25, 0, 20, 0, 2, 30},
        {"non-lethal hit keeps the save", 50, false, 0, 0, 0, 30, -1, 25, 25, 25, 0, inv, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One hero serves all rows, so every input is set anew; otherwise the shield, countdowns
        // or invincibility of one row would leak into the next.
        DataRole& rd = *hero->roleData;
        hero->setCurHp(c.hp);
        rd.bShield = c.bShield;
        rd.shieldValue = 10;
        rd.shieldCd = 2;
        hero->curShieldValue = c.shield;
        hero->leftShieldTime = 0;
        hero->setLeftInvincibleTime(c.leftInv);
        // Clearing first drops what was there before, leaving the row's armour as the whole
        // reduction.
        rd.jianShangValue.clear();
        rd.jianShangValue.setBaseValue(c.armour);
        hero->invincibleCdFromHurt = c.saveCd;
        hero->invincibleTimeFromHurt = 2;
        hero->leftInvincibleCdFromHurt = c.saveLeft;

        EXPECT_FLOAT_EQ(hero->hurt(c.damage, 0), c.taken);
        EXPECT_FLOAT_EQ(hero->curHp(), c.hpAfter);
        EXPECT_FLOAT_EQ(hero->curShieldValue, c.shieldAfter);
        EXPECT_FLOAT_EQ(hero->leftInvincibleTime(), c.invAfter);
        EXPECT_FLOAT_EQ(hero->leftInvincibleCdFromHurt, c.saveLeftAfter);
        // Holds for the lethal row too: the save keeps the 20 hit points, grants its 2 seconds and
        // starts its cooldown of 30.
        EXPECT_FALSE(hero->isDead);
    }
}

TEST_F(HeroHurtHeal, ABrokenShieldHidesAndComesBackAfterItsCooldown) {
    DataRole& rd = *hero->roleData;
    rd.bShield = true;
    rd.shieldValue = 10;
    rd.shieldCd = 2;
    hero->curShieldValue = 10;
    // Shown by hand, so that the check after the hit sees a real change from visible to hidden.
    hero->shieldEffect.get()->setActive(true);
    EXPECT_FLOAT_EQ(hero->hurt(25, 0), 15);
    EXPECT_FALSE(shieldShown());
    EXPECT_FLOAT_EQ(hero->leftShieldTime, 2);
    // 60 frames are one second, half of the cooldown. The shield value must stay negative until
    // the cooldown ends, when it returns to the full 10.
    bf().frames(60);
    EXPECT_FALSE(shieldShown());
    EXPECT_LT(hero->curShieldValue, 0);
    EXPECT_TRUE(bf().framesUntil([&] { return shieldShown(); }, 90));
    EXPECT_FLOAT_EQ(hero->curShieldValue, 10);
}

TEST_F(HeroHurtHeal, TwoHitsInOneFrameCostOnceTheNextFrameAfterTheShortInvincibilityCostsAgain) {
    hero->setCurHp(100);
    EXPECT_FLOAT_EQ(hero->hurt(10, 0), 10);
    EXPECT_FLOAT_EQ(hero->hurt(10, 0), 0);
    EXPECT_FLOAT_EQ(hero->curHp(), 90);
    bf().frames(7); // past 0.1 s
    EXPECT_FLOAT_EQ(hero->hurt(10, 0), 10);
    EXPECT_FLOAT_EQ(hero->curHp(), 80);
}

TEST_F(HeroHurtHeal, ALethalHitWithoutTheSaveKillsAndPausesTheBattle) {
    hero->setCurHp(20);
    // The returned damage is not capped by the hit points left: 25 is reported though the hero had
    // only 20.
    EXPECT_FLOAT_EQ(hero->hurt(25, 0), 25);
    EXPECT_TRUE(hero->isDead);
    EXPECT_EQ(hero->fsm.getState(), Hero::HeroState::Dead);
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::hero_dead, 0);
    // No short invincibility for a dead hero.
    EXPECT_FLOAT_EQ(hero->leftInvincibleTime(), 0);
}

TEST_F(HeroHurtHeal, HealsAreScaledCappedAndGathered) {
    struct Case {
        const char* name;
        float hp;
        float rate;
        float value;
        float hpAfter;
        float gathered;
    };
    // The gathered amount is the scaled heal before the cap: at 95 of 100, a heal of 10 adds 5 hit
    // points but gathers 10.
    const std::vector<Case> cases = {
        {"plain", 50, 1, 10, 60, 10},
        {"heal rate 1.5", 50, 1.5f, 10, 65, 15},
        {"capped at the maximum", 95, 1, 10, 100, 10},
        {"zero heals nothing", 50, 1, 0, 50, 0},
        {"negative heals nothing", 50, 1, -5, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->setCurHp(c.hp);
        hero->roleData->allHealRate = c.rate;
        hero->healNum = 0;
        hero->heal(c.value);
        EXPECT_FLOAT_EQ(hero->curHp(), c.hpAfter);
        EXPECT_FLOAT_EQ(hero->healNum, c.gathered);
    }
    hero->roleData->allHealRate = 1;
    hero->setCurHp(50);
    // The rate is a share of the maximum, not of the current value: 0.1 of 100 lifts 50 to 60,
    // where a tenth of 50 would give 55.
    hero->healByRate(0.1f);
    EXPECT_FLOAT_EQ(hero->curHp(), 60);
    hero->healByRate(0);
    EXPECT_FLOAT_EQ(hero->curHp(), 60);
    // Only the flag is set, without going through a death, to show that a dead hero is not healed;
    // it is put back afterwards.
    hero->isDead = true;
    hero->healByRate(0.5f);
    EXPECT_FLOAT_EQ(hero->curHp(), 60);
    hero->isDead = false;
}

TEST_F(HeroHurtHeal, StandingStillHealsEverySecondAndMovingPausesThatCountdown) {
    DataRole& rd = *hero->roleData;
    rd.stayHealValue = 2;
    rd.allHealRate = 1.5f;
    hero->leftTimeStayHeal = 1;
    hero->setCurHp(50);
    bf().frames(30);
    EXPECT_FLOAT_EQ(hero->curHp(), 50);
    steer({1, 0});
    bf().frames(90);
    EXPECT_FLOAT_EQ(hero->curHp(), 50);
    EXPECT_NEAR(hero->leftTimeStayHeal, 0.5f, 0.02f);
    resetJoyStick();
    // About half a second is left, so 40 frames suffice only if the countdown resumes; a restarted
    // one would need 60. The heal is 2 times the rate 1.5, so 50 becomes 53.
    EXPECT_TRUE(bf().framesUntil([&] { return hero->curHp() > 50; }, 40));
    EXPECT_FLOAT_EQ(hero->curHp(), 53);
}

TEST_F(HeroHurtHeal, SmallHealsShowNoNumberUntilTheyAddUpToOne) {
    GameManager::setBDamageNumber(true);
    hero->setCurHp(50);
    Seams::clearCalls();
    hero->heal(0.4f);
    bf().frames(1);
    hero->heal(0.4f);
    bf().frames(1);
    // Two heals of 0.4 make 0.8, still below 1. The third brings 1.2, shown as "1", and the
    // gathered amount then drops to 0 rather than keeping 0.2.
    EXPECT_TRUE(healNumbers().empty());
    hero->heal(0.4f);
    bf().frames(1);
    const auto shown = healNumbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(shown[0].args.at(0)), "1");
    EXPECT_EQ(std::any_cast<plat::Color>(shown[0].args.at(2)), (plat::Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(hero->healNum, 0);
    // With the numbers off nothing shows and the heal keeps gathering.
    GameManager::setBDamageNumber(false);
    hero->heal(2);
    bf().frames(1);
    // Still the one call from before, as the record was not cleared in between.
    EXPECT_EQ(healNumbers().size(), 1u);
    EXPECT_FLOAT_EQ(hero->healNum, 2);
}

TEST_F(HeroHurtHeal, OxygenRunsNegativeAndCostsOnePercentAtZero) {
    struct Case {
        const char* name;
        float o2;
        float cost;
        bool boat;
        float o2After;
        float hpAfter;
    };
    // The loss is 1 % of the maximum however far the oxygen falls below zero. Rows two and three
    // both cost a point with no frame between them, so the short invincibility does not block this
    // loss.
    const std::vector<Case> cases = {
        {"breath left", 10, 1, false, 9, 100},
        {"0.05 left, cost 0.1", 0.05f, 0.1f, false, -0.05f, 99},
        {"from 0 by 5", 0, 5, false, -5, 99},
        {"riding a boat", 0.05f, 0.1f, true, 0.05f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->setCurHp(100);
        hero->o2Value = c.o2;
        // The cast gives both branches of the conditional a common type; a bare lambda and nullptr
        // have none.
        hero->onHurt = c.boat ? std::function<bool(float)>([](float) { return true; }) : nullptr;
        hero->costO2(c.cost);
        EXPECT_NEAR(hero->o2Value, c.o2After, 1e-6f);
        EXPECT_FLOAT_EQ(hero->curHp(), c.hpAfter);
    }
    hero->onHurt = nullptr;
    hero->o2Value = 29;
    hero->addO2(5);
    EXPECT_FLOAT_EQ(hero->o2Value, hero->o2ValueMax);
    hero->o2Value = -3;
    // A full heal refills the oxygen as well, even from below zero.
    hero->fullHp(1);
    EXPECT_FLOAT_EQ(hero->o2Value, hero->o2ValueMax);
}

TEST_F(HeroHurtHeal, ABoatTakesTheHit) {
    float boatTook = 0;
    // Returning true claims the hit: the hero keeps its hit points, yet hurt() still reports 30.
    hero->onHurt = [&](float v) {
        boatTook += v;
        return true;
    };
    hero->setCurHp(100);
    EXPECT_FLOAT_EQ(hero->hurt(30, 0), 30);
    EXPECT_FLOAT_EQ(boatTook, 30);
    EXPECT_FLOAT_EQ(hero->curHp(), 100);
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    hero->onHurt = nullptr;
}

} // namespace
