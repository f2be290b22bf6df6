/*
 * Checks the order and timing of component hooks, object destruction, scene change, name search,
 * messages and parenting, by running frames and comparing what was recorded. Probe writes one
 * entry per hook into gLog, and the fixture clears that log and owns the Engine whose world the
 * tests fill. Tests act either between frames or from inside a hook of a small local component,
 * since the moment of a change decides whether it counts in the current frame. References are
 * taken before a destruction, as the raw pointer must not be used after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"

using namespace plat;

namespace {

std::vector<std::string> gLog;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t) : tag(std::move(t)) {}
    void onCreated() override { gLog.push_back(tag + ":created"); }
    void onEnabled() override { gLog.push_back(tag + ":enabled"); }
    void onStart() override { gLog.push_back(tag + ":start"); }
    void onUpdate() override { gLog.push_back(tag + ":update"); }
    void onLateUpdate() override { gLog.push_back(tag + ":late"); }
    void onDisabled() override { gLog.push_back(tag + ":disabled"); }
    void onDestroyed() override { gLog.push_back(tag + ":destroyed"); }
};

struct LifecycleTest : ::testing::Test {
    Engine engine;
    World& world = engine.world();
    void SetUp() override { gLog.clear(); }
    void frame() { engine.frame(1.0 / 60.0); }
};

} // namespace

TEST_F(LifecycleTest, CreateHookRunsInsideAddAndStartPrecedesFirstUpdateInAddOrder) {
    SceneObject* o = world.createObject("o");
    o->addComponent<Probe>("a");
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:created", "a:enabled"}));
    o->addComponent<Probe>("b");
    gLog.clear();
    frame();
    EXPECT_EQ(gLog,
              (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringStartStartsInTheSamePhase) {
    struct Spawner : Component {
        void onStart() override {
            gLog.push_back("spawner:start");
            // The start phase is still running here and picks the new component up, so the child
            // is started in time for the update and late update of this frame.
            object().addComponent<Probe>("child");
        }
    };
    world.createObject("o")->addComponent<Spawner>();
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"spawner:start", "child:created", "child:enabled",
                                              "child:start", "child:update", "child:late"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateWaitsForNextFrame) {
    struct Adder : Component {
        bool done = false;
        void onUpdate() override {
            if (done) return;
            done = true;
            // The start phase of this frame is over, so the new component gets neither start nor
            // update until the next one.
            object().addComponent<Probe>("late");
        }
    };
    world.createObject("o")->addComponent<Adder>();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"late:created", "late:enabled"}));
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"late:start", "late:update", "late:late"}));
}

TEST_F(LifecycleTest, DisableStopsUpdatesAndDisabledComponentStartsAfterEnable) {
    SceneObject* o = world.createObject("o");
    auto* p = o->addComponent<Probe>("p");
    // Disabled before it was ever started, so the frame below must log nothing, not even start.
    p->setEnabled(false);
    gLog.clear();
    frame();
    EXPECT_TRUE(gLog.empty());
    // Logs "p:enabled" at once; the start it missed follows in the next frame, ahead of its first
    // update.
    p->setEnabled(true);
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"p:enabled", "p:start", "p:update", "p:late"}));
    gLog.clear();
    o->setActive(false);
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"p:disabled"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationToFirstActivation) {
    SceneObject* parent = world.createObject("parent");
    parent->setActive(false);
    SceneObject* child = world.createObject("child", parent);
    child->addComponent<Probe>("c");
    EXPECT_TRUE(gLog.empty());
    frame();
    EXPECT_TRUE(gLog.empty());
    // No frame is run after this: the deferred create and enable hooks run inside the activation.
    parent->setActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"c:created", "c:enabled"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtFrameEndAndImmediateAtOnce) {
    struct Killer : Component {
        ObjRef victim;
        bool immediate = false;
        bool seenAliveAfterDestroy = false;
        void onUpdate() override {
            SceneObject* v = victim.get();
            if (!v) return;
            if (immediate) {
                world().destroyImmediate(v);
                seenAliveAfterDestroy = victim.get() != nullptr;
            } else {
                world().destroy(v);
                // A deferred destroy leaves the victim reachable both by reference and by name for
                // the rest of this update.
                seenAliveAfterDestroy = victim.get() != nullptr && world().find("victim") == v;
            }
        }
    };
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "deferred");
        SceneObject* v = world.createObject("victim");
        v->addComponent<Probe>("v");
        auto* k = world.createObject("killer")->addComponent<Killer>();
        k->victim = v->ref();
        k->immediate = immediate;
        ObjRef ref = v->ref();
        CompRef<Probe> pref = v->getComponent<Probe>()->refAs<Probe>();
        frame();
        EXPECT_EQ(k->seenAliveAfterDestroy, !immediate);
        EXPECT_FALSE(ref);
        EXPECT_FALSE(pref);
        EXPECT_EQ(world.find("victim"), nullptr);
        // Both rounds share one world, so this killer has to go before the next round makes
        // another with a victim of its own.
        world.destroyImmediate(&k->object());
        gLog.clear();
    }
}

TEST_F(LifecycleTest, MarkedObjectGetsNoMoreHooksButStaysAliveUntilFrameEnd) {
    SceneObject* a = world.createObject("a");
    a->addComponent<Probe>("a");
    SceneObject* b = world.createObject("b");
    b->addComponent<Probe>("b");
    frame();
    gLog.clear();
    world.destroy(b);
    EXPECT_TRUE(b->ref());
    frame();
    // b was marked before the frame, so it has no update entries; it is disabled and then
    // destroyed after the late updates of a.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:update", "a:late", "b:disabled", "b:destroyed"}));
}

TEST_F(LifecycleTest, SelfDestroyInUpdate) {
    struct SelfKill : Component {
        void onUpdate() override {
            gLog.push_back("kill");
            world().destroy(&object());
        }
        void onDestroyed() override { gLog.push_back("gone"); }
    };
    ObjRef r = world.createObject("s")->addComponent<SelfKill>()->object().ref();
    frame();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"kill", "gone"}));
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, DestroyDuringDestroyPhaseIsProcessedInTheSameFrame) {
    struct Chain : Component {
        ObjRef next;
        // Runs while a is being destroyed, so b is marked in the middle of the destroy phase and
        // must still go before the frame ends.
        void onDestroyed() override { world().destroy(next.get()); }
    };
    SceneObject* a = world.createObject("a");
    SceneObject* b = world.createObject("b");
    a->addComponent<Chain>()->next = b->ref();
    ObjRef br = b->ref();
    world.destroy(a);
    frame();
    EXPECT_FALSE(br);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneChange) {
    SceneObject* keep = world.createObject("keep");
    world.dontDestroyOnLoad(keep);
    SceneObject* temp = world.createObject("temp");
    temp->addComponent<Probe>("t");
    ObjRef k = keep->ref(), t = temp->ref();
    world.beginSceneChange("Next");
    EXPECT_TRUE(k);
    // The scene change destroys temp without waiting for a frame, and its hooks have run by now.
    EXPECT_FALSE(t);
    EXPECT_EQ(world.activeScene().name(), "Next");
    EXPECT_EQ(gLog.back(), "t:destroyed");
}

TEST_F(LifecycleTest, FindSearchesActiveObjectsPersistentSceneFirstPreOrder) {
    SceneObject* a = world.createObject("A");
    SceneObject* x1 = world.createObject("X", a);
    SceneObject* p = world.createObject("P");
    world.dontDestroyOnLoad(p);
    SceneObject* x2 = world.createObject("X", p);
    EXPECT_EQ(world.find("X"), x2);
    x2->setActive(false);
    EXPECT_EQ(world.find("X"), x1);
    // Takes A and its child X out of the search together, although x1 itself was not deactivated.
    a->setActive(false);
    EXPECT_EQ(world.find("X"), nullptr);
    EXPECT_EQ(world.find("A"), nullptr);
}

TEST_F(LifecycleTest, FindDescendantIsDepthFirstPreOrderWithoutTheRoot) {
    // The root carries the searched name as well, so a search that included the root would return
    // it.
    SceneObject* root = world.createObject("n");
    SceneObject* a = world.createObject("a", root);
    SceneObject* deep = world.createObject("n", a);
    SceneObject* direct = world.createObject("n", root);
    EXPECT_EQ(root->findDescendant("n"), deep);
    EXPECT_EQ(root->findDirectChild("n"), direct);
    EXPECT_EQ(a->findDirectChild("a"), nullptr);
    EXPECT_EQ(root->findPath("a/n"), deep);
}

TEST_F(LifecycleTest, HooksThatThrowAreContained) {
    struct Thrower : Component {
        void onUpdate() override { throw std::runtime_error("boom"); }
    };
    world.createObject("t")->addComponent<Thrower>();
    // Created after the thrower so that its update comes after the exception in the same phase.
    world.createObject("p")->addComponent<Probe>("p");
    frame();
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "p:update"), gLog.end());
}

TEST_F(LifecycleTest, MessageSentInFrameKArrivesInFrameKPlusOne) {
    struct Receiver : Component {
        std::vector<std::string> got;
        void onCreated() override {
            registerMessage("android2ostrel", [this](const std::string& t) { got.push_back(t); });
        }
    };
    auto* r = world.createObject("KVAndroidBridge")->addComponent<Receiver>();
    struct Sender : Component {
        int n = 0;
        void onUpdate() override {
            if (n++ == 0) {
                world().sendMessage("KVAndroidBridge", "android2ostrel", "one");
                world().sendMessage("KVAndroidBridge", "android2ostrel", "two");
            }
        }
    };
    world.createObject("s")->addComponent<Sender>();
    frame();
    EXPECT_TRUE(r->got.empty());
    frame();
    EXPECT_EQ(r->got, (std::vector<std::string>{"one", "two"}));
}

TEST_F(LifecycleTest, SetParentKeepsWorldOrLocalPlacement) {
    SceneObject* p = world.createObject("p");
    p->transform().setLocalPosition({10, 0, 0});
    p->transform().setLocalEulerZ(90);
    p->transform().setLocalScale({2, 2, 1});
    SceneObject* c = world.createObject("c");
    c->transform().setLocalPosition({10, 2, 0});
    // Keeps the world place (10, 2). From the parent at (10, 0) the offset is (0, 2); turning it
    // back by 90 degrees gives (2, 0), and dividing by the scale 2 gives the local (1, 0).
    c->setParent(p, true);
    EXPECT_TRUE(approxEqual(c->transform().position(), Vec3{10, 2, 0}, 1e-4f));
    EXPECT_TRUE(approxEqual(c->transform().localPosition(), Vec3{1, 0, 0}, 1e-4f));
    SceneObject* d = world.createObject("d");
    d->transform().setLocalPosition({1, 0, 0});
    // Keeps the local (1, 0): scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by (10,
    // 0), it lands on (10, 2).
    d->setParent(p, false);
    EXPECT_TRUE(approxEqual(d->transform().position(), Vec3{10, 2, 0}, 1e-4f));
    // Sets a world direction: pointing down means -90 degrees in the world although the parent is
    // turned by 90, and up, a quarter turn further, becomes (1, 0).
    d->transform().setRight({0, -1, 0});
    EXPECT_TRUE(approxEqual(d->transform().eulerZ(), -90.0f, 1e-4f));
    EXPECT_TRUE(approxEqual(d->transform().up(), Vec3{1, 0, 0}, 1e-5f));
}
