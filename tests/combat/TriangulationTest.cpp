/*
 * Checks an ear-clipping triangulation on small outlines laid in the ground plane, mostly written
 * as (x, z) pairs with y set to 0. Some cases take the whole index list from GetTriangles, while
 * others look at the concave corners and ears that a single SplitPolygon call reports. The
 * point-in-triangle test and the linked ring of nodes are also checked on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "combat/Triangulation.h"

namespace {

using plat::Vec3;

// Points in the ground plane (x, z), seen along y.
std::vector<Vec3> xz(std::initializer_list<std::pair<float, float>> pts) {
    std::vector<Vec3> out;
    for (auto [x, z] : pts)
        out.push_back({x, 0, z});
    return out;
}

std::vector<int> ids(const std::vector<Triangulation::Node*>& nodes) {
    std::vector<int> out;
    for (auto* n : nodes)
        out.push_back(n->id);
    return out;
}

// Each triangle is listed as previous node, ear, next node. Clipping node 0 gives 3, 0, 1; nodes
// 1, 2 and 3 remain, and node 1 then gives 3, 1, 2.
TEST(Triangulation, ConvexQuadGivesTwoTrianglesStartingAtTheFirstNode) {
    Triangulation t(xz({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    auto tris = t.GetTriangles();
    ASSERT_TRUE(tris.has_value());
    EXPECT_EQ(*tris, (std::vector<int32_t>{3, 0, 1, 3, 1, 2}));
}

TEST(Triangulation, ConcaveCornerIsNeverAnEar) {
    // An arrow head: node 2 points inwards.
    Triangulation t(xz({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}));
    auto step = t.SplitPolygon();
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(ids(step->concaveVertexs), (std::vector<int>{2}));
    auto ears = ids(step->polygonEars);
    EXPECT_EQ(std::count(ears.begin(), ears.end(), 2), 0);
    // A fresh object, so the step taken above has no part in the full run.
    Triangulation full(xz({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}));
    auto tris = full.GetTriangles();
    ASSERT_TRUE(tris.has_value());
    // Five corners make 5 - 2 = 3 triangles of three indices each.
    EXPECT_EQ(tris->size(), 9u);
}

TEST(Triangulation, PointOnACandidateEdgeBlocksIt) {
    // Node 3 lies on the edge from node 2 back to node 0, so node 1 is no ear.
    Triangulation t(xz({{0, 0}, {2, 0}, {2, 2}, {1, 1}}));
    auto step = t.SplitPolygon();
    ASSERT_TRUE(step.has_value());
    // Node 3 is a flat corner, and a flat corner still counts as an ear.
    EXPECT_EQ(ids(step->polygonEars), (std::vector<int>{0, 2, 3}));
}

TEST(Triangulation, DegenerateInputEndsWithTheDefinedResult) {
    const struct {
        const char* name;
        std::vector<Vec3> pts;
        // False means GetTriangles returns no value. That differs from a present but empty list,
        // which is the result for fewer than three points.
        bool clipped;
        size_t indices;
    } cases[] = {
        {"no point", {}, true, 0},
        {"two points", xz({{0, 0}, {1, 1}}), true, 0},
        {"three in a line", xz({{0, 0}, {1, 0}, {2, 0}}), true, 3},
        {"four in a line", xz({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), false, 0},
        {"all the same", xz({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), false, 0},
        {"wrong winding", xz({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), false, 0},
    };
    for (const auto& c : cases) {
        Triangulation t(c.pts);
        auto tris = t.GetTriangles();
        ASSERT_EQ(tris.has_value(), c.clipped) << c.name;
        if (tris) {
            EXPECT_EQ(tris->size(), c.indices) << c.name;
        }
    }
}

TEST(Triangulation, IsInCountsEdgesAndFollowsTheAxis) {
    Triangulation t({});
    const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
    EXPECT_TRUE(t.IsIn({0.5f, 0, 0.5f}, a, b, c));
    EXPECT_TRUE(t.IsIn({1, 0, 0}, a, b, c)); // on an edge
    EXPECT_TRUE(t.IsIn(a, a, b, c));         // a corner
    // The long edge is x + z = 2, so this point, with a sum of 4, lies beyond it.
    EXPECT_FALSE(t.IsIn({2, 0, 2}, a, b, c));
    // Seen along z the same triangle is a line, and the point off it is outside.
    t.SetCompareAxle(Triangulation::CompareAxle::Z);
    EXPECT_FALSE(t.IsIn({0.5f, 1, 0.5f}, a, b, c));
}

TEST(Triangulation, RemoveNodeJoinsTheNeighbours) {
    auto pts = xz({{0, 0}, {1, 0}, {1, 1}});
    Triangulation::NodeManager m(pts);
    Triangulation::Node* first = m.FirstNode();
    Triangulation::Node* second = first->nextNode;
    // The list is a ring: the node before the first is the last one.
    EXPECT_EQ(first->lastNode->id, 2);
    m.RemoveNode(second);
    EXPECT_EQ(m.LinkedListLength(), 2);
    EXPECT_EQ(first->nextNode->id, 2);
    EXPECT_EQ(first->nextNode->lastNode, first);
}

} // namespace
