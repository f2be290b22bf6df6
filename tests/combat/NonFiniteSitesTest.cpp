// Counts and times that could divide by zero or run backwards: the flying swords and the saw ring
// with a count of 0, a blade whose player has no frame rate, a beam whose sweep takes no time and
// a black hole with a travel time below 0. Each site keeps finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "CombatHarness.h"
#include "battle/Hero.h"
#include "combat/BulletAreas.h"
#include "combat/BulletBlades.h"
#include "combat/WeaponCompanions.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// One NaN or infinite component is enough to fail the whole vector.
bool finite(plat::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(plat::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

class NonFiniteSites : public CombatTest {
  protected:
    // A bullet of the weapon's template, the weapon silent on a role of its own.
    EntityBullet* shot(const std::string& weaponId, plat::Vec2 at) {
        ProbeRole* r = role({-4, 0});
        EntityWeapon* w = r->addWeapon(weaponId);
        if (!w) return nullptr;
        // Silenced before the first frame runs, so the weapon adds no shots of its own beside the
        // one made on the next line.
        w->isShotEnable = false;
        return bulletOf(w, at);
    }
    // Flying swords on the hero whose clock never comes round; their count set to 0 after `frames`.
    void swordsToZero(const char* weaponId, size_t swords) {
        // The count is dropped while the swords are already out. The weapon must then neither
        // remove them nor work out a new spacing from 0.
        Hero* hero = bf().hero();
        ASSERT_TRUE(hero);
        auto* w = dynamic_cast<WeaponFeiJian*>(hero->addWeapon(weaponId));
        ASSERT_TRUE(w);
        // A million seconds left on the clock is far more than the roughly 130 frames this helper
        // runs.
        w->leftShotTime = 1e6f;
        ASSERT_TRUE(bf().framesUntil([w] { return w->bLoaded; }, 120));
        bf().frames(2);
        // Read before the count changes. The comparison below then shows that the old spacing was
        // kept, not that a new one happened to be finite.
        const float spacing = w->deltaDeg;
        w->shooterData->bulletCount = 0;
        bf().frames(10);
        // The list and the count part ways here: for 9303 three swords stay in `bullets` while
        // `curBulletCount` reads 0.
        EXPECT_EQ(w->bullets.size(), swords);
        EXPECT_EQ(w->curBulletCount, 0);
        EXPECT_FLOAT_EQ(w->deltaDeg, spacing);
        // With no swords made this loop has nothing to visit, so the 9311 case rests on the three
        // checks above.
        for (auto& s : w->bullets) {
            EXPECT_TRUE(finite(s->rotatePos));
            EXPECT_TRUE(finite(s->transform->transform().position().xy()));
        }
        // The sites share one battle and one hero, so the weapon must be gone before the next site
        // runs.
        hero->removeWeapon(weaponId);
    }
    // Two shots of `bulletId` from a silent hero weapon (the second from the pool with its view
    // bound), each checked once loaded and kept finite until its lifetime ends it.
    void bladeOrBeam(const char* bulletId, const std::function<void(EntityBullet&)>& check) {
        Hero* hero = bf().hero();
        ASSERT_TRUE(hero);
        EntityWeapon* w = hero->addWeapon("9704");
        ASSERT_TRUE(w);
        w->isShotEnable = false;
        for (int n = 0; n < 2; ++n) {
            auto* b = dynamic_cast<EntityBullet*>(
                gm().createBullet(bulletId, w, nullptr, hero, BulletDataResetMode::FromDb));
            ASSERT_TRUE(b);
            b->setBornPosition({0, 3});
            b->resetDirection({1, 0});
            ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
            check(*b);
            // A bullet that ends goes back to its pool and its `objectId` changes, while the
            // pointer stays the same. The saved id tells whether this is still the same flight.
            const int id = b->objectId;
            for (int f = 0; f < 200 && b->objectId == id; ++f) {
                bf().frames(1);
                // The frame just run may have ended the bullet, so its view is not touched after
                // that.
                if (b->objectId != id) break;
                EXPECT_TRUE(finite(b->view()->transform().position()));
                // The cast gives null for a blade, so the collider node is checked for beams only.
                if (auto* ray = dynamic_cast<BulletRay*>(b))
                    if (const plat::SceneObject* c = ray->colNode.get()) {
                        EXPECT_TRUE(finite(c->transform().localPosition()));
                    }
            }
            // Fails when 200 frames pass and the bullet is still on its first id.
            EXPECT_NE(b->objectId, id) << "ends by its lifetime";
        }
        hero->removeWeapon("9704");
    }
};

} // namespace

TEST_F(NonFiniteSites, EachSiteStaysFinite) {
    begin();
    struct Site {
        const char* name;
        std::function<void()> run;
    };
    // The rows run in order in one battle. A failed ASSERT inside a row leaves only that row's
    // function, so the later sites still run.
    const Site sites[] = {
        {"flying swords whose count drops to 0: none removed, spacing kept",
         [this] { swordsToZero("9303", 3); }},
        {"flying swords with a count of 0 from the start: none made", [this] { swordsToZero("9311", 0); }},
        {"saw ring with a count of 0: nothing rebuilt, spacing kept",
         [this] {
             auto* b = dynamic_cast<BulletDianJu*>(shot("9506", {0, 3}));
             ASSERT_TRUE(b && b->anim.get());
             BulletDianJuAnim& a = *b->anim.get();
             b->resetDianJu(3);
             const float spacing = a.deltaDeg;
             // -2 stands beside 0 because a check for 0 alone would let a negative count through.
             for (int count : {0, -2}) {
                 b->resetDianJu(count);
                 EXPECT_FLOAT_EQ(a.deltaDeg, spacing);
                 EXPECT_EQ(a.insideList.size(), 3u);
             }
             // Called by hand with a quarter second, so the saws are placed from the kept spacing
             // without running a frame.
             a.updatePosition(0.25f);
             for (auto& c : a.insideList)
                 EXPECT_TRUE(finite(c.get()->transform().localPosition()));
             for (auto& c : a.outsideList)
                 EXPECT_TRUE(finite(c.get()->transform().localPosition()));
         }},
        {"blade flash with a player at 0 frames per second: windows at 10",
         [this] {
             bladeOrBeam("9707", [](EntityBullet& e) {
                 auto& b = dynamic_cast<BulletDaoGuang&>(e);
                 // At 10 frames per second the three windows of 0.4, 0.2 and 0.8 s are 4, 2 and 8
                 // frames. Dividing by the player's 0 would make them infinite.
                 EXPECT_FLOAT_EQ(b.outTime, 0.4f);
                 EXPECT_FLOAT_EQ(b.stopTime, 0.2f);
                 EXPECT_FLOAT_EQ(b.intTime, 0.8f);
                 EXPECT_TRUE(std::isfinite(b.leftTime));
             });
         }},
        {"beam whose sweep takes no time: held at its start angle",
         [this] {
             bladeOrBeam("9710", [](EntityBullet& e) {
                 auto& b = dynamic_cast<BulletRay&>(e);
                 EXPECT_FLOAT_EQ(b.eachDeltaTime, 0.0f);
                 EXPECT_FLOAT_EQ(b.sweepDeg(), BulletRay::start_deg);
                 // The clock is moved by hand to show that the angle stays at the start at a later
                 // time too, not just at time 0.
                 b.curTime = 0.7f;
                 EXPECT_FLOAT_EQ(b.sweepDeg(), BulletRay::start_deg);
                 EXPECT_TRUE(std::isfinite(b.curLeftLifeTime));
             });
         }},
        {"black hole with a travel time below 0: it arrives at once",
         [this] {
             auto* b = dynamic_cast<BulletHeiDong*>(shot("9507", {-2, -3}));
             ASSERT_TRUE(b && b->anim.get());
             BulletHeiDongAnim& a = *b->anim.get();
             // All three times must end alike, with no frame in between: state 2, the whole
             // `beforeTime` left and the bullet at {1, -2}.
             for (float time : {1.0f, 1.5f, -4.0f}) {
                 SCOPED_TRACE(time);
                 a.startRun({1, -2}, time);
                 EXPECT_EQ(a.state, 2);
                 EXPECT_FLOAT_EQ(a.leftTime, BulletHeiDongAnim::beforeTime);
                 EXPECT_TRUE(finite(b->positionV3()));
                 EXPECT_NEAR(b->position().x, 1.0f, 1e-5f);
                 EXPECT_NEAR(b->position().y, -2.0f, 1e-5f);
             }
             bf().frames(3);
             EXPECT_TRUE(finite(b->positionV3()));
         }},
    };
    for (const Site& s : sites) {
        SCOPED_TRACE(s.name);
        s.run();
    }
}
