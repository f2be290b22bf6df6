/*
 * Checks the battle camera's rig as the scene sets it up: following the hero, jumping to it, the
 * mask over the screen and the shake, and with them two small follower components. SetUp takes the
 * controller from the MainCamera object, and makeHero supplies an entity whose view has loaded for
 * it to follow. Movement is counted in world steps of one frame, so the expected positions follow
 * from the number of steps taken.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battle/BattleWorldTest.h"
#include "battle/CameraController.h"
#include "battle/EntityBase.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

using V3 = plat::Vec3;

namespace {

constexpr const char* kWalker = nwtest::kWalkerView;

class Followed : public EntityBase {};

class CameraControllerTest : public nwtest::BattleWorldTest {
  protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        plat::SceneObject* rig = world().find("MainCamera");
        ASSERT_TRUE(rig);
        ctrl = rig->getComponent<CameraController>();
        ASSERT_TRUE(ctrl);
    }
    void TearDown() override {
        // The hero is disposed before the base class tears down the world that its view was loaded
        // into.
        if (hero) hero->dispose();
        hero.reset();
        BattleWorldTest::TearDown();
    }
    Followed* makeHero(plat::Vec2 at) {
        hero = std::make_unique<Followed>();
        hero->init();
        // A known id, which the follow test later changes to make the same object look recycled.
        hero->objectId = 7;
        hero->setBornPosition(at);
        hero->LoadView(kWalker);
        // The view loads over some frames, and the controller follows the view's position, so the
        // hero is handed out once it is there.
        EXPECT_TRUE(bw().stepUntil([&] { return hero->bLoaded && hero->view(); }));
        return hero.get();
    }
    CameraController* ctrl = nullptr;
    std::unique_ptr<Followed> hero;
};

bool near(V3 a, V3 b, float e = 1e-4f) {
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

} // namespace

TEST_F(CameraControllerTest, SceneRigHasItsCameraAndAHiddenMaskOverTheScreen) {
    plat::Camera* cam = ctrl->cam.get();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->object().name(), "Camera");
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
    EXPECT_FLOAT_EQ(cam->transform().localPosition().z, -10);
    EXPECT_EQ(plat::Camera::main(), cam);
    plat::SpriteRenderer* mask = ctrl->mask.get();
    ASSERT_TRUE(mask);
    EXPECT_FALSE(mask->enabled());
    V3 s = mask->transform().localScale();
    // The mask sprite is 5.12 units wide and high. An orthographic size of 5 makes the screen 10
    // units high, and at 16:9 it is 17.777 wide, so the scale is about 3.47 by 1.95.
    EXPECT_NEAR(s.x * 5.12f, 17.777f, 0.01f);
    EXPECT_NEAR(s.y * 5.12f, 10.0f, 1e-3f);
    ASSERT_TRUE(bw().stepUntil([&] { return mask->sprite() != nullptr; }, 60));
    EXPECT_NEAR(mask->sprite()->worldSize().x, 5.12f, 1e-4f);
}

TEST_F(CameraControllerTest, FollowBlendsOncePerFrameAndResetJumps) {
    Followed* h = makeHero({10, 0});
    ctrl->transform().setPosition({0, 0, 0});
    ctrl->currentHero = h;
    bw().step();
    // Each frame covers a fifth of the distance left: 0 to 2, then 2 + 0.2 * 8 = 3.6, then 3.6 +
    // 0.2 * 6.4 = 4.88.
    EXPECT_NEAR(ctrl->transform().position().x, 2.0f, 1e-4f);
    bw().step();
    EXPECT_NEAR(ctrl->transform().position().x, 3.6f, 1e-4f);
    // The blend is per frame: a slower clock changes nothing.
    engine().time().setTimeScale(0.25f);
    bw().step();
    EXPECT_NEAR(ctrl->transform().position().x, 4.88f, 1e-3f);
    engine().time().setTimeScale(1);
    ctrl->resetPos();
    EXPECT_TRUE(near(ctrl->transform().position(), h->view()->transform().position()));
    h->setPosition({20, 0});
    bw().step();
    // From 10, where the reset put it, a fifth of the way to 20.
    EXPECT_NEAR(ctrl->transform().position().x, 12.0f, 1e-3f);
    // A recycled hero is no longer followed.
    h->objectId = 8;
    // The controller still has the same pointer, and the hero is still 8 units away, so a follow
    // would show. The changed id alone stops it.
    V3 before = ctrl->transform().position();
    bw().step();
    EXPECT_TRUE(near(ctrl->transform().position(), before));
}

TEST_F(CameraControllerTest, MaskAlphaShowsOnlyAboveZero) {
    plat::SpriteRenderer* mask = ctrl->mask.get();
    ASSERT_TRUE(mask);
    struct Case {
        float alpha;
        bool shown;
    };
    for (Case c : {Case{0, false}, Case{0.5f, true}, Case{1, true}, Case{0, false}}) {
        ctrl->setMaskAlpha(c.alpha);
        EXPECT_EQ(mask->enabled(), c.shown) << c.alpha;
        EXPECT_FLOAT_EQ(mask->color.a, c.alpha);
    }
    // The same value again changes nothing, even a renderer changed by hand.
    mask->setEnabled(true);
    // The loop above ended on 0, so this call brings no new value and leaves the renderer alone.
    ctrl->setMaskAlpha(0);
    EXPECT_TRUE(mask->enabled());
}

TEST_F(CameraControllerTest, ShakeEndsAtRestAndARepeatStartsFromRest) {
    plat::SceneObject* o = world().createObject("shaken");
    o->transform().setLocalPosition({1, 2, 0});
    auto* g = o->addComponent<GShake>();
    g->SetForce(0.5f, 0.3f, 10);
    bw().step(10);
    EXPECT_FALSE(near(o->transform().localPosition(), {1, 2, 0}, 1e-6f));
    // Started again while the object is displaced. If this place were taken as the new rest, the
    // object would not come back to (1, 2, 0).
    g->SetForce(0.5f, 0.3f, 10);
    bw().step(45);
    EXPECT_TRUE(near(o->transform().localPosition(), {1, 2, 0}));
}

TEST_F(CameraControllerTest, FollowersPlaceThemselvesByTheirTarget) {
    plat::SceneObject* target = world().createObject("target");
    target->transform().setPosition({3, 4, 2});
    plat::SceneObject* f = world().createObject("follow");
    auto* cf = f->addComponent<CameraFollow>();
    cf->target = target->ref();
    cf->euler = {45, 10, 30};
    cf->dis = 2;
    cf->offset = {0, 0, 0.5f};
    // A blend of 1 reaches the goal in a single step, which gives z = 2 - 2 + 0.5 = 0.5.
    cf->lerp = 1;
    bw().step();
    // Forward is +z: backed off by dis along z, then moved along its own forward by the offset.
    EXPECT_TRUE(near(f->transform().position(), {3, 4, 0.5f}));
    EXPECT_NEAR(f->transform().eulerZ(), 30, 1e-3f);
    cf->lockY = true;
    cf->lerp = 0.5f;
    bw().step();
    // With lockY the goal's y is 0, and half the way from 4 is 2. The other axes are already at
    // their goal.
    EXPECT_TRUE(near(f->transform().position(), {3, 2, 0.5f}));

    plat::SceneObject* ft = world().createObject("plain");
    auto* pt = ft->addComponent<FollowTarget>();
    pt->target = target->ref();
    pt->offset = {5, 5, 5}; // replaced when it starts
    bw().step();
    // The offset it starts with is 1.1 downwards, so y = 4 - 1.1 = 2.9.
    EXPECT_TRUE(near(ft->transform().position(), {3, 2.9f, 2}));
}
