/*
 * Checks the background tiles that follow the camera and the static screen rectangles that other
 * battle code reads. A test builds a map, moves the camera through its parent or changes its
 * orthographic size, and steps a frame; the map refreshes its rectangles and tiles during that
 * step, so checks made before it would see old values. The rectangles, GameMap::live and
 * EntityBase::screenContains are shared by the whole process, and dispose clears the last two.
 * Coverage is judged by sampling points of the screen against the tiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "battle/GameMap.h"
#include "core/ResLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

using plat::Rect;
using V2 = plat::Vec2;

namespace {

// Compares each component with an absolute tolerance, as the rectangles come from float arithmetic
// and rarely match bit for bit.
bool near(Rect a, Rect b) {
    constexpr float e = 1e-3f;
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.w - b.w) < e &&
           std::fabs(a.h - b.h) < e;
}

std::string str(Rect r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

class GameMapTest : public nwtest::BattleMapTest {
  protected:
    // Whether some tile's sprite covers the world point.
    bool covered(V2 p) const {
        for (auto& column : map->tiles)
            for (auto& t : column) {
                plat::SpriteRenderer* r = t.get();
                if (!r || !r->sprite()) continue;
                plat::Vec3 c = r->transform().position();
                // Treats the tile as a square centred on its transform. The inclusive comparison
                // lets a point on the seam between two tiles count as covered.
                float half = map->tileSize * 0.5f;
                if (std::fabs(p.x - c.x) <= half && std::fabs(p.y - c.y) <= half) return true;
            }
        return false;
    }
    // Samples a 5 by 3 grid that includes the screen's edges and corners, where a missing row or
    // column of tiles shows first.
    void expectCovered() {
        Rect s = GameMap::screenRect;
        for (float fx : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            for (float fy : {0.0f, 0.5f, 1.0f})
                EXPECT_TRUE(covered({s.x + s.w * fx, s.y + s.h * fy})) << fx << "," << fy;
    }
};

class GameMapWideTest : public GameMapTest {
  protected:
    // The base fixture is already constructed when this body runs, so the engine is reset to take
    // up the new window size.
    GameMapWideTest() {
        config.windowWidth = 2400;
        config.windowHeight = 1080;
        resetEngine();
    }
};

} // namespace

TEST_F(GameMapTest, RectanglesAroundTheScreenFollowTheCameraAndItsSize) {
    build("1");
    plat::Camera& cam = bw().camera();
    struct Case {
        float size;
        V2 camAt;
    };
    for (Case c : {Case{5, {0, 0}}, Case{5, {12.3f, -40}}, Case{7, {0, 0}}, Case{7, {-3, 5}}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        cam.orthographicSize = c.size;
        // Moves the parent and leaves the camera's own local position alone.
        cam.object().transform().parent()->setPosition({c.camAt.x, c.camAt.y, 0});
        bw().step();
        Rect view = cam.view().worldBounds();
        EXPECT_TRUE(near(GameMap::screenRect, view)) << str(GameMap::screenRect) << " vs " << str(view);
        // The margin applies to each side, so the size grows by twice as much: a 17.78 by 10 view
        // grown by 5 becomes 27.78 by 20.
        auto grownBy = [&](float gx, float gy) {
            return Rect{view.x - gx, view.y - gy, view.w + 2 * gx, view.h + 2 * gy};
        };
        EXPECT_TRUE(near(GameMap::screenMonsterOutSide, grownBy(5, 5)));
        EXPECT_TRUE(near(GameMap::screenMonsterCreateOutSide, grownBy(1, 1)));
        EXPECT_TRUE(near(GameMap::screenMapObjectOutSide, grownBy(30, 30)));
        // The bullet rectangle is a square of side width + 2 around the centre.
        Rect b = GameMap::screenBulletOutSide;
        // Height also follows the view's width: a 17.78 by 10 view gives a 19.78 square, reaching
        // 4.89 past the top and bottom but only 1 past the sides.
        EXPECT_NEAR(b.w, view.w + 2, 1e-3f);
        EXPECT_NEAR(b.h, view.w + 2, 1e-3f);
        EXPECT_NEAR(b.y + b.h * 0.5f, view.y + view.h * 0.5f, 1e-3f);
        // The hook is null when no map is alive, so it is tested before being called.
        EXPECT_TRUE(EntityBase::screenContains && EntityBase::screenContains({view.x + 0.5f, view.y + 0.5f}));
        EXPECT_FALSE(EntityBase::screenContains({view.x - 0.5f, view.y}));
        expectCovered();
    }
}

TEST_F(GameMapTest, DesignScreenGetsTwoByTwoTilesOrThreeLibraryTiles) {
    build("1");
    // The orthographic size is half the height: size 5 gives 10 units, and a 16:9 window makes
    // that 17.78 wide.
    EXPECT_NEAR(GameMap::screenSize.x, 17.78f, 0.01f);
    EXPECT_NEAR(GameMap::screenSize.y, 10.0f, 1e-4f);
    // Part of the first tile can hang outside the screen, so n tiles are sure to cover only n - 1
    // tile sides. With a side of 30.72, two are enough for 17.78.
    EXPECT_EQ(map->tileWidth, 2);
    EXPECT_EQ(map->tileHeight, 2);
    ASSERT_TRUE(map->tile0());
    EXPECT_EQ(map->tile0()->object().name(), "tile:00");
    EXPECT_NEAR(map->tile0()->transform().localScale().x, 3.0f, 1e-6f);
    // Later frames at the same size add nothing.
    bw().step(3);
    EXPECT_EQ(map->tileWidth, 2);
    // The first map goes before the second is built, so the two never share the static state.
    map.reset();
    build("2");
    // These tiles are 10.24 wide: two would guarantee only 10.24 units, three guarantee 20.48,
    // which covers 17.78.
    EXPECT_EQ(map->tileWidth, 3);
    EXPECT_EQ(map->tileHeight, 1);
    EXPECT_EQ(map->tiles[2][0]->object().name(), "tile:20");
    EXPECT_TRUE(map->top.get());
    EXPECT_TRUE(map->bottom.get());
    EXPECT_FALSE(map->mapNode.get());
}

TEST_F(GameMapTest, CrossingATileBoundaryMovesTheSetByOneTile) {
    build("1");
    plat::Transform& rig = *bw().camera().object().transform().parent();
    // bottomLeft.x = camera x - 8.89: put it just left, then just right of 0.
    rig.setPosition({8.8f, 0, 0});
    bw().step();
    float before = map->tile0()->transform().position().x;
    rig.setPosition({9.0f, 0, 0});
    bw().step();
    EXPECT_NEAR(map->tile0()->transform().position().x - before, 30.72f, 1e-3f);
    expectCovered();
}

TEST_F(GameMapTest, LibraryTilesKeepTheirSpriteAtAWorldColumn) {
    build("2");
    plat::Transform& rig = *bw().camera().object().transform().parent();
    // Remembers the first sprite seen at each world column across all camera positions.
    std::map<long, const plat::Sprite*> seen;
    for (float x : {0.0f, 4.0f, 10.3f, 21.0f, 31.5f, -7.0f, -15.0f}) {
        rig.setPosition({x, 0, 0});
        bw().step();
        for (auto& column : map->tiles) {
            plat::SpriteRenderer* r = column[0].get();
            // Rounding down keeps columns distinct on both sides of zero: x = 5.12 gives column 0
            // and x = -5.12 gives column -1.
            long col = std::lround(std::floor(r->transform().position().x / 10.24f));
            // emplace leaves an existing entry alone, so a column seen before is compared with its
            // first sprite.
            auto [it, fresh] = seen.emplace(col, r->sprite().get());
            EXPECT_EQ(it->second, r->sprite().get()) << "column " << col;
            // Comparing the remainder with 0 also works for negative columns, where an odd one
            // gives -1.
            EXPECT_EQ(r->sprite().get(), (col % 2 == 0 ? map->sprite1 : map->sprite2).get())
                << "column " << col;
        }
    }
}

TEST_F(GameMapTest, ChangeMapWithEmptyKeys) {
    build("1");
    ASSERT_TRUE(map->mapNode.get());
    map->changeMap("", "");
    EXPECT_FALSE(map->mapNode.get());
    EXPECT_FALSE(map->sprite1);
    // The tile objects survive the change and lose only their sprites.
    for (auto& column : map->tiles)
        for (auto& t : column)
            EXPECT_FALSE(t->sprite());
    EXPECT_FALSE(map->hasPathLayer());
}

TEST_F(GameMapTest, UncachedAssetsWarnAndShowNothing) {
    build("3");
    // Drops whatever the build logged, so the count below covers changeMap alone.
    log.clear();
    map->changeMap("Assets/Game/res/sprite/map/none.png", "Assets/Game/res/prefab/map/None.prefab");
    EXPECT_FALSE(map->mapNode.get());
    EXPECT_FALSE(map->sprite1);
    auto warnings = log.texts(plat::LogLevel::Warn);
    // Stops the test here on a wrong count, because the next lines index the list. The sprite's
    // warning comes before the prefab's.
    ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("none.png"), std::string::npos);
    EXPECT_NE(warnings[1].find("None.prefab"), std::string::npos);
}

TEST_F(GameMapTest, DayNightTintsEveryTileOnceForTheSameValue) {
    build("1");
    map->onMapDayNight(1);
    plat::Color night{0.39f, 0.36f, 0.56f, 1};
    for (auto& column : map->tiles)
        for (auto& t : column)
            EXPECT_EQ(t->color, night);
    // The same value again does not recolour, even a tile changed by hand.
    map->tile0()->color = plat::Color::white();
    map->onMapDayNight(1);
    EXPECT_EQ(map->tile0()->color, plat::Color::white());
    map->onMapDayNight(0.5f);
    // Halfway from white to night is (0.695, 0.68, 0.78).
    EXPECT_EQ(map->tile0()->color, plat::Color::lerp(plat::Color::white(), night, 0.5f));
}

TEST_F(GameMapTest, RandomPositionsStayOneUnitInside) {
    build("1");
    Rect s = GameMap::screenRect;
    // The positions are random, so many draws are checked; the small tolerance absorbs float
    // rounding at the limits.
    for (int i = 0; i < 200; ++i) {
        V2 p = GameMap::getRandomPosInScreen();
        EXPECT_GE(p.x, s.x + 1 - 1e-4f);
        EXPECT_LE(p.x, s.x + s.w - 1 + 1e-4f);
        EXPECT_GE(p.y, s.y + 1 - 1e-4f);
        EXPECT_LE(p.y, s.y + s.h - 1 + 1e-4f);
    }
}

TEST_F(GameMapTest, DisposeRemovesTilesAndTheFrameTimer) {
    build("2");
    // References are taken before dispose, and read null once their objects are destroyed.
    plat::ObjRef first = map->tile0()->object().ref();
    plat::ObjRef top = map->top;
    map->dispose();
    EXPECT_FALSE(first.get());
    EXPECT_FALSE(top.get());
    EXPECT_EQ(GameMap::live, nullptr);
    EXPECT_EQ(EntityBase::screenContains, nullptr);
    bw().step(2); // the frame timer has ended with its tile
}

TEST_F(GameMapWideTest, AtSizeSevenTheTilesCoverTheWideScreen) {
    build("1");
    bw().camera().orthographicSize = 7;
    bw().step();
    Rect view = bw().camera().view().worldBounds();
    EXPECT_TRUE(near(GameMap::screenRect, view)) << str(GameMap::screenRect) << " vs " << str(view);
    // At size 7 the view is 14 high and 31.11 wide, just more than one tile side of 30.72, so two
    // columns could leave a gap.
    EXPECT_GE(map->tileWidth, 3);
    expectCovered();
    // An offset that is no multiple of the tile side, on both axes, tests coverage away from the
    // starting alignment.
    bw().camera().object().transform().parent()->setPosition({37.1f, -22.9f, 0});
    bw().step();
    expectCovered();
}
