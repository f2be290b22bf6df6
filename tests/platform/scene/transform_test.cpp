/*
 * Builds small object trees in the fixture's world and checks that what a Transform reports in
 * world space matches values worked out separately from the locals. The reference is either the
 * parent's transformPoint or a fold of the local values from the root down, mostly compared
 * without tolerance. Reads matter as much as writes here: a placement that has been read is fresh,
 * a later change of it or an ancestor makes it stale, and version() and the stale hook are checked
 * against that. The hook is a global setting, so the tests that install one put the earlier one
 * back.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

using namespace plat;

namespace {

struct TransformTest : nwtest::EngineFixture {};

// The world pose level by level: each parent maps its child's local point.
Vec3 byLevels(const Transform& t) {
    const Transform* p = t.parent();
    // For a root the local position already is the world position, so the mapping ends there.
    return p ? p->transformPoint(t.localPosition()) : t.localPosition();
}

} // namespace

TEST_F(TransformTest, WorldPositionThroughADeepChainEqualsTheLevelByLevelMapping) {
    struct Level {
        Vec3 pos;
        float euler;
        Vec3 scale;
    };
    // The levels mix zero and non-zero angles with uneven scales. The second level, for example,
    // sits under an unturned, unscaled root at (1, 2, 0), so its local (0.5, -3, 1) lands at (1.5,
    // -1, 1).
    const std::vector<Level> levels = {
        {{1, 2, 0}, 0, {1, 1, 1}},    {{0.5f, -3, 1}, 30, {2, 2, 1}},      {{-1, 0.25f, 0}, 0, {1, 0.5f, 1}},
        {{2, 2, -2}, -45, {1, 1, 1}}, {{0.1f, 0.2f, 0.3f}, 90, {3, 1, 2}}, {{7, -7, 0}, 12.5f, {0.25f, 4, 1}},
    };
    SceneObject* parent = nullptr;
    std::vector<SceneObject*> chain;
    for (const Level& l : levels) {
        SceneObject* o = world().createObject("level", parent);
        o->transform().setLocalPosition(l.pos);
        o->transform().setLocalEulerZ(l.euler);
        o->transform().setLocalScale(l.scale);
        chain.push_back(o);
        parent = o;
    }
    // The comparison has no tolerance, so position() must give the same floats as mapping through
    // the parent, with no extra rounding at the sixth level.
    for (SceneObject* o : chain) {
        const Vec3 a = o->transform().position(), b = byLevels(o->transform());
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
    // A round trip through setPosition lands where it was asked to.
    chain.back()->transform().setPosition({4, 5, 6});
    // setPosition has to turn a world point back into a local one, which rounds, hence the
    // tolerance here. The scales above the last object multiply to 6 in x and 1 in y, so the
    // mapping can be inverted.
    const Vec3 p = chain.back()->transform().position();
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 6, 1e-4);
}

namespace {

// The world placement worked out from the locals alone, root first.
struct Placement {
    Vec3 pos;
    // A plain sum of the local angles in degrees, never wrapped to a full turn. eulerZ() is
    // compared with it directly, so wrapping on one side alone would fail the checks.
    float euler;
    // The product of the local scales axis by axis; turns between the levels do not mix the axes.
    Vec3 scale;
};
// Collects the transforms from the object up to its root, then folds them from the root down. It
// uses no world getter, so a wrong cached world value cannot leak into the expected one.
Placement composed(const SceneObject& o) {
    std::vector<const Transform*> up;
    for (const SceneObject* a = &o; a; a = a->parent())
        up.push_back(&a->transform());
    // The list holds at least the object itself, so back() is valid, and it is the root.
    Placement w{up.back()->localPosition(), up.back()->localEulerZ(), up.back()->localScale()};
    // The root is already in w, so the loop starts one below it. With three entries it visits 1
    // and then 0; with a single entry it does not run.
    for (size_t i = up.size() - 1; i-- > 0;) {
        const Transform& t = *up[i];
        const float r = w.euler * Deg2Rad;
        const Vec3 l = t.localPosition();
        // The local point is scaled, then turned, then shifted, all by the parent's values. With a
        // parent at (1, 2), turned by 90 and scaled (2, 1), local (3, 0) becomes (6, 0), then
        // about (0, 6), then about (1, 8).
        const float x = l.x * w.scale.x, y = l.y * w.scale.y;
        // A zero angle skips the trigonometry and the turn altogether, so unturned chains get only
        // the scaling and the addition.
        const float c = w.euler == 0 ? 1 : fcos(r), s = w.euler == 0 ? 0 : fsin(r);
        const Vec2 xy = w.euler == 0 ? Vec2{x, y} : Vec2{x * c - y * s, x * s + y * c};
        w.pos = {w.pos.x + xy.x, w.pos.y + xy.y, w.pos.z + l.z * w.scale.z};
        // Scale and angle are updated after the position, because the position of this level needs
        // those of its parent. From here on w describes this level, ready for the next one down.
        w.scale = Vec3::scale(w.scale, t.localScale());
        w.euler = w.euler + t.localEulerZ();
    }
    return w;
}

// Besides checking, this reads each listed object's placement and so leaves it fresh. The tests
// use that: objects left out of the list stay unread.
void expectPlacedAsComposed(const std::vector<SceneObject*>& objects, const char* step) {
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(testing::Message() << step << ", object " << i);
        const Transform& t = objects[i]->transform();
        const Placement w = composed(*objects[i]);
        EXPECT_EQ(t.position().x, w.pos.x);
        EXPECT_EQ(t.position().y, w.pos.y);
        EXPECT_EQ(t.position().z, w.pos.z);
        EXPECT_EQ(t.eulerZ(), w.euler);
        EXPECT_EQ(t.lossyScale().x, w.scale.x);
        EXPECT_EQ(t.lossyScale().y, w.scale.y);
    }
}

} // namespace

// Every placement read once, then one change somewhere in a small tree: each object reads as if
// worked out afresh, and the change count moves exactly for the changed object and those below.
TEST_F(TransformTest, AChangeReachesEveryObjectBelowItAndNoOther) {
    struct Change {
        const char* name;
        // Index into the list of objects built for each case: 0 root, 1 middle, 2 inner, 3 leaf.
        size_t at;
        // A plain function pointer, so the lambdas capture nothing and get the separate root
        // passed in as the second argument.
        void (*apply)(SceneObject& o, SceneObject& other);
    };
    const std::vector<Change> changes = {
        {"root moves", 0, [](SceneObject& o, SceneObject&) { o.transform().setLocalPosition({3, -1, 0}); }},
        {"root turns", 0, [](SceneObject& o, SceneObject&) { o.transform().setLocalEulerZ(75); }},
        {"middle scales", 1, [](SceneObject& o, SceneObject&) { o.transform().setLocalScale({-2, 0.5f, 1}); }},
        {"middle set in world", 1, [](SceneObject& o, SceneObject&) { o.transform().setPosition({9, 9, 0}); }},
        {"leaf turns in world", 3, [](SceneObject& o, SceneObject&) { o.transform().setEulerZ(10); }},
        {"middle changes parent", 1, [](SceneObject& o, SceneObject& other) { o.setParent(&other, false); }},
        {"middle keeps its place under a new parent", 1,
         [](SceneObject& o, SceneObject& other) { o.setParent(&other, true); }},
        {"middle becomes a root", 1, [](SceneObject& o, SceneObject&) { o.setParent(nullptr, true); }},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.name);
        // root -> middle -> inner -> leaf, a sibling of middle, and a separate root.
        SceneObject* root = world().createObject("root");
        SceneObject* middle = world().createObject("middle", root);
        SceneObject* inner = world().createObject("inner", middle);
        SceneObject* leaf = world().createObject("leaf", inner);
        SceneObject* sibling = world().createObject("sibling", root);
        SceneObject* other = world().createObject("other");
        // The order is fixed by the indexes in the change table; a new object belongs at the end.
        std::vector<SceneObject*> all = {root, middle, inner, leaf, sibling, other};
        const float e[] = {20, -35, 0, 50, 5, -80};
        for (size_t i = 0; i < all.size(); ++i) {
            Transform& t = all[i]->transform();
            // Each object gets its own values. Index 3, the leaf, gets position (3.5, -1.75, 0.1),
            // angle 50 and scale (1.5, -1, 1); the odd indexes, middle, leaf and other, are
            // mirrored in y.
            t.setLocalPosition({0.5f + static_cast<float>(i), 1.25f - static_cast<float>(i), 0.1f});
            t.setLocalEulerZ(e[i]);
            t.setLocalScale({1.5f, i % 2 ? -1.0f : 2.0f, 1});
        }
        // This read has to come before the counts are stored, so that the change starts from a
        // tree in which each placement is fresh.
        expectPlacedAsComposed(all, "before");
        std::vector<uint32_t> before;
        for (SceneObject* o : all)
            before.push_back(o->transform().version());
        ch.apply(*all[ch.at], *other);
        expectPlacedAsComposed(all, "after");
        // Walks up from each object, itself included, looking for the changed one. The walk uses
        // the tree after the change, which is fine for the reparenting cases too, since middle
        // takes inner and leaf along. Only a difference in the count is checked, not by how much
        // it moved.
        for (size_t i = 0; i < all.size(); ++i) {
            bool below = false;
            for (const SceneObject* a = all[i]; a; a = a->parent())
                below = below || a == all[ch.at];
            EXPECT_EQ(all[i]->transform().version() != before[i], below) << "object " << i;
        }
        // The count below an ancestor ignores the ancestor's own moves.
        const uint32_t belowRoot = leaf->transform().version() - root->transform().version();
        // Moving the root adds the same amount to its own count and to the leaf's, so their
        // difference must hold. The subtraction is unsigned and stays right even if a count wraps.
        root->transform().setLocalPosition({-4, 4, 0});
        // In the last three cases middle has left the root, so the leaf no longer follows it and
        // the difference says nothing.
        if (leaf->parent() && middle->parent() == root)
            EXPECT_EQ(leaf->transform().version() - root->transform().version(), belowRoot);
        expectPlacedAsComposed(all, "root moved again");
        // The roots depend on the case: two in most, three once middle has become one. They are
        // gathered first so that parent() is not called once destruction has begun.
        std::vector<SceneObject*> roots;
        for (SceneObject* o : all)
            if (!o->parent()) roots.push_back(o);
        for (SceneObject* o : roots)
            world().destroyImmediate(o);
    }
}

// A parent moved again and again while only some of the objects below it are read in between
// (the others stay unread for many moves), with a child made and a child taken in along the way:
// every read, and the final read of all, is as if worked out afresh.
TEST_F(TransformTest, ObjectsLeftUnreadFollowEveryLaterMoveOfTheirParent) {
    SceneObject* root = world().createObject("root");
    SceneObject* a = world().createObject("a", root);
    SceneObject* b = world().createObject("b", root);
    SceneObject* c = world().createObject("c", a);
    SceneObject* outside = world().createObject("outside");
    std::vector<SceneObject*> all = {root, a, b, c, outside};
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->transform().setLocalPosition({0.25f * static_cast<float>(i), -0.5f, 0});
    a->transform().setLocalEulerZ(30);
    outside->transform().setLocalScale({2, 2, 1});
    expectPlacedAsComposed(all, "start");
    // Per move: which of root, a, b, c, outside are read after it.
    const std::vector<std::vector<size_t>> reads = {
        {0}, {0}, {0, 1}, {0}, {}, {3}, {0}, {2}, {0, 2}, {}, {1}, {0}, {3, 4}, {0},
    };
    // The gaps are the point of the table: a is read after move 2 and not again until move 10, and
    // b is first read after move 7.
    for (size_t k = 0; k < reads.size(); ++k) {
        root->transform().setPosition({static_cast<float>(k) * 0.75f, 1.5f - static_cast<float>(k), 0});
        // The new object arrives just after a move of its parent and gets index 5, which the table
        // never names, so its first check is the final one.
        if (k == 4) all.push_back(world().createObject("made", root));
        // outside joins b with its world placement kept, right after the root has moved to (6,
        // -6.5, 0). It is read by the table only at move 12, four moves later.
        if (k == 8) outside->setParent(b, true);
        std::vector<SceneObject*> read;
        for (size_t i : reads[k])
            read.push_back(all[i]);
        expectPlacedAsComposed(read, "between moves");
    }
    root->transform().setLocalEulerZ(-40);
    expectPlacedAsComposed(all, "end");
}

// A hooked transform calls the stale hook once per change of itself or an ancestor made while it is
// fresh; changes while it is stale make no call until it is read again.
TEST_F(TransformTest, AHookedTransformCallsTheHookWhenItTurnsStale) {
    // Static, so the hook's lambda can reach it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<const Transform*> calls;
    calls.clear();
    const Transform::StaleHook before = Transform::setStaleHook([](Transform& t) { calls.push_back(&t); });
    SceneObject* top = world().createObject("top");
    SceneObject* mid = world().createObject("mid", top);
    SceneObject* low = world().createObject("low", mid);
    SceneObject* side = world().createObject("side", top);
    // Only low is hooked, so a change of top or mid must still report low and nothing else.
    low->transform().hookStale();
    Transform& t = low->transform();
    struct Case {
        const char* name;
        void (*change)(SceneObject* top, SceneObject* mid, SceneObject* low, SceneObject* side);
        size_t calls;
    };
    // In the two-move case the first move makes low stale and the second finds it stale already,
    // so one call is expected. The sibling is not above low and causes none. Reparenting comes
    // last because low stays under side afterwards.
    const std::vector<Case> cases = {
        {"own move", [](SceneObject*, SceneObject*, SceneObject* l, SceneObject*) { l->transform().setLocalPosition({1, 0, 0}); }, 1},
        {"parent turn", [](SceneObject*, SceneObject* m, SceneObject*, SceneObject*) { m->transform().setLocalEulerZ(20); }, 1},
        {"root scale", [](SceneObject* tp, SceneObject*, SceneObject*, SceneObject*) { tp->transform().setLocalScale({2, 2, 1}); }, 1},
        {"two moves", [](SceneObject* tp, SceneObject*, SceneObject* l, SceneObject*) {
             l->transform().setLocalPosition({3, 0, 0});
             tp->transform().setLocalPosition({0, 3, 0});
         }, 1},
        {"sibling move", [](SceneObject*, SceneObject*, SceneObject*, SceneObject* s) { s->transform().setLocalPosition({5, 5, 0}); }, 0},
        {"reparented", [](SceneObject*, SceneObject*, SceneObject* l, SceneObject* s) { l->setParent(s, false); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)t.position();
        (void)side->transform().position();
        // Cleared after the reads and before the change, so the count covers the change alone.
        calls.clear();
        c.change(top, mid, low, side);
        EXPECT_EQ(calls.size(), c.calls);
        for (const Transform* called : calls)
            EXPECT_EQ(called, &t);
    }
    // Not read since: a further change makes no call.
    top->transform().setLocalPosition({9, 9, 0});
    EXPECT_EQ(calls.size(), 1u);
    Transform::setStaleHook(before);
}

// The write-back's one-pass move against setPosition then version() on a twin tree: the same local
// and world placements, the same versions down the subtree, and the same stale hook calls, but for
// the moved transform's own call when it is quiet.
TEST_F(TransformTest, SetPositionXYMatchesSetPositionThenVersion) {
    static std::vector<const Transform*> calls;
    const Transform::StaleHook before = Transform::setStaleHook([](Transform& t) { calls.push_back(&t); });
    struct Case {
        const char* name;
        Vec3 parentPos;
        float parentEuler;
        Vec3 parentScale;
        // The checks after each move read body, child and grandchild in both trees, so the two
        // read flags make their difference on the first move. quiet is handed to setPositionXY.
        bool parented, readFirst, readChild, quiet;
    };
    const std::vector<Case> cases = {
        {"root, fresh, child read", {}, 0, {1, 1, 1}, false, true, true, true},
        {"root, fresh, child unread", {}, 0, {1, 1, 1}, false, true, false, true},
        {"root, stale, not quiet", {}, 0, {1, 1, 1}, false, false, true, false},
        {"root, child unread, not quiet", {}, 0, {1, 1, 1}, false, true, false, false},
        {"translated parent", {1.3f, -0.7f, 0.2f}, 0, {1, 1, 1}, true, true, true, true},
        {"turned, scaled parent", {0.4f, 2.1f, -1}, 33.3f, {1.5f, -0.75f, 2}, true, true, true, false},
        {"turned parent, stale, child unread", {-3, 0.5f, 0}, -71, {0.5f, 0.5f, 1}, true, false, false, true},
    };
    const std::vector<Vec2> moves = {{0.1f, 0.2f}, {-5.37f, 9.01f}, {1e-3f, -7.7f}, {0.1f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Tree {
            // Null when the case has no parent; body is then the root of the tree.
            SceneObject* parent = nullptr;
            SceneObject* body = nullptr;
            SceneObject* child = nullptr;
            SceneObject* grandchild = nullptr;
        };
        // Called twice per case with the same steps in the same order, which lets the twins'
        // version counts be compared directly.
        auto build = [&] {
            Tree t;
            if (c.parented) {
                t.parent = world().createObject("parent");
                t.parent->transform().setLocalPosition(c.parentPos);
                t.parent->transform().setLocalEulerZ(c.parentEuler);
                t.parent->transform().setLocalScale(c.parentScale);
            }
            t.body = world().createObject("body", t.parent);
            t.body->transform().setLocalPosition({0.25f, -0.5f, 0.125f});
            t.body->transform().setLocalEulerZ(12);
            t.body->transform().setLocalScale({2, 1, 1});
            // body and child are hooked, parent and grandchild are not. The translation of calls
            // between the trees below depends on exactly these two.
            t.body->transform().hookStale();
            t.child = world().createObject("child", t.body);
            t.child->transform().setLocalPosition({0.3f, 0.1f, 0});
            t.child->transform().setLocalScale({-1, 1, 1});
            t.child->transform().hookStale();
            t.grandchild = world().createObject("grandchild", t.child);
            t.grandchild->transform().setLocalPosition({0, 0.6f, 0});
            return t;
        };
        Tree a = build(), b = build();
        for (const Vec2 m : moves) {
            for (Tree* t : {&a, &b}) {
                if (c.readFirst) (void)t->body->transform().position();
                if (c.readChild) (void)t->grandchild->transform().position();
            }
            calls.clear();
            Transform& ta = a.body->transform();
            // setPositionXY takes no z, so this side passes its current world z back in to make
            // the two moves equal.
            ta.setPosition({m.x, m.y, ta.position().z});
            const uint32_t va = ta.version();
            std::vector<const Transform*> want;
            for (const Transform* t : calls)
                if (!(c.quiet && t == &ta)) want.push_back(t == &ta ? &b.body->transform() : &b.child->transform());
            calls.clear();
            const uint32_t vb = b.body->transform().setPositionXY(m, c.quiet);
            EXPECT_EQ(vb, va);
            EXPECT_EQ(calls, want);
            const std::pair<SceneObject*, SceneObject*> twins[] = {
                {a.body, b.body}, {a.child, b.child}, {a.grandchild, b.grandchild}};
            for (auto [oa, ob] : twins) {
                const Transform& x = oa->transform();
                const Transform& y = ob->transform();
                EXPECT_EQ(y.localPosition(), x.localPosition()) << oa->name();
                EXPECT_EQ(y.position(), x.position()) << oa->name();
                EXPECT_EQ(y.eulerZ(), x.eulerZ()) << oa->name();
                EXPECT_EQ(y.lossyScale(), x.lossyScale()) << oa->name();
                EXPECT_EQ(y.version(), x.version()) << oa->name();
            }
        }
        for (Tree* t : {&a, &b})
            world().destroyImmediate(t->parent ? t->parent : t->body);
    }
    // Puts the earlier hook back, since this one writes to a list that belongs to this test.
    Transform::setStaleHook(before);
}
