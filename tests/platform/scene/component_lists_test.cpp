// The world's per-hook and per-kind lists: who is on them, in which order, and walks that run
// while components come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"

using namespace plat;

namespace {

// Hooks append to this shared log as they run; the fixture empties it before each test, and tests
// clear it again where only the next frame's entries matter.
std::vector<std::string> gLog;

struct Plain : Component {};
struct Updater : Component {
    std::string tag;
    // The default tag makes the type default constructible, which InheritsUpdate needs: it is
    // added without arguments and gets its tag afterwards.
    explicit Updater(std::string t = "") : tag(std::move(t)) {}
    void onUpdate() override { gLog.push_back(tag); }
};
struct InheritsUpdate : Updater {};
struct HiddenLate : Component {
  private:
    // A private override still overrides, so the hook must be found although the member cannot be
    // named from outside.
    void onLateUpdate() override {}
};
struct EveryHook : Component {
    void onUpdate() override {}
    void onLateUpdate() override {}
    void onGui() override {}
    void onAppFocus(bool) override {}
    void onAppPause(bool) override {}
    void onAppQuit() override {}
};
// Start and enable have no bit among those tested, so a type with these two alone is expected to
// have a mask of 0.
struct StartOnly : Component {
    void onStart() override {}
    void onEnabled() override {}
};

// A kind the tests walk: a base with two derived types and an unrelated one.
struct Shape : Component {
    std::string tag;
};
struct Square : Shape {};
struct Circle : Shape {};

std::vector<std::string> walk(World& w) {
    std::vector<std::string> out;
    w.forEach<Shape>([&](Shape& s) { out.push_back(s.tag); });
    return out;
}

template <class T> T* addShape(World& w, const std::string& tag) {
    T* s = w.createObject(tag)->addComponent<T>();
    s->tag = tag;
    return s;
}

struct ComponentListsTest : ::testing::Test {
    Engine engine;
    // Must stay after engine: members are initialised in declaration order, and this reference is
    // taken from the engine.
    World& world = engine.world();
    void SetUp() override { gLog.clear(); }
    void frame() { engine.frame(1.0 / 60.0); }
};

} // namespace

TEST(ComponentTypeTest, HooksAreThoseTheTypeOrAParentOverrides) {
    using detail::componentTypeOf;
    using detail::hookBit;
    const uint32_t all = hookBit(Hook::Update) | hookBit(Hook::LateUpdate) | hookBit(Hook::Gui) |
                         hookBit(Hook::AppFocus) | hookBit(Hook::AppPause) | hookBit(Hook::AppQuit);
    struct Case {
        const char* name;
        uint32_t hooks, expected;
    } cases[] = {
        {"plain", componentTypeOf<Plain>().hooks, 0},
        {"start and enable only", componentTypeOf<StartOnly>().hooks, 0},
        {"update", componentTypeOf<Updater>().hooks, hookBit(Hook::Update)},
        {"inherited update", componentTypeOf<InheritsUpdate>().hooks, hookBit(Hook::Update)},
        {"private late update", componentTypeOf<HiddenLate>().hooks, hookBit(Hook::LateUpdate)},
        {"every hook", componentTypeOf<EveryHook>().hooks, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hooks, c.expected) << c.name;
}

TEST_F(ComponentListsTest, UpdatesKeepCreationOrderThroughDisableAndEnable) {
    auto* a = world.createObject("a")->addComponent<Updater>("a");
    world.createObject("p")->addComponent<Plain>();
    auto* b = world.createObject("b")->addComponent<Updater>("b");
    world.createObject("c")->addComponent<InheritsUpdate>()->tag = "c";
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b", "c"}));
    // One is switched off by itself and the other through its object; both ways must take it out
    // of the update list.
    a->setEnabled(false);
    b->object().setActive(false);
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"c"}));
    // Brought back in the reverse order, b before a. The log still reads a, b, c, so the place in
    // the list comes from creation and not from enabling.
    b->object().setActive(true);
    a->setEnabled(true);
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ComponentListsTest, AnUpdateThatTogglesOthersIsSeenInTheSamePhase) {
    // "first" re-enables "late" (after it) and disables "mid" (after it): both take effect now.
    struct Toggler : Component {
        // Both references are empty in the first frame, so the toggler then just logs; they are
        // set before the second.
        CompRef<Updater> enable, disable;
        void onUpdate() override {
            gLog.push_back("first");
            if (Updater* u = enable.get()) u->setEnabled(true);
            if (Updater* u = disable.get()) u->setEnabled(false);
        }
    };
    auto* t = world.createObject("t")->addComponent<Toggler>();
    auto* mid = world.createObject("mid")->addComponent<Updater>("mid");
    auto* late = world.createObject("late")->addComponent<Updater>("late");
    frame();
    // Off before the frame, so "late" can reach the log only if the toggler's change counts within
    // the same phase.
    late->setEnabled(false);
    mid->setEnabled(true);
    t->enable = late->refAs<Updater>();
    t->disable = mid->refAs<Updater>();
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"first", "late"}));
}

TEST_F(ComponentListsTest, KindWalkFollowsWhatIsLiveInCreationOrder) {
    Square* s1 = addShape<Square>(world, "s1");
    world.createObject("x")->addComponent<Updater>();
    Circle* c1 = addShape<Circle>(world, "c1");
    Square* s2 = addShape<Square>(world, "s2");
    // The kind is first asked for after its members exist.
    EXPECT_EQ(walk(world), (std::vector<std::string>{"s1", "c1", "s2"}));

    s1->setEnabled(false);
    c1->object().setActive(false);
    // Third way out of the walk, after disabling the component and deactivating the object: the
    // mark alone hides s2, before a frame has removed it.
    world.destroy(&s2->object());
    EXPECT_EQ(walk(world), (std::vector<std::string>{})); // marked for destruction counts as gone
    frame();
    Circle* c2 = addShape<Circle>(world, "c2");
    // c1 returns after c2 was made, yet is expected ahead of it, as it was created earlier.
    c1->object().setActive(true);
    s1->setEnabled(true);
    EXPECT_EQ(walk(world), (std::vector<std::string>{"s1", "c1", "c2"}));
    EXPECT_EQ(world.first<Shape>(), s1);
    EXPECT_EQ(world.first<Circle>(), c1);
    EXPECT_EQ(world.findAll<Circle>(), (std::vector<Circle*>{c1, c2}));
    world.destroyImmediate(c2);
    EXPECT_EQ(walk(world), (std::vector<std::string>{"s1", "c1"}));
}

TEST_F(ComponentListsTest, WalkSurvivesMembersComingAndGoingUnderIt) {
    // Enough members before the walk's place that disabling them sweeps the list mid-walk.
    std::vector<Square*> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(addShape<Square>(world, std::to_string(i)));
    // Off when the walk begins, so it is seen only if enabling it from inside the walk puts it
    // back ahead of the current place.
    all[150]->setEnabled(false);
    std::vector<std::string> seen;
    world.forEach<Shape>([&](Shape& s) {
        seen.push_back(s.tag);
        if (s.tag == "100") {
            // Members 0 to 99 were already visited, so their tags stay in seen; what matters is
            // that the walk neither skips nor repeats a member when they leave the list.
            for (size_t i = 0; i < 100; ++i)
                all[i]->setEnabled(false);  // before: done
            all[150]->setEnabled(true);     // back in its place
            addShape<Circle>(world, "new"); // next walk
        }
        if (s.tag == "120") all[130]->setEnabled(false); // after: skipped
    });
    std::vector<std::string> expected;
    // 199 tags: 130 was disabled before its turn, while 150 was enabled in time.
    for (int i = 0; i < 200; ++i)
        if (i != 130) expected.push_back(std::to_string(i));
    EXPECT_EQ(seen, expected);
    // The next walk starts at 100: 99 of the old tags remain, 100 to 199 without 130, and "new"
    // comes last as the youngest.
    expected.erase(expected.begin(), expected.begin() + 100);
    expected.push_back("new");
    EXPECT_EQ(walk(world), expected);
}

TEST_F(ComponentListsTest, GetComponentFindsByKindIncludingDerivedTypes) {
    SceneObject* o = world.createObject("o");
    // The order of these three calls is what the cases rely on: Updater is first of all and Square
    // comes before Circle.
    auto* u = o->addComponent<Updater>();
    auto* sq = o->addComponent<Square>();
    auto* ci = o->addComponent<Circle>();
    struct Case {
        const char* name;
        Component* found;
        Component* expected;
    } cases[] = {
        {"own type", o->getComponent<Circle>(), ci},
        {"base finds the first derived", o->getComponent<Shape>(), sq},
        {"Component finds the first", o->getComponent<Component>(), u},
        {"absent kind", o->getComponent<Plain>(), nullptr},
        {"derived is not its base", o->getComponent<InheritsUpdate>(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.name;
    EXPECT_EQ(o->getComponents<Shape>(), (std::vector<Shape*>{sq, ci}));
    world.destroyImmediate(sq);
    EXPECT_EQ(o->getComponent<Shape>(), ci);
}

TEST_F(ComponentListsTest, FocusPauseAndQuitReachOnlyTheirOverriders) {
    struct AppHooks : Component {
        void onAppFocus(bool f) override { gLog.push_back(f ? "focus" : "blur"); }
        void onAppPause(bool p) override { gLog.push_back(p ? "pause" : "resume"); }
        void onAppQuit() override { gLog.push_back("quit"); }
    };
    auto* a = world.createObject("a")->addComponent<AppHooks>();
    world.createObject("b")->addComponent<Updater>("b");
    world.broadcastFocus(false);
    world.broadcastPause(true);
    // Disabled before the second focus call, so "focus" must be missing from the log while "quit"
    // still arrives.
    a->setEnabled(false);
    world.broadcastFocus(true);
    world.broadcastQuit(); // quit reaches created components, enabled or not
    EXPECT_EQ(gLog, (std::vector<std::string>{"blur", "pause", "quit"}));
}
