/*
 * Checks path search over the tilemap of a map object, and the lifetime of the grid graph built
 * from it. A map is built or swapped with changeMap, which replaces the object, tilemap and graph
 * together; queries then go through map->findPath or the static findPathLive, which works on the
 * live map. GridGraph::active() is shared global state, so the tests compare it with the map's own
 * graph after each swap and after dispose. A prefab that no build has loaded must be cached before
 * changeMap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "battle/BattleWorldTest.h"
#include "battle/GameMap.h"
#include "combat/Movers.h"
#include "core/ResLoader.h"
#include "platform/nav/GridGraph.h"
#include "platform/scene/SceneObject.h"
#include "platform/world/Tilemap.h"

using V2 = plat::Vec2;
using plat::nav::GridGraph;

namespace {

class GameMapPathTest : public nwtest::BattleMapTest {
  protected:
    // Loading finishes through a callback, so the world is stepped until it arrives. A failed
    // assertion here marks the test failed but returns only from this helper.
    void cache(const std::string& key) {
        bool loaded = false;
        ResLoader::loadResHandle(key, std::string(), [&](const plat::AssetHandle&) { loaded = true; });
        ASSERT_TRUE(bw().stepUntil([&] { return loaded; }));
    }
};

} // namespace

TEST_F(GameMapPathTest, PathGoesAroundTheFixtureWallInOrthogonalSteps) {
    // Map "1": a box of rock from -9 to 9 by -5 to 5, with a wall at x = 0 from y -4 to 2.
    build("1");
    ASSERT_TRUE(map->hasPathLayer());
    // The bounds are a minimum and a size: cells -9 to 9 make 19 columns and -5 to 5 make 11 rows.
    EXPECT_EQ(map->tileBounds, (plat::CellBounds{{-9, -5}, {19, 11}}));
    auto path = GameMap::findPathLive({-4.5f, -2.5f}, {4.5f, -2.5f});
    ASSERT_TRUE(path);
    plat::Tilemap* tm = map->tilemap.get();
    ASSERT_TRUE(tm);
    bool overTheTop = false;
    for (size_t i = 0; i < path->size(); ++i) {
        AStarNode* n = (*path)[i];
        EXPECT_TRUE(n->walkable);
        // Node indices count from the corner of the bounds, so the minimum is added back: node (4,
        // 2) is cell (-5, -3).
        plat::Vec2i cell{n->x + map->tileBounds.min.x, n->y + map->tileBounds.min.y};
        EXPECT_FALSE(tm->hasTile(cell));
        EXPECT_EQ(n->position, tm->getCellCenterWorld(cell));
        // The wall ends at y = 2 and the rock ceiling is at y = 5, so rows 3 and 4 are the only
        // way across.
        if (cell.y >= 3) overTheTop = true;
        if (i > 0) {
            AStarNode* p = (*path)[i - 1];
            // A sum of exactly 1 rules out diagonal steps, jumps and repeated nodes.
            EXPECT_EQ(std::abs(n->x - p->x) + std::abs(n->y - p->y), 1);
        }
    }
    EXPECT_TRUE(overTheTop);
    EXPECT_EQ(path->front()->position, tm->getCellCenterWorld({-5, -3}));
    EXPECT_EQ(path->back()->position, tm->getCellCenterWorld({4, -3}));
    // The agents' graph is the same layer.
    GridGraph* g = GridGraph::active();
    ASSERT_TRUE(g);
    EXPECT_EQ(g, map->graph.get());
    // These coordinates count from the tilemap's origin, not from tileBounds.min: (0, 0) is in the
    // wall and (0, 3) in the gap above it.
    EXPECT_FALSE(g->walkable({0, 0}));
    EXPECT_TRUE(g->walkable({0, 3}));
    EXPECT_EQ(MoveAStar::findPath, &GameMap::findPathLive);
}

TEST_F(GameMapPathTest, PointsOutsideTheUsedCellsOrWalledInGiveNone) {
    build("1");
    struct Case {
        const char* name;
        V2 from, to;
    };
    // x = -20 and y = 30 lie beyond the bounds, (9.5, 5.5) falls in the corner cell (9, 5), and
    // (0.5, 0.5) falls in wall cell (0, 0).
    for (Case c : {Case{"start outside", {-20, 0}, {2, 0}}, Case{"end outside", {-2, 0}, {9.5f, 5.5f}},
                   Case{"end far above", {-2, 0}, {0, 30}}, Case{"end on rock", {-2, 0}, {0.5f, 0.5f}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(map->findPath(c.from, c.to));
    }
    auto same = map->findPath({-2.5f, 0.5f}, {-2.5f, 0.5f});
    ASSERT_TRUE(same);
    // Start and goal in one cell still give a path, holding that single node; a null result is
    // kept for no path at all.
    EXPECT_EQ(same->size(), 1u);
}

TEST_F(GameMapPathTest, TheActiveGraphFollowsTheMapObject) {
    build("1");
    GridGraph* first = GridGraph::active();
    ASSERT_TRUE(first);
    // A separate reference to the old object, since map->mapNode is about to point at the new one.
    plat::ObjRef oldNode = map->mapNode;
    cache("Assets/Game/res/prefab/map/Open.prefab");
    // A map object without a path layer replaces one with it: everything of the old layer goes.
    map->changeMap("", "Assets/Game/res/prefab/map/Open.prefab");
    EXPECT_FALSE(oldNode.get());
    EXPECT_TRUE(map->mapNode.get());
    EXPECT_FALSE(map->hasPathLayer());
    EXPECT_FALSE(map->tilemap.get());
    EXPECT_EQ(GridGraph::active(), nullptr);
    EXPECT_FALSE(map->findPath({-4.5f, -2.5f}, {4.5f, -2.5f}));
    bw().step(2);
    // And back: a new grid and a new active graph.
    map->changeMap("", "Assets/Game/res/prefab/map/Walled.prefab");
    EXPECT_TRUE(map->hasPathLayer());
    ASSERT_TRUE(GridGraph::active());
    EXPECT_EQ(GridGraph::active(), map->graph.get());
    EXPECT_TRUE(map->findPath({-4.5f, -2.5f}, {4.5f, -2.5f}));
    // Disposing the map drops its graph too.
    map->dispose();
    EXPECT_EQ(GridGraph::active(), nullptr);
    // The static entry stays callable with no map alive and then reports no path.
    EXPECT_FALSE(GameMap::findPathLive({-4.5f, -2.5f}, {4.5f, -2.5f}));
}

TEST_F(GameMapPathTest, MapWithoutPathLayerOrWithAnEmptyOneOffersNoGraph) {
    build("3");
    EXPECT_TRUE(map->mapNode.get());
    EXPECT_FALSE(map->hasPathLayer());
    EXPECT_EQ(GridGraph::active(), nullptr);
    EXPECT_FALSE(map->findPath({0, 0}, {1, 1}));
    // A path layer whose tilemap has no tiles counts as none.
    const std::string empty = "Assets/Game/res/prefab/map/EmptyPhy.prefab";
    cache(empty);
    map->changeMap("", empty);
    // The object must be present here, or a prefab that failed to load would pass the remaining
    // checks too.
    EXPECT_TRUE(map->mapNode.get());
    EXPECT_FALSE(map->hasPathLayer());
    EXPECT_EQ(GridGraph::active(), nullptr);
    EXPECT_FALSE(map->findPath({0, 0}, {1, 1}));
}
