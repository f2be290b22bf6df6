// The area, flame jet, book, saw ring and black-hole bullets in a running battle with real
// contacts: per-role clocks, hit windows, orbits, ring speed and the pull that never damages.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <functional>
#include <typeinfo>

#include "BulletKindAreaRows.h"
#include "CombatHarness.h"
#include "battle/EntityCycle.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/BulletAreas.h"
#include "core/db.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// Fires area-kind bullets by hand in a battle stepped at 60 frames a second, and compares hit
// points, colliders, transforms and log text with times worked out from the bullets' settings. The
// fixture supplies a turret whose own firing is off, a test for live colliders and a way to set
// the hero's range. Each test calls begin() first, then makes bullets and steps them with
// bf().frames(). An ended bullet returns to a pool, so tests that outlive one keep its objectId
// and treat a changed id as the end.
class AreaKinds : public CombatTest {
  protected:
    // A turret whose weapon of `weaponId` does not fire by itself.
    EntityWeapon* weapon(const std::string& weaponId, plat::Vec2 at = {-4, 0}) {
        ProbeRole* r = role(at);
        EntityWeapon* w = r->addWeapon(weaponId);
        // With its own firing off, the bullets a test measures are the ones it makes through
        // bulletOf. A failed addWeapon is passed on as null, which the callers assert on.
        if (w) w->isShotEnable = false;
        return w;
    }
    // One enabled collider is enough for true. Entries whose reference no longer resolves are
    // skipped, so a bullet with no colliders left reads as harmless.
    static bool anyColliderOn(EntityBullet* b) {
        for (auto& c : b->collider2d)
            if (c.get() && c.get()->enabled()) return true;
        return false;
    }
    // Writes the hero's range field directly and does nothing when there is no hero. The value
    // stays until it is set again, so a test that changes it puts 1 back at its end.
    void setRange(float v) {
        if (Hero* h = bf().hero()) h->rangeValue_ = v;
    }
};

} // namespace

SUITE_TEST(BulletKinds, EveryAreaClassIdMakesItsKind, AreaKinds) {
    begin();
    struct Case {
        int classId;
        const char* bulletId;
        const std::type_info& kind;
    };
    // The class id in a row serves the coverage check below; the object made depends on the bullet
    // id alone. The two have to be kept in step by hand.
    const Case cases[] = {
        {5, "9501", typeid(BulletDaSuan)},     {16, "9502", typeid(BulletPenHuo)},
        {18, "9503", typeid(BulletPenHuoSuper)}, {4, "9504", typeid(BulletShengJing)},
        {15, "9505", typeid(BulletShengJingRot)}, {13, "9506", typeid(BulletDianJu)},
        {14, "9507", typeid(BulletHeiDong)},
    };
    std::vector<int> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bulletId);
        // Cleared for each row, so that an unknown-class message can be blamed on the bullet id in
        // the trace.
        log.clear();
        EntityBase* b = gm().createBullet(c.bulletId, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
        ASSERT_NE(b, nullptr);
        // typeid compares the exact dynamic type, so a derived kind cannot pass for its base as it
        // would with dynamic_cast.
        EXPECT_EQ(typeid(*b), c.kind) << typeid(*b).name();
        EXPECT_FALSE(log.contains("未知子弹class Id"));
        covered.push_back(c.classId);
    }
    // Every class id of these kinds has its row here.
    for (int id : areaBulletClassIds())
        EXPECT_NE(std::find(covered.begin(), covered.end(), id), covered.end()) << "no row for class " << id;
}

SUITE_TEST(BulletKinds, AnAreaHitsEachRoleOnItsOwnRhythm, AreaKinds) {
    begin();
    EntityWeapon* w = weapon("9501");
    ASSERT_TRUE(w);
    EntityRole* a = monster(kImmuneTarget, {0, 3});
    // Starts 6 units below the bullet, out of its reach, until it is moved in at frame 12.
    EntityRole* late = monster(kImmuneTarget, {0, -3});
    ASSERT_TRUE(a && late);
    EntityBullet* b = bulletOf(w, {0, 3});
    ASSERT_TRUE(dynamic_cast<BulletDaSuan*>(b));
    std::vector<float> hitsA, hitsB;
    float hpA = a->curHp(), hpB = late->curHp();
    const float t0 = GameManager::gameTime;
    for (int f = 0; f < 120; ++f) {
        // The second one walks in 0.2 s after the first.
        if (f == 12) late->setPosition({0.3f, 3});
        bf().frames(1);
        const float t = GameManager::gameTime - t0;
        // A hit is seen as a drop in hit points across one frame, so its time is that of the
        // frame's end and can be late by up to a frame. The tolerances below allow for this.
        if (a->curHp() < hpA) hitsA.push_back(t);
        if (late->curHp() < hpB) hitsB.push_back(t);
        hpA = a->curHp();
        hpB = late->curHp();
    }
    ASSERT_GE(hitsA.size(), 3u);
    ASSERT_GE(hitsB.size(), 3u);
    const float frame = 1.0f / 60.0f;
    for (auto* hits : {&hitsA, &hitsB})
        for (size_t i = 1; i < hits->size(); ++i)
            EXPECT_NEAR((*hits)[i] - (*hits)[i - 1], 0.5f, 1.5f * frame);
    // Tells separate clocks from a shared one: on a shared 0.5 s beat the late role would first be
    // hit about 0.5 s after the other, not 0.2 s.
    EXPECT_NEAR(hitsB[0] - hitsA[0], 0.2f, 2.5f * frame);
    // Its weapon removed, the area ends at its next update.
    w->attacker->removeWeapon("9501");
    bf().frames(1);
    // An ended bullet may still be marked dead or may already be back in the pool, where its
    // objectId is -1. Either counts as ended.
    EXPECT_TRUE(b->isDead || b->objectId == -1);
}

SUITE_TEST(BulletKinds, AFlameJetIsHarmlessWhileItFlaresUpAndDiesDown, AreaKinds) {
    begin();
    EntityWeapon* w = weapon("9502");
    ASSERT_TRUE(w);
    EntityRole* m = monster(kImmuneTarget, {0.5f, 0});
    ASSERT_TRUE(m);
    EntityBullet* b = bulletOf(w, {0, 0});
    ASSERT_TRUE(dynamic_cast<BulletPenHuo*>(b));
    // The 1.6 s are 0.2 s of flaring up, 1 s of lifetime and 0.4 s of dying down.
    EXPECT_NEAR(b->curLeftLifeTime, 1.6f, 1e-4f);
    const int id = b->objectId;
    const float hp0 = m->curHp();
    float firstHit = -1;
    // Frames are counted from the shot, so frame 76 is 1.27 s: past the harmful part, but still
    // alive. The harmful value is not compared once the bullet is gone.
    struct Probe {
        int frame;
        bool harmful;
        bool alive;
    };
    // Lifetime 1 s: "start" plays 0.2 s, harmful until 1.2 s, alive until 1.6 s.
    const Probe probes[] = {{6, false, true}, {30, true, true}, {60, true, true},
                            {76, false, true}, {93, false, true}, {100, false, false}};
    int f = 0;
    for (const Probe& p : probes) {
        // Steps on from the previous probe, so the probes must be listed in rising frame order.
        while (f < p.frame) {
            bf().frames(1);
            ++f;
            if (firstHit < 0 && m->curHp() < hp0) firstHit = static_cast<float>(f) / 60.0f;
        }
        SCOPED_TRACE(p.frame);
        // The pointer stays usable after the bullet is pooled, but may then stand for another
        // shot. Comparing the id keeps a reused object from passing as this one.
        const bool alive = b->objectId == id && !b->isDead;
        EXPECT_EQ(alive, p.alive);
        if (alive) EXPECT_EQ(anyColliderOn(b), p.harmful);
    }
    // The role stands in the jet from the start, so its first loss marks the moment the colliders
    // come on. Frames 12 to 17 pass.
    EXPECT_GE(firstHit, 0.2f);
    EXPECT_LT(firstHit, 0.3f);
}

SUITE_TEST(BulletKinds, TheEvolvedJetGrowsHitsOnAClockAndGoesOut, AreaKinds) {
    begin();
    EntityWeapon* w = weapon("9503");
    ASSERT_TRUE(w);
    EntityRole* m = monster(kImmuneTarget, {0, 0});
    ASSERT_TRUE(m);
    auto* b = dynamic_cast<BulletPenHuoSuper*>(bulletOf(w, {0, 0}));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->colNode.get());
    ASSERT_TRUE(b->effect.get());
    EXPECT_TRUE(anyColliderOn(b));
    EXPECT_TRUE(b->effect.get()->isPlaying());
    // The collider grows over "start" (0.2 s), then stays full.
    bf().frames(6);
    // Six frames are 0.1 s, half of the growth, so the scale must be clearly between its start and
    // full size. The wide bounds leave the growth curve open.
    const float mid = b->colNode.get()->transform().localScale().x;
    EXPECT_GT(mid, 0.2f);
    EXPECT_LT(mid, 0.9f);
    int hits = 0;
    // Read after the first six frames, so the hit at 0 s is already in this value and is not
    // counted below.
    float hp = m->curHp();
    const int id = b->objectId;
    int offFrame = -1;
    for (int f = 6; f < 70; ++f) {
        bf().frames(1);
        if (m->curHp() < hp) ++hits;
        hp = m->curHp();
        // Here f frames had run before this step, so the step just done is number f + 1. The id
        // check keeps the disabled colliders of a pooled bullet from being taken for the moment it
        // goes out.
        if (offFrame < 0 && b->objectId == id && !anyColliderOn(b)) offFrame = f + 1;
    }
    // Lifetime 1 s, "start" 0.2 s: out from 0.8 s; hits at 0, 0.3, 0.6 (the first before the loop).
    EXPECT_NEAR(offFrame, 48, 1);
    EXPECT_EQ(hits, 2);
    // By frame 70, about 1.17 s, the 1 s lifetime is over and the object must have left this use.
    EXPECT_NE(b->objectId, id);
}

SUITE_TEST(BulletKinds, BooksKeepTheirSpacingAndFadeToTheirFullScale, AreaKinds) {
    begin();
    EntityWeapon* w4 = weapon("9504");
    EntityWeapon* w5 = weapon("9505", {4, 0});
    ASSERT_TRUE(w4 && w5);
    struct Case {
        EntityWeapon* w;
        float range;
        bool rot;
    };
    const Case cases[] = {{w4, 1, false}, {w4, 2, false}, {w5, 1, true}, {w5, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + (c.rot ? " rotating" : " plain"));
        // Set before the books are made, so that they live their whole life at one range.
        setRange(c.range);
        plat::SceneObject* owner = c.w->attacker->view();
        std::vector<EntityBullet*> books;
        for (float deg : {0.0f, 120.0f, 240.0f}) {
            EntityBullet* b = bulletOf(c.w, c.w->attacker->position());
            ASSERT_TRUE(b && b->view());
            // Parented to the turret without keeping the world position, so the local position
            // read later is the offset from the turret, which is the orbit itself.
            b->view()->setParent(owner, false);
            if (auto* p = dynamic_cast<BulletShengJing*>(b)) p->deg = deg;
            if (auto* p = dynamic_cast<BulletShengJingRot*>(b)) p->deg = deg;
            books.push_back(b);
        }
        bf().frames(30);
        std::vector<float> angles;
        for (EntityBullet* b : books) {
            const plat::Vec3 p = b->view()->transform().localPosition();
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.5f * c.range, 1e-3f);
            angles.push_back(std::atan2(p.y, p.x) * plat::Rad2Deg);
            // The rotating kind grows with the range while the plain one stops at 1; at range 2
            // they end at 2 and 1. The orbit radius follows the range for both.
            const float full = c.rot ? c.range : 1.0f;
            EXPECT_NEAR(b->view()->transform().localScale().x, full, 1e-4f);
            if (c.rot) {
                auto* r = dynamic_cast<BulletShengJingRot*>(b);
                ASSERT_TRUE(r);
                EXPECT_EQ(r->state, ShengJingState::Normal);
                // Compared without wrapping: the first book, at -45 degrees after half a second,
                // must read -135 and not 225.
                EXPECT_NEAR(b->view()->transform().localEulerAngles().z, r->deg - 90.0f, 1e-3f);
            }
        }
        for (size_t i = 0; i < 3; ++i) {
            // atan2 gives angles within ±180, so a difference can be negative; adding 720 keeps
            // fmod's result positive. From 75 to -165 the difference is -240, then 480, then 120.
            float d = std::fmod(angles[(i + 1) % 3] - angles[i] + 720.0f, 360.0f);
            EXPECT_NEAR(d, 120.0f, 0.05f);
        }
        // Clockwise at 90 degrees a second.
        auto* first = books[0];
        const float deg = c.rot ? dynamic_cast<BulletShengJingRot*>(first)->deg
                                : dynamic_cast<BulletShengJing*>(first)->deg;
        // Thirty frames are 0.5 s, and 90 degrees a second turn the first book from 0 to -45.
        EXPECT_NEAR(deg, -45.0f, 1.0f);
        // Fading out over the last 0.2 s.
        bf().frames(170);
        if (!first->isDead) EXPECT_LT(first->view()->transform().localScale().x, c.rot ? c.range : 1.0f);
        bf().frames(20);
        for (EntityBullet* b : books)
            EXPECT_TRUE(b->isDead || b->objectId == -1);
    }
    setRange(1);
}

SUITE_TEST(BulletKinds, TheSawRingSlowsDownWhileTheHeroStandsStill, AreaKinds) {
    begin();
    EntityWeapon* w = weapon("9506");
    ASSERT_TRUE(w);
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    auto* b = dynamic_cast<BulletDianJu*>(bulletOf(w, {0, -2}));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->anim.get());
    // Asks for three saws on each ring. The angle checks below rely on this count for their
    // spacing of a third of a turn.
    b->resetDianJu(3);
    BulletDianJuAnim& a = *b->anim.get();
    ASSERT_EQ(a.insideList.size(), 3u);
    ASSERT_EQ(a.outsideList.size(), 3u);
    // The new saws' colliders are the bullet's: the two templates plus six copies.
    EXPECT_EQ(b->collider2d.size(), 8u);
    // speed 2 pi: one radian a second.
    EXPECT_NEAR(a.rotSpeed, 1.0f, 1e-5f);
    bf().frames(60);
    EXPECT_FALSE(h->isMoving);
    // One second at one radian a second, cut by dianju_speed_rate because the hero stands still,
    // so the angle equals the rate itself.
    EXPECT_NEAR(a.curRad, 1.0f * db::game_cnf::dianju_speed_rate, 0.01f);
    // Moving, the full speed.
    const float before = a.curRad;
    // Set by hand, and updateMove is called directly with no battle frame between, so nothing else
    // can change the flag before the ring reads it.
    h->isMoving = true;
    b->updateMove(0.5f);
    EXPECT_NEAR(a.curRad - before, 0.5f, 1e-5f);
    // Inner saws turn one way, outer ones the other, spaced by a third of a turn.
    const plat::Vec3 in0 = a.insideList[0].get()->transform().localPosition();
    const plat::Vec3 in1 = a.insideList[1].get()->transform().localPosition();
    const plat::Vec3 out0 = a.outsideList[0].get()->transform().localPosition();
    EXPECT_NEAR(std::atan2(in0.y, in0.x), a.curRad, 1e-4f);
    // atan2 ends at pi, so this holds only while curRad is at most pi / 3, about 1.05. curRad is
    // now the standing rate plus 0.5, so a dianju_speed_rate above about 0.55 would wrap the angle
    // and fail here.
    EXPECT_NEAR(std::atan2(in1.y, in1.x), a.curRad + 2.0f * plat::PI / 3.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(out0.y, out0.x), -a.curRad, 1e-4f);
    EXPECT_NEAR(std::sqrt(out0.x * out0.x + out0.y * out0.y), b->atkRadius + 0.8f, 1e-4f);
}

SUITE_TEST(BulletKinds, ABlackHolePullsAndShrinksButNeverDamages, AreaKinds) {
    begin();
    EntityWeapon* w = weapon("9507");
    ASSERT_TRUE(w);
    EntityRole* soft = monster(kSoftTarget, {0.4f, -3});
    EntityRole* immune = monster(kImmuneTarget, {-0.4f, -3});
    ASSERT_TRUE(soft && immune);
    // Born 2 units left of its spot and sent right. The two roles wait 0.4 either side of that
    // spot, so both are within reach when it bursts.
    auto* b = dynamic_cast<BulletHeiDong*>(bulletOf(w, {-2, -3}));
    ASSERT_TRUE(b);
    b->resetDirection({1, 0});
    ASSERT_TRUE(b->anim.get());
    const int id = b->objectId;
    std::vector<float> softHp;
    int windowStart = -1, windowEnd = -1;
    for (int f = 1; f <= 200 && b->objectId == id; ++f) {
        bf().frames(1);
        if (b->objectId != id) break;
        const bool on = b->anim.get() && b->anim.get()->col.get() &&
                        b->anim.get()->col.get()->getComponent<plat::Collider2D>()->enabled();
        // Keeps the first frame with the collider on and the first one off after it, so their
        // difference is the length of the burst.
        if (on && windowStart < 0) windowStart = f;
        if (!on && windowStart >= 0 && windowEnd < 0) windowEnd = f;
        // Frame 96 is 1.6 s, just after the 1.5 s of travel and before the burst.
        if (f == 96) {
            // It has travelled to its spot.
            EXPECT_NEAR(b->position().x, 0.0f, 0.02f);
        }
        // Stores a value only when it differs from the last, so the list holds the full hit points
        // plus one entry per change. One pull that costs health gives two entries.
        if (softHp.empty() || soft->curHp() != softHp.back()) softHp.push_back(soft->curHp());
        // Touching roles must not use up the bullet's life count, or it would end before its burst
        // is over.
        EXPECT_EQ(b->curLifeCount, 1);
    }
    // Travel 1.5 s, wind-up 0.5 s, then the burst while "boom" plays (6 frames at 20 fps).
    EXPECT_NEAR(windowStart, 120, 2);
    // Six pictures at 20 a second last 0.3 s, which is 18 frames.
    EXPECT_NEAR(windowEnd - windowStart, 18, 2);
    // The first pull takes 40 % of the hit points, the later ones nothing.
    ASSERT_EQ(softHp.size(), 2u);
    EXPECT_NEAR(softHp[1], 0.6f * softHp[0], 1e-3f);
    EXPECT_TRUE(soft->smallBuff->isStart);
    EXPECT_FLOAT_EQ(immune->curHp(), 100.0f);
    EXPECT_FALSE(immune->smallBuff->isStart);
}

SUITE_TEST(BulletKinds, ABrokenTemplateIsLoggedOnceAndTheBulletStillEnds, AreaKinds) {
    begin();
    struct Case {
        const char* weapon;
        std::vector<const char*> missing;
    };
    // The names carry their quotation marks, so that a short one such as "col" is not also found
    // inside a longer word of the log.
    const Case cases[] = {{"9508", {"\"col\"", "\"ps\"", "\"SpriteSheetPlayer\""}},
                          {"9509", {"\"BulletHeiDongAnim\""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        EntityWeapon* w = weapon(c.weapon);
        ASSERT_TRUE(w);
        log.clear();
        std::vector<EntityBullet*> made;
        // Two bullets share one broken template. The count of 1 below shows that the second adds
        // no message.
        for (int i = 0; i < 2; ++i) {
            EntityBullet* b = bulletOf(w, {static_cast<float>(i), 4});
            ASSERT_TRUE(b);
            b->resetDirection({1, 0});
            made.push_back(b);
        }
        bf().frames(40);
        for (const char* name : c.missing)
            EXPECT_EQ(mentions(name), 1u) << name;
        // Both must be over within the 40 frames, about 0.67 s, although the parts that normally
        // time them are absent.
        for (EntityBullet* b : made)
            EXPECT_TRUE(b->isDead || b->objectId == -1);
    }
}
