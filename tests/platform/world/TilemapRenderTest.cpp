/*
 * Renders tile layers through a real camera and compares single screen pixels with expected
 * colours. The fixture fixes the scale at 100 pixels per world unit, so at() can turn a world
 * point into a pixel. A test sets up the camera and map, calls step() to draw a frame, then
 * probes. Changes to the map show only after another step().
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/world/Tilemap.h"

using namespace plat;

namespace {

constexpr Color32 kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

// A 10x10 px sprite: a tenth of a unit, so drawing it over a cell has to stretch it.
SpritePtr solid(Color32 c, const char* name) {
    auto t = Texture::solid(10, 10, c, name);
    // Point filtering keeps colours unmixed, so probes close to a tile's edge can be compared
    // exactly.
    t->filter = FilterMode::Point;
    auto s = Sprite::fromTexture(t);
    s->name = name;
    return s;
}

struct TilemapRenderTest : nwtest::EngineFixture {
    Renderer& renderer() { return engine().service<Renderer>(); }
    // 100 screen pixels per world unit at 1024x576, centred on the origin.
    void makeCamera() {
        SceneObject* o = world().createObject("MainCamera");
        o->transform().setPosition({0, 0, -10});
        auto* c = o->addComponent<Camera>();
        // This is half the view height: 2 x 2.88 = 5.76 units over 576 pixels gives 100 pixels per
        // unit.
        c->orthographicSize = 2.88f;
        c->backgroundColor = {0, 0, 0, 1};
    }
    Tilemap* makeMap(Vec3 gridPos, Vec3 cell = {1, 1, 0}) {
        SceneObject* g = world().createObject("Grid");
        g->transform().setPosition(gridPos);
        g->addComponent<Grid>()->setCellSize(cell);
        return world().createObject("Layer_Ground", g)->addComponent<Tilemap>();
    }
    // World y goes up and pixel rows go down, hence the minus: (-0.5, -0.5) reads pixel (462,
    // 338).
    Color32 at(float wx, float wy) {
        TexturePtr s = renderer().video().readScreen();
        return s->pixel(static_cast<int>(512 + wx * 100), static_cast<int>(288 - wy * 100));
    }
};

TEST_F(TilemapRenderTest, EachTileFillsItsCellWithItsPaletteSprite) {
    renderer();
    makeCamera();
    auto& atlases = engine().service<SpriteAtlases>().registry;
    SpritePtr red = solid(kRed, "red");
    atlases.add(std::make_shared<SpriteAtlas>("tiles", red->texture, std::vector<SpritePtr>{red}));
    // Cells span world (-1..1, -1..1): the grid sits at (-1, -1).
    Tilemap* m = makeMap({-1, -1, 0});
    // setTile takes an index into this list. The entries reach their sprites by different ways:
    // "tiles:red" through the atlas registry, 1 by direct assignment, "blue" through the resolver.
    m->setPalette({"tiles:red", "green", "blue", "tiles:missing"});
    m->setPaletteSprite(1, solid(kGreen, "green"));
    m->setSpriteResolver(
        [](const std::string& key) { return key == "blue" ? solid(kBlue, "blue") : nullptr; });
    m->setTile({0, 0}, 0);
    m->setTile({1, 0}, 1);
    m->setTile({0, 1}, 2);
    m->setTile({1, 1}, 3); // an unknown sprite draws nothing
    step();

    struct Probe {
        float x, y;
        Color32 want;
    };
    // Probes at 0.95 and 0.05 lie near the cell corners, where a sprite left at a tenth of a unit
    // would not reach. Those at 1.05 check that nothing spills past the map.
    for (Probe p : {Probe{-0.5f, -0.5f, kRed}, Probe{-0.95f, -0.95f, kRed}, Probe{-0.05f, -0.05f, kRed},
                    Probe{0.5f, -0.5f, kGreen}, Probe{0.95f, -0.95f, kGreen}, Probe{-0.5f, 0.5f, kBlue},
                    Probe{-0.95f, 0.95f, kBlue}, Probe{0.5f, 0.5f, kBlack}, Probe{1.05f, -0.5f, kBlack},
                    Probe{-0.5f, -1.05f, kBlack}, Probe{-1.05f, 0.5f, kBlack}})
        EXPECT_EQ(at(p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(TilemapRenderTest, CellSizeColourAndSortingOrderApply) {
    renderer();
    makeCamera();
    // A white sprite under the map's area, sorted below it.
    SceneObject* o = world().createObject("under");
    auto* under = o->addComponent<SpriteRenderer>();
    under->setSprite(Sprite::fromTexture(Texture::solid(400, 400, kWhite, "under")));
    under->sortingOrder = 1;
    // Half-unit cells: tile (1, 1) covers world (0.5..1, 0.5..1).
    Tilemap* m = makeMap({0, 0, 0}, {0.5f, 0.5f, 0});
    m->setPalette({"white"});
    m->setPaletteSprite(0, solid(kWhite, "white"));
    m->setTile({1, 1}, 0);
    // The map colour multiplies the sprite's, so the white tile comes out green and can be told
    // from the white sprite below.
    m->setColor({0, 1, 0, 1});
    m->setSortingOrder(2);
    step();
    EXPECT_EQ(at(0.75f, 0.75f), kGreen);
    EXPECT_EQ(at(0.55f, 0.95f), kGreen);
    // Just left of the tile, and in the next probe just above it, the sprite underneath shows.
    EXPECT_EQ(at(0.45f, 0.75f), kWhite);
    EXPECT_EQ(at(0.75f, 1.05f), kWhite);

    // Now below the sprite's order of 1, so the sprite covers the tile.
    m->setSortingOrder(0);
    step();
    EXPECT_EQ(at(0.75f, 0.75f), kWhite);
}

} // namespace
