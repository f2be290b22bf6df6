// Contact relays on real physics: trigger and collision callbacks reach the entities, and any
// collider of a view leads back to its entity.
#include "battle/BattleWorldTest.h"
#include "battle/BehaviourScript.h"
#include "battle/EntityBase.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using nwtest::Walker;

// Holds the walkers that a test spawns, so raw Walker pointers stay valid for the whole test body.
// The vector owns them and they are released only in TearDown.
class EntityRelaysTest : public nwtest::BattleWorldTest {
  protected:
    // Each walker is disposed and then freed before the base fixture tears down, so dispose still
    // runs while everything the base set up is in place.
    void TearDown() override {
        for (auto& w : walkers)
            w->dispose();
        walkers.clear();
        BattleWorldTest::TearDown();
    }
    Walker* spawn(plat::Vec2 at) { return spawnInto(walkers, at); }
    plat::Body2D* body(Walker* w) { return w->view()->getComponent<plat::Body2D>(); }
    std::vector<std::unique_ptr<Walker>> walkers;
};

TEST_F(EntityRelaysTest, CollisionsReachTheCallbacksWithTheOtherEntity) {
    Walker* a = spawn({-1, 0});
    Walker* b = spawn({1, 0});
    std::vector<std::string> events;
    EntityBase* metByA = nullptr;
    // The relay goes on the view root, the same object that body() reads the Body2D from.
    auto* relay = a->view()->addComponent<BehaviourCollision>();
    relay->setCollisionCallback(
        [&](const plat::Collision& c) {
            events.push_back("enter");
            metByA = BehaviourScript::entityOf(*c.otherCollider);
        },
        [&](const plat::Collision&) { events.push_back("exit"); });
    b->view()->addComponent<BehaviourCollision>(); // no callbacks: nothing happens
    // The predicate sets the velocities again on each check, so the approach doesn't rely on a
    // speed surviving between steps. The walkers start 2 units apart and close at a combined speed
    // of 4.
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            body(a)->setVelocity({2, 0});
            body(b)->setVelocity({-2, 0});
            return !events.empty();
        },
        120));
    EXPECT_EQ(events.front(), "enter");
    EXPECT_EQ(metByA, b);
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            // Reversed velocities pull the two apart. The wait ends at a second event of either
            // kind, so the check on events[1] is what rejects a repeated enter.
            body(a)->setVelocity({-4, 0});
            body(b)->setVelocity({4, 0});
            return events.size() >= 2;
        },
        120));
    EXPECT_EQ(events[1], "exit");
}

TEST_F(EntityRelaysTest, AChildTriggerFindsItsEntityAndTellsWhoEntered) {
    Walker* owner = spawn({0, 0});
    Walker* visitor = spawn({3, 0});
    // The zone is a child of the owner's view and carries no entity of its own, so entityOf has to
    // climb the parents to find the owner.
    plat::SceneObject* zone = world().createObject("zone", owner->view());
    zone->setLayer(plat::Layers::Body);
    auto* trig = zone->addComponent<plat::CircleCollider>();
    trig->setTrigger(true);
    trig->setRadius(1);
    std::vector<EntityBase*> entered, left;
    zone->addComponent<BehaviourTrigger>()->setTriggerCallback(
        [&](plat::Collider2D& o) { entered.push_back(BehaviourScript::entityOf(o)); },
        [&](plat::Collider2D& o) { left.push_back(BehaviourScript::entityOf(o)); });
    EXPECT_EQ(BehaviourScript::entityOf(*trig), owner) << "a child collider leads to its entity";
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            body(visitor)->setVelocity({-3, 0});
            return !entered.empty();
        },
        120));
    // Checking the first entry also shows that the owner's own collider was not reported before
    // the visitor.
    EXPECT_EQ(entered.front(), visitor);
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            body(visitor)->setVelocity({6, 0});
            return !left.empty();
        },
        120));
    EXPECT_EQ(left.front(), visitor);
    // A null object and an object outside any view both give null, so callers must check the
    // result before using it.
    EXPECT_EQ(BehaviourScript::entityOf(static_cast<const plat::SceneObject*>(nullptr)), nullptr);
    EXPECT_EQ(BehaviourScript::entityOf(world().createObject("loose")), nullptr);
}

TEST_F(EntityRelaysTest, VisibilityFollowsTheMainCameraOncePerFrame) {
    bw().camera();
    Walker* w = spawn({0, 0});
    std::vector<bool> told;
    // Both relays write to one list. A single true after the first step therefore proves that the
    // root relay stayed silent.
    w->view()->addComponent<BehaviourVisible>()->setTriggerCallback([&](bool v) { told.push_back(v); });
    // The view's root has no renderer: the relay sits on the sprite's object.
    plat::SceneObject* anim = w->view()->findDirectChild("anim");
    anim->addComponent<BehaviourVisible>()->setTriggerCallback([&](bool v) { told.push_back(v); });
    bw().step();
    EXPECT_EQ(told, std::vector<bool>{true});
    w->setPosition({40, 0});
    // Two frames out of view add just one false: the relay reports changes, not the state of each
    // frame.
    bw().step(2);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    w->setPosition({0, 0});
    // At the origin the sprite would be in view again, so an unchanged list can only come from the
    // hidden renderer.
    w->setVisible(false);
    bw().step();
    EXPECT_EQ(told, (std::vector<bool>{true, false})) << "a disabled renderer is not seen";
}

} // namespace
