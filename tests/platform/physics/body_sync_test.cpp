// Placement changes made between steps reach the simulated bodies, and bodies that leave play stop
// taking part, whichever way they got there.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

using namespace plat;

namespace {

// Records its object's contacts.
struct ContactNotes : Component {
    // Not owned. While it is null, contacts are dropped, so the component may exist before it is
    // given a list.
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Collider2D& o) override { note("+", o); }
    void onTriggerExit(Collider2D& o) override { note("-", o); }
    void onCollisionEnter(const Collision& c) override { note("*", *c.otherCollider); }
    void onCollisionExit(const Collision& c) override { note("/", *c.otherCollider); }
    // Writes receiver, mark and other side as one string, so "m1*m2" means that m1 heard a
    // collision with m2 begin.
    void note(const char* what, Collider2D& o) {
        if (out) out->push_back(object().name() + what + o.object().name());
    }
};

struct BodySyncTest : nwtest::EngineFixture {
    Physics2D& physics() { return Physics2D::get(); }
    // Lives in the fixture because the components hold a pointer to it and may still report while
    // the engine is torn down.
    std::vector<std::string> notes;

    // Builds an object with a body and a circle collider. `at` is a world position even under a
    // parent: with the parent at (1, 0), a body at (1.5, 0.5) gets the local offset (0.5, 0.5).
    // The position is set before the body is added, so the body starts in the right place.
    SceneObject* body(const std::string& name, Vec2 at, BodyType type, SceneObject* parent = nullptr,
                      float radius = 0.25f) {
        SceneObject* o = world().createObject(name, parent);
        o->transform().setPosition(at);
        o->addComponent<Body2D>()->setBodyType(type);
        o->addComponent<CircleCollider>()->setRadius(radius);
        return o;
    }
    // Asks the body rather than the transform, so comparing the two shows whether a change has
    // come across.
    static Vec2 simulated(SceneObject* o) { return o->getComponent<Body2D>()->position(); }
};

// The tolerance allows for rounding when a position goes through a turned or scaled parent.
void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

} // namespace

// A static body under a parent, both settled by a step; each change then moves the body's
// transform, and the simulated body must stand there after the next step (and after a query, which
// syncs on its own).
TEST_F(BodySyncTest, EveryWayOfMovingABodyReachesTheSimulation) {
    struct Case {
        const char* name;
        std::function<void(SceneObject* parent, SceneObject* self, SceneObject* other)> change;
        bool queryBetween; // a query between change and step (it syncs and reads the placement)
    };
    // Some rows move the body itself, others move it only through its parent. With the local
    // offset (0.5, 0.5) under a parent at (1, 0), a quarter turn puts it at (0.5, 0.5) and a scale
    // of (2, 3) at (2, 1.5). The remaining rows change the transform twice, or while the body is
    // out of play, where a change could easily be missed.
    const std::vector<Case> cases = {
        {"own position", [](SceneObject*, SceneObject* s, SceneObject*) { s->transform().setPosition({3, 1, 0}); },
         false},
        {"move position", [](SceneObject*, SceneObject* s, SceneObject*) { s->getComponent<Body2D>()->movePosition({-2, 4}); },
         false},
        {"parent position", [](SceneObject* p, SceneObject*, SceneObject*) { p->transform().setPosition({5, 5, 0}); },
         false},
        {"parent turn", [](SceneObject* p, SceneObject*, SceneObject*) { p->transform().setEulerZ(90); }, false},
        {"parent scale", [](SceneObject* p, SceneObject*, SceneObject*) { p->transform().setLocalScale({2, 3, 1}); },
         false},
        {"new parent", [](SceneObject*, SceneObject* s, SceneObject* o) { s->setParent(o, false); }, false},
        {"moved, read, moved again",
         [](SceneObject*, SceneObject* s, SceneObject*) {
             // The read between the two moves must not make the second one go unnoticed.
             s->transform().setPosition({1, 1, 0});
             (void)s->transform().position();
             s->transform().setPosition({-4, 2, 0});
         },
         false},
        {"moved, queried, moved again",
         [](SceneObject*, SceneObject* s, SceneObject*) { s->transform().setPosition({6, -1, 0}); }, true},
        {"moved while disabled",
         [](SceneObject*, SceneObject* s, SceneObject*) {
             s->getComponent<Body2D>()->setEnabled(false);
             // Moved while the body is off; switching it on again must pick up the new place, not
             // the one it had before.
             s->transform().setPosition({2, -3, 0});
             s->getComponent<Body2D>()->setEnabled(true);
         },
         false},
        {"moved while inactive",
         [](SceneObject*, SceneObject* s, SceneObject*) {
             s->setActive(false);
             // The same as the disabled case, but with the whole object out of play.
             s->transform().setPosition({-1, -5, 0});
             s->setActive(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* parent = world().createObject("parent");
        parent->transform().setPosition({1, 0, 0});
        SceneObject* self = body("self", {1.5f, 0.5f}, BodyType::Static, parent);
        SceneObject* other = world().createObject("other");
        // Set well away and turned, so that keeping the local offset under this parent gives a
        // clearly different world position.
        other->transform().setPosition({-7, 7, 0});
        other->transform().setEulerZ(30);
        // Settles the new objects, so that the change below is what the next sync has to notice.
        step();
        expectNear(simulated(self), {1.5f, 0.5f});
        c.change(parent, self, other);
        if (c.queryBetween) {
            (void)physics().overlapPoint({0, 0});
            // No step has run since the change, so the query alone must have brought the body
            // across.
            expectNear(simulated(self), self->transform().position().xy());
            // A further move after the query's sync; the step must push this one as well.
            self->transform().setPosition({-6, 1, 0});
        }
        step();
        // The expected place is read from the transform, so the same check serves each row
        // whatever its numbers are.
        expectNear(simulated(self), self->transform().position().xy());
        // The collider has to be found there too, which shows that the shape moved along with the
        // body's position.
        EXPECT_EQ(physics().overlapPoint(self->transform().position().xy()), self->getComponent<CircleCollider>());
        // Takes `self` with it, except in the row that gave it a new parent, where it goes with
        // `other` on the next line.
        world().destroyImmediate(parent);
        world().destroyImmediate(other);
        // One more step before the next row builds objects with the same names.
        step();
    }
}

// A body below a dynamic one is carried by the outer body's write-back, whichever was listed first.
TEST_F(BodySyncTest, ABodyBelowAMovingBodyFollowsIt) {
    for (bool innerFirst : {false, true}) {
        SCOPED_TRACE(innerFirst ? "inner listed first" : "outer listed first");
        SceneObject* outer = world().createObject("outer");
        SceneObject* inner = world().createObject("inner", outer);
        // Two units apart with radii of 0.25, so the bodies never touch and following is the only
        // thing that can move the inner one.
        inner->transform().setLocalPosition({0, 2, 0});
        auto addBody = [&](SceneObject* o, BodyType t) {
            o->addComponent<Body2D>()->setBodyType(t);
            o->addComponent<CircleCollider>()->setRadius(0.25f);
        };
        // The order in which the bodies are added sets their order in the list, and the outer
        // one's write-back must reach the inner one either way.
        if (innerFirst) addBody(inner, BodyType::Kinematic);
        addBody(outer, BodyType::Dynamic);
        if (!innerFirst) addBody(inner, BodyType::Kinematic);
        step();
        outer->getComponent<Body2D>()->setVelocity({6, 0});
        for (int i = 0; i < 5; ++i) {
            step();
            // The move comes after the step: the next sync (here a query's) pushes it.
            (void)physics().overlapPoint({100, 100});
            // The inner transform has already moved with its parent; its body must now agree,
            // though nothing set the inner one directly.
            expectNear(simulated(inner), inner->transform().position().xy());
        }
        // Shows that the pair did move, since the comparison above would also hold for two bodies
        // at rest. At 60 steps a second, five steps at speed 6 cover 0.5.
        EXPECT_GT(inner->transform().position().x, 0.4f);
        world().destroyImmediate(outer);
        step();
    }
}

// A body that leaves play without its onDisabled yet (marked for destroy, or switched off while a
// template builds) is out of the very next step.
TEST_F(BodySyncTest, ABodyLeavingPlayQuietlyStopsAtTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(World&, SceneObject*)> leave;
    };
    // The first three rows only mark something for destruction, which happens later in the frame.
    // The last two switch the body or object off between beginBuild and endBuild.
    const std::vector<Case> cases = {
        {"object destroyed", [](World& w, SceneObject* o) { w.destroy(o); }},
        {"body destroyed", [](World& w, SceneObject* o) { w.destroy(o->getComponent<Body2D>()); }},
        {"parent destroyed", [](World& w, SceneObject* o) { w.destroy(o->parent()); }},
        {"disabled while building",
         [](World& w, SceneObject* o) {
             // The switch-off must fall between the two build calls, because that is what holds
             // back the usual notice.
             w.beginBuild();
             o->getComponent<Body2D>()->setEnabled(false);
             w.endBuild(nullptr);
         }},
        {"deactivated while building",
         [](World& w, SceneObject* o) {
             w.beginBuild();
             o->setActive(false);
             w.endBuild(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* holder = world().createObject("holder");
        SceneObject* o = body("mover", {0, 0}, BodyType::Dynamic, holder);
        // A second body keeps the list from being empty around the one that goes.
        SceneObject* still = body("still", {20, 0}, BodyType::Static);
        step();
        o->getComponent<Body2D>()->setVelocity({6, 0});
        step();
        // The place the mover had reached before leaving play; it must not change after that.
        const float x = o->transform().position().x;
        // Without real movement beforehand, standing still afterwards would prove nothing.
        ASSERT_GT(x, 0.0f);
        c.leave(world(), o);
        // A step by hand, before any destroy phase: the body no longer moves its object.
        physics().simulate(kDt);
        // Compared exactly, because a body out of play must write nothing back, not even a tiny
        // change.
        EXPECT_EQ(o->transform().position().x, x);
        // Read before the step, because the step destroys a marked holder and the pointer can't be
        // used after that.
        const bool holderGoes = holder->isMarkedForDestroy();
        step();
        // In the row that destroyed the parent, the holder is already gone.
        if (!holderGoes) world().destroyImmediate(holder);
        world().destroyImmediate(still);
        step();
    }
}

// A busy scene run with the sync visiting every body (and checking every collider in full) and
// with it visiting the flagged ones gives the same placements and contacts, bit for bit.
TEST_F(BodySyncTest, SyncingOnlyFlaggedBodiesMatchesSyncingEveryBody) {
    // Plays one fixed script of 90 frames and returns its log. The script uses no random input or
    // clock, so two runs can differ only through the sync mode.
    auto run = [&](bool everyBody) {
        notes.clear();
        std::vector<std::string>& out = notes;
        // Set inside the run because the engine is reset between the two runs and the setting must
        // be made again.
        physics().setSyncEveryBody(everyBody);
        // Nothing in layer 3 meets layer 0, so the object that changes layer in frame 12 stops
        // colliding with the crowd.
        physics().setLayerCollision(3, 0, false);
        SceneObject* group = world().createObject("group");
        std::vector<SceneObject*> crowd;
        for (int i = 0; i < 40; ++i) {
            // Lays out a grid of eight columns and five rows one unit apart: i = 13 goes to (1,
            // 1). With a radius of 0.4 neighbours start 0.2 apart, so contacts come from movement.
            // Each fifth object hangs under the group and is moved along with it.
            SceneObject* o = body("m" + std::to_string(i), {static_cast<float>(i % 8) - 4, static_cast<float>(i / 8)},
                                  BodyType::Dynamic, i % 5 == 0 ? group : nullptr, 0.4f);
            o->addComponent<ContactNotes>()->out = &out;
            crowd.push_back(o);
        }
        // Stands at the point the crowd is pulled towards, so the bodies press against it and each
        // other.
        SceneObject* wall = body("wall", {0, -3}, BodyType::Static, nullptr, 1.5f);
        SceneObject* carrier = body("carrier", {6, 0}, BodyType::Kinematic);
        // A static body under a moving parent: nothing moves it directly, so it shows whether the
        // parent's movement reaches it.
        SceneObject* rider = body("rider", {6, 1}, BodyType::Static, carrier);
        auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"post","components":[
            {"type":"Body2D","props":{"bodyType":"Static"}},
            {"type":"CircleCollider","props":{"isTrigger":false,"radius":0.5}}]}})",
                                   "post.prefab");
        for (int f = 0; f < 90; ++f) {
            for (size_t i = 0; i < crowd.size(); ++i) {
                // Slots of destroyed objects are set to null and keep their place, so the fixed
                // indices below still mean the same objects.
                if (!crowd[i]) continue;
                Vec2 p = crowd[i]->transform().position().xy();
                // Steers towards (0, -3) at 0.8 times the distance: from (-4, 0) the velocity is
                // (3.2, -2.4). Bodies that are switched off or destroyed are passed over.
                if (Body2D* b = crowd[i]->getComponent<Body2D>(); b && b->isActiveAndEnabled())
                    b->setVelocity(Vec2{-p.x, -3 - p.y} * 0.8f);
            }
            // Moves the dynamic bodies under the group from outside, in frames 3, 10, 17 and so
            // on.
            if (f % 7 == 3) group->transform().setPosition({0.05f * f, 0, 0});
            if (f % 11 == 5) crowd[3]->transform().setPosition({0, 4, 0});
            // Off from frame 10 to frame 20 while the rest goes on; the next pair of lines does
            // the same with a whole object.
            if (f == 10) crowd[7]->getComponent<Body2D>()->setEnabled(false);
            if (f == 20) crowd[7]->getComponent<Body2D>()->setEnabled(true);
            if (f == 15) crowd[9]->setActive(false);
            if (f == 30) crowd[9]->setActive(true);
            if (f == 25) {
                world().destroy(crowd[12]);
                // The object itself goes later in this frame, so the slot is cleared now to keep
                // the log loop away from it.
                crowd[12] = nullptr;
            }
            // Only the body goes; the object and its collider stay, and its position is still
            // logged.
            if (f == 35) world().destroy(crowd[13]->getComponent<Body2D>());
            if (f == 40) {
                world().destroyImmediate(crowd[14]);
                crowd[14] = nullptr;
            }
            if (f == 45) {
                crowd.push_back(body("late", {1, 2}, BodyType::Dynamic));
                // A static post without a log of its own; contacts with it show up through the
                // crowd's notes.
                instantiate(*tpl)->transform().setPosition({-2, -1, 0});
            }
            if (f == 50) crowd[16]->setParent(group);
            if (f == 55) wall->transform().setEulerZ(15);
            // Collider changes: layer, scale, size, a part below a body, one added, one switched off.
            if (f == 12) crowd[20]->setLayer(3);
            if (f == 18) crowd[21]->transform().setLocalScale({1.5f, 1.5f, 1});
            if (f == 22) crowd[22]->getComponent<CircleCollider>()->setRadius(0.6f);
            if (f == 26) {
                // Has a collider but no body, so its shape belongs to the body of the object above
                // it.
                SceneObject* part = world().createObject("part", crowd[23]);
                part->transform().setLocalPosition({0.5f, 0, 0});
                part->addComponent<CircleCollider>()->setRadius(0.2f);
            }
            // Moves the part inside its body, which changes the shape's offset without moving the
            // body.
            if (f == 33) crowd[23]->child(0)->transform().setLocalPosition({0, 0.6f, 0});
            if (f == 38) crowd[24]->addComponent<BoxCollider>()->setSize({1, 0.3f});
            if (f == 42) crowd[25]->getComponent<CircleCollider>()->setEnabled(false);
            if (f == 48) crowd[25]->getComponent<CircleCollider>()->setEnabled(true);
            if (f == 52) world().destroyImmediate(crowd[24]->getComponent<BoxCollider>());
            // Thirteen bodies, 17 to 29, leave together in frame 60 and return in frame 80. The
            // range keeps clear of 12 and 14, whose slots are null, and of 13, which has lost its
            // body.
            if (f == 60 || f == 80)
                for (int k = 17; k < 30; ++k)
                    crowd[k]->getComponent<Body2D>()->setEnabled(f == 80);
            carrier->transform().setPosition({6, 0.1f * f, 0});
            // Adds a sync outside the step in frames 0, 13, 26 and so on, so both modes also meet
            // changes that were partly taken in already.
            if (f % 13 == 0) (void)physics().overlapPoint({0, 0});
            step();
            for (SceneObject* o : crowd)
                if (o) {
                    Vec3 p = o->transform().position();
                    // Logs the bit pattern of each float, because printing as decimals could round
                    // a small difference away. These entries hold just digits and commas, so a "*"
                    // in the log can come only from a contact note.
                    out.push_back(std::to_string(std::bit_cast<uint32_t>(p.x)) + "," +
                                  std::to_string(std::bit_cast<uint32_t>(p.y)) + "," +
                                  std::to_string(std::bit_cast<uint32_t>(o->transform().eulerZ())));
                }
            // The rider is read from its body, not its transform, because the transform follows
            // its parent even when the sync misses the body.
            Vec2 r = simulated(rider);
            out.push_back(std::to_string(std::bit_cast<uint32_t>(r.x)) + "," +
                          std::to_string(std::bit_cast<uint32_t>(r.y)));
        }
        // Returns a copy of the list, which the next run's clear leaves untouched.
        return out;
    };
    const std::vector<std::string> flagged = run(false);
    // The second run needs a fresh world; objects left from the first would change its contacts.
    resetEngine();
    const std::vector<std::string> every = run(true);
    // Stops at a different length, where an entry-by-entry comparison would tell little.
    ASSERT_EQ(flagged.size(), every.size());
    EXPECT_EQ(flagged, every);
    // The crowd did touch.
    EXPECT_TRUE(std::any_of(flagged.begin(), flagged.end(),
                            [](const std::string& s) { return s.find('*') != std::string::npos; }));
}

// A collider on its own body's object is left alone once built; each change that can alter its
// shape or filter must still reach it, however little else happens around it.
TEST_F(BodySyncTest, ASettledColliderFollowsEveryChangeOfItsShape) {
    struct Case {
        const char* name;
        std::function<void(SceneObject* parent, SceneObject* self, SceneObject* wide)> change;
        float reach;     // the shape now covers (reach, 0)
        uint32_t layer;  // in this layer
        // False when the change should take the shape out of queries altogether.
        bool present = true;
    };
    // The radius starts at 0.25, so (0.45, 0) is outside until a doubled scale or a radius of 0.5
    // covers it, while (0.2, 0) is inside from the start. The last row switches off only the body,
    // and the collider must still be found.
    const std::vector<Case> cases = {
        {"own scale", [](SceneObject*, SceneObject* s, SceneObject*) { s->transform().setLocalScale({2, 2, 1}); }, 0.45f, 0},
        {"parent scale", [](SceneObject* p, SceneObject*, SceneObject*) { p->transform().setLocalScale({2, 2, 1}); }, 0.45f, 0},
        {"radius", [](SceneObject*, SceneObject* s, SceneObject*) { s->getComponent<CircleCollider>()->setRadius(0.5f); }, 0.45f, 0},
        {"layer", [](SceneObject*, SceneObject* s, SceneObject*) { s->setLayer(4); }, 0.2f, 4},
        {"scaled new parent", [](SceneObject*, SceneObject* s, SceneObject* w) { s->setParent(w, false); }, 0.45f, 0},
        {"collider off", [](SceneObject*, SceneObject* s, SceneObject*) { s->getComponent<CircleCollider>()->setEnabled(false); },
         0.2f, 0, false},
        {"collider off and on",
         [](SceneObject*, SceneObject* s, SceneObject*) {
             s->getComponent<CircleCollider>()->setEnabled(false);
             s->getComponent<CircleCollider>()->setEnabled(true);
         },
         0.2f, 0},
        {"body off", [](SceneObject*, SceneObject* s, SceneObject*) { s->getComponent<Body2D>()->setEnabled(false); },
         0.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* parent = world().createObject("parent");
        SceneObject* wide = world().createObject("wide");
        wide->transform().setLocalScale({2, 2, 1});
        SceneObject* self = body("self", {0, 0}, BodyType::Dynamic, parent);
        // Several steps, so the collider counts as settled and is passed over unless something
        // flags it.
        for (int i = 0; i < 3; ++i)
            step();
        // The far point must be free beforehand, or a hit after the change would prove nothing.
        ASSERT_EQ(physics().overlapPoint({0.45f, 0}), nullptr);
        c.change(parent, self, wide);
        step();
        Collider2D* want = c.present ? self->getComponent<CircleCollider>() : nullptr;
        // The mask has one bit for the expected layer: layer 4 gives 16.
        EXPECT_EQ(physics().overlapPoint({c.reach, 0}, 1u << c.layer), want);
        // After a layer change the old layer must no longer find the shape.
        if (c.layer != 0) {
            EXPECT_EQ(physics().overlapPoint({c.reach, 0}, 1u), nullptr);
        }
        world().destroyImmediate(parent);
        world().destroyImmediate(wide);
        step();
    }
}
