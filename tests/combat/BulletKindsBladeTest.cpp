// The blade flashes, the beam and the pentagrams in a running battle: their hit windows, extra
// slashes, sweep, freeze and kills, and templates that lack the parts they bind.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <typeinfo>

#include "BulletKindBladeRows.h"
#include "CombatHarness.h"
#include "battle/EntityDropItem.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletBlades.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

// The blade, beam and pentagram cases of the suite.
using BladeKinds = CombatTest;

namespace {

// Drives blade, beam and pentagram bullets frame by frame and checks when they can hurt, what they
// send out or freeze, and how they end. Frame counts stand for time at 60 a second, so 18 frames
// are 0.3 s. The two blade-timing tests first fire a spare bullet and wait until it is pooled, so
// that the measured one is loaded from its first frame. Pentagrams raise a pause flag shared
// through GameManager, which the tests wait out or lift by hand before they need a running battle.
constexpr float kFrame = 1.0f / 60.0f;

// Looks at the first collider only, and counts a bullet without one, or with a lost reference, as
// harmless.
bool colliderOn(EntityBullet* b) {
    if (b->collider2d.empty()) return false;
    plat::Collider2D* c = b->collider2d.front().get();
    return c && c->enabled();
}

// The beam's collider angle on its arc, in degrees (−150 to −210).
float beamDeg(const BulletRay& b) {
    const plat::SceneObject* c = b.colNode.get();
    // NAN fails any EXPECT_NEAR, so a beam without its collider node shows up as a failed angle.
    if (!c) return NAN;
    const plat::Vec3 p = c->transform().localPosition();
    // The node's position is local to the scaled bullet, so the arc's radius is divided by the
    // same scale before the two are combined.
    const float r = BulletRay::ray_radius / b.bornScale();
    // x comes first in atan2, so zero points up the y axis, and the arc's centre is taken as (0, r
    // - 2). A node straight below that centre reads as 180 degrees.
    float deg = std::atan2(p.x, p.y - r + 2) * plat::Rad2Deg;
    // Past -180 atan2 jumps to positive values: -210 comes back as 150. Taking off 360 keeps the
    // sweep from -150 to -210 continuous.
    if (deg > 0) deg -= 360;
    return deg;
}

} // namespace

SUITE_TEST(BulletKinds, EveryBladeClassIdMakesItsKind, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9701");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    struct Row {
        int classId;
        const char* bullet;
        const std::type_info& kind;
    };
    const Row rows[] = {
        {17, "9701", typeid(BulletDaoGuang)}, {20, "9702", typeid(BulletDaoGuangSuper)},
        {19, "9704", typeid(BulletRay)},      {3, "9705", typeid(BulletWuMangXing)},
        {11, "9706", typeid(BulletWuMangXingSuper)},
    };
    // With equal sizes and a row found for each listed id, the table can hold no row for an id
    // outside the list.
    ASSERT_EQ(std::size(rows), bladeBulletClassIds().size());
    for (int id : bladeBulletClassIds()) {
        SCOPED_TRACE(id);
        const Row* row = nullptr;
        for (const Row& c : rows)
            if (c.classId == id) row = &c;
        ASSERT_TRUE(row) << "no row for class id " << id;
        EntityBase* e = gm().createBullet(row->bullet, w, nullptr, r, BulletDataResetMode::FromDb);
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), row->kind);
        e->setAutoRemove(true);
        bf().frames(2);
        // The pentagram rows freeze the battle. Lifting the flag here lets the next row's bullet
        // start in a running one.
        GameManager::resume(PauseFlag::wu_mang_xing);
    }
}

SUITE_TEST(BulletKinds, BladeFlashHitsInTwoWindowsAndFacesItsDirection, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9701");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    // The template loads with the first flash; the measured one comes from the pool.
    EntityBullet* warm = bulletOf(w, {-4, 4});
    ASSERT_TRUE(warm);
    // An objectId of -1 means the bullet is back in the pool, from which the next shot is taken
    // with its template loaded.
    ASSERT_TRUE(bf().framesUntil([warm] { return warm->objectId == -1; }, 200));

    EntityRole* m = monster(kImmuneTarget, {2, 0});
    ASSERT_TRUE(m);
    auto* b = dynamic_cast<BulletDaoGuang*>(bulletOf(w, {2, 0}));
    ASSERT_TRUE(b && b->bLoaded);
    b->resetDirection({1, 0});
    // These three lengths follow one another: harmful for 0.2 s, harmless for 0.1 s, harmful for
    // 0.4 s. That puts the second window at 0.3 s to 0.7 s.
    EXPECT_FLOAT_EQ(b->outTime, 0.2f);
    EXPECT_FLOAT_EQ(b->stopTime, 0.1f);
    EXPECT_FLOAT_EQ(b->intTime, 0.4f);

    std::vector<int> hitFrames;
    // One entry more than the frames, so that the index is the frame number; entry 0 stays unused.
    std::vector<bool> on(61, false);
    float hp = m->curHp();
    for (int f = 1; f <= 60; ++f) {
        bf().frames(1);
        on[f] = colliderOn(b);
        if (m->curHp() < hp) hitFrames.push_back(f);
        hp = m->curHp();
    }
    // Harmful 0–0.2 s and 0.3–0.7 s, harmless between and after.
    for (int f : {1, 6, 11, 21, 30, 40})
        EXPECT_TRUE(on[f]) << "frame " << f;
    // The windows change near frames 12, 18 and 42. The probes leave out those frames, since a
    // change may show a frame early or late.
    for (int f : {14, 17, 44, 50, 60})
        EXPECT_FALSE(on[f]) << "frame " << f;
    // The role hit in the first window is hit again in the second, once each.
    ASSERT_EQ(hitFrames.size(), 2u);
    EXPECT_LE(hitFrames[0], 3);
    // The second window opens at 0.3 s, which is frame 18. A hit before it would mean that the
    // blade hurts during its pause.
    EXPECT_GE(hitFrames[1], 18);
    EXPECT_LE(hitFrames[1], 22);

    // Facing: the right axis along the direction, flipped upside down when it points left.
    struct Face {
        plat::Vec2 dir;
        float scaleY;
    };
    // Only a direction with x above 0 stays upright: straight up counts as flipped, while down and
    // to the right does not.
    for (const Face& c : {Face{{1, 0}, 1}, Face{{-1, 0}, -1}, Face{{0, 1}, -1}, Face{{0.5f, -0.5f}, 1}}) {
        b->resetDirection(c.dir);
        const plat::Transform& t = b->view()->transform();
        EXPECT_FLOAT_EQ(t.localScale().y, c.scaleY * b->bornScale());
        // Both sides are brought to length 1, because a direction such as (0.5, -0.5) is about
        // 0.71 long and only its angle matters.
        const plat::Vec2 right = t.right().xy().normalized(), want = c.dir.normalized();
        EXPECT_NEAR(right.x, want.x, 1e-4);
        EXPECT_NEAR(right.y, want.y, 1e-4);
    }
}

SUITE_TEST(BulletKinds, EvolvedBladeSendsASlashAMomentIntoEachWindow, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9702");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    EntityBullet* warm = bulletOf(w, {-4, 4});
    ASSERT_TRUE(warm);
    ASSERT_TRUE(bf().framesUntil([warm] { return warm->objectId == -1; }, 200));
    // Gives the slashes of the spare blade time to end, so that they are not counted as those of
    // the measured one.
    bf().frames(60);
    ASSERT_TRUE(bullets().empty());

    EntityBullet* b = bulletOf(w, {1, 1});
    ASSERT_TRUE(b && b->bLoaded);
    b->resetDirection({1, 0});
    struct Seen {
        int frame;
        EntityBullet* slash;
        float scaleY;
    };
    std::vector<Seen> seen;
    for (int f = 1; f <= 60; ++f) {
        bf().frames(1);
        for (EntityBullet* s : bullets()) {
            if (s->bulletId != "9703") continue;
            bool known = false;
            // A slash is recognised by its pointer, so it enters the list once, with the frame and
            // the scale at which it was first seen.
            for (const Seen& k : seen)
                known = known || k.slash == s;
            if (!known) seen.push_back({f, s, s->view()->transform().localScale().y});
        }
    }
    ASSERT_EQ(seen.size(), 2u);
    // 0.05 s after each window opens (0 s and 0.3 s); the first one is flipped.
    EXPECT_GE(seen[0].frame, 2);
    EXPECT_LE(seen[0].frame, 5);
    EXPECT_GE(seen[1].frame, 20);
    EXPECT_LE(seen[1].frame, 25);
    EXPECT_FLOAT_EQ(seen[0].scaleY, -b->bornScale());
    EXPECT_FLOAT_EQ(seen[1].scaleY, b->bornScale());
    EXPECT_NEAR(seen[0].slash->bornPosition().x, 1.0f, 1e-4);

    // A blade pooled before its slash is due sends none.
    bf().frames(60);
    EntityBullet* c = bulletOf(w, {1, 1});
    ASSERT_TRUE(c);
    c->resetDirection({1, 0});
    // Ended in the same frame it was made, before either slash is due.
    c->dead();
    // Half a second covers both due times, 0.05 s and 0.35 s, so a timer left over from the ended
    // blade would show itself.
    bf().frames(30);
    for (EntityBullet* s : bullets())
        EXPECT_NE(s->bulletId, "9703");
}

SUITE_TEST(BulletKinds, BeamSweepsThreeTimesWithTheHeroInvincible, BladeKinds) {
    begin();
    Hero* hero = bf().hero();
    ASSERT_TRUE(hero);
    EntityWeapon* w = hero->addWeapon("9704");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    // The weapon's bullet count is the number of sweeps, so the times below rest on it: 3 sweeps
    // of 1 s give the moveTime of 3 s.
    ASSERT_EQ(w->getBulletCount(), 3);
    auto* b = dynamic_cast<BulletRay*>(bulletOf(w, hero->position()));
    ASSERT_TRUE(b);
    ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
    const int id = b->objectId;
    EXPECT_FLOAT_EQ(b->eachDeltaTime, 1.0f);
    EXPECT_FLOAT_EQ(b->moveTime, 3.0f);
    // 3 sweeps, hide and show twice (0.2 s each), and the closing effect time.
    EXPECT_NEAR(b->curLeftLifeTime, 4.3f, 1e-4);
    EXPECT_EQ(hero->overrideAnim, "alpha");

    struct Sample {
        float t, deg;
    };
    std::vector<Sample> sweep;
    bool alwaysInvincible = true;
    int frames = 0;
    int lastState = -1;
    // Stops when the beam dies or its object is pooled. The 400 frames, about 6.7 s, keep a beam
    // that never ends from hanging the test.
    while (b->objectId == id && !b->isDead && frames < 400) {
        bf().frames(1);
        ++frames;
        // Checked again after the step, because the state of a beam that has just ended says
        // nothing about its phases.
        if (b->objectId != id || b->isDead) break;
        alwaysInvincible = alwaysInvincible && hero->isInvincible();
        if (b->state == 1) {
            // Stored against the beam's own curTime, in which each sweep takes one second, and not
            // against the frames run, which also cover its other phases.
            sweep.push_back({b->curTime, beamDeg(*b)});
            EXPECT_TRUE(colliderOn(b));
            EXPECT_EQ(hero->overrideAnim, "alpha");
        } else if (b->state >= 2) {
            EXPECT_FALSE(colliderOn(b));
        }
        if (b->state >= 3) {
            EXPECT_TRUE(hero->overrideAnim.empty());
        }
        lastState = b->state;
    }
    EXPECT_TRUE(alwaysInvincible);
    // Its life ends in the closing effect time.
    EXPECT_GE(lastState, 3);
    EXPECT_NEAR(frames * kFrame, 4.3f, 0.1f);
    EXPECT_TRUE(hero->overrideAnim.empty());

    // Must hold before the angles are read, since both front() and the lookup below need at least
    // one sample.
    ASSERT_FALSE(sweep.empty());
    EXPECT_NEAR(sweep.front().deg, -150.0f, 0.5f);
    // Samples rarely fall exactly on the wanted time, so the nearest one is used. At 60 degrees a
    // second a frame is about 1 degree, which the tolerances cover.
    auto near = [&](float t) {
        const Sample* best = &sweep.front();
        for (const Sample& s : sweep)
            if (std::fabs(s.t - t) < std::fabs(best->t - t)) best = &s;
        return best->deg;
    };
    // Out in the first second, back in the second, out again in the third.
    EXPECT_NEAR(near(0.5f), -180.0f, 2.0f);
    // Taken just before the turn: at 0.99 s the beam is at about -209.4 degrees, and a moment
    // later it is on its way back.
    EXPECT_NEAR(near(0.99f), -210.0f, 1.0f);
    EXPECT_NEAR(near(1.5f), -180.0f, 2.0f);
    EXPECT_NEAR(near(1.99f), -150.0f, 1.0f);
    EXPECT_NEAR(near(2.5f), -180.0f, 2.0f);
    EXPECT_NEAR(near(2.99f), -210.0f, 1.0f);
    for (size_t i = 1; i < sweep.size(); ++i) {
        const float t = sweep[i].t;
        const int leg = static_cast<int>(std::floor(sweep[i - 1].t));
        // Skips a pair of samples on either side of a turn, where the direction changes and
        // neither comparison would have to hold.
        if (static_cast<int>(std::floor(t)) != leg) continue;
        if (leg % 2 == 0)
            EXPECT_LE(sweep[i].deg, sweep[i - 1].deg + 1e-3f) << t;
        else
            EXPECT_GE(sweep[i].deg, sweep[i - 1].deg - 1e-3f) << t;
    }
}

SUITE_TEST(BulletKinds, PentagramFreezesThenKillsWhatCanBeKilledOutright, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9705");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    EntityRole* killable = monster(kKillableTarget, {2, 1});
    EntityRole* other = monster(kTarget, {-2, 1});
    ASSERT_TRUE(killable && other);
    EntityDropItem* gem = bf().drop(EntityDropType::Exp, 1, {3, -2});
    ASSERT_TRUE(gem);
    // The freeze removes gems that are visible, so the gem gets two frames to become so before the
    // pentagram is made.
    bf().frames(2);
    ASSERT_TRUE(gem->isVisible());
    const float otherHp = other->curHp();

    EntityBullet* b = bulletOf(w, {5, 5});
    ASSERT_TRUE(b);
    bf().framesUntil([b] { return b->bLoaded; }, 60);
    b->resetDirection({1, 0});
    // Fired from (5, 5), yet it must sit at the map's centre: with a collider the size of the
    // screen, any other place would leave part of the view uncovered.
    EXPECT_NEAR(b->position().x, GameMap::center.x, 1e-4);
    EXPECT_NEAR(b->position().y, GameMap::center.y, 1e-4);
    EXPECT_FLOAT_EQ(b->bornScale(), 1.0f);
    auto* box = dynamic_cast<plat::BoxCollider*>(b->collider2d.front().get());
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->size().x, GameMap::screenSize.x);
    EXPECT_FLOAT_EQ(box->size().y, GameMap::screenSize.y);
    // Frozen, with every visible gem gone.
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::wu_mang_xing, 0);
    EXPECT_TRUE(gem->isDead);

    bf().frames(90); // 1.5 s
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::wu_mang_xing, 0);
    EXPECT_FALSE(killable->isDead);
    // The remaining time is still the full 2 s after 1.5 s of freeze, so the lifetime does not run
    // while the battle is paused.
    EXPECT_NEAR(b->curLeftLifeTime, 2.0f, 1e-4);
    ASSERT_TRUE(bf().framesUntil([] { return GameManager::pauseFlag == 0; }, 12)); // by 1.7 s
    bf().frames(3);
    EXPECT_TRUE(killable->isDead);
    EXPECT_FALSE(other->isDead);
    // Being caught is not enough to lose health: the role that cannot be killed outright keeps its
    // exact hit points.
    EXPECT_FLOAT_EQ(other->curHp(), otherHp);
    // It stays its whole lifetime after the freeze.
    bf().frames(110);
    EXPECT_FALSE(b->isDead);
    bf().frames(15);
    EXPECT_TRUE(b->isDead || b->objectId == -1);
}

SUITE_TEST(BulletKinds, EvolvedPentagramSendsTheGemsToTheHeroAfterTheFreeze, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9706");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    Hero* hero = bf().hero();
    ASSERT_TRUE(hero);
    const plat::Vec2 at = hero->position() + plat::Vec2{4, 2};
    EntityDropItem* gem = bf().drop(EntityDropType::Exp, 1, at);
    ASSERT_TRUE(gem);
    bf().frames(2);
    EntityBullet* b = bulletOf(w, {0, 0});
    ASSERT_TRUE(b);
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::wu_mang_xing, 0);
    // A draw of 0 keeps the gems.
    EXPECT_FALSE(gem->isDead);
    ASSERT_TRUE(bf().framesUntil([] { return GameManager::pauseFlag == 0; }, 110));
    bf().frames(3); // 0.05 s: not yet
    EXPECT_NE(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    // The gem must not have moved either, so a flight that began before its state changed would be
    // caught.
    EXPECT_NEAR(gem->position().x, at.x, 1e-4);
    // Nine frames after the freeze are 0.15 s, so the flight has to begin between 0.05 s and 0.15
    // s.
    bf().frames(6);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
}

SUITE_TEST(BulletKinds, LeavingTheBattleDuringTheFreezeLeavesNothingToFire, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9706");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    ASSERT_TRUE(bulletOf(w, {0, 0}));
    // Leaves the battle well inside the freeze, while the timer that lifts it is still pending.
    bf().frames(10);
    ASSERT_NE(GameManager::pauseFlag & PauseFlag::wu_mang_xing, 0);
    bf().endBattle();
    ASSERT_EQ(GameManager::Inst, nullptr);
    bf().frames(10);
    start();
    ASSERT_NE(GameManager::Inst, nullptr);
    // The flag is read through the class and not through a battle, so the freeze of the old battle
    // must have been cleared for the new one.
    EXPECT_EQ(GameManager::pauseFlag, 0);
    // The old timer is gone: a freeze set now is not lifted by it.
    GameManager::pause(PauseFlag::wu_mang_xing);
    // 150 frames are 2.5 s, longer than the freeze lasts, so a leftover timer would have fired by
    // now and lifted the flag.
    bf().frames(150);
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::wu_mang_xing, 0);
    GameManager::resume(PauseFlag::wu_mang_xing);
    bf().frames(2);
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

SUITE_TEST(BulletKinds, TemplatesLackingTheirPartsLogOnceAndStillEnd, BladeKinds) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9701");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    struct Case {
        const char* bullet;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"9708", {"col"}},
        {"9709", {"View", "View2", "fx_begain_glow", "fx_end_glow", "fx_smoke02", "col", "heroView"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bullet);
        log.clear();
        for (int shot = 0; shot < 2; ++shot) {
            // The bullet id picks the template; the weapon is the same working one for both cases
            // and only acts as the source.
            EntityBase* e = gm().createBullet(c.bullet, w, nullptr, r, BulletDataResetMode::FromDb);
            auto* b = dynamic_cast<EntityBullet*>(e);
            ASSERT_TRUE(b);
            b->setBornPosition({0, 3});
            b->resetDirection({1, 0});
            // Waits for the first shot to be pooled before the second is made, so the second count
            // also covers a bullet bound again after use.
            ASSERT_TRUE(bf().framesUntil([b] { return b->objectId == -1; }, 400));
        }
        for (const std::string& part : c.parts)
            EXPECT_EQ(mentions("has no \"" + part + "\""), 1u) << part;
    }
}
