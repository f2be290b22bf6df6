// Counts and times that could divide by zero or run backwards: each site keeps finite values.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <functional>

#include "CombatHarness.h"
#include "combat/BulletAreas.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

class AreaSites : public CombatTest {
  protected:
    EntityBullet* shot(const std::string& weaponId, plat::Vec2 at) {
        ProbeRole* r = role({-4, 0});
        EntityWeapon* w = r->addWeapon(weaponId);
        if (!w) return nullptr;
        w->isShotEnable = false;
        return bulletOf(w, at);
    }
};

bool finite(plat::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

SUITE_TEST(NonFiniteSites, EachSiteStaysFinite, AreaSites) {
    begin();
    struct Site {
        const char* name;
        std::function<void()> run;
    };
    const Site sites[] = {
        {"saw ring with a count of 0: nothing rebuilt, spacing kept",
         [this] {
             auto* b = dynamic_cast<BulletDianJu*>(shot("9506", {0, 3}));
             ASSERT_TRUE(b && b->anim.get());
             BulletDianJuAnim& a = *b->anim.get();
             b->resetDianJu(3);
             const float spacing = a.deltaDeg;
             for (int count : {0, -2}) {
                 b->resetDianJu(count);
                 EXPECT_FLOAT_EQ(a.deltaDeg, spacing);
                 EXPECT_EQ(a.insideList.size(), 3u);
             }
             a.updatePosition(0.25f);
             for (auto& c : a.insideList)
                 EXPECT_TRUE(finite(c.get()->transform().localPosition()));
             for (auto& c : a.outsideList)
                 EXPECT_TRUE(finite(c.get()->transform().localPosition()));
         }},
        {"black hole with a travel time below 0: it arrives at once",
         [this] {
             auto* b = dynamic_cast<BulletHeiDong*>(shot("9507", {-2, -3}));
             ASSERT_TRUE(b && b->anim.get());
             BulletHeiDongAnim& a = *b->anim.get();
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
