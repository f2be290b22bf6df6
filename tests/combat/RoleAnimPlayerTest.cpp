/*
 * Checks the component that shows a role from its front or its back and keeps the role's firing
 * point at the gun. The fixture builds a role with two views, each with its own animator and, if
 * asked, a gun, and binds them to the player. The tests then set an animation state, an aim angle
 * or a number of frames and read the results from the scene objects. One view is active at a time,
 * so a switch has to carry the animation state over to the other.
 */
#include <gtest/gtest.h>

#include "combat/RoleAnimPlayer.h"
#include "platform/effects/Animator.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "support/EngineFixture.h"

namespace {

using plat::Vec3;

// There are no transitions, so the animator only stores the `state` number and nothing changes it
// behind the tests' back.
constexpr const char* kController = R"({"parameters":[{"name":"state","type":"int","default":0}],
  "clips":{},"states":[{"name":"idle"},{"name":"move"}],"default":"idle","transitions":[]})";

class RoleAnimPlayerTest : public nwtest::EngineFixture {
  protected:
    // A view with an animator and, when asked, a "gun" holding a "ShotPoint".
    plat::SceneObject* view(plat::SceneObject* parent, const char* name, bool withGun, Vec3 gunAt) {
        plat::SceneObject* v = world().createObject(name, parent);
        auto* a = v->addComponent<plat::Animator>();
        a->setController(plat::AnimatorController::parse(kController, "role"));
        if (withGun) {
            plat::SceneObject* gun = world().createObject("gun", v);
            gun->transform().setLocalPosition(gunAt);
            // The tip sits one unit out from the gun, so turning the gun moves it.
            world().createObject("ShotPoint", gun)->transform().setLocalPosition({1, 0, 0});
        }
        return v;
    }

    // The two guns have different offsets, so a firing point that follows the wrong view shows up
    // in the position.
    RoleAnimPlayer* make(bool frontGun = true, bool backGun = true) {
        root = world().createObject("role");
        front = view(root, "front", frontGun, {0.5f, 0, 0});
        back = view(root, "back", backGun, {-0.5f, 0.25f, 0});
        shot = world().createObject("ShotPoint", root);
        auto* p = root->addComponent<RoleAnimPlayer>();
        p->bind(front->ref(), back->ref(), shot->ref());
        return p;
    }
    int stateOf(plat::SceneObject* v) { return v->getComponent<plat::Animator>()->getInteger("state"); }

    plat::SceneObject* root = nullptr;
    plat::SceneObject* front = nullptr;
    plat::SceneObject* back = nullptr;
    plat::SceneObject* shot = nullptr;
};

TEST_F(RoleAnimPlayerTest, StartsOnTheFrontViewAndSetsTheStateOnce) {
    RoleAnimPlayer* p = make();
    EXPECT_TRUE(front->activeSelf());
    EXPECT_FALSE(back->activeSelf());
    EXPECT_TRUE(p->isFront);
    p->play(RoleAnimState::Move);
    EXPECT_EQ(stateOf(front), 1);
    // The same state again leaves the animator alone.
    front->getComponent<plat::Animator>()->setInteger("state", 7);
    p->play(1);
    EXPECT_EQ(stateOf(front), 7);
}

TEST_F(RoleAnimPlayerTest, AimSwitchesViewsAndTurnsTheGun) {
    RoleAnimPlayer* p = make();
    p->play(1);
    // The view is the back one for angles within 90 degrees of 0 and the front one beyond. The gun
    // turns to 90 minus the size of the angle, and a negative angle mirrors the view: -120 gives
    // the front view, 90 - 120 = -30 and a scale of -1.
    const struct {
        float euler;
        bool front;
        float gunZ;
        float scaleX;
    } cases[] = {
        {45, false, 45, 1},  {-30, false, 60, -1}, {-120, true, -30, -1},
        {150, true, -60, 1}, {89, false, 1, 1},
    };
    for (const auto& c : cases) {
        p->updateDirection(c.euler);
        plat::SceneObject* cur = c.front ? front : back;
        EXPECT_EQ(p->isFront, c.front) << c.euler;
        EXPECT_TRUE(cur->activeSelf()) << c.euler;
        EXPECT_FALSE((c.front ? back : front)->activeSelf()) << c.euler;
        // `play` was called once, before the first aim, so a view just switched on must have been
        // given the state.
        EXPECT_EQ(stateOf(cur), 1) << c.euler;
        EXPECT_FLOAT_EQ(cur->findDirectChild("gun")->transform().localEulerZ(), c.gunZ) << c.euler;
        EXPECT_FLOAT_EQ(cur->transform().localScale().x, c.scaleX) << c.euler;
        Vec3 tip = cur->findDescendant("ShotPoint")->transform().position();
        EXPECT_TRUE(plat::approxEqual(shot->transform().position(), tip, 1e-4f)) << c.euler;
    }
}

TEST_F(RoleAnimPlayerTest, FiringPointFollowsTheGunEachFrame) {
    make();
    step();
    // A frame puts the firing point on the gun itself, at x 0.5. It is `updateDirection` that puts
    // it on the gun's tip.
    EXPECT_TRUE(plat::approxEqual(shot->transform().position(),
                                  front->findDirectChild("gun")->transform().position()));
    // Moving the role moves the gun to 3 + 0.5, and the firing point has to be there after the
    // next frame.
    root->transform().setPosition({3, 2, 0});
    step();
    EXPECT_TRUE(plat::approxEqual(shot->transform().position(), Vec3{3.5f, 2, 0}));
}

TEST_F(RoleAnimPlayerTest, ViewsWithoutGunOrShotPointAreSkipped) {
    RoleAnimPlayer* p = make(false, false);
    // A place no gun would give, so any write to the firing point is noticed.
    shot->transform().setPosition({9, 9, 0});
    p->updateDirection(10);
    p->updateDirection(-170);
    step(2);
    EXPECT_TRUE(plat::approxEqual(shot->transform().position(), Vec3{9, 9, 0}));
    // The view is still switched and mirrored for -170. Only the gun and the firing point are left
    // out.
    EXPECT_FLOAT_EQ(front->transform().localScale().x, -1);
}

TEST_F(RoleAnimPlayerTest, TemplateFormFindsItsViewsByName) {
    plat::SceneObject* r = world().createObject("role");
    // Kept inactive until its children exist, since the player looks for them when it is created.
    r->setActive(false);
    view(r, "front", true, {0, 0, 0});
    view(r, "back", true, {0, 0, 0});
    world().createObject("ShotPoint", r);
    auto* p = r->addComponent<RoleAnimPlayer>();
    r->setActive(true); // created at its first activation
    ASSERT_TRUE(p->front && p->back && p->shotPoint);
    // Each gun holds a "ShotPoint" too. The one found must be the role's direct child.
    EXPECT_EQ(p->shotPoint->parent(), r);
    EXPECT_TRUE(p->curGun);
    EXPECT_FALSE(p->back->activeSelf());
}

} // namespace
