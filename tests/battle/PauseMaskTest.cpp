// The pause mask: independent flag bits, shared by some owners, that stop the battle step, the
// physics stepping and the music while any is set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "platform/physics/Physics2D.h"

namespace {

// Drives GameManager's pause mask on a running battle and checks what a set bit holds still: game
// time, the wave spawner's clock, the monster's position and physics auto simulation. The fixture
// starts a battle and places one monster, whose position and role row the tests read. Tests go
// through pause and resume and then ask runs(), which itself plays three frames, so a running
// battle moves on each time it is asked. The mask is static and outlives the director, so a test
// has to clear the bits it sets or rely on start() to reset them.
class PauseMask : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        start();
        monster = bf().spawnMonster(nwtest::kBattleMonster, {3, 0});
        ASSERT_NE(monster, nullptr);
        bf().frames(2);
    }
    static bool physicsOn() { return plat::Physics2D::get().autoSimulation(); }
    // Whether a few frames moved the battle and its wave spawner on.
    bool runs() {
        // Both clocks have to advance for true, so false only tells that at least one of them
        // stood still.
        const float t0 = GameManager::gameTime;
        const float w0 = gm().monCreater->curWaveTime();
        bf().frames(3);
        return GameManager::gameTime > t0 && gm().monCreater->curWaveTime() > w0;
    }
    IBattleMonster* monster = nullptr;
};

TEST_F(PauseMask, EachBitStopsTheBattleUntilItsOwnerClearsIt) {
    const std::vector<int> bits = {
        PauseFlag::OpenBox,           PauseFlag::speed_x2,    PauseFlag::free_lvup,   PauseFlag::free_box,
        PauseFlag::sheng_ji,          PauseFlag::zan_ting,    PauseFlag::hero_dead,   PauseFlag::debug,
        PauseFlag::wu_mang_xing,      PauseFlag::open_dialog, PauseFlag::auto_pickup, PauseFlag::skill_fzq,
        PauseFlag::guang_xing_dian_ji};
    // The exact comparison with one bit needs an empty mask at the start of each round, which the
    // resume of the round before leaves.
    for (int bit : bits) {
        SCOPED_TRACE(bit);
        GameManager::pause(bit);
        EXPECT_TRUE(GameManager::isPause());
        EXPECT_EQ(GameManager::pauseFlag, bit);
        EXPECT_FALSE(physicsOn());
        const plat::Vec2 at = monster->entity().position();
        EXPECT_FALSE(runs());
        EXPECT_EQ(monster->entity().position(), at);
        GameManager::resume(bit);
        EXPECT_EQ(GameManager::pauseFlag, 0);
        EXPECT_TRUE(physicsOn());
        EXPECT_TRUE(runs());
    }
}

TEST_F(PauseMask, BitsAreFlagsSoEitherOwnerOfASharedBitLetsTheBattleRun) {
    struct Case {
        const char* name;
        std::vector<int> set;
        int cleared;
        int left;
    };
    // A bit is set, not counted: two pauses with zan_ting leave one bit, and a single resume
    // brings the mask to 0. With OpenBox and sheng_ji set, clearing OpenBox leaves sheng_ji and
    // the battle stays held.
    const std::vector<Case> cases = {
        {"pause screen and tower choice", {PauseFlag::zan_ting, PauseFlag::zan_ting}, PauseFlag::zan_ting, 0},
        {"debug list and skill list", {PauseFlag::debug, PauseFlag::debug}, PauseFlag::debug, 0},
        {"dialog and bonus box", {PauseFlag::open_dialog, PauseFlag::open_dialog}, PauseFlag::open_dialog, 0},
        {"two reasons", {PauseFlag::OpenBox, PauseFlag::sheng_ji}, PauseFlag::OpenBox, PauseFlag::sheng_ji},
        {"a bit that is not set", {PauseFlag::hero_dead}, PauseFlag::skill_fzq, PauseFlag::hero_dead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b : c.set)
            GameManager::pause(b);
        // Without this a resume line of an earlier case could satisfy the log check below.
        log.clear();
        GameManager::resume(c.cleared);
        EXPECT_EQ(GameManager::pauseFlag, c.left);
        EXPECT_TRUE(log.contains("resume:" + std::to_string(c.left)));
        EXPECT_EQ(runs(), c.left == 0);
        // Takes off what the case left, so that the next one starts from an empty mask.
        GameManager::resume(c.left);
    }
}

TEST_F(PauseMask, WhilePausedTheKillStatisticsWaitAndTheMaskNeverChangesTheTimeScale) {
    GameManager::pause(PauseFlag::zan_ting);
    gm().killOneMonster(*monster->roleDb(), MonsterCreateFrom::Wave);
    // Three seconds at 60 frames each, longer than the two seconds and a frame that empty the
    // statistics after the resume; the kill is still there only because the wait stands still.
    bf().frames(60 * 3);
    EXPECT_EQ(gm().monsterStatis.size(), 1u);
    EXPECT_FLOAT_EQ(plat::Engine::get().time().timeScale(), 1.0f);
    GameManager::resume(PauseFlag::zan_ting);
    bf().frames(60 * 2 + 1);
    EXPECT_TRUE(gm().monsterStatis.empty());
}

TEST_F(PauseMask, ResumeWithoutADirectorLeavesPhysicsOff) {
    bf().endBattle();
    ASSERT_EQ(GameManager::Inst, nullptr);
    GameManager::pause(PauseFlag::speed_x2);
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::speed_x2);
    EXPECT_FALSE(physicsOn());
    // The bit is cleared and the resume is logged as usual, but with Inst null the physics is not
    // switched back on.
    GameManager::resume(PauseFlag::speed_x2);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_FALSE(physicsOn());
    EXPECT_TRUE(log.contains("resume:0"));
    // The mask keeps its bits past the tear-down until the next creation.
    GameManager::pause(PauseFlag::OpenBox);
    start();
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

} // namespace
