/*
 * Checks grid path finding, from the cell graph up to agents moving in a scene. Small maps drawn
 * as text and random grids feed findPath, whose costs are compared with a plain reference search
 * written here. The agent tests put a seeker and an agent on one object, give it a destination and
 * advance the engine fixture step by step. A step lasts 1/60 s, and the expected distances and
 * repath moments are worked out from that. The last tests cover setting properties by name and
 * building a graph from a tilemap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "platform/nav/PathAgent.h"
#include "platform/nav/Seeker.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/world/Tilemap.h"
#include "support/EngineFixture.h"

using namespace plat;
using namespace plat::nav;

namespace {

// Rows top to bottom as drawn; '#' is blocked. Cell (x, y) with y = 0 on the last row.
std::shared_ptr<GridGraph> gridFrom(const std::vector<std::string>& rows, Vec2 origin = {},
                                    Vec2 cell = {1, 1}) {
    // The width is taken from the first row, so there must be at least one row and no row may be
    // shorter than the first.
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    return std::make_shared<GridGraph>(Vec2i{0, 0}, Vec2i{w, h}, origin, cell, [&](Vec2i c) {
        // Flips the drawing: with three rows, y = 0 reads rows[2] and y = 2 reads rows[0].
        return rows[static_cast<size_t>(h - 1 - c.y)][static_cast<size_t>(c.x)] != '#';
    });
}

// Plain Dijkstra over the same 8-connected moves, as the reference for path costs.
double dijkstra(const GridGraph& g, Vec2i from, Vec2i to) {
    const double inf = std::numeric_limits<double>::infinity();
    // Cells start at infinity, so a target the search does not reach returns infinity; the random
    // test reads that as "no path".
    std::vector<double> dist(static_cast<size_t>(g.cellCount()), inf);
    using Item = std::pair<double, int>;
    // std::greater makes this a min-heap, so the cheapest open cell comes out first.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[static_cast<size_t>(g.index(from))] = 0;
    q.push({0, g.index(from)});
    while (!q.empty()) {
        auto [d, i] = q.top();
        q.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and the older entries stay
        // queued. This drops them once the cell has a smaller distance.
        if (d > dist[static_cast<size_t>(i)]) continue;
        Vec2i c = g.cellAt(i);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                Vec2i n{c.x + dx, c.y + dy};
                if (!g.walkable(n)) continue;
                // A diagonal needs both cells beside it free. Without this rule the reference
                // would cut corners and come out cheaper than findPath.
                if (dx && dy && (!g.walkable({c.x + dx, c.y}) || !g.walkable({c.x, c.y + dy}))) continue;
                double nd = d + ((dx && dy) ? std::sqrt(2.0) : 1.0);
                if (nd < dist[static_cast<size_t>(g.index(n))]) {
                    dist[static_cast<size_t>(g.index(n))] = nd;
                    q.push({nd, g.index(n)});
                }
            }
    }
    return dist[static_cast<size_t>(g.index(to))];
}

} // namespace

TEST(GridGraph, CellsAndClamping) {
    GridGraph g({-2, -2}, {4, 4}, {0, 0}, {0.5f, 0.5f});
    // -0.25 / 0.5 is -0.5, which must round down to cell -1; truncation would give 0.
    EXPECT_EQ(g.worldToCell({-0.25f, 0.1f}), (Vec2i{-1, 0}));
    // The lower edge belongs to the grid: -1 / 0.5 is exactly -2, the smallest cell.
    EXPECT_EQ(g.worldToCell({-1, -1}), (Vec2i{-2, -2}));
    for (Vec2i c : {Vec2i{-2, -2}, Vec2i{1, 0}, Vec2i{0, 1}})
        EXPECT_EQ(g.worldToCell(g.cellCenter(c)), c);
    EXPECT_EQ(g.cellCenter({-1, 0}), (Vec2{-0.25f, 0.25f}));

    g.setWalkable({0, 0}, false);
    EXPECT_FALSE(g.walkable({0, 0}));
    // Cells run from -2 to 1 on both axes, so (5, 0) is off the grid and counts as blocked.
    EXPECT_FALSE(g.walkable({5, 0}));
    Vec2 c = g.clampToWalkable({0.45f, 0.3f}); // slides out of the blocked cell the short way
    EXPECT_EQ(g.worldToCell(c), (Vec2i{1, 0}));
    // The point is 0.05 from the right edge of its cell, 0.2 from the top, 0.3 from the bottom and
    // 0.45 from the left, so just x changes. It has to land far enough over 0.5 to count as cell
    // 1.
    EXPECT_NEAR(c.x, 0.5f, 1e-3f);
    EXPECT_EQ(c.y, 0.3f);
    Vec2 outside = g.clampToWalkable({10, 0.2f});
    EXPECT_TRUE(g.walkable(g.worldToCell(outside)));
    // The grid ends at x = 2 * 0.5 = 1, and that edge already belongs to the next cell, so the
    // result has to stay slightly inside it.
    EXPECT_NEAR(outside.x, 1.0f, 1e-3f);
}

TEST(PathSearch, NoCornerCutting) {
    struct Case {
        std::vector<std::string> rows;
        Vec2i from, to;
        bool found;
        double cost;
    };
    const Case cases[] = {
        {{"..", ".."}, {0, 0}, {1, 1}, true, std::sqrt(2.0)},
        {{"..", "#."}, {0, 1}, {1, 0}, true, 2},  // one corner blocked: around it in two straight steps
        {{"#.", ".#"}, {0, 0}, {1, 1}, false, 0}, // both corners blocked: no squeezing through
    };
    for (const Case& c : cases) {
        auto g = gridFrom(c.rows);
        Path p = findPath(*g, g->cellCenter(c.from), g->cellCenter(c.to));
        EXPECT_EQ(!p.error, c.found) << c.rows[0] << "/" << c.rows[1];
        if (c.found) {
            EXPECT_NEAR(p.cost, c.cost, 1e-12);
        }
    }
}

TEST(PathSearch, PathShapeAndUnreachable) {
    auto g = gridFrom({
        ".....",
        ".###.",
        ".#.#.",
        ".###.",
        ".....",
    });
    Vec2 start{0.2f, 0.3f};
    Path p = findPath(*g, start, g->cellCenter({4, 4}));
    ASSERT_FALSE(p.error);
    EXPECT_EQ(p.vectorPath.front(), start);
    // The path holds the exact start point followed by the centre of each cell, the start cell
    // included, hence one point more than cells.
    ASSERT_EQ(p.vectorPath.size(), p.cells.size() + 1);
    for (size_t i = 0; i < p.cells.size(); ++i)
        EXPECT_EQ(p.vectorPath[i + 1], g->cellCenter(p.cells[i]));
    EXPECT_EQ(p.cells.front(), (Vec2i{0, 0}));
    EXPECT_EQ(p.cells.back(), (Vec2i{4, 4}));
    // The ring touches the inner side of the border lane, so its corners forbid diagonals there:
    // four straight steps along one side and four along the next.
    EXPECT_NEAR(p.cost, 8, 1e-12);

    // The walled-in middle cell cannot be reached; a blocked target moves to the nearest free cell.
    EXPECT_TRUE(findPath(*g, start, g->cellCenter({2, 2})).error);
    // The target is (1.1, 1.5), inside blocked cell (1, 1). Free cell (0, 1) is 0.1 away to the
    // left, while (1, 0) is 0.5 away.
    Path toWall = findPath(*g, start, g->cellCenter({1, 1}) + Vec2{-0.4f, 0});
    ASSERT_FALSE(toWall.error);
    EXPECT_EQ(toWall.cells.back(), (Vec2i{0, 1}));

    // The same query twice gives the same cells.
    EXPECT_EQ(findPath(*g, start, g->cellCenter({4, 4})).cells, p.cells);
}

TEST(PathSearch, CostMatchesDijkstraOnRandomGrids) {
    // The fixed seed gives the same grids on each run. The sizes, the blocked cells and the end
    // points all draw from this one generator, so an added or reordered draw changes the rounds
    // after it.
    std::mt19937 rng(20261218);
    int compared = 0, unreachable = 0;
    for (int round = 0; round < 300; ++round) {
        // Widths run from 4 to 17 and heights from 4 to 13.
        const int w = 4 + static_cast<int>(rng() % 14), h = 4 + static_cast<int>(rng() % 10);
        const unsigned blocked = 15 + rng() % 30; // percent
        // The shifted first cell, the odd origin and the cells of 0.5 by 0.75 show that cost
        // counts cell steps, not world distance.
        GridGraph g({-3, 2}, {w, h}, {1.5f, -2}, {0.5f, 0.75f},
                    [&](Vec2i) { return rng() % 100 >= blocked; });
        std::vector<Vec2i> free;
        for (int i = 0; i < g.cellCount(); ++i)
            if (g.walkable(g.cellAt(i))) free.push_back(g.cellAt(i));
        if (free.size() < 2) continue;
        // Both picks may hit the same cell; the reference cost is then 0.
        Vec2i a = free[rng() % free.size()], b = free[rng() % free.size()];
        Path p = findPath(g, g.cellCenter(a), g.cellCenter(b));
        double ref = dijkstra(g, a, b);
        if (std::isinf(ref)) {
            EXPECT_TRUE(p.error) << "round " << round;
            ++unreachable;
            continue;
        }
        ASSERT_FALSE(p.error) << "round " << round;
        EXPECT_NEAR(p.cost, ref, 1e-9) << "round " << round;
        // Every step is a legal move and the steps add up to the cost.
        double sum = 0;
        for (size_t i = 1; i < p.cells.size(); ++i) {
            Vec2i u = p.cells[i - 1], v = p.cells[i];
            int dx = v.x - u.x, dy = v.y - u.y;
            ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy));
            ASSERT_TRUE(g.walkable(v));
            if (dx && dy) {
                // Repeats the corner rule on the returned cells, since a matching total alone
                // would not show which moves were made.
                ASSERT_TRUE(g.walkable({u.x + dx, u.y}) && g.walkable({u.x, u.y + dy}));
            }
            sum += (dx && dy) ? std::sqrt(2.0) : 1.0;
        }
        EXPECT_NEAR(sum, p.cost, 1e-9);
        ++compared;
    }
    // Keeps the test from passing emptily: enough of the 300 rounds must have compared a path, and
    // some must have had none.
    EXPECT_GT(compared, 150);
    EXPECT_GT(unreachable, 5);
}

TEST(Seeker, CallsBackBeforeReturning) {
    Seeker s;
    bool called = false;
    // A missing graph is reported through the callback as a failed path, so a caller waiting for
    // the answer still gets one.
    s.startPath({0, 0}, {1, 1}, [&](const Path& p) {
        called = true;
        EXPECT_TRUE(p.error); // no graph at all
    });
    EXPECT_TRUE(called);

    auto g = gridFrom({"...", "..."});
    s.setGraph(g);
    called = false;
    s.startPath(g->cellCenter({0, 0}), g->cellCenter({2, 1}), [&](const Path& p) {
        called = true;
        EXPECT_FALSE(p.error);
    });
    EXPECT_TRUE(called);
    // Two columns and one row apart is one straight step plus one diagonal.
    EXPECT_NEAR(s.lastPath().cost, 1 + std::sqrt(2.0), 1e-12);
}

namespace {

class PathAgentTest : public nwtest::EngineFixture {
  protected:
    // Builds a mover with its graph already set on the seeker before the agent is added. The
    // template argument lets a test put in a subclass. The z of 3 gives the tests a value to check
    // that movement in the plane leaves alone.
    template <class A = PathAgent> A* spawn(std::shared_ptr<GridGraph> g, Vec2 at) {
        SceneObject* o = world().createObject("mover");
        o->transform().setPosition({at.x, at.y, 3});
        o->addComponent<Seeker>()->setGraph(std::move(g));
        return o->addComponent<A>();
    }
};

// Records what the agent asks its hooks and leaves the object where it is.
class HookAgent : public PathAgent {
  public:
    int asked = 0;
    std::vector<Vec2> nexts;

  protected:
    bool shouldRecalculatePath() const override {
        // The hook is const, so counting needs the cast; it is legal because the agent object
        // itself is not const.
        ++const_cast<HookAgent*>(this)->asked;
        // Asks for a search until there is a path, then leaves that path alone.
        return !hasPath();
    }
    void finalizeMovement(Vec2 next) override { nexts.push_back(next); }
};

} // namespace

TEST_F(PathAgentTest, ReachesDestinationAroundAnObstacle) {
    // The agent starts in a pocket that opens to the left, while its goal lies to the right, so it
    // must first move away from the goal.
    auto g = gridFrom({
        "........",
        "..####..",
        ".....#..",
        ".....#..",
        "..####..",
        "........",
    });
    PathAgent* agent = spawn(g, g->cellCenter({3, 2}));
    agent->maxSpeed = 3;
    agent->setDestination(g->cellCenter({7, 3}));
    bool stayedOnFreeCells = true;
    ASSERT_TRUE(stepUntil(
        [&] {
            // Checked along the way, because a correct end position would not reveal a shortcut
            // through the wall.
            stayedOnFreeCells = stayedOnFreeCells && g->walkable(g->worldToCell(agent->position()));
            return agent->reachedEndOfPath();
        },
        600));
    EXPECT_TRUE(stayedOnFreeCells);
    EXPECT_TRUE(approxEqual(agent->position(), g->cellCenter({7, 3}), 0.2f));
    EXPECT_EQ(agent->transform().position().z, 3.0f);
    EXPECT_LT(agent->remainingDistance(), 0.2f);
}

TEST_F(PathAgentTest, Distances) {
    auto g = gridFrom({"........"});
    PathAgent* agent = spawn(g, g->cellCenter({0, 0}));
    EXPECT_FALSE(agent->hasPath());
    // Without a path the remaining distance is infinite rather than 0, so it cannot be mistaken
    // for having arrived.
    EXPECT_EQ(agent->remainingDistance(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(agent->totalLength(), 0.0f);

    agent->maxSpeed = 1.5f;
    // Far longer than the test runs, so there is no second search and the length stays that of the
    // first path.
    agent->repathRate = 100;
    agent->setDestination(g->cellCenter({6, 0}));
    step();
    ASSERT_TRUE(agent->hasPath());
    EXPECT_FLOAT_EQ(agent->totalLength(), 6.0f);
    // The first step both searches and moves: 1.5 / 60 = 0.025 is already gone, leaving 5.975.
    EXPECT_NEAR(agent->remainingDistance(), 6.0f - 1.5f / 60, 1e-4f);
    step(60);
    // 61 steps in total cover 1.525, leaving 4.475.
    EXPECT_NEAR(agent->remainingDistance(), 6.0f - 1.5f * 61 / 60, 1e-3f);
    EXPECT_NEAR(agent->velocity().x, 1.5f, 1e-3f);
    EXPECT_FALSE(agent->reachedEndOfPath());

    // A destination behind a wall: the next search finds nothing.
    auto walled = gridFrom({"...#.."});
    PathAgent* stuck = spawn(walled, walled->cellCenter({0, 0}));
    stuck->setDestination(walled->cellCenter({5, 0}));
    step();
    EXPECT_FALSE(stuck->hasPath());
    EXPECT_EQ(stuck->remainingDistance(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(approxEqual(stuck->position(), walled->cellCenter({0, 0})));
}

TEST_F(PathAgentTest, RepathRateAndCanMove) {
    auto g = gridFrom({"......", "......"});
    PathAgent* agent = spawn(g, g->cellCenter({0, 0}));
    agent->repathRate = 0.5f;
    agent->setDestination(g->cellCenter({5, 0}));
    step();
    EXPECT_TRUE(agent->hasPath());
    agent->setDestination(g->cellCenter({5, 1}));
    // 29 steps are about 0.483 s, just short of the 0.5 s rate; the next one makes it 30 steps and
    // lets the new destination through.
    step(29);
    EXPECT_EQ(agent->path().cells.back(), (Vec2i{5, 0})); // not yet: 0.5 s since the last search
    step(1);
    EXPECT_EQ(agent->path().cells.back(), (Vec2i{5, 1}));

    agent->canMove = false;
    Vec2 at = agent->position();
    step(10);
    EXPECT_EQ(agent->position(), at);
}

TEST_F(PathAgentTest, OverriddenHooksAreCalled) {
    auto g = gridFrom({"....."});
    HookAgent* agent = spawn<HookAgent>(g, g->cellCenter({0, 0}));
    agent->maxSpeed = 6;
    agent->setDestination(g->cellCenter({4, 0}));
    step(3);
    // The recalculation hook is asked once per step, also while a path exists.
    EXPECT_EQ(agent->asked, 3);
    ASSERT_EQ(agent->nexts.size(), 3u);
    EXPECT_TRUE(agent->hasPath());
    // The override does not move the object, so each step proposes the same next position.
    EXPECT_TRUE(approxEqual(agent->nexts[0], g->cellCenter({0, 0}) + Vec2{0.1f, 0}, 1e-5f));
    EXPECT_EQ(agent->nexts[2], agent->nexts[0]);
    EXPECT_TRUE(approxEqual(agent->position(), g->cellCenter({0, 0})));
}

TEST_F(PathAgentTest, RegisteredForTemplates) {
    // Must come before the lookups by name below, which rely on the registered entries.
    registerComponents();
    const ComponentRegistry::Entry* e = ComponentRegistry::find("PathAgent");
    ASSERT_TRUE(e);
    ASSERT_TRUE(ComponentRegistry::find("Seeker"));
    SceneObject* o = world().createObject("m");
    auto* agent = static_cast<PathAgent*>(o->addComponentByName("PathAgent"));
    ASSERT_TRUE(agent);
    // A context that resolves nothing; the plain number properties used here need no objects or
    // assets.
    struct NoContext : PropertyContext {
        SceneObject* objectById(int64_t) const override { return nullptr; }
        int64_t idOf(const SceneObject*) const override { return -1; }
        std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }
    } ctx;
    ASSERT_TRUE(e->prop("maxSpeed")->set(*agent, TplJson(2.5), ctx));
    // 2.5 is exact in a float, so the double from the JSON compares equal.
    EXPECT_EQ(agent->maxSpeed, 2.5f);
    // Nothing has set this property, so the getter returns its default.
    EXPECT_EQ(e->prop("pickNextWaypointDist")->get(*agent, ctx), TplJson(1.0));
}

TEST_F(PathAgentTest, GraphFromATilemap) {
    SceneObject* root = world().createObject("map");
    root->addComponent<Grid>()->setCellSize({0.5f, 0.5f, 0});
    SceneObject* layer = world().createObject("Layer_Phy", root);
    layer->transform().setLocalPosition({-3, 1, 0});
    // The scale doubles the 0.5 cells to 1 by 1 in the world, and the offset puts the centre of
    // cell (0, 0) at (-2.5, 1.5). A graph that ignored the layer's transform would fail the checks
    // below.
    layer->transform().setLocalScale({2, 2, 1});
    Tilemap* map = layer->addComponent<Tilemap>();
    map->setCellBounds({{-2, -1}, {5, 3}});
    for (Vec2i c : {Vec2i{-2, -1}, Vec2i{0, 0}, Vec2i{1, 1}})
        map->setTile(c, 0);

    auto g = GridGraph::fromTilemap(*map);
    EXPECT_EQ(g->minCell(), (Vec2i{-2, -1}));
    EXPECT_EQ(g->size(), (Vec2i{5, 3}));
    for (int i = 0; i < g->cellCount(); ++i) {
        Vec2i c = g->cellAt(i);
        // A cell with a tile is an obstacle, and an empty one within the bounds is free.
        EXPECT_EQ(g->walkable(c), !map->hasTile(c));
        EXPECT_TRUE(approxEqual(g->cellCenter(c), map->getCellCenterWorld(c).xy()));
        EXPECT_EQ(g->worldToCell(map->getCellCenterWorld(c).xy()),
                  map->worldToCell(map->getCellCenterWorld(c)));
    }
    // This point lies left of and below the layer's origin, in cell (-1, -1), so both sides must
    // round down.
    EXPECT_EQ(g->worldToCell({-3.5f, 0.5f}), map->worldToCell({-3.5f, 0.5f, 0}));
}
