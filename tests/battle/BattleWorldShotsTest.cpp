// Headless pictures of the walled map with an entity on it, at the design screen and at a wide
// one: the background reaches every edge, the path layer's rock and the entity show where the
// main camera puts them, and night darkens the ground.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"
#include "platform/scene/SceneObject.h"
#include "platform/world/Tilemap.h"

namespace {

using plat::Color32;
using plat::Vec2;

constexpr const char* kWalker = "Assets/Game/res/prefab/role/Walker.prefab";
// The walker's idle body, and the rock tile's three greys.
const Color32 kIdle{0x20, 0xc0, 0x40, 255};
const Color32 kRock[] = {{0x6e, 0x6a, 0x66, 255}, {0x5b, 0x57, 0x53, 255}, {0x8a, 0x85, 0x7f, 255}};
// A floor cell and a wall cell of map "1" (the wall stands at x = 0 up to y = 2).
constexpr Vec2 kWalkerAt{2.5f, -2.5f};
constexpr Vec2 kRockAt{0.5f, 0.5f};

struct ScreenSize {
    int w, h;
};

std::string sizeName(const ::testing::TestParamInfo<ScreenSize>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

bool near(Color32 a, Color32 b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string str(Color32 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class Walker : public EntityBase {
  public:
    void init() override {
        EntityBase::init();
        LoadView(kWalker);
    }
};

class BattleWorldShots : public nwtest::BattleWorldTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    BattleWorldShots() {
        config.windowWidth = GetParam().w;
        config.windowHeight = GetParam().h;
        resetEngine();
    }
    void TearDown() override {
        if (walker) walker->dispose();
        walker.reset();
        map.reset();
        BattleWorldTest::TearDown();
    }
    // Draws the next frame, reads it back and keeps it as a PNG in the test's data folder.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bw().step();
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), GetParam().w);
        EXPECT_EQ(shot->height(), GetParam().h);
        std::filesystem::path dir = dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        std::filesystem::path file =
            dir / (name + "_" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + ".png");
        EXPECT_TRUE(shot->savePng(file.string()));
        std::ifstream in(file, std::ios::binary);
        char sig[4] = {};
        in.read(sig, 4);
        EXPECT_EQ(std::string(sig + 1, 3), "PNG") << file;
        return shot;
    }
    Color32 at(const plat::TexturePtr& shot, Vec2 world) {
        Vec2 p = bw().screenPixelOf(world);
        return shot->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Probes along all four edges: none shows the camera's clear colour or nothing at all;
    // with `ground`, each is the green of the outskirts background.
    void expectEdges(const plat::TexturePtr& shot, bool ground) {
        const Color32 clear = plat::toColor32(bw().camera().backgroundColor);
        const int w = shot->width(), h = shot->height();
        for (int k = 0; k <= 8; ++k) {
            const int x = (w - 1) * k / 8, y = (h - 1) * k / 8;
            for (auto [px, py] :
                 {std::pair{x, 0}, std::pair{x, h - 1}, std::pair{0, y}, std::pair{w - 1, y}}) {
                Color32 c = shot->pixel(px, py);
                SCOPED_TRACE(std::to_string(px) + "," + std::to_string(py) + " " + str(c));
                EXPECT_FALSE(near(c, clear, 2));
                EXPECT_FALSE(near(c, Color32{0, 0, 0, 255}, 8));
                if (ground) {
                    EXPECT_GT(c.g, c.r);
                    EXPECT_GT(c.g, c.b);
                }
            }
        }
    }
    std::unique_ptr<GameMap> map;
    std::unique_ptr<Walker> walker;
};

TEST_P(BattleWorldShots, Map1WithAnEntity) {
    map = bw().buildMap("1");
    ASSERT_TRUE(map);
    walker = std::make_unique<Walker>();
    walker->setBornPosition(kWalkerAt);
    walker->init();
    ASSERT_TRUE(bw().stepUntil([&] { return walker->bLoaded; }));
    ASSERT_TRUE(walker->animPlayer.get());
    ASSERT_TRUE(bw().stepUntil([&] { return walker->animPlayer.get()->anims[0].framesBound; }));

    // The path layer's rock comes from its atlas by request.
    plat::Tilemap* tm = map->tilemap.get();
    ASSERT_TRUE(tm);
    ASSERT_TRUE(bw().stepUntil([&] { return tm->paletteSprite(0) != nullptr; }));

    // Over the map object: the wall's rock and the walker at their pixels.
    plat::TexturePtr shot = shoot("map1_walled");
    ASSERT_TRUE(shot);
    expectEdges(shot, false);
    Color32 body = at(shot, kWalkerAt);
    EXPECT_TRUE(near(body, kIdle, 2)) << str(body);
    Color32 rock = at(shot, kRockAt);
    bool isRock = false;
    for (Color32 r : kRock)
        isRock = isRock || near(rock, r, 10);
    EXPECT_TRUE(isRock) << str(rock);
    Color32 floor = at(shot, {-4.5f, -2.5f});
    EXPECT_GT(floor.g, floor.r) << "open floor shows the background " << str(floor);

    // Far off the map object: the background alone fills the screen to every edge.
    bw().camera().object().transform().parent()->setPosition({61.3f, -47.9f, 0});
    bw().step();
    plat::TexturePtr day = shoot("map1_far_day");
    ASSERT_TRUE(day);
    expectEdges(day, true);

    // Night tints the ground by the night colour.
    map->onMapDayNight(1);
    plat::TexturePtr night = shoot("map1_far_night");
    ASSERT_TRUE(night);
    const Vec2 probe{61.3f, -47.9f};
    Color32 d = at(day, probe), n = at(night, probe);
    SCOPED_TRACE(str(d) + " -> " + str(n));
    EXPECT_LT(n.r + n.g + n.b, d.r + d.g + d.b);
    EXPECT_NEAR(n.r, d.r * 0.39f, 2.0f);
    EXPECT_NEAR(n.g, d.g * 0.36f, 2.0f);
    EXPECT_NEAR(n.b, d.b * 0.56f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, BattleWorldShots,
                         ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}), sizeName);

} // namespace
