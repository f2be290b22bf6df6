// The full-animation view of the evolved blade's slashes: "start", then "loop", and "end" timed to
// finish with the bullet's life; it starts over when a pooled slash is shown again and stands
// still while the battle is paused.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include "CombatHarness.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletBlades.h"
#include "platform/scene/SceneObject.h"

using namespace nwtest;

// The full animation's cases of the suite.
using BladeViews = CombatTest;

namespace {

// Gives null at any missing link (no bullet, no view, no such component), so callers assert on the
// result before they read it.
BulletFullAnim* fullAnimOf(EntityBullet* b) {
    plat::SceneObject* v = b ? b->view() : nullptr;
    return v ? v->getComponentInChildren<BulletFullAnim>(true) : nullptr;
}

} // namespace

SUITE_TEST(BulletViews, FullAnimEndsAsTheLifeDoesAndStartsOverWhenShownAgain, BladeViews) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9702");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    // A failed creation or cast comes back as null without being positioned; each caller asserts
    // on it.
    auto slash = [&] {
        auto* b = dynamic_cast<EntityBullet*>(
            gm().createBullet("9703", w, nullptr, r, BulletDataResetMode::FromDb));
        if (b) b->setBornPosition({0, 4});
        return b;
    };
    // Spent just to fill the pool: objectId turns -1 once the bullet is back there, and the
    // slashes below must then be this same object.
    EntityBullet* warm = slash();
    ASSERT_TRUE(warm);
    ASSERT_TRUE(bf().framesUntil([warm] { return warm->objectId == -1; }, 120));

    // The second round reuses a slash that has played through "end", so anything left over from
    // that would fail the start checks here.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        EntityBullet* b = slash();
        ASSERT_TRUE(b);
        EXPECT_EQ(b, warm); // the pooled one
        BulletFullAnim* full = fullAnimOf(b);
        ASSERT_TRUE(full);
        SpriteSheetPlayer* p = full->player.get();
        ASSERT_TRUE(p);
        // Shown again: from "start", with no end pending until its bullet sets the time.
        EXPECT_EQ(p->currentAnimName, "start");
        EXPECT_EQ(p->currentSpriteIdx, 0);
        // The flag is true while no end is waiting to be played; setTotalTime clears it.
        EXPECT_TRUE(full->bPlayEnd);
        EXPECT_NEAR(full->endAnimTime(), 0.3f, 1e-5);
        full->setTotalTime(b->curLeftLifeTime); // 0.8 s
        // The countdown is the life less the length of "end": 0.8 - 0.3 = 0.5 s.
        EXPECT_NEAR(full->_leftEndTime, 0.5f, 1e-5);
        EXPECT_FALSE(full->bPlayEnd);

        bf().frames(15); // 0.25 s
        EXPECT_EQ(p->currentAnimName, "loop");
        bf().frames(12); // 0.45 s
        EXPECT_EQ(p->currentAnimName, "loop");
        bf().frames(6); // 0.55 s
        EXPECT_EQ(p->currentAnimName, "end");
        // "end" plays out over the rest of the life.
        int endFrame = -1;
        // About 0.25 s of life remain, some 15 frames; 30 leaves room, and running out of frames
        // fails the check after the loop.
        for (int f = 0; f < 30 && b->objectId != -1 && !b->isDead; ++f) {
            bf().frames(1);
            // A player with no sprites left counts as 3, so an "end" that finished and was cleared
            // still passes the check for frame 2 or later.
            endFrame = p->currentSprites ? p->currentSpriteIdx : 3;
        }
        EXPECT_TRUE(b->isDead || b->objectId == -1);
        EXPECT_GE(endFrame, 2);
        // The next round needs the bullet back in the pool to be given the same one.
        ASSERT_TRUE(bf().framesUntil([b] { return b->objectId == -1; }, 60));
    }
}

SUITE_TEST(BulletViews, FullAnimStandsStillWhileTheBattleIsPaused, BladeViews) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9702");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    auto* b = dynamic_cast<EntityBullet*>(gm().createBullet("9703", w, nullptr, r, BulletDataResetMode::FromDb));
    ASSERT_TRUE(b);
    // No warmed bullet here, so the view is looked up after loading has finished.
    ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
    BulletFullAnim* full = fullAnimOf(b);
    ASSERT_TRUE(full);
    // Well above the 0.5 s that run after the resume, so the countdown cannot reach its end within
    // the test.
    full->setTotalTime(2);
    const float left = full->_leftEndTime;
    GameManager::pause(PauseFlag::debug);
    bf().frames(30);
    EXPECT_FLOAT_EQ(full->_leftEndTime, left);
    GameManager::resume(PauseFlag::debug);
    bf().frames(30);
    // 30 frames of 1/60 s take off 0.5 s; the tolerance allows for one frame more or less.
    EXPECT_NEAR(full->_leftEndTime, left - 0.5f, 0.02f);
}

SUITE_TEST(BulletViews, FullAnimWithoutAnEndLogsOnceAndItsBulletStillEnds, BladeViews) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9702");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    log.clear();
    std::vector<EntityBullet*> shots;
    // Two bullets of one template: a message logged per bullet would be counted twice and fail.
    for (int i = 0; i < 2; ++i) {
        auto* b = dynamic_cast<EntityBullet*>(
            gm().createBullet("9712", w, nullptr, r, BulletDataResetMode::FromDb));
        ASSERT_TRUE(b);
        ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
        BulletFullAnim* full = fullAnimOf(b);
        ASSERT_TRUE(full);
        full->setTotalTime(b->curLeftLifeTime);
        EXPECT_FLOAT_EQ(full->endAnimTime(), 0.0f);
        shots.push_back(b);
    }
    EXPECT_EQ(mentions("has no \"end\""), 1u);
    // The first bullet may have ended while the second was loading; its condition then holds at
    // once.
    for (EntityBullet* b : shots)
        EXPECT_TRUE(bf().framesUntil([b] { return b->isDead || b->objectId == -1; }, 120));
}
