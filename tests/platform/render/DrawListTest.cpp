/*
 * Tests how a draw list records items and in what order they come out. Items go into the current
 * pass with a sort key and the clip in force at that moment; sort then reorders them inside their
 * pass and leaves the passes as they were begun.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/render/DrawList.h"

namespace plat {
namespace {

TEST(DrawList, SortKeyOrdersByLayerOrderDepthThenInsertion) {
    struct Case {
        const char* name;
        int32_t layer, order;
        float z;
    };
    // Submitted in this order; expected draw order below.
    const Case in[] = {
        {"front-layer", 1, INT_MIN, 0},  {"order-max", 0, INT_MAX, 0}, {"order-min", 0, INT_MIN, 0},
        {"far", 0, 5, 10},               {"near", 0, 5, -10},          {"tie-first", 0, 5, 0},
        {"tie-second", 0, 5, 0},         {"back-layer", -1, 100, 0},
    };
    DrawList l;
    l.beginPass(PassKind::World, "cam");
    for (const Case& c : in) l.addRect({0, 0, 1, 1}, {}).text = c.name;
    auto& items = l.passes()[0].items;
    // Depth goes in negated, so "far" at z 10 gets -10 and is drawn before "near" with 10. The seq
    // from insertion is kept because it alone separates the two ties. The INT_MIN and INT_MAX
    // orders show that no order value can carry an item across a layer.
    for (size_t i = 0; i < items.size(); ++i) items[i].key = {in[i].layer, in[i].order, -in[i].z, items[i].key.seq};
    l.sort();
    std::vector<std::string> got;
    for (const DrawItem& it : l.passes()[0].items) got.push_back(it.text);
    EXPECT_EQ(got, (std::vector<std::string>{"back-layer", "order-min", "far", "tie-first", "tie-second", "near",
                                             "order-max", "front-layer"}));
}

TEST(DrawList, PassesKeepTheirOrderAndSortApart) {
    DrawList l;
    l.beginPass(PassKind::World, "world");
    l.addQuad(nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, BlendMode::Alpha, 0, 10).text = "w10";
    l.addQuad(nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, BlendMode::Alpha, 0, 1).text = "w1";
    l.beginPass(PassKind::Ui, "ui");
    // Order -5 is the lowest of the three, but the item still stays in the second pass.
    l.addQuad(nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, BlendMode::Alpha, 0, -5).text = "ui";
    l.sort();
    ASSERT_EQ(l.passes().size(), 2u);
    EXPECT_EQ(l.passes()[0].items[0].text, "w1");
    EXPECT_EQ(l.passes()[0].items[1].text, "w10");
    EXPECT_EQ(l.passes()[1].kind, PassKind::Ui);
    EXPECT_EQ(l.itemCount(), 3u);
}

TEST(DrawList, NestedClipsIntersect) {
    DrawList l;
    l.pushClip({0, 0, 100, 100});
    // Covers 50..150 by 60..160, which the outer clip cuts to 50..100 by 60..100, so 50x40.
    l.pushClip({50, 60, 100, 100});
    l.addRect({0, 0, 1, 1}, {});
    l.popClip();
    l.addRect({0, 0, 1, 1}, {});
    l.popClip();
    l.addRect({0, 0, 1, 1}, {});
    // No pass was begun here: adding an item to an empty list opens one.
    const auto& items = l.passes()[0].items;
    EXPECT_EQ(*items[0].clip, (IntRect{50, 60, 50, 40}));
    EXPECT_EQ(*items[1].clip, (IntRect{0, 0, 100, 100}));
    EXPECT_FALSE(items[2].clip.has_value());
}

TEST(DrawList, ColoursAreRoundedAndClamped) {
    // 0.5 * 255 = 127.5 rounds up to 128, and 0.2 * 255 gives 51.
    EXPECT_EQ(toColor32({1.5f, -0.2f, 0.5f, 0.2f}), (Color32{255, 0, 128, 51}));
    EXPECT_EQ(toByte(1.0f / 255.0f), 1);
}

} // namespace
} // namespace plat
