/*
 * Parses JSON templates, builds objects from them and compares the result with the text, the hook
 * log and the captured log lines. The fixture registers Mover with a property table before each
 * test, so "Mover" nodes get their fields from "props" and their buddy reference from ids in the
 * template. Small TemplateEnv types supply the nested templates and let a test swap them between
 * instances. The last tests leave hidden children unbuilt in a list of DeferredChild entries and
 * build them later, which must give the same tree as building everything at once.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Template.h"
#include "platform/sys/Log.h"

using namespace plat;

namespace {

std::vector<std::string> gHooks;

struct Mover : Component {
    float speed = 1.5f;
    Vec3 target{};
    ObjRef buddy;
    std::string label;
    // The speed is part of the entry because it proves the order: a value from the template can be
    // seen here only if the properties were set before this hook.
    void onCreated() override { gHooks.push_back(object().name() + ":created:" + std::to_string(speed)); }
    void onEnabled() override { gHooks.push_back(object().name() + ":enabled"); }
};

struct TemplateTest : ::testing::Test {
    Engine engine;
    void SetUp() override {
        gHooks.clear();
        // speed, target and label are plain members; buddy needs its own reader and writer, as it
        // is an object id in the text and a live reference in the component.
        ComponentRegistry::add<Mover>("Mover", PropertyTable<Mover>()
                                                   .field("speed", &Mover::speed)
                                                   .field("target", &Mover::target)
                                                   .field("label", &Mover::label)
                                                   .custom(
                                                       "buddy",
                                                       [](Mover& m, const TplJson& j, PropertyContext& c) {
                                                           // readRef gives null both for a JSON null and for an
                                                           // id that it cannot resolve; the return value tells
                                                           // the two apart, so null is accepted as "no buddy"
                                                           // and an unresolved id is reported as a failure.
                                                           SceneObject* o = prop::readRef(j, c);
                                                           m.buddy = o ? o->ref() : ObjRef();
                                                           return j.is_null() || o != nullptr;
                                                       },
                                                       [](const Mover& m, PropertyContext& c) {
                                                           return prop::writeRef(m.buddy.get(), c);
                                                       }));
    }
    LogCapture log;
    std::vector<std::string> lines() const { return log.texts(); }
};

// The two nodes refer to each other: Hero names id 2, which comes later in the text, and Gun names
// id 1. Thus both references can be resolved only once the objects of the whole tree exist. The
// empty label and child list are written out too, since the round trip compares this JSON with
// what an object gives back.
const char* kTwoNodes = R"({"format":"tpl/1","root":{"name":"Hero","id":1,"active":true,"layer":"Body",
  "t":{"p":[1.0,2.0,0.0],"r":[0.0,0.0,45.0],"s":[2.0,2.0,1.0]},
  "components":[{"type":"Mover","enabled":true,"props":{"speed":3.0,"target":[4.0,5.0,6.0],"label":"x","buddy":{"ref":2}}}],
  "children":[{"name":"Gun","id":2,"active":true,"layer":"Default","t":{"p":[0.5,0.0,0.0],"r":[0.0,0.0,0.0],"s":[1.0,1.0,1.0]},
    "components":[{"type":"Mover","enabled":true,"props":{"speed":7.0,"target":[0.0,0.0,0.0],"label":"","buddy":{"ref":1}}}],
    "children":[]}]}})";

} // namespace

TEST_F(TemplateTest, InstantiateThenSerialiseGivesEqualJson) {
    auto tpl = Template::parse(kTwoNodes, "hero.prefab");
    ASSERT_TRUE(tpl);
    SceneObject* hero = instantiate(*tpl);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->name(), "Hero");
    EXPECT_EQ(hero->layer(), Layers::Body);
    // Equality covers the ids as well: the written object has to get 1 for Hero and 2 for Gun
    // again, with the buddies pointing at them.
    auto back = Template::fromObject(*hero);
    EXPECT_EQ(back->json(), tpl->json());
}

TEST_F(TemplateTest, PropertiesComeFirstThenHooksPreOrder) {
    auto tpl = Template::parse(kTwoNodes, "hero.prefab");
    instantiate(*tpl);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"Hero:created:3.000000", "Hero:enabled",
                                                "Gun:created:7.000000", "Gun:enabled"}));
}

TEST_F(TemplateTest, ReferencesResolveInsideTheInstanceAndClonesAreIndependent) {
    auto tpl = Template::parse(kTwoNodes, "hero.prefab");
    SceneObject* a = instantiate(*tpl);
    // Both instances come from the same ids 1 and 2, so an id has to be looked up within its own
    // instance.
    SceneObject* b = instantiate(*tpl);
    auto* ma = a->getComponent<Mover>();
    auto* mb = b->getComponent<Mover>();
    EXPECT_EQ(ma->buddy.get(), a->child(0));
    EXPECT_EQ(mb->buddy.get(), b->child(0));
    EXPECT_EQ(a->child(0)->getComponent<Mover>()->buddy.get(), a);

    // Changed after the instance was built, so a clone that shows 11 was copied from the live
    // object and not from the template's 3.0.
    ma->speed = 11.0f;
    SceneObject* c = cloneObject(*a);
    auto* mc = c->getComponent<Mover>();
    EXPECT_EQ(mc->speed, 11.0f);
    EXPECT_EQ(mc->buddy.get(), c->child(0));
    mc->speed = 1.0f;
    EXPECT_EQ(ma->speed, 11.0f);
    EXPECT_EQ(c->name(), "Hero");
}

TEST_F(TemplateTest, UnknownTypeIsLoggedWithFileAndPathAndObjectIsStillMade) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","children":[{"name":"C",
        "components":[{"type":"Mover"},{"type":"NoSuchThing","props":{}}]}]}})",
                               "Assets/Game/x.prefab");
    SceneObject* r = instantiate(*tpl);
    ASSERT_EQ(r->childCount(), 1u);
    EXPECT_EQ(r->child(0)->componentCount(), 1u);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines()[0], "template Assets/Game/x.prefab: /root/children/0/components/1: unknown component "
                          "type \"NoSuchThing\"");
}

TEST_F(TemplateTest, UnknownAndBadPropertiesWarnAndKeepDefaults) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","components":[
        {"type":"Mover","props":{"speed":"fast","colour":1}}]}})",
                               "a.prefab");
    SceneObject* r = instantiate(*tpl);
    EXPECT_EQ(r->getComponent<Mover>()->speed, 1.5f);
    EXPECT_EQ(log.count(LogLevel::Warn), 2u);
}

// The warnings name the object's path and the component's place on it, inside an instance too.
TEST_F(TemplateTest, PropertyWarningsNameTheComponentsPath) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","children":[{"name":"A"},
        {"name":"B","components":[{"type":"NoSuchThing"},{"type":"Mover","props":{"colour":1}},
        {"type":"Mover","enabled":false,"props":{"speed":"fast"}}]}]}})",
                               "p.prefab");
    SceneObject* r = instantiate(*tpl);
    ASSERT_EQ(r->childCount(), 2u);
    // Of three entries the unknown one makes no component. The paths below count places in the
    // text, so components/1 is the Mover at index 0 on the object and components/2 the one at
    // index 1.
    EXPECT_EQ(r->child(1)->componentCount(), 2u);
    EXPECT_FALSE(r->child(1)->componentAt(1)->enabled());
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[1], "template p.prefab: /root/children/1/components/1: unknown property \"colour\" of Mover");
    EXPECT_EQ(lines()[2], "template p.prefab: /root/children/1/components/2: bad value for property \"speed\" of Mover");
}

TEST_F(TemplateTest, MalformedTextIsRefusedWithReason) {
    std::string err;
    EXPECT_FALSE(Template::parse("{", "bad.prefab", &err));
    EXPECT_EQ(err, "template bad.prefab: not valid JSON");
    // Valid JSON, but without the format field of the other templates; here just the refusal is
    // checked, not the reason.
    EXPECT_FALSE(Template::parse(R"({"root":{}})", "bad.prefab", &err));
}

TEST_F(TemplateTest, CreateHookIsDeferredUnderAnInactiveNode) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","active":false,
        "children":[{"name":"C","components":[{"type":"Mover"}]}]}})",
                               "a.prefab");
    SceneObject* r = instantiate(*tpl);
    EXPECT_TRUE(gHooks.empty());
    // C is active itself and was waiting for its parent, so both hooks run inside this call.
    r->setActive(true);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"C:created:1.500000", "C:enabled"}));
}

TEST_F(TemplateTest, UnderAParentKeepsLocalValuesOrWorldValues) {
    SceneObject* p = engine.world().createObject("P");
    p->transform().setLocalPosition({10, 0, 0});
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","t":{"p":[1,0,0]}}})", "a.prefab");
    InstantiateOptions local;
    local.parent = p;
    EXPECT_EQ(instantiate(*tpl, local)->transform().position(), (Vec3{11, 0, 0}));
    InstantiateOptions world = local;
    // Same parent, but the 1 is now the world position, so the instance ends at 1 and not at 11.
    world.keepWorld = true;
    EXPECT_EQ(instantiate(*tpl, world)->transform().position(), (Vec3{1, 0, 0}));
    InstantiateOptions at;
    at.worldPosition = Vec3{3, 4, 0};
    EXPECT_EQ(instantiate(*tpl, at)->transform().position(), (Vec3{3, 4, 0}));
}

TEST_F(TemplateTest, FloatPropertiesAreWrittenAsTheirShortestDecimal) {
    SceneObject* o = engine.world().createObject("o");
    // A float 0.1 widened to double would print as 0.10000000149 and more digits; the comma in the
    // searched text rules such longer forms out.
    o->addComponent<Mover>()->speed = 0.1f;
    o->transform().setLocalPosition({0.3f, 7, 0});
    std::string text = dumpJson(Template::fromObject(*o)->json());
    EXPECT_NE(text.find("\"speed\":0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"p\":[0.3,7.0,0.0]"), std::string::npos) << text;
}

namespace {
// Left unregistered until the middle of the test, so the first instance meets an unknown type and
// later ones do not.
struct LateMover : Component {
    int steps = 0;
};

struct SwappingEnv : TemplateEnv {
    // Swapped by the test between instances; while it is null, the nested template counts as not
    // available.
    std::shared_ptr<const Template> next;
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }
    std::shared_ptr<const Template> nested(const std::string&) const override { return next; }
};
} // namespace

// A template is read once, yet every instance is made as from the text: faults are logged per
// instance, types registered later count, nested templates are asked for each time.
TEST_F(TemplateTest, EveryInstanceIsBuiltAsFromItsText) {
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","components":[
        {"type":"LateMover","props":{"steps":4}},{"type":"Mover","props":{"speed":"fast"}}],
        "children":[{"instance":"Assets/Game/inner.prefab","override":{"name":"In"}}]}})",
                               "outer.prefab");
    auto first = Template::parse(R"({"format":"tpl/1","root":{"name":"A","children":[{"name":"A1"}]}})", "a.prefab");
    auto second = Template::parse(R"({"format":"tpl/1","root":{"name":"B"}})", "b.prefab");
    SwappingEnv env;
    InstantiateOptions opt;
    opt.env = &env;
    env.next = first;
    SceneObject* a = instantiate(*tpl, opt);
    EXPECT_EQ(a->componentCount(), 1u);
    ASSERT_EQ(a->childCount(), 1u);
    EXPECT_EQ(a->child(0)->name(), "In");
    EXPECT_EQ(a->child(0)->childCount(), 1u);
    ComponentRegistry::add<LateMover>("LateMover", PropertyTable<LateMover>().field("steps", &LateMover::steps));
    env.next = second;
    SceneObject* b = instantiate(*tpl, opt);
    ASSERT_NE(b->getComponent<LateMover>(), nullptr);
    EXPECT_EQ(b->getComponent<LateMover>()->steps, 4);
    EXPECT_EQ(b->child(0)->childCount(), 0u);
    env.next = nullptr;
    SceneObject* c = instantiate(*tpl, opt);
    EXPECT_EQ(c->childCount(), 1u);
    // Two lines come from a, one from b and two from c. In c the missing nested template is logged
    // ahead of the bad speed, although the component stands first in the text: the tree is made
    // first and properties are set afterwards.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "template outer.prefab: /root/components/0: unknown component type \"LateMover\"",
                           "template outer.prefab: /root/components/1: bad value for property \"speed\" of Mover",
                           "template outer.prefab: /root/components/1: bad value for property \"speed\" of Mover",
                           "template outer.prefab: /root/children/0: nested template "
                           "\"Assets/Game/inner.prefab\" is not available",
                           "template outer.prefab: /root/components/1: bad value for property \"speed\" of Mover"}));
}

// A layer by name or number is set on every instance; an unknown name is logged with its path at
// each instance and leaves the layer as it was, as does a value of another kind.
TEST_F(TemplateTest, LayersAreSetByNameOrNumberAndUnknownNamesAreLogged) {
    struct Case {
        const char* layer;
        int32_t want;
        bool logged;
    };
    // Each layer is pasted into the text as raw JSON, which is why the names carry their own
    // quotes while 11 and true do not. The object's layer stays at 0 in the last two cases, and of
    // these just the unknown name is logged.
    const Case cases[] = {
        {R"("Hero")", Layers::Hero, false},
        {"11", Layers::Shop, false},
        {R"("NoSuchLayer")", 0, true},
        {"true", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        log.clear();
        auto tpl = Template::parse(std::string(R"({"format":"tpl/1","root":{"name":"R","children":[{"name":"C","layer":)") +
                                       c.layer + "}]}}",
                                   "l.prefab");
        ASSERT_TRUE(tpl);
        // Two instances from one parsed template, so a fault must be logged twice, once for each.
        for (int k = 0; k < 2; ++k) {
            SceneObject* r = instantiate(*tpl);
            ASSERT_EQ(r->childCount(), 1u);
            EXPECT_EQ(r->child(0)->layer(), c.want);
        }
        if (c.logged)
            EXPECT_EQ(lines(), (std::vector<std::string>(
                                   2, "template l.prefab: /root/children/0: unknown layer \"NoSuchLayer\"")));
        else
            EXPECT_TRUE(lines().empty());
    }
}

namespace {
struct OneEnv : TemplateEnv {
    std::shared_ptr<const Template> inner;
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }
    std::shared_ptr<const Template> nested(const std::string&) const override { return inner; }
};

// Options that leave the named hidden children unbuilt, handing them out in `later`.
InstantiateOptions deferring(const TemplateEnv* env, std::span<const std::string_view> names,
                             std::vector<DeferredChild>& later) {
    InstantiateOptions o;
    o.env = env;
    // The span does not own the names, so the array behind it has to outlive the options; the
    // tests pass static arrays.
    o.defer = names;
    o.deferred = &later;
    return o;
}
// Hidden children "B" (with a child of its own) and "C" (a nested template, renamed) between two
// shown ones; "Shown" is asked for too but starts active.
const char* kWithHidden = R"({"format":"tpl/1","root":{"name":"R","components":[{"type":"Mover"}],"children":[
  {"name":"A","components":[{"type":"Mover","props":{"speed":2.0}}]},
  {"name":"B","active":false,"id":5,"components":[{"type":"Mover","props":{"buddy":{"ref":6}}}],
   "children":[{"name":"B1","id":6,"components":[{"type":"Mover"}]}]},
  {"instance":"Assets/Game/fx.prefab","override":{"name":"C"}},
  {"name":"Shown","components":[{"type":"Mover"}]},
  {"name":"D","components":[{"type":"Mover"}]}]}})";
// The inactive state sits in the nested root and not in the "C" node, so whether "C" is hidden can
// be told only by looking into the nested template.
const char* kHiddenInner =
    R"({"format":"tpl/1","root":{"name":"Fx","active":false,"components":[{"type":"Mover","props":{"speed":9.0}}]}})";

// Each object's and component's creation number from the root's, pre-order.
void collectSequences(const SceneObject& o, uint64_t base, std::vector<std::pair<std::string, uint64_t>>& out) {
    // Numbers are taken relative to the root, since two instances made one after the other have
    // different absolute ones.
    out.emplace_back(o.name(), o.sequence() - base);
    for (size_t i = 0; i < o.componentCount(); ++i)
        out.emplace_back(o.name() + "#" + std::to_string(i), o.componentAt(i)->sequence() - base);
    for (size_t i = 0; i < o.childCount(); ++i)
        collectSequences(*o.child(i), base, out);
}
std::vector<std::pair<std::string, uint64_t>> sequencesOf(const SceneObject& root) {
    std::vector<std::pair<std::string, uint64_t>> out;
    collectSequences(root, root.sequence(), out);
    return out;
}
} // namespace

// Children left unbuilt come out, whenever and in whatever order they are built, as if built
// with the instance: the same tree, properties, places among the siblings and creation numbers,
// so they update and draw where they would have.
TEST_F(TemplateTest, DeferredChildrenAreBuiltLaterAsIfBuiltWithTheInstance) {
    auto tpl = Template::parse(kWithHidden, "hidden.prefab");
    OneEnv env;
    env.inner = Template::parse(kHiddenInner, "Assets/Game/fx.prefab");
    ASSERT_TRUE(tpl && env.inner);
    InstantiateOptions eager;
    eager.env = &env;
    SceneObject* whole = instantiate(*tpl, eager);

    static constexpr std::string_view kNames[] = {"B", "C", "Shown"};
    std::vector<DeferredChild> later;
    InstantiateOptions lazy = deferring(&env, kNames, later);
    SceneObject* part = instantiate(*tpl, lazy);
    ASSERT_TRUE(part);
    // Three names are asked for but "Shown" starts active, so two are deferred; they are listed in
    // the order of the text.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].name(), "B");
    EXPECT_EQ(later[1].name(), "C");
    ASSERT_EQ(part->childCount(), 3u);
    EXPECT_EQ(part->child(0)->name(), "A");
    EXPECT_EQ(part->child(1)->name(), "Shown");
    EXPECT_EQ(part->child(2)->name(), "D");
    // Objects made meanwhile do not take their numbers.
    engine.world().createObject("Meanwhile")->addComponent<Mover>();
    gHooks.clear();
    // Built in reverse order, so C has to leave room for B, which belongs before it between A and
    // Shown.
    SceneObject* c = later[1].build();
    SceneObject* b = later[0].build();
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->name(), "B");
    EXPECT_EQ(c->name(), "C");
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(c->activeSelf());
    // Nothing of theirs runs until they are shown.
    EXPECT_TRUE(gHooks.empty());
    EXPECT_EQ(later[0].build(), nullptr);
    EXPECT_FALSE(later[0].pending());

    // Compared after both builds, so a child in the wrong place, a lost property or a reference to
    // the wrong id would show here.
    EXPECT_EQ(Template::fromObject(*part)->json(), Template::fromObject(*whole)->json());
    EXPECT_EQ(sequencesOf(*part), sequencesOf(*whole));
    ASSERT_TRUE(b->getComponent<Mover>());
    // Id 6 belongs to B1 inside the same hidden child, so the reference resolves even though B was
    // built on its own.
    EXPECT_EQ(b->getComponent<Mover>()->buddy.get(), b->child(0));
    EXPECT_EQ(c->getComponent<Mover>()->speed, 9.0f);
    b->setActive(true);
    EXPECT_EQ(gHooks, (std::vector<std::string>{"B:created:1.500000", "B:enabled", "B1:created:1.500000",
                                                "B1:enabled"}));
    // Updates run in creation order: the late child in its place among the others.
    c->setActive(true);
    // The eager instance needs its B and C shown as well, or its half of the walk would lack B, B1
    // and C.
    whole->child(1)->setActive(true);
    whole->child(2)->setActive(true);
    std::vector<std::string> updated;
    engine.world().forEach<Mover>([&](Mover& m) {
        if (m.object().name() != "Meanwhile") updated.push_back(m.object().name());
    });
    // Seven names for whole, which was made first, then the same seven for part, whose B, B1 and C
    // were built last.
    EXPECT_EQ(updated, (std::vector<std::string>{"R", "A", "B", "B1", "C", "Shown", "D", "R", "A", "B", "B1",
                                                 "C", "Shown", "D"}));
    EXPECT_TRUE(lines().empty()) << ::testing::PrintToString(lines());
}

// A deferred child whose parent is gone builds nothing; without a place to hand them out every
// child is built at once.
TEST_F(TemplateTest, DeferredChildrenOfAGoneInstanceBuildNothing) {
    auto tpl = Template::parse(kWithHidden, "hidden.prefab");
    OneEnv env;
    env.inner = Template::parse(kHiddenInner, "Assets/Game/fx.prefab");
    static constexpr std::string_view kNames[] = {"B", "C"};
    std::vector<DeferredChild> later;
    InstantiateOptions lazy = deferring(&env, kNames, later);
    SceneObject* part = instantiate(*tpl, lazy);
    ASSERT_EQ(later.size(), 2u);
    // The deferred entries outlive the root that they would attach to; they have to notice this
    // and return null.
    engine.world().destroyImmediate(part);
    EXPECT_EQ(later[0].build(), nullptr);
    EXPECT_EQ(later[1].build(), nullptr);

    InstantiateOptions nowhere = lazy;
    nowhere.deferred = nullptr;
    // The names are still set, but with no list to receive them A, B, C, Shown and D are all
    // built.
    EXPECT_EQ(instantiate(*tpl, nowhere)->childCount(), 5u);
}

// A hidden child that is referenced from outside, or references outside itself, is built with the
// instance, so every reference finds its object; one whose references stay inside it still waits.
TEST_F(TemplateTest, HiddenChildrenWithReferencesAcrossTheirBorderAreBuiltAtOnce) {
    // A points into B (id 4 is B1) and C points out to A (id 2), so B and C are built at once. D
    // refers to its own id 5 and can wait.
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","children":[
  {"name":"A","id":2,"components":[{"type":"Mover","props":{"buddy":{"ref":4}}}]},
  {"name":"B","active":false,"id":3,"children":[{"name":"B1","id":4}]},
  {"name":"C","active":false,"components":[{"type":"Mover","props":{"buddy":{"ref":2}}}]},
  {"name":"D","active":false,"id":5,"components":[{"type":"Mover","props":{"buddy":{"ref":5}}}]}]}})",
                               "crossing.prefab");
    ASSERT_TRUE(tpl);
    static constexpr std::string_view kNames[] = {"B", "C", "D"};
    std::vector<DeferredChild> later;
    InstantiateOptions lazy = deferring(nullptr, kNames, later);
    SceneObject* r = instantiate(*tpl, lazy);
    ASSERT_TRUE(r);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name(), "D");
    ASSERT_EQ(r->childCount(), 3u);
    SceneObject* a = r->child(0);
    SceneObject* b = r->child(1);
    SceneObject* c = r->child(2);
    EXPECT_EQ(a->getComponent<Mover>()->buddy.get(), b->child(0));
    EXPECT_EQ(c->getComponent<Mover>()->buddy.get(), a);
    SceneObject* d = later[0].build();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getComponent<Mover>()->buddy.get(), d);
}

// The border check is read once per template and follows the nested template in use: when a
// hidden nested child comes to hold an id named outside it, it is built with the instance again.
TEST_F(TemplateTest, TheBorderCheckFollowsTheNestedTemplateInUse) {
    // Id 7 is not found in this text, so whether A's reference crosses the border of C depends on
    // the nested template alone.
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"R","children":[
  {"name":"A","components":[{"type":"Mover","props":{"buddy":{"ref":7}}}]},
  {"instance":"Assets/Game/fx.prefab","override":{"name":"C"}}]}})",
                               "nesting.prefab");
    auto plain = Template::parse(R"({"format":"tpl/1","root":{"name":"Fx","active":false}})", "fx.prefab");
    auto named = Template::parse(R"({"format":"tpl/1","root":{"name":"Fx","active":false,"id":7}})", "fx.prefab");
    ASSERT_TRUE(tpl && plain && named);
    OneEnv env;
    static constexpr std::string_view kNames[] = {"C"};
    struct Case {
        std::shared_ptr<const Template> inner;
        bool deferred;
    };
    // plain comes twice to check a repeated verdict, named then overturns it, and the last plain
    // shows that the answer changes back, so a result kept from an earlier nested template would
    // fail.
    for (const Case& c : {Case{plain, true}, Case{plain, true}, Case{named, false}, Case{plain, true}}) {
        env.inner = c.inner;
        std::vector<DeferredChild> later;
        InstantiateOptions lazy = deferring(&env, kNames, later);
        SceneObject* r = instantiate(*tpl, lazy);
        ASSERT_TRUE(r);
        EXPECT_EQ(later.size(), c.deferred ? 1u : 0u);
        ASSERT_EQ(r->childCount(), c.deferred ? 1u : 2u);
        // With plain the reference has no target and stays null; with named it finds the nested
        // root, the second child of R.
        EXPECT_EQ(r->child(0)->getComponent<Mover>()->buddy.get(), c.deferred ? nullptr : r->child(1));
    }
}
