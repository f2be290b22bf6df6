// How bullets fly in a running battle: homing and its delay, a dead target, point targets that end
// on their point, rays that only turn, link lines stretched between two bullets, and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CombatHarness.h"
#include "battle/GameMap.h"
#include "combat/EntityBulletLine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// Rows 9109 and 9110 also serve BulletHitRulesTest.cpp, there as kLine and kArea, so a change to
// either reaches both files.
constexpr const char* kStill = "9110";
constexpr const char* kLine = "9109";
constexpr const char* kHoming = "9112";
constexpr const char* kRay = "9113";
constexpr const char* kToPoint = "9114";

// Each test calls begin(), then weapon() for a turret that does not shoot by itself, then fire()
// for the bullets it watches.
class BulletFlight : public CombatTest {
  protected:
    EntityWeapon* weapon(const char* weaponId = "8201") {
        turret = role({-3, 0});
        EntityWeapon* w = turret->addWeapon(weaponId);
        // With its own shooting off, the bullets in flight are the ones the test fires.
        if (w) w->isShotEnable = false;
        return w;
    }
    // No template data is passed: with FromDb the bullet takes its values from row `id`. Position
    // and direction are set before the next frame, so its first update starts from them. Returns
    // null when no EntityBullet was made.
    EntityBullet* fire(EntityWeapon* w, const std::string& id, plat::Vec2 at, plat::Vec2 dir) {
        w->resetBulletBaseAtk(id);
        auto* b = dynamic_cast<EntityBullet*>(
            gm().createBullet(id, w, nullptr, w->attacker, BulletDataResetMode::FromDb));
        if (!b) return nullptr;
        b->setBornPosition(at);
        b->resetDirection(dir);
        return b;
    }
    // A bullet that died may already be back in its pool, which shows as an objectId of -1, so
    // either sign counts.
    static bool gone(EntityBullet* b) { return b->isDead || b->objectId == -1; }
    // The view's own x axis in world space: where the picture points, which for rays and lines is
    // checked apart from the direction of flight.
    static plat::Vec2 rightOf(EntityBullet* b) {
        const plat::Vec3 r = b->view()->transform().right();
        return {r.x, r.y};
    }
    ProbeRole* turret = nullptr;
};

} // namespace

TEST_F(BulletFlight, HomingWaitsAFifthOfASecondWhenReusedAndTurnsAtOnceWhenNew) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    EntityRole* m = monster(kImmuneTarget, {2, 3});
    struct Case {
        bool reused;
        int straightFrames;
    };
    // The wait of 0.2 s is 12 frames at 60 a second. The reused bullet is checked to fly straight
    // for 11 of them.
    for (const Case c : {Case{false, 0}, Case{true, 11}}) {
        SCOPED_TRACE(c.reused);
        if (c.reused) {
            // Ending one bullet and running a frame puts it back in the pool, so the next fire()
            // has one to reuse.
            EntityBullet* old = fire(w, kHoming, {-2, -2}, {1, 0});
            old->dead();
            bf().frames(1);
            ASSERT_EQ(old->objectId, -1);
        }
        EntityBullet* b = fire(w, kHoming, {-2, -2}, {1, 0});
        ASSERT_TRUE(b);
        EXPECT_FLOAT_EQ(b->rotateTime, c.reused ? 0.2f : 0.0f);
        b->setTarget(m);
        ASSERT_EQ(b->targetRole, m);
        // The target moves away from the first aim.
        m->setPosition({2, -3});
        // Seen from the bullet's start the target now lies about 14 degrees below the x axis, too
        // far for one or two updates to finish the turn. What is measured is therefore the turning
        // rate.
        const plat::Vec2 aimed = b->direction;
        for (int i = 0; i < c.straightFrames; ++i) {
            bf().frames(1);
            EXPECT_TRUE(plat::approxEqual(b->direction, aimed, 1e-5f)) << "frame " << i;
        }
        // For the reused bullet these are frames 12 and 13. Rounding of the timer decides whether
        // the twelfth still waits, so it may turn by one step or two, and the upper limit below is
        // two degrees.
        bf().frames(c.reused ? 2 : 1);
        const float turned = std::fabs(angleOf(b->direction) - angleOf(aimed));
        // At most one degree an update.
        EXPECT_GT(turned, 0.5f);
        EXPECT_LE(turned, (c.reused ? 2.0f : 1.0f) + 1e-3f);
        b->dead();
        // The target goes back so that the second case starts from the same aim.
        m->setPosition({2, 3});
        bf().frames(1);
    }
}

TEST_F(BulletFlight, ADeadTargetLeavesItFlyingStraight) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    EntityRole* m = monster(kImmuneTarget, {3, 3});
    EntityBullet* b = fire(w, kHoming, {-2, -2}, {1, 0});
    b->setTarget(m);
    bf().frames(3);
    m->dead();
    // The bullet drops its target during an update, so a frame has to pass before direction and
    // position are sampled.
    bf().frames(1);
    EXPECT_EQ(b->targetRole, nullptr);
    EXPECT_FALSE(b->bulletData.bTrack);
    const plat::Vec2 dir = b->direction, at = b->position();
    bf().frames(10);
    EXPECT_TRUE(plat::approxEqual(b->direction, dir, 1e-6f));
    const plat::Vec2 moved = b->position() - at;
    // One unit in ten frames is 6 units a second, its full speed: losing the target does not slow
    // it.
    EXPECT_NEAR(moved.magnitude(), 1.0f, 1e-3f);
    EXPECT_TRUE(plat::approxEqual(moved.normalized(), dir, 1e-4f));
}

TEST_F(BulletFlight, APointTargetEndsOnItsPointWithoutOvershooting) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    // 10 units a second at 60 frames a second: one sixth of a unit a frame.
    struct Case {
        float distance;
        int frames;
    };
    // Frames are the distance over one sixth, rounded up: 1.0 takes 6, 1.01 takes 7 and 0.05 takes
    // 1. A distance of zero still needs one update to end.
    const Case cases[] = {{1.0f, 6}, {0.05f, 1}, {1.01f, 7}, {0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const plat::Vec2 start{-1, -2}, point{-1 + c.distance, -2};
        EntityBullet* b = fire(w, kToPoint, start, {1, 0});
        ASSERT_TRUE(b);
        b->setTarget(point);
        int frames = 0;
        // The limit of 20 keeps a bullet that misses its point from looping on; the count below
        // then fails.
        while (!b->isDead && frames < 20) {
            bf().frames(1);
            ++frames;
            if (!b->isDead) EXPECT_LT(b->position().x, point.x);
        }
        EXPECT_EQ(frames, c.frames);
        // Read before another frame runs, while the ended bullet still holds its last position.
        EXPECT_TRUE(plat::approxEqual(b->position(), point, 1e-5f));
        bf().frames(1);
    }
}

TEST_F(BulletFlight, ARayStaysAndFacesItsPointOrItsRolesFacing) {
    begin();
    EntityWeapon* w = weapon();
    EntityWeapon* facing = turret->addWeapon("8202"); // role direction
    ASSERT_TRUE(w && facing);
    // weapon() silences only the weapon it adds, so this second one is switched off here.
    facing->isShotEnable = false;

    // Fired along x but aimed straight down: a right axis of {0, -1} can come only from the
    // target.
    EntityBullet* aimed = fire(w, kRay, {0, 0}, {1, 0});
    aimed->setTarget(plat::Vec2{0, -2});
    bf().frames(3);
    EXPECT_TRUE(plat::approxEqual(aimed->position(), {0, 0}, 1e-6f));
    EXPECT_TRUE(plat::approxEqual(rightOf(aimed), {0, -1}, 1e-4f));

    turret->lookFacing = {-1, 0};
    EntityBullet* held = fire(facing, kRay, {0, 1}, {1, 0});
    ASSERT_EQ(held->shotDir, WeaponShotDir::RoleDirection);
    bf().frames(2);
    EXPECT_TRUE(plat::approxEqual(rightOf(held), {-1, 0}, 1e-4f));
    // Turning the role while the ray is out shows that its facing is read during updates, not
    // fixed when fired.
    turret->lookFacing = {0, 1};
    bf().frames(1);
    EXPECT_TRUE(plat::approxEqual(rightOf(held), {0, 1}, 1e-4f));
    EXPECT_TRUE(plat::approxEqual(held->position(), {0, 1}, 1e-6f));
}

TEST_F(BulletFlight, ALineStretchesBetweenItsEndsAndEndsWithThem) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    EntityBullet* a = fire(w, kStill, {0, -2}, {1, 0});
    EntityBullet* b = fire(w, kStill, {1.6f, -2}, {1, 0});
    auto* line = dynamic_cast<EntityBulletLine*>(
        gm().createBulletLink(kLine, w, &a->bulletData, w->attacker, BulletDataResetMode::FromDb_AtkExtends));
    ASSERT_TRUE(line);
    // It keeps its template's scale, whatever the hero's range.
    EXPECT_FLOAT_EQ(line->bornScale(), 1.0f);
    line->setFromTo(a, b);
    struct Case {
        plat::Vec2 to;
        float scaleX;
        float angle;
    };
    // The line's length is 0.8 units at scale 1: ends 1.6 apart give 2, 0.8 gives 1 and 2.4 gives
    // 3.
    const Case cases[] = {{{1.6f, -2}, 2.0f, 0}, {{0, -1.2f}, 1.0f, 90}, {{-2.4f, -2}, 3.0f, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        b->setPosition(c.to);
        bf().frames(1);
        ASSERT_FALSE(line->isDead);
        // The line stands on its `from` end, not midway, so moving the other end leaves its
        // position alone.
        EXPECT_TRUE(plat::approxEqual(line->position(), {0, -2}, 1e-5f));
        EXPECT_NEAR(line->view()->transform().localScale().x, c.scaleX, 1e-4f);
        // The sign is dropped because a half turn may be read as 180 or -180.
        EXPECT_NEAR(std::fabs(angleOf(rightOf(line))), c.angle, 1e-2f);
    }
    // Ending one of the two is enough to end the line, which then also lets go of the end that was
    // not killed.
    b->dead();
    bf().frames(2);
    EXPECT_TRUE(gone(line));
    EXPECT_EQ(line->from.inst(), nullptr);
}

TEST_F(BulletFlight, LeavingTheBulletBoundsEndsABullet) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const plat::Rect r = GameMap::screenBulletOutSide;
    // An unset rect would have no width, and the points below would say nothing about the bounds.
    ASSERT_GT(r.w, 0);
    const plat::Vec2 mid{r.x + r.w / 2, r.y + r.h / 2};
    struct Case {
        const char* name;
        plat::Vec2 at;
        bool ends;
    };
    // Each outside point lies half a unit beyond the middle of one edge, so only that edge can end
    // the bullet. The inside case shows that the row does not end by itself within the frame.
    const Case cases[] = {
        {"right", {r.xMax() + 0.5f, mid.y}, true}, {"left", {r.x - 0.5f, mid.y}, true},
        {"above", {mid.x, r.yMax() + 0.5f}, true}, {"below", {mid.x, r.y - 0.5f}, true},
        {"inside", mid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityBullet* b = fire(w, kStill, c.at, {1, 0});
        ASSERT_TRUE(b);
        bf().frames(1);
        EXPECT_EQ(gone(b), c.ends);
        b->dead();
        bf().frames(1);
    }
}
