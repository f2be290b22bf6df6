/*
 * Runs the 2D physics through the scene and checks the contacts it reports, its queries and its
 * stepping. Tests build circles with a helper that attaches a ContactLog, then step the engine and
 * compare the shared `events` list. Contacts are written as receiver, sign and other object, in
 * the order of delivery, so a test can also check who hears first. Where a loop covers several
 * cases, each round removes its objects and steps once more before the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Template.h"

using namespace plat;

namespace {

// Records the contacts its object receives, naming the other side's object.
struct ContactLog : Component {
    // Must be set before the first contact, because the callbacks write through it without a
    // check; circle() sets it as soon as it adds the component.
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Collider2D& o) override { out->push_back(object().name() + "+" + o.object().name()); }
    void onTriggerExit(Collider2D& o) override { out->push_back(object().name() + "-" + o.object().name()); }
    void onCollisionEnter(const Collision& c) override {
        out->push_back(object().name() + "*" + c.otherObject->name());
    }
    void onCollisionExit(const Collision& c) override {
        out->push_back(object().name() + "/" + c.otherObject->name());
    }
};

struct PhysicsTest : nwtest::EngineFixture {
    // Shared by the logs of all objects in a test, so the order of its entries is the order of
    // delivery across objects.
    std::vector<std::string> events;
    Physics2D& physics() { return Physics2D::get(); }

    // Without a body type the object gets a collider and no Body2D, which is how the tests make
    // plain areas. With the default radius of 0.5, two circles touch when their centres are less
    // than 1 apart.
    SceneObject* circle(const std::string& name, Vec2 at, bool trigger,
                        std::optional<BodyType> body = std::nullopt, float radius = 0.5f) {
        SceneObject* o = world().createObject(name);
        o->transform().setPosition(at);
        if (body) o->addComponent<Body2D>()->setBodyType(*body);
        auto* c = o->addComponent<CircleCollider>();
        c->setTrigger(trigger);
        c->setRadius(radius);
        o->addComponent<ContactLog>()->out = &events;
        return o;
    }
};

} // namespace

TEST_F(PhysicsTest, TriggerEntersAgainstEveryBodyKindAndExitsWhenMovedAway) {
    struct Case {
        const char* name;
        bool otherTrigger;
        std::optional<BodyType> otherBody;
        const char* enter;
    };
    for (Case c :
         {Case{"trigger-trigger", true, std::nullopt, "+"}, Case{"trigger-static", false, std::nullopt, "+"},
          Case{"trigger-dynamic", false, BodyType::Dynamic, "+"},
          Case{"trigger-kinematic", false, BodyType::Kinematic, "+"}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        SceneObject* a = circle("a", {0, 0}, true);
        SceneObject* b = circle("b", {0.5f, 0}, c.otherTrigger, c.otherBody);
        step();
        // Both sides are told, and the object created first hears first.
        EXPECT_EQ(events, (std::vector<std::string>{std::string("a") + c.enter + "b",
                                                    std::string("b") + c.enter + "a"}));
        // Leaves just the exits for the next comparison.
        events.clear();
        a->transform().setPosition({5, 0, 0});
        step();
        EXPECT_EQ(events, (std::vector<std::string>{"a-b", "b-a"}));
        world().destroyImmediate(a);
        world().destroyImmediate(b);
        step();
    }
}

TEST_F(PhysicsTest, SolidBodiesReportCollisions) {
    SceneObject* a = circle("a", {0, 0}, false, BodyType::Dynamic);
    // The centres are 0.9 apart and the radii add up to 1, so the two overlap from the start.
    circle("b", {0.9f, 0}, false, BodyType::Static);
    a->getComponent<Body2D>()->setVelocity({1, 0});
    step(2);
    ASSERT_FALSE(events.empty());
    // Only the first entry is fixed here; what follows it is left open.
    EXPECT_EQ(events[0], "a*b");
}

TEST_F(PhysicsTest, SolidContactDescribesItselfFromEachSide) {
    struct Seen : Component {
        Collision c;
        bool got = false;
        void onCollisionEnter(const Collision& col) override {
            // Keeps a copy of the first collision, since the argument is only good during the
            // callback and a later one must not replace it.
            if (!got) c = col;
            got = true;
        }
    };
    // Either may be created first: the earlier one hears first, and each side's view is its own.
    // Circles touch at one point, boxes face to face at two.
    for (bool boxes : {false, true})
        for (bool moverFirst : {true, false}) {
            SCOPED_TRACE(std::string(boxes ? "boxes, " : "circles, ") +
                         (moverFirst ? "mover first" : "wall first"));
            auto make = [&](const char* name, Vec2 at, BodyType type) {
                if (!boxes) return circle(name, at, false, type);
                SceneObject* o = world().createObject(name);
                o->transform().setPosition(at);
                o->addComponent<Body2D>()->setBodyType(type);
                o->addComponent<BoxCollider>();
                o->addComponent<ContactLog>()->out = &events;
                return o;
            };
            SceneObject* mover = nullptr;
            SceneObject* wall = nullptr;
            // Creation order is part of what is tested, so the mover is made either here or after
            // the wall.
            if (moverFirst) mover = make("mover", {0, 0}, BodyType::Dynamic);
            wall = make("wall", {0.9f, 0}, BodyType::Static);
            if (!moverFirst) mover = make("mover", {0, 0}, BodyType::Dynamic);
            auto* sm = mover->addComponent<Seen>();
            auto* sw = wall->addComponent<Seen>();
            mover->getComponent<Body2D>()->setVelocity({1, 0});
            // Drops anything logged so far, so that front() below belongs to this step.
            events.clear();
            step();
            // Both sides must have heard, or the copies read below would still be empty.
            ASSERT_TRUE(sm->got && sw->got);
            EXPECT_EQ(events.front(), moverFirst ? "mover*wall" : "wall*mover");
            // The cast gives both branches a common type, since pointers to two different collider
            // classes don't convert to each other.
            Collider2D* moverCollider = boxes ? static_cast<Collider2D*>(mover->getComponent<BoxCollider>())
                                              : mover->getComponent<CircleCollider>();
            EXPECT_EQ(sm->c.collider, moverCollider);
            EXPECT_EQ(sm->c.otherObject, wall);
            EXPECT_EQ(sw->c.otherCollider, moverCollider);
            // Both sides must report the same number of points, because the loop below pairs them
            // by index.
            ASSERT_EQ(sm->c.contacts.size(), boxes ? 2u : 1u);
            ASSERT_EQ(sw->c.contacts.size(), sm->c.contacts.size());
            for (size_t i = 0; i < sm->c.contacts.size(); ++i) {
                // The normal points from the receiver to the other side.
                EXPECT_NEAR(sm->c.contacts[i].normal.x, 1, 1e-4f);
                EXPECT_NEAR(sw->c.contacts[i].normal.x, -1, 1e-4f);
                EXPECT_NEAR(sm->c.contacts[i].point.x, sw->c.contacts[i].point.x, 1e-5f);
                // The mover's edge is at 0.5 and the wall's at 0.4, so a point between them lies
                // near 0.45.
                EXPECT_GT(sm->c.contacts[i].point.x, 0.3f);
                EXPECT_LT(sm->c.contacts[i].point.x, 0.6f);
            }
            if (boxes) {
                // Two boxes meeting face to face touch near both ends of the shared side, so the
                // points must lie well apart in y.
                EXPECT_GT(std::fabs(sm->c.contacts[0].point.y - sm->c.contacts[1].point.y), 0.5f);
            }
            // The velocity is the other's minus its own.
            EXPECT_NEAR(sm->c.relativeVelocity.x, -1, 1e-4f);
            // The mover goes at 1 and the wall stands still: the mover sees 0 - 1 = -1, the wall 1
            // - 0 = 1. These are the speeds from before the contact stops the mover.
            EXPECT_NEAR(sw->c.relativeVelocity.x, 1, 1e-4f);
            world().destroyImmediate(mover);
            world().destroyImmediate(wall);
            step();
        }
}

TEST_F(PhysicsTest, ACallbackDestroyingLaterContactsMidDeliverySkipsThem) {
    // Many pairs begin in one step; the first to hear destroys every other pair at once.
    struct Sweeper : Component {
        std::vector<SceneObject*>* all = nullptr;
        // One flag for all sweepers, so a single callback does the destroying, whichever pair
        // comes first.
        bool* swept = nullptr;
        void onTriggerEnter(Collider2D& other) override {
            // The list is walked only once, because after the sweep most of its pointers lead to
            // destroyed objects.
            if (*swept) return;
            *swept = true;
            for (SceneObject* o : *all)
                if (o != &object() && o != &other.object()) world().destroyImmediate(o);
        }
    };
    std::vector<SceneObject*> all;
    bool swept = false;
    for (int i = 0; i < 40; ++i) {
        // Pairs start 3 apart and their members 0.5, so each circle touches its partner and nobody
        // else.
        float x = static_cast<float>(i) * 3.0f;
        SceneObject* a = circle("a" + std::to_string(i), {x, 0}, true);
        SceneObject* b = circle("b" + std::to_string(i), {x + 0.5f, 0}, true);
        auto* s = a->addComponent<Sweeper>();
        s->all = &all;
        s->swept = &swept;
        all.push_back(a);
        all.push_back(b);
    }
    step();
    // Forty pairs began in this step, but only the surviving pair's two notes may arrive.
    ASSERT_EQ(events.size(), 2u);
    const std::string& first = events[0];
    // Takes the number out of the note, since the test does not assume which pair comes first: in
    // "a12+b12" the "+" is at index 3, so two characters from index 1 give "12".
    std::string n = first.substr(1, first.find('+') - 1);
    EXPECT_EQ(events, (std::vector<std::string>{"a" + n + "+b" + n, "b" + n + "+a" + n}));
    step();
    // The swept pairs must not turn up a step later either, neither as enters nor as exits.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(PhysicsTest, EndingAContactGivesOneExitPerSide) {
    enum class How { Disable, Deactivate, SimulatedOff, Destroy };
    for (How how : {How::Disable, How::Deactivate, How::SimulatedOff, How::Destroy}) {
        SCOPED_TRACE(static_cast<int>(how));
        events.clear();
        // Has a body because one of the cases switches off its simulation; `b` is a collider
        // alone.
        SceneObject* a = circle("a", {0, 0}, true, BodyType::Kinematic);
        SceneObject* b = circle("b", {0.5f, 0}, true);
        step();
        ASSERT_EQ(events.size(), 2u);
        events.clear();
        switch (how) {
        case How::Disable:
            a->getComponent<CircleCollider>()->setEnabled(false);
            break;
        case How::Deactivate:
            a->setActive(false);
            break;
        case How::SimulatedOff:
            a->getComponent<Body2D>()->setSimulated(false);
            break;
        case How::Destroy:
            // Only marks the object; it goes during the next step, and its exit must still be
            // delivered.
            world().destroy(a);
            break;
        }
        step();
        // Both sides hear of it, the deactivated or destroyed one included.
        EXPECT_EQ(events, (std::vector<std::string>{"a-b", "b-a"}));
        step(3);
        EXPECT_EQ(events.size(), 2u) << "no second exit";
        // In the destroy case the object is already gone by now.
        if (how != How::Destroy) world().destroyImmediate(a);
        world().destroyImmediate(b);
        step();
    }
}

TEST_F(PhysicsTest, ReEnablingInsideAnOverlapGivesAnEnter) {
    SceneObject* a = circle("a", {0, 0}, true);
    circle("b", {0.5f, 0}, true);
    step();
    a->getComponent<CircleCollider>()->setEnabled(false);
    // Ends the contact first. Without this step, off and on would fall into the same frame and
    // there would be no exit before the new enter.
    step();
    // Removes the first enter and the exit, so only the second enter is compared.
    events.clear();
    a->getComponent<CircleCollider>()->setEnabled(true);
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"a+b", "b+a"}));
}

TEST_F(PhysicsTest, ExitAgainstADestroyedObjectStillResolvesIt) {
    struct Reader : Component {
        std::string seen;
        void onTriggerExit(Collider2D& o) override {
            // Name and reference are both read inside the callback, to show that the destroyed
            // side can still be used there.
            seen = o.object().name() + (o.ref() ? ":alive" : ":dead");
        }
    };
    SceneObject* bullet = circle("bullet", {0, 0}, true);
    SceneObject* area = circle("area", {0.5f, 0}, true);
    auto* r = area->addComponent<Reader>();
    step();
    // Destruction is put off until later in the frame, and the exit must arrive while the object
    // still resolves.
    world().destroy(bullet);
    step();
    EXPECT_EQ(r->seen, "bullet:alive");
}

TEST_F(PhysicsTest, LayerMatrixBlocksContacts) {
    // Switched off before the circles exist, so the pair never gets a chance to touch.
    physics().setLayerCollision(Layers::Body, Layers::Foot, false);
    SceneObject* a = circle("a", {0, 0}, true);
    a->setLayer(Layers::Body);
    SceneObject* b = circle("b", {0.5f, 0}, true);
    b->setLayer(Layers::Foot);
    step();
    EXPECT_TRUE(events.empty());
    // A refiltered pair is found at the end of a step and touches in the next one.
    physics().setLayerCollision(Layers::Body, Layers::Foot, true);
    step(2);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(PhysicsTest, SteppingOffFreezesBodiesAndContacts) {
    SceneObject* a = circle("a", {0, 0}, false, BodyType::Dynamic);
    // At 60 steps a second this is one unit per step, which makes the distances below easy to
    // count.
    a->getComponent<Body2D>()->setVelocity({60, 0});
    circle("t", {3, 0}, true);
    physics().setAutoSimulation(false);
    step(10);
    // Exactly zero: with stepping off, ten frames must not move the body at all.
    EXPECT_EQ(a->transform().position().x, 0.0f);
    EXPECT_TRUE(events.empty());
    physics().setAutoSimulation(true);
    step(4);
    // Four steps take it to about 4. It reaches the trigger once its centre passes 2, where the
    // radii of 0.5 and 0.5 close the gap to 3.
    EXPECT_GT(a->transform().position().x, 2.0f);
    EXPECT_FALSE(events.empty());
}

TEST_F(PhysicsTest, TimeScaleTwoDoublesTheSteps) {
    physics();
    step();
    EXPECT_EQ(physics().stepsLastFrame(), 1);
    // The length of a step stays the same, so twice the time in a frame means two steps, not one
    // longer step.
    engine().time().setTimeScale(2);
    step();
    EXPECT_EQ(physics().stepsLastFrame(), 2);
    // With time stopped, no step may run in the frame.
    engine().time().setTimeScale(0);
    step();
    EXPECT_EQ(physics().stepsLastFrame(), 0);
}

TEST_F(PhysicsTest, RaycastAllIsSortedAndCapped) {
    // Created from the farthest to the nearest, so a result in order of creation would fail the
    // check below.
    for (int i = 4; i >= 1; --i)
        circle("c" + std::to_string(i), {static_cast<float>(i) * 2, 0}, false);
    auto hits = physics().raycastAll({0, 0}, {1, 0}, 100);
    ASSERT_EQ(hits.size(), 4u);
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i].collider->object().name(), "c" + std::to_string(i + 1));
    // The distance is measured to the edge: the centre is at 2 and the radius is 0.5.
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-4f);
    // The last argument caps the number of hits.
    EXPECT_EQ(physics().raycastAll({0, 0}, {1, 0}, 100, 0xFFFFFFFFu, 2).size(), 2u);
    // A ray of length 4 meets edges at 1.5 and 3.5; the third, at 5.5, is out of reach.
    EXPECT_EQ(physics().raycastAll({0, 0}, {1, 0}, 4).size(), 2u);
}

TEST_F(PhysicsTest, PointerRayHitsOnlyTheMaskedLayer) {
    SceneObject* shop = circle("shop", {0, 0}, true, std::nullopt, 1.0f);
    shop->setLayer(Layers::Shop);
    SceneObject* hero = circle("hero", {0, 0}, true, std::nullopt, 1.0f);
    hero->setLayer(Layers::Body);
    // Puts the hero in front of the shop as seen from the ray's start at z = -10, so without the
    // mask it would be in the way.
    hero->transform().setPosition({0, 0, -1});
    auto hit = physics().rayIntersect({0.2f, 0, -10}, 100, Layers::mask({"Shop"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "shop");
    // The shop's radius is 1, so a ray at (5, 5) passes it by.
    EXPECT_FALSE(physics().rayIntersect({5, 5, -10}, 100, Layers::mask({"Shop"})));
}

TEST_F(PhysicsTest, ScaleChangesResizeTheShape) {
    SceneObject* a = circle("a", {0, 0}, true);
    circle("b", {1.5f, 0}, true);
    step();
    EXPECT_TRUE(events.empty());
    // Radius 0.5 times 3 gives 1.5, which goes past the other circle's near edge at 1.5 - 0.5 = 1.
    a->transform().setLocalScale({3, 3, 1});
    step();
    EXPECT_EQ(events.size(), 2u);
    // The query circle ends at 0.1, so it finds the grown circle but not its neighbour.
    EXPECT_EQ(physics().overlapCircleAll({0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsTest, CollidersComeFromTemplates) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"w","layer":"Wall","components":[
        {"type":"Body2D","props":{"bodyType":"Static"}},
        {"type":"BoxCollider","props":{"isTrigger":false,"size":[2,1]}}]}})",
                               "wall.prefab");
    SceneObject* w = instantiate(*tpl);
    EXPECT_EQ(w->getComponent<BoxCollider>()->size(), (Vec2{2, 1}));
    // A size of 2 by 1 reaches 1 to the side and 0.5 up from the centre: (0.9, 0.4) is just inside
    // and (1.1, 0) just outside.
    EXPECT_EQ(physics().overlapPoint({0.9f, 0.4f}, Layers::mask({"Wall"})), w->getComponent<BoxCollider>());
    EXPECT_EQ(physics().overlapPoint({1.1f, 0}), nullptr);
}

TEST_F(PhysicsTest, ABodyComingOrGoingLeavesOtherContactsAlone) {
    circle("a", {0, 0}, false, BodyType::Dynamic);
    circle("b", {0.9f, 0}, false, BodyType::Static);
    SceneObject* t1 = circle("t1", {10, 0}, true);
    circle("t2", {10.5f, 0}, true, BodyType::Kinematic);
    step(2);
    // There must be contacts to disturb, or the empty list further down would prove nothing.
    ASSERT_FALSE(events.empty());
    events.clear();
    // Another body far away is added, disabled and removed: the touching pairs report nothing.
    SceneObject* c = circle("c", {-20, 0}, false, BodyType::Dynamic);
    step();
    c->getComponent<Body2D>()->setEnabled(false);
    step();
    world().destroyImmediate(c);
    step();
    EXPECT_EQ(events, std::vector<std::string>{});
    // A collider moved out from under its body still loses its shape with the body.
    SceneObject* holder = circle("holder", {30, 0}, false, BodyType::Dynamic);
    SceneObject* part = world().createObject("part", holder);
    // The part has no body of its own, so its shape is built on the holder's body.
    part->addComponent<CircleCollider>()->setRadius(0.3f);
    step();
    // No step runs between this and the destruction, so the holder's body goes while it still
    // carries the part's shape.
    part->setParent(nullptr);
    world().destroyImmediate(holder);
    step(2);
    // This one goes in the middle of an overlap; nothing is compared after it, the step only has
    // to get through.
    world().destroyImmediate(t1);
    step();
}
