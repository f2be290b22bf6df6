// Sites that would divide by zero: a blade whose player has no frame rate and a beam whose sweep
// takes no time stay finite.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <functional>

#include "CombatHarness.h"
#include "battle/Hero.h"
#include "combat/BulletBlades.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

// The blade's and the beam's sites of the suite.
using BladeSites = CombatTest;

namespace {

// False for NaN as well as for both infinities, in any of the three components.
bool finite(plat::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Fires each bullet twice, checks its timing values once loaded, then follows it frame by frame
// until it ends. A NaN in a timer would make comparisons fail silently, so a bullet that never
// ends counts as a failure too.
SUITE_TEST(NonFiniteSites, BladeAndBeamSites, BladeSites) {
    begin();
    Hero* hero = bf().hero();
    ASSERT_TRUE(hero);
    EntityWeapon* w = hero->addWeapon("9704");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    struct Row {
        const char* site;
        const char* bullet;
        // Runs once per shot, after loading. The reference casts inside throw if the row creates
        // another bullet class.
        std::function<void(EntityBullet&)> check;
    };
    const Row rows[] = {
        {"blade flash with a player at 0 frames per second: windows at 10", "9707",
         [](EntityBullet& e) {
             auto& b = dynamic_cast<BulletDaoGuang&>(e);
             // At 10 frames per second, 4, 2 and 8 frames give these 0.4, 0.2 and 0.8 s.
             EXPECT_FLOAT_EQ(b.outTime, 0.4f);
             EXPECT_FLOAT_EQ(b.stopTime, 0.2f);
             EXPECT_FLOAT_EQ(b.intTime, 0.8f);
             EXPECT_TRUE(std::isfinite(b.leftTime));
         }},
        {"beam whose sweep takes no time: held at its start angle", "9710",
         [](EntityBullet& e) {
             auto& b = dynamic_cast<BulletRay&>(e);
             EXPECT_FLOAT_EQ(b.eachDeltaTime, 0.0f);
             EXPECT_FLOAT_EQ(b.sweepDeg(), BulletRay::start_deg);
             // Moves the clock on by hand: 0.7 divided by a sweep time of 0 would be infinite, yet
             // the angle must stay at the start.
             b.curTime = 0.7f;
             EXPECT_FLOAT_EQ(b.sweepDeg(), BulletRay::start_deg);
             EXPECT_TRUE(std::isfinite(b.curLeftLifeTime));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        // The second shot comes from the pool with its view bound.
        for (int shot = 0; shot < 2; ++shot) {
            auto* b = dynamic_cast<EntityBullet*>(
                gm().createBullet(row.bullet, w, nullptr, hero, BulletDataResetMode::FromDb));
            ASSERT_TRUE(b);
            b->setBornPosition({0, 3});
            b->resetDirection({1, 0});
            ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
            row.check(*b);
            // The object outlives its shot in the pool, so a changed id, not the pointer, tells
            // that this shot is over.
            const int id = b->objectId;
            for (int f = 0; f < 200 && b->objectId == id; ++f) {
                bf().frames(1);
                // The shot may end during the frame just run, and its view is then no longer its
                // own to check.
                if (b->objectId != id) break;
                EXPECT_TRUE(finite(b->view()->transform().position()));
                if (auto* ray = dynamic_cast<BulletRay*>(b))
                    if (const plat::SceneObject* c = ray->colNode.get()) {
                        EXPECT_TRUE(finite(c->transform().localPosition()));
                    }
            }
            // Tells a real end from the loop merely reaching its limit of 200 frames.
            EXPECT_NE(b->objectId, id) << "ends by its lifetime";
        }
    }
}
