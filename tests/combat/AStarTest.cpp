/*
 * Checks AStar searches against a plain breadth-first walk on random grids, then settles single
 * rules on small hand-made ones. A test builds an AStarGrid, gives its address to an AStar,
 * searches, and compares the cells of the path the AStar then holds. The grid is shared, not
 * copied: walls set after the AStar was built count in its next search, so the grid has to outlive
 * it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "combat/AStar.h"

namespace {

using plat::Vec2i;

// Copies the coordinates out of the node pointers, so a path taken before a second search can
// still be compared after it.
std::vector<Vec2i> cells(const AStar::NodeList& path) {
    std::vector<Vec2i> out;
    for (const AStarNode* n : path)
        out.push_back({n->x, n->y});
    return out;
}

// Steps of the shortest four-neighbour walk, or -1.
int bfs(const AStarGrid& grid, Vec2i s, Vec2i e) {
    const int w = grid.width(), h = grid.height();
    // Doubles as the visited mark: -1 is unreached, otherwise the steps from s. Rows lie one after
    // another, so with w = 4 the cell (1, 2) is at 2 * 4 + 1 = 9.
    std::vector<int> dist(static_cast<size_t>(w * h), -1);
    std::deque<Vec2i> q{s};
    dist[static_cast<size_t>(s.y * w + s.x)] = 0;
    const Vec2i steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!q.empty()) {
        Vec2i c = q.front();
        q.pop_front();
        // Cells leave the queue in order of distance, so the first time e comes out its distance
        // is the shortest. With s == e that is 0.
        if (c == e) return dist[static_cast<size_t>(c.y * w + c.x)];
        for (Vec2i d : steps) {
            Vec2i n{c.x + d.x, c.y + d.y};
            // isWalkable has to be asked first: it is false outside the grid, which keeps a
            // neighbour such as (-1, 0) from indexing dist.
            if (!grid.isWalkable(n.x, n.y) || dist[static_cast<size_t>(n.y * w + n.x)] >= 0) continue;
            dist[static_cast<size_t>(n.y * w + n.x)] = dist[static_cast<size_t>(c.y * w + c.x)] + 1;
            q.push_back(n);
        }
    }
    return -1;
}

TEST(AStar, MatchesBreadthFirstOnRandomGrids) {
    // The fixed seed repeats the same rounds on each run, so the round number in a failure is
    // enough to find its grid. Another standard library may draw other grids from the same seed,
    // as the distributions are left to it.
    std::mt19937 rng(1507);
    for (int round = 0; round < 200; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 40)(rng);
        const int h = std::uniform_int_distribution<int>(1, 40)(rng);
        const float wallRate = std::uniform_real_distribution<float>(0.0f, 0.45f)(rng);
        AStarGrid grid(w, h);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        grid.foreachNode([&](AStarNode& n) { n.walkable = u(rng) >= wallRate; });
        Vec2i s{std::uniform_int_distribution<int>(0, w - 1)(rng),
                std::uniform_int_distribution<int>(0, h - 1)(rng)};
        Vec2i e{std::uniform_int_distribution<int>(0, w - 1)(rng),
                std::uniform_int_distribution<int>(0, h - 1)(rng)};
        // Both ends may have been drawn as walls. They are opened before either search runs, so
        // both searches see the same grid.
        grid.setWalkable(s.x, s.y, true);
        grid.setWalkable(e.x, e.y, true);

        AStar astar(nullptr, false);
        astar.setGrid(&grid);
        const int expect = bfs(grid, s, e);
        const bool found = astar.searchPath(s, e);
        ASSERT_EQ(found, expect >= 0) << "round " << round;
        if (!found) continue;
        auto path = cells(astar.path());
        // The path holds both ends, so it has one node more than steps: a distance of 0 gives one
        // node.
        ASSERT_EQ(static_cast<int>(path.size()) - 1, expect) << "round " << round;
        EXPECT_EQ(path.front(), s);
        EXPECT_EQ(path.back(), e);
        for (size_t i = 1; i < path.size(); ++i) {
            const int step = std::abs(path[i].x - path[i - 1].x) + std::abs(path[i].y - path[i - 1].y);
            ASSERT_EQ(step, 1) << "round " << round;
            ASSERT_TRUE(grid.isWalkable(path[i].x, path[i].y));
        }
    }
}

TEST(AStar, StartEqualsEndGivesOneNode) {
    AStarGrid grid(3, 3);
    AStar astar(&grid, false);
    ASSERT_TRUE(astar.searchPath({1, 2}, {1, 2}));
    EXPECT_EQ(cells(astar.path()), (std::vector<Vec2i>{{1, 2}}));
}

TEST(AStar, CellsOutsideTheGridAreRefused) {
    AStarGrid grid(4, 3);
    AStar astar(&grid, false);
    // Valid cells run from (0, 0) to (3, 2). The cases put the start or the end just past an edge,
    // or past both at once.
    const struct {
        Vec2i s, e;
    } cases[] = {{{4, 0}, {0, 0}}, {{0, 0}, {0, 3}}, {{-1, 0}, {1, 1}}, {{0, 0}, {4, 3}}};
    for (const auto& c : cases)
        EXPECT_FALSE(astar.searchPath(c.s, c.e));
    AStar noGrid;
    EXPECT_FALSE(noGrid.searchPath({0, 0}, {1, 1}));
    EXPECT_FALSE(noGrid.search());
    EXPECT_FALSE(noGrid.searchPathWithViaPoints({0, 0}, {1, 1}, {}).has_value());
    EXPECT_FALSE(grid.setStartNode(4, 0));
    EXPECT_EQ(grid.getNode(4, 0), nullptr);
    EXPECT_EQ(grid.getNode(0, -1), nullptr);
    EXPECT_FALSE(grid.isWalkable(0, 3));
    grid.setWalkable(9, 9, false); // ignored
}

TEST(AStar, WalledInStartFailsAndKeepsThePreviousPath) {
    AStarGrid grid(5, 5);
    AStar astar(&grid, false);
    ASSERT_TRUE(astar.searchPath({0, 0}, {4, 0}));
    const auto before = cells(astar.path());
    for (Vec2i c : {Vec2i{1, 2}, Vec2i{3, 2}, Vec2i{2, 1}, Vec2i{2, 3}})
        grid.setWalkable(c.x, c.y, false);
    // With diagonals off, the four walls close every way out of (2, 2).
    EXPECT_FALSE(astar.searchPath({2, 2}, {4, 4}));
    EXPECT_EQ(cells(astar.path()), before);
    EXPECT_EQ(astar.visited().size(), 1u); // only the start was closed
}

TEST(AStar, OpenGridTiesFollowTheExchangeOrder) {
    AStarGrid grid(3, 3);
    AStar astar(&grid, false);
    ASSERT_TRUE(astar.searchPath({0, 0}, {2, 2}));
    // Six shortest paths lead from corner to corner, each four steps long. Just this one passes,
    // so a change in neighbour order or tie-breaking fails here even when the path is no longer.
    EXPECT_EQ(cells(astar.path()), (std::vector<Vec2i>{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}));
}

TEST(AStar, CostMultipliersSteerTheWayAndDiagonalsAreOptIn) {
    // A costly middle column pushes a four-neighbour path round it.
    AStarGrid grid(3, 3);
    // Row 2 keeps its normal cost and is the gap the path goes through: six steps of cost 1
    // instead of two steps over (1, 0).
    for (int y = 0; y < 2; ++y)
        grid.getNode(1, y)->costMultiplier = 10;
    AStar astar(&grid, false);
    ASSERT_TRUE(astar.searchPath({0, 0}, {2, 0}));
    EXPECT_EQ(cells(astar.path()),
              (std::vector<Vec2i>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}));
    EXPECT_FLOAT_EQ(astar.path().back()->g, 6.0f);

    AStarGrid open(3, 3);
    AStar diag(&open, true);
    ASSERT_TRUE(diag.searchPath({0, 0}, {2, 2}));
    EXPECT_EQ(cells(diag.path()), (std::vector<Vec2i>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_FLOAT_EQ(diag.path().back()->g, 2 * 1.4142135f);
}

TEST(AStar, ViaPointsJoinSegmentsWithoutRepeats) {
    AStarGrid grid(4, 1);
    AStar astar(&grid, false);
    // Out to the via point and back: two segments of four cells share (3, 0), which is listed
    // once, giving 4 + 4 - 1 = 7.
    auto p = astar.searchPathWithViaPoints({0, 0}, {0, 0}, {{3, 0}});
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(cells(*p), (std::vector<Vec2i>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(astar.searchPathWithViaPoints({0, 0}, {3, 0}, {{5, 0}}).has_value());
    // The wall cuts the single row in two. The end (1, 0) can still be reached, but the via point
    // cannot, and one failed segment leaves no path at all.
    grid.setWalkable(2, 0, false);
    EXPECT_FALSE(astar.searchPathWithViaPoints({0, 0}, {1, 0}, {{3, 0}}).has_value());
}

TEST(AStar, HeuristicsMeasureToTheEndNode) {
    AStarGrid grid(5, 5);
    AStar astar(&grid, false);
    ASSERT_TRUE(grid.setEndNode(4, 1));
    const AStarNode& n = *grid.getNode(0, 4); // dx 4, dy 3
    EXPECT_FLOAT_EQ(astar.manhattan(n), 7.0f);
    EXPECT_FLOAT_EQ(astar.euclidian(n), 5.0f);
    // Three diagonal steps use up dy and three of dx, and one straight step is left.
    EXPECT_FLOAT_EQ(astar.diagonal(n), 3 * 1.4142135f + 1.0f);
}

} // namespace
