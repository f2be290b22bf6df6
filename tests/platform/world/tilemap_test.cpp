/*
 * Checks the tilemap's cell arithmetic and its bounds without drawing anything. make() builds a
 * grid with one layer, and the tests convert between world points and cells on plain, moved and
 * scaled grids. The last test loads a map from template text instead, because authored bounds can
 * be larger than the tiles need.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/scene/Template.h"
#include "platform/world/Tilemap.h"

using namespace plat;

namespace {
struct TilemapTest : nwtest::EngineFixture {
    Tilemap* make(Vec3 gridPos = {}, Vec3 scale = {1, 1, 1}, Vec3 cell = {1, 1, 0}) {
        SceneObject* g = world().createObject("Grid");
        g->transform().setPosition(gridPos);
        g->transform().setLocalScale(scale);
        g->addComponent<Grid>()->setCellSize(cell);
        return world().createObject("Layer_Phy", g)->addComponent<Tilemap>();
    }
};
} // namespace

TEST_F(TilemapTest, WorldToCellFloorsSoNegativeHalvesLieInMinusOne) {
    Tilemap* m = make();
    struct Case {
        Vec3 p;
        Vec2i cell;
    };
    // Rounding toward zero would put -0.5 in cell 0. A point on an edge belongs to the cell above
    // it, so -1.0 is in cell -1, while -2.01 falls to -3.
    for (Case c : {Case{{0.5f, 0.5f, 0}, {0, 0}}, Case{{-0.5f, 0.2f, 0}, {-1, 0}},
                   Case{{-0.0f, -1.0f, 0}, {0, -1}}, Case{{3.99f, -2.01f, 0}, {3, -3}}})
        EXPECT_EQ(m->worldToCell(c.p), c.cell) << c.p.x << "," << c.p.y;
}

TEST_F(TilemapTest, CellCentreRoundTripsOnScaledAndOffsetMaps) {
    Tilemap* m = make({10, -4, 0}, {2, 2, 1}, {0.5f, 0.5f, 0});
    for (Vec2i c : {Vec2i{0, 0}, Vec2i{-3, 7}, Vec2i{12, -9}}) {
        Vec3 centre = m->getCellCenterWorld(c);
        EXPECT_EQ(m->worldToCell(centre), c);
    }
    // Cells are 0.5 x 2 = 1 unit, so the centre of cell (0, 0) is half a unit from the origin (10,
    // -4).
    EXPECT_TRUE(approxEqual(m->getCellCenterWorld({0, 0}), Vec3{10.5f, -3.5f, 0}));
}

TEST_F(TilemapTest, BoundsStayAsAuthoredUntilCompressed) {
    // A cell entry is x, y and palette index; bounds are the lowest cell and then the size.
    auto tpl = Template::parse(R"({"format":"tpl/1","root":{"name":"Grid","components":[{"type":"Grid"}],
        "children":[{"name":"Layer_Phy","components":[{"type":"Tilemap","props":{
          "palette":["wall"],"bounds":[-5,-5,20,20],"cells":[[0,0,0],[3,2,0],[-2,1,0]]}}]}]}})",
                               "map.prefab");
    SceneObject* g = instantiate(*tpl);
    Tilemap* m = g->findDirectChild("Layer_Phy")->getComponent<Tilemap>();
    EXPECT_TRUE(m->hasTile({3, 2}));
    EXPECT_FALSE(m->hasTile({1, 1}));
    EXPECT_EQ(m->cellBounds(), (CellBounds{{-5, -5}, {20, 20}}));
    m->removeTile({3, 2});
    EXPECT_EQ(m->cellBounds(), (CellBounds{{-5, -5}, {20, 20}}));
    m->compressBounds();
    // Tiles (0, 0) and (-2, 1) remain: x runs from -2 to 0 and y from 0 to 1, so the size is 3 by
    // 2.
    EXPECT_EQ(m->cellBounds(), (CellBounds{{-2, 0}, {3, 2}}));
    m->removeTile({0, 0});
    m->removeTile({-2, 1});
    m->compressBounds();
    // Only the size is checked, as an empty map has no lowest cell to compare.
    EXPECT_EQ(m->cellBounds().size, (Vec2i{0, 0}));
}
