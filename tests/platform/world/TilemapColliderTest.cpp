/*
 * Builds a grid with one tile layer and checks the solid shapes its collider makes, both as a list
 * of boxes and through point queries and a moving body in Physics2D. build() places the tiles,
 * adds the collider and runs one simulation step. Tests that edit tiles afterwards step the
 * simulation again before they query.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/world/Tilemap.h"
#include "platform/world/TilemapCollider.h"

using namespace plat;

namespace {
struct TilemapColliderTest : nwtest::EngineFixture {
    Tilemap* map = nullptr;
    TilemapCollider* collider = nullptr;
    SceneObject* layer = nullptr;
    SceneObject* grid = nullptr;

    // Each call overwrites the fixture's pointers, so a test that builds more than once has to
    // destroy the previous grid first or it stays in the world.
    void build(Vec3 gridPos, Vec3 scale, Vec3 cell, const std::vector<Vec2i>& tiles) {
        SceneObject* g = grid = world().createObject("Grid");
        g->transform().setPosition(gridPos);
        g->transform().setLocalScale(scale);
        g->addComponent<Grid>()->setCellSize(cell);
        layer = world().createObject("Layer_Phy", g);
        map = layer->addComponent<Tilemap>();
        for (Vec2i c : tiles)
            map->setTile(c, 0);
        collider = layer->addComponent<TilemapCollider>();
        Physics2D::get().simulate(kDt);
    }
    // Compares with this layer's collider, so a hit on some other collider does not count as
    // solid.
    bool solidAt(Vec2 p) { return Physics2D::get().overlapPoint(p) == collider; }
};
} // namespace

TEST_F(TilemapColliderTest, RowsMergeIntoRuns) {
    struct Case {
        const char* name;
        std::vector<Vec2i> tiles;
        // A box is its lowest cell and its size in cells: {{0, 0}, {3, 1}} is cells 0 to 2 of row
        // 0.
        std::vector<TilemapCollider::Box> boxes;
    };
    for (const Case& c : {
             Case{"empty", {}, {}},
             Case{"one row", {{0, 0}, {1, 0}, {2, 0}}, {{{0, 0}, {3, 1}}}},
             Case{"gap splits", {{0, 0}, {2, 0}}, {{{0, 0}, {1, 1}}, {{2, 0}, {1, 1}}}},
             Case{"rows stay apart", {{0, 0}, {0, 1}, {1, 1}}, {{{0, 0}, {1, 1}}, {{0, 1}, {2, 1}}}},
             Case{"negative cells", {{-2, -1}, {-1, -1}}, {{{-2, -1}, {2, 1}}}},
         }) {
        SCOPED_TRACE(c.name);
        build({}, {1, 1, 1}, {1, 1, 0}, c.tiles);
        EXPECT_EQ(collider->boxes(), c.boxes);
        EXPECT_EQ(collider->shapeCount(), c.boxes.size());
        // Destroyed at once, so the next case's queries and shapes start without this grid.
        world().destroyImmediate(grid);
    }
}

TEST_F(TilemapColliderTest, BoxesFollowCellSizeAndTransform) {
    // Cells of 0.5 on a grid scaled by 2 at (10, -4): cell (1, 0) covers x 11..12, y -4..-3.
    build({10, -4, 0}, {2, 2, 1}, {0.5f, 0.5f, 0}, {{1, 0}, {2, 0}});
    // A cell is 0.5 x 2 = 1 unit wide, so cells 1 and 2 cover x 11..13. The failing probes are in
    // the empty cell 0 and in the row above.
    EXPECT_TRUE(solidAt({11.5f, -3.5f}));
    EXPECT_TRUE(solidAt({12.9f, -3.1f}));
    EXPECT_FALSE(solidAt({10.5f, -3.5f}));
    EXPECT_FALSE(solidAt({11.5f, -2.5f}));
}

TEST_F(TilemapColliderTest, RebuildsWhenTilesChange) {
    build({}, {1, 1, 1}, {1, 1, 0}, {{0, 0}});
    EXPECT_TRUE(solidAt({0.5f, 0.5f}));
    map->setTile({3, 0}, 0);
    map->removeTile({0, 0});
    Physics2D::get().simulate(kDt);
    EXPECT_FALSE(solidAt({0.5f, 0.5f}));
    EXPECT_TRUE(solidAt({3.5f, 0.5f}));
    // Removing the last tile must leave no shape behind, not the previous run.
    map->removeTile({3, 0});
    Physics2D::get().simulate(kDt);
    EXPECT_EQ(collider->shapeCount(), 0u);
    EXPECT_FALSE(solidAt({3.5f, 0.5f}));
}

TEST_F(TilemapColliderTest, DynamicBodyStopsAtTheWall) {
    build({}, {1, 1, 1}, {1, 1, 0}, {{3, -1}, {3, 0}, {3, 1}});
    SceneObject* ball = world().createObject("ball");
    ball->transform().setPosition(Vec3{0.5f, 0.5f, 0});
    auto* body = ball->addComponent<Body2D>();
    body->setGravityScale(0);
    ball->addComponent<CircleCollider>()->setRadius(0.25f);
    for (int i = 0; i < 120; ++i) {
        // Set again on each step, because contact with the wall takes the speed away.
        body->setVelocity({4, 0});
        Physics2D::get().simulate(kDt);
    }
    // The wall's near face is at x 3 and the radius is 0.25, so the centre rests near 2.75. The
    // upper bound allows slight overlap; the lower one proves the ball got there.
    EXPECT_LT(ball->transform().position().x, 2.8f);
    EXPECT_GT(ball->transform().position().x, 2.5f);
}
