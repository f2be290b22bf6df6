// The projectile bullet kinds in a running battle: each made by the director's factory for its
// class id, flying its own path against the fixture's monsters.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <map>
#include <string>
#include <typeindex>

#include "BulletKindProjectileRows.h"
#include "CombatHarness.h"
#include "battle/GameMap.h"
#include "combat/BulletProjectiles.h"
#include "core/db.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Fixture for one armed owner and bullets fired by hand. A test calls arm() first, because shot()
// reads weapon; the calls to shot() after it fire with whatever weapon points to at that moment.
class ProjectileKinds : public CombatTest {
  protected:
    // The owner at (-4, -2) with the plain weapon 9401 (shots by hand only).
    void arm(const std::string& weaponId = "9401") {
        begin();
        // A fatal assertion only returns from the function it stands in, so a failure inside
        // begin() has to be asked for here before the battle is used.
        if (HasFatalFailure()) return;
        owner = role({-4, -2});
        weapon = owner->addWeapon(weaponId);
        ASSERT_TRUE(weapon);
        weapon->isShotEnable = false;
    }

    // Frames until the camera stops moving, so the screen rectangle holds still.
    void settleScreen() {
        plat::Rect last = GameMap::screenRect;
        EXPECT_TRUE(bf().framesUntil(
            [&last] {
                const bool still = GameMap::screenRect == last;
                last = GameMap::screenRect;
                return still;
            },
            600));
    }

    // A bullet of row `id` from the weapon, its view loaded, placed at `at`.
    template <class T> T* shot(const std::string& id, plat::Vec2 at) {
        // The row asked for need not be the weapon's own bullet, so the weapon's base attack is
        // reset for this id before a bullet is built from it.
        weapon->resetBulletBaseAtk(id);
        // The cast doubles as a check of the factory: a bullet of another kind gives null, the
        // test is marked failed and the caller gets null, which it has to assert on before use.
        auto* b = dynamic_cast<T*>(gm().createBullet(id, weapon, weapon->bulletTemplateData.get(), weapon->attacker,
                                                     BulletDataResetMode::FromDb));
        EXPECT_TRUE(b) << id;
        if (!b) return nullptr;
        b->setBornPosition(at);
        EXPECT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60)) << id;
        // Waiting for the view runs battle frames, in which the bullet can already move, so it is
        // put back to give its path a known start.
        b->setPosition(at);
        return b;
    }

    static bool near(plat::Vec2 a, plat::Vec2 b, float eps) { return (a - b).magnitude() <= eps; }
    // A bullet object outlives its shot in the pool, so the end is read from its marks and not
    // from the pointer: either the dead flag or an objectId of -1.
    static bool gone(EntityBullet* b) { return b->isDead || b->objectId == -1; }

    ProbeRole* owner = nullptr;
    EntityWeapon* weapon = nullptr;
};

} // namespace

SUITE_TEST(BulletKinds, EveryProjectileClassIdMakesItsKind, ProjectileKinds) {
    arm();
    // Class id to bullet row and expected type. The loop follows the ids that
    // projectileBulletClassIds() reports, so a newly added id fails here until it gets an entry.
    const std::map<int, std::pair<std::string, std::type_index>> rows{
        {1, {"9401", typeid(BulletFuTou)}},          {2, {"9402", typeid(BulletShengShuiSuper)}},
        {6, {"9406", typeid(BulletShiZiJia)}},       {7, {"9407", typeid(BulletShiZiJiaSuper)}},
        {8, {"9408", typeid(BulletGeZi)}},           {9, {"9409", typeid(BulletGuTou)}},
        {10, {"9410", typeid(BulletFuWenZhuiZong)}}, {12, {"9412", typeid(BulletHuoLong)}},
    };
    for (int classId : projectileBulletClassIds()) {
        SCOPED_TRACE(classId);
        auto it = rows.find(classId);
        ASSERT_NE(it, rows.end()) << "no row for class id " << classId;
        const auto* row = db::get_bullet_db(it->second.first);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->classId, classId);
        EntityBullet* b = shot<EntityBullet>(it->second.first, {0, 0});
        ASSERT_TRUE(b);
        // typeid on the object gives its exact dynamic type, so a subclass of the expected kind
        // does not pass, as it would with a dynamic_cast.
        EXPECT_EQ(std::type_index(typeid(*b)), it->second.second);
        b->dead();
    }
}

SUITE_TEST(BulletKinds, PigeonsOfAVolleyLeaveOnOppositeSidesAndMeetTheirPoints, ProjectileKinds) {
    arm();
    BulletGeZi* a = shot<BulletGeZi>("9408", {0, 0});
    BulletGeZi* b = shot<BulletGeZi>("9408", {0, 0});
    ASSERT_TRUE(a && b);
    const plat::Vec2 pa{3, 1}, pb{3, -1};
    // The order of these two calls matters: the side is chosen by turns, so a gets the clockwise
    // curve and b the other one.
    a->setTarget(pa);
    b->setTarget(pb);
    // The first curves out clockwise of its aim, the next counter-clockwise, by 100 to 160 degrees.
    const float offA = angleOf(a->startDir) - angleOf(pa);
    const float offB = angleOf(b->startDir) - angleOf(pb);
    // Brings a difference of two angles back into -180 to 180, so that the side shows in its sign:
    // 230 becomes -130, and -230 becomes 130.
    auto wrap = [](float d) { return d > 180 ? d - 360 : (d < -180 ? d + 360 : d); };
    EXPECT_GE(wrap(offA), -160.01f);
    EXPECT_LE(wrap(offA), -99.99f);
    EXPECT_GE(wrap(offB), 99.99f);
    EXPECT_LE(wrap(offB), 160.01f);
    EXPECT_TRUE(BulletGeZi::bRight);
    ASSERT_TRUE(bf().framesUntil([&] { return a->state == 1 && b->state == 1; }, 300));
    // Arrival is only noticed frame by frame, so the end point may be off by two frames of travel:
    // 2 * 6 / 60 = 0.2 units, plus 0.001 for rounding.
    const float reach = 2 * 6 * kDt + 1e-3f;
    EXPECT_TRUE(near(a->position(), pa, reach)) << a->position().x << "," << a->position().y;
    EXPECT_TRUE(near(b->position(), pb, reach)) << b->position().x << "," << b->position().y;
}

SUITE_TEST(BulletKinds, APigeonStrikesOnlyBrieflyAtItsPointAndLingers, ProjectileKinds) {
    arm();
    const plat::Vec2 point{2, 0};
    EntityRole* first = monster(kImmuneTarget, point);
    BulletGeZi* p = shot<BulletGeZi>("9408", {-1, 0});
    ASSERT_TRUE(first && p);
    p->setTarget(point);
    plat::Collider2D* col = p->collider2d.front().get();
    ASSERT_TRUE(col);
    // Its collider stays off on the way and comes on at the point.
    bool onEarly = col->enabled();
    ASSERT_TRUE(bf().framesUntil(
        [&] {
            // The wait condition also works as a probe: it records a collider that is on while
            // 0.06 s or more are left, which a single look after the wait would miss.
            if (p->leftDeadTime >= 0.06f && col->enabled()) onEarly = true;
            return p->leftDeadTime < 0.06f;
        },
        300));
    EXPECT_FALSE(onEarly);
    EXPECT_TRUE(col->enabled());
    ASSERT_TRUE(bf().framesUntil([&] { return p->state == 1 || gone(p); }, 300));
    EXPECT_FALSE(col->enabled());
    EXPECT_LT(first->curHp(), 100);
    // One that arrives after the strike is left alone; the pigeon ends 0.4 s after the strike.
    EntityRole* late = monster(kImmuneTarget, point);
    ASSERT_TRUE(late);
    int frames = 0;
    while (!gone(p) && frames < 60) {
        bf().frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 24, 2);
    EXPECT_FLOAT_EQ(late->curHp(), 100);
}

SUITE_TEST(BulletKinds, ARuneReflectsOffTheFirstScreenEdgeItCrosses, ProjectileKinds) {
    arm();
    settleScreen();
    const plat::Rect s = GameMap::screenRect;
    const float cx = s.x + s.w / 2, cy = s.y + s.h / 2;
    struct Case {
        const char* name;
        plat::Vec2 at, dir, after;
    };
    // At 18 units per second it looks 0.9 ahead.
    owner->bulletSpeedValue = 3;
    // The two corner cases trace like this: 0.9 along (-0.6, 0.8) is 0.54 left and 0.72 up. From
    // 0.2 and 0.45 off the edges, left is met after 0.37 of the way and top after 0.63, so x
    // flips. From 0.4 and 0.2 off, left takes 0.74 and top 0.28, so y flips.
    const Case cases[] = {
        {"inside", {cx, cy}, {1, 0}, {1, 0}},
        {"right edge", {s.xMax() - 0.4f, cy}, {1, 0}, {-1, 0}},
        {"left edge", {s.x + 0.4f, cy}, {-1, 0}, {1, 0}},
        {"top edge", {cx, s.yMax() - 0.4f}, {0, 1}, {0, -1}},
        {"bottom edge", {cx, s.y + 0.4f}, {0, -1}, {0, 1}},
        // Past the corner on both axes: only the edge crossed first flips.
        {"corner through left", {s.x + 0.2f, s.yMax() - 0.45f}, {-0.6f, 0.8f}, {0.6f, 0.8f}},
        {"corner through top", {s.x + 0.4f, s.yMax() - 0.2f}, {-0.6f, 0.8f}, {-0.6f, -0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* r = shot<BulletFuWenZhuiZong>("9410", c.at);
        ASSERT_TRUE(r);
        r->setPosition(c.at);
        r->resetDirection(c.dir);
        const plat::Vec2 before = r->point;
        bf().frames(1);
        EXPECT_NEAR(r->direction.x, c.after.x, 1e-4f);
        EXPECT_NEAR(r->direction.y, c.after.y, 1e-4f);
        // The crossing lies on that edge (the camera may sit a little off between frames).
        if (c.after.x != c.dir.x) EXPECT_NEAR(r->point.x, c.dir.x > 0 ? s.xMax() : s.x, 0.15f);
        if (c.after.y != c.dir.y) EXPECT_NEAR(r->point.y, c.dir.y > 0 ? s.yMax() : s.y, 0.15f);
        if (c.after.x == c.dir.x && c.after.y == c.dir.y) EXPECT_EQ(r->point, before);
        r->dead();
        bf().frames(1);
    }
    // Its trail takes a drawn colour, opaque at the head.
    auto* r = shot<BulletFuWenZhuiZong>("9410", {cx, cy});
    ASSERT_TRUE(r && r->trail.get());
    const plat::Color head = r->trail.get()->startColor, tail = r->trail.get()->endColor;
    EXPECT_FLOAT_EQ(head.a, 1);
    EXPECT_FLOAT_EQ(tail.a, 0.6f);
    EXPECT_EQ(head.r, tail.r);
    for (float v : {head.r, head.g, head.b}) {
        EXPECT_GE(v, 0.1f);
        EXPECT_LE(v, 1.0f);
    }
}

SUITE_TEST(BulletKinds, ABoneFliesBackAfterEachHitAndEndsOnItsThird, ProjectileKinds) {
    arm();
    struct Case {
        const char* bullet;
        bool ends;
    };
    // Both rows turn back on a hit, but only 9409 ends on its third; 9419 pierces and outlives it.
    const Case cases[] = {{"9409", true}, {"9419", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bullet);
        // All three stand on the line y = 1 that the bone flies along from x = 0: right to 2, back
        // left to -2, then right again, past the first monster, to 4. That third leg is what could
        // strike the first one twice.
        EntityRole* ahead = monster(kImmuneTarget, {2, 1});
        EntityRole* behind = monster(kImmuneTarget, {-2, 1});
        EntityRole* far = monster(kImmuneTarget, {4, 1});
        auto* b = shot<BulletGuTou>(c.bullet, {0, 1});
        ASSERT_TRUE(ahead && behind && far && b);
        b->resetDirection({1, 0});
        EXPECT_TRUE(b->bulletData.bTanShe);
        ASSERT_TRUE(bf().framesUntil([&] { return ahead->curHp() < 100; }, 60));
        EXPECT_LT(b->direction.x, 0); // back the way it came
        ASSERT_TRUE(bf().framesUntil([&] { return behind->curHp() < 100; }, 120));
        EXPECT_GT(b->direction.x, 0);
        ASSERT_TRUE(bf().framesUntil([&] { return far->curHp() < 100 || gone(b); }, 120));
        EXPECT_LT(far->curHp(), 100);
        bf().frames(1);
        EXPECT_EQ(gone(b), c.ends);
        if (!c.ends) EXPECT_GT(b->direction.x, 0); // a piercing bone flies on
        // Each monster was struck once, the first not again on the way back.
        const float once = 100 - far->curHp();
        EXPECT_FLOAT_EQ(100 - ahead->curHp(), once);
        EXPECT_FLOAT_EQ(100 - behind->curHp(), once);
        for (EntityRole* m : {ahead, behind, far})
            m->dead();
        gm().bulletList.RemoveAll();
        bf().frames(30);
    }
}

SUITE_TEST(BulletKinds, ACrossAtSpeedTenStopsAfterTenTwelfthsOfASecondAndReturns, ProjectileKinds) {
    arm();
    auto* c = shot<BulletShiZiJia>("9406", {-3, 0});
    ASSERT_TRUE(c);
    c->resetDirection({1, 0});
    EXPECT_FLOAT_EQ(c->moveSpeed.x, 10);
    // Gravity points against the shot, so the speed falls by 12 / 60 = 0.2 a frame: 0.2 is left
    // after 49 frames, and it is -0.2 after 51.
    EXPECT_FLOAT_EQ(c->gravity.x, -12);
    bf().frames(49); // 10 / 12 s is 50 frames
    EXPECT_GT(c->moveSpeed.x, 0);
    bf().frames(2);
    EXPECT_LT(c->moveSpeed.x, 0);
    // The turning point lies v * v / (2 * g) = 100 / 24, about 4.17 units, from the start, so near
    // x = 1.17.
    EXPECT_NEAR(c->position().x, -3 + 100.0f / 24, 0.1f);
    bf().frames(49);
    EXPECT_NEAR(c->position().x, -3, 0.25f);
    EXPECT_NEAR(c->moveSpeed.x, -10, 0.01f);
    // Ever faster back until it leaves the bullet bounds.
    ASSERT_TRUE(bf().framesUntil([c] { return gone(c); }, 60));
}

SUITE_TEST(BulletKinds, TheEvolvedCrossCapsItsSpeedAndSpinsItsAfterImagesOnceStopped, ProjectileKinds) {
    arm();
    auto* c = shot<BulletShiZiJiaSuper>("9407", {-2, 0});
    ASSERT_TRUE(c);
    BulletAnim_ChanYing* after = c->chanYing.get();
    ASSERT_TRUE(after);
    c->resetDirection({1, 0});
    EXPECT_FLOAT_EQ(c->maxSpeed, 7);
    EXPECT_FLOAT_EQ(after->rotateSpeed, 0);
    bf().frames(14);
    EXPECT_FALSE(c->startRot);
    bf().frames(1); // 7 / 28 s: it stops
    EXPECT_TRUE(c->startRot);
    EXPECT_NEAR(after->rotateSpeed, 0.05f, 1e-4f);
    // The pull back goes on at 28 / 60 a frame, so 25 frames would give 11.7 without the cap; 7 is
    // reached after 15 of them.
    bf().frames(25);
    EXPECT_NEAR(c->moveSpeed.magnitude(), 7, 1e-3f);
    EXPECT_LT(c->moveSpeed.x, 0);
    bf().frames(10);
    EXPECT_NEAR(c->moveSpeed.magnitude(), 7, 1e-3f);
    // At 0.05 a frame, 36 frames of spin would come to 1.8, so 1.5 shows that the spin has a
    // ceiling as well.
    EXPECT_FLOAT_EQ(after->rotateSpeed, 1.5f);
}

SUITE_TEST(BulletKinds, AFireDragonDrawsANewPointAtOnceWhenItLeavesTheScreen, ProjectileKinds) {
    arm();
    settleScreen();
    const plat::Rect s = GameMap::screenRect;
    const float cy = s.y + s.h / 2;
    auto* d = shot<BulletHuoLong>("9412", {0, 0});
    ASSERT_TRUE(d);
    // param1 2 times a draw in [0.5, 1.5] degrees per update.
    EXPECT_GE(d->rotSpeed, 1.0f * plat::Deg2Rad - 1e-6f);
    EXPECT_LE(d->rotSpeed, 3.0f * plat::Deg2Rad + 1e-6f);
    d->resetDirection({1, 0});
    EXPECT_GE(d->speedRandomRate, 0.5f);
    EXPECT_LE(d->speedRandomRate, 1.5f);
    struct Case {
        const char* name;
        plat::Vec2 at, target;
        float leftTime;
        bool draws;
    };
    // Each drawing case isolates one trigger. Off screen, the target is 4.7 units away and 5 s are
    // left, so only the position can cause the draw; 0.001 s is less than one frame; and a target
    // 0.01 away counts as reached.
    const Case cases[] = {
        {"on screen, far point", {0, cy}, {s.x + 1.5f, cy}, 5, false},
        {"off screen", {s.xMax() + 0.3f, cy}, {s.xMax() + 5, cy}, 5, true},
        {"time out", {0, cy}, {s.x + 1.5f, cy}, 0.001f, true},
        {"at its point", {0, cy}, {0.01f, cy}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->setPosition(c.at);
        d->targetPos.value = c.target;
        d->leftTime = c.leftTime;
        const plat::Vec2 dir = d->direction;
        bf().frames(1);
        float turn = std::fabs(angleOf(d->direction) - angleOf(dir));
        // The short way round: going from 179 to -179 degrees gives a difference of 358, which is
        // a turn of 2.
        if (turn > 180) turn = 360 - turn;
        EXPECT_LE(turn, d->rotSpeed * plat::Rad2Deg + 1e-3f);
        if (c.draws) {
            const plat::Vec2 p = d->targetPos.value;
            // One unit inside the screen (the camera may sit a little off between frames).
            EXPECT_GE(p.x, s.x + 1 - 0.15f);
            EXPECT_LE(p.x, s.xMax() - 1 + 0.15f);
            EXPECT_GE(p.y, s.y + 1 - 0.15f);
            EXPECT_LE(p.y, s.yMax() - 1 + 0.15f);
            EXPECT_GE(d->leftTime, 0.5f);
            EXPECT_LE(d->leftTime, 1.5f);
        } else {
            EXPECT_EQ(d->targetPos.value, c.target);
            EXPECT_NEAR(d->leftTime, c.leftTime - kDt, 1e-5f);
        }
        EXPECT_FALSE(gone(d));
    }
}

SUITE_TEST(BulletKinds, AnAxeArcsUnderGravityOnlyWhenShotUpTheWorld, ProjectileKinds) {
    struct Case {
        const char* weapon;
        // Where the axe is after 40 frames. Straight, it covers 4 units, 2.4 across and 3.2 up.
        // With gravity the upward speed drops 0.15 a frame before the step is taken, so the loss
        // is 0.15 * (1 + ... + 40) = 0.15 * 820 = 123, over 60, or 2.05 units, and y ends at
        // -0.85.
        plat::Vec2 after;
    };
    // (-2, -2) along (0.6, 0.8) at 6 for 40 frames: straight, or with 9 down per second.
    const Case cases[] = {{"9402", {0.4f, -2 + (192.0f - 123.0f) / 60}}, {"9401", {0.4f, 1.2f}}};
    arm();
    EntityWeapon* plain = weapon;
    EntityWeapon* up = owner->addWeapon("9402");
    ASSERT_TRUE(up);
    up->isShotEnable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        // The same bullet row 9401 is fired both times; only the weapon differs, so it is the
        // weapon that decides about gravity.
        weapon = std::string(c.weapon) == "9402" ? up : plain;
        auto* a = shot<BulletFuTou>("9401", {-2, -2});
        ASSERT_TRUE(a);
        a->resetDirection({0.6f, 0.8f});
        const plat::Vec3 facing = a->view()->transform().right();
        bf().frames(40);
        EXPECT_NEAR(a->position().x, c.after.x, 1e-3f);
        EXPECT_NEAR(a->position().y, c.after.y, 1e-3f);
        const plat::Vec3 now = a->view()->transform().right();
        EXPECT_NEAR(now.x, facing.x, 1e-4f);
        EXPECT_NEAR(now.y, facing.y, 1e-4f);
        a->dead();
        bf().frames(1);
    }
}

SUITE_TEST(BulletKinds, AHolyWaterPoolDriftsToItsOwnerOnlyWhileItsColliderIsOn, ProjectileKinds) {
    arm();
    struct Case {
        bool colliderOn;
        float x;
    };
    // The owner stands at (-4, -2); 30 frames at 2 units per second.
    const Case cases[] = {{false, 0}, {true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colliderOn);
        auto* p = shot<BulletShengShuiSuper>("9402", {0, -2});
        ASSERT_TRUE(p);
        p->collider2d.front().get()->setEnabled(c.colliderOn);
        bf().frames(30);
        EXPECT_NEAR(p->position().x, c.x, 1e-3f);
        // The pool starts at its owner's height, so the drift is purely along x: 30 * 2 / 60 = 1
        // unit toward -4.
        EXPECT_NEAR(p->position().y, -2, 1e-3f);
        p->dead();
        bf().frames(1);
    }
}

SUITE_TEST(BulletKinds, AMissingTemplatePartIsLoggedOncePerTemplateAndTheBulletStillEnds, ProjectileKinds) {
    arm();
    struct Case {
        const char* bullet;
        const char* line;
    };
    const Case cases[] = {
        {"9420", "bullet_db [9420]: template [Assets/Game/res/prefab/bullet/TestBullet.prefab] has no "
                 "\"TrailRenderer\" (BulletGeZi), that part is skipped"},
        {"9421", "bullet_db [9421]: template [Assets/Game/res/prefab/bullet/TestBullet.prefab] has no "
                 "\"BulletAnim_ChanYing\" (BulletShiZiJiaSuper), that part is skipped"},
        {"9422", "bullet_db [9422]: template [Assets/Game/res/prefab/projectile/NoCollider.prefab] has no "
                 "\"collider\" (BulletShengShuiSuper), that part is skipped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bullet);
        // Drops lines from arming and from the case before, since the whole list is compared at
        // the end.
        log.clear();
        // Two bullets of the same row, because a single one could not show that the second stays
        // silent.
        EntityBullet* a = shot<EntityBullet>(c.bullet, {0, 1});
        EntityBullet* b = shot<EntityBullet>(c.bullet, {0, -1});
        ASSERT_TRUE(a && b);
        if (auto* g = dynamic_cast<BulletGeZi*>(a)) g->setTarget(plat::Vec2{3, 1});
        a->resetDirection({1, 0});
        b->resetDirection({1, 0});
        ASSERT_TRUE(bf().framesUntil([&] { return gone(a) && gone(b); }, 60));
        EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{c.line});
    }
}
