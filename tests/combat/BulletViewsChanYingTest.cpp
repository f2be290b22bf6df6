// The after-image view on a straight bullet in a running battle: it restarts with every shot of a
// pooled bullet, trails by the frames of its delay, and holds still while the battle is paused.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <vector>

#include "CombatHarness.h"
#include "combat/BulletProjectiles.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

class ChanYingViews : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        begin();
        if (HasFatalFailure()) return;
        owner = role({-4, -2});
        weapon = owner->addWeapon("9401");
        ASSERT_TRUE(weapon);
        weapon->isShotEnable = false;
    }

    // A straight bullet carrying the after-images, loaded, at `at` flying right.
    EntityBullet* shot(plat::Vec2 at) {
        weapon->resetBulletBaseAtk("9430");
        auto* b = dynamic_cast<EntityBullet*>(gm().createBullet("9430", weapon, weapon->bulletTemplateData.get(),
                                                                weapon->attacker, BulletDataResetMode::FromDb));
        EXPECT_TRUE(b);
        if (!b) return nullptr;
        b->setBornPosition(at);
        EXPECT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
        b->setPosition(at);
        b->resetDirection({1, 0});
        return b;
    }

    static BulletAnim_ChanYing* afterImagesOf(EntityBullet* b) {
        return b && b->view() ? b->view()->getComponentInChildren<BulletAnim_ChanYing>(true) : nullptr;
    }
    static plat::Vec2 at(const plat::ObjRef& o) { return o.get()->transform().position().xy(); }

    ProbeRole* owner = nullptr;
    EntityWeapon* weapon = nullptr;
};

} // namespace

SUITE_TEST(BulletViews, AfterImagesLagByTheFramesOfTheDelay, ChanYingViews) {
    EntityBullet* b = shot({-3, 1});
    BulletAnim_ChanYing* c = afterImagesOf(b);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->chanYing.size(), 2u);
    // Shown again from the pool, so the component starts from this shot.
    b->dead();
    ASSERT_TRUE(bf().framesUntil([b] { return b->objectId == -1; }, 10));
    EntityBullet* again = shot({-3, 1});
    ASSERT_EQ(again, b);
    std::vector<plat::Vec2> self, first;
    for (int f = 0; f < 12; ++f) {
        bf().frames(1);
        self.push_back(c->object().transform().position().xy());
        first.push_back(at(c->chanYing[0]));
        // 0.06 s is 4 frames: until then both sit at the start.
        if (f < 4) {
            EXPECT_EQ(first.back(), self.front()) << f;
            EXPECT_EQ(at(c->chanYing[1]), self.front()) << f;
        } else {
            EXPECT_EQ(first.back(), self[f - 4]) << f;
        }
        if (f >= 8) EXPECT_EQ(at(c->chanYing[1]), first[f - 4]) << f;
    }
    EXPECT_GT(self.back().x, first.back().x);
    EXPECT_GT(first.back().x, at(c->chanYing[1]).x);
}

SUITE_TEST(BulletViews, AfterImagesRestartWhenAPooledBulletIsShownAgain, ChanYingViews) {
    EntityBullet* b = shot({-3, 1});
    BulletAnim_ChanYing* c = afterImagesOf(b);
    ASSERT_TRUE(c);
    bf().frames(30);
    EXPECT_NEAR(c->deg, -2 * 30, 1e-3f);
    EXPECT_GT(at(c->chanYing[1]).x, -3 + 0.5f);
    b->dead();
    ASSERT_TRUE(bf().framesUntil([b] { return b->objectId == -1; }, 10));
    EntityBullet* again = shot({-3, -1});
    ASSERT_EQ(again, b);
    // Enabled again: no spin, empty queues, the after-images back on the view, the delay anew.
    EXPECT_FLOAT_EQ(c->deg, 0);
    EXPECT_FLOAT_EQ(c->leftDelayTime, c->delayTime);
    for (size_t i = 0; i < c->chanYing.size(); ++i) {
        EXPECT_EQ(c->chanYingPos[i].size(), 0);
        EXPECT_FLOAT_EQ(c->chanYing[i].get()->transform().localEulerZ(), 0);
        EXPECT_EQ(c->chanYing[i].get()->transform().localPosition(), c->object().transform().localPosition());
    }
    bf().frames(1);
    EXPECT_FLOAT_EQ(c->deg, -2);
    EXPECT_FLOAT_EQ(c->object().transform().localEulerZ(), 0);
    EXPECT_NEAR(at(c->chanYing[0]).y, -1, 1e-4f);
    EXPECT_NEAR(at(c->chanYing[1]).y, -1, 1e-4f);
}

SUITE_TEST(BulletViews, ThePauseFreezesTheAfterImages, ChanYingViews) {
    EntityBullet* b = shot({-3, 1});
    BulletAnim_ChanYing* c = afterImagesOf(b);
    ASSERT_TRUE(c);
    bf().frames(10);
    const float deg = c->deg;
    const plat::Vec2 a0 = at(c->chanYing[0]), a1 = at(c->chanYing[1]);
    const int queued = c->chanYingPos[0].size();
    GameManager::pause(PauseFlag::zan_ting);
    // Still 4 frames behind the bullet, they would catch up; paused, they neither follow nor spin.
    bf().frames(5);
    EXPECT_FLOAT_EQ(c->deg, deg);
    EXPECT_EQ(at(c->chanYing[0]), a0);
    EXPECT_EQ(at(c->chanYing[1]), a1);
    EXPECT_EQ(c->chanYingPos[0].size(), queued);
    GameManager::resume(PauseFlag::zan_ting);
    bf().frames(1);
    EXPECT_FLOAT_EQ(c->deg, deg - 2);
}
