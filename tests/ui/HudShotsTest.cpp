// Full-frame headless pictures of a battle under its HUD at the design size and at a wide screen:
// the anchored blocks sit where the edge rule puts them, they show drawn art, and no frame is blank.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "HudHarness.h"
#include "platform/render/Renderer.h"
#include "progression/mgrAlert.h"

using V2 = plat::Vec2;
using plat::Color32;

namespace {

struct ScreenSize {
    int w, h;
};

class HudShots : public hudtest::HudTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    HudShots() {
        windowW = GetParam().w;
        windowH = GetParam().h;
    }
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), windowW);
        EXPECT_EQ(shot->height(), windowH);
        // NW_SHOT_DIR keeps the pictures for a look; by default they go with the test's data folder.
        const char* keep = std::getenv("NW_SHOT_DIR");
        std::filesystem::path dir = keep ? std::filesystem::path(keep) : dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng((dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    // The edge rule: margins of half the excess width, and half the excess height up to 36.
    float scale() { return root().contentScale(); }
    float offX() { return (root().width() - 1024) / 2; }
    float offY() { return (std::min(root().height(), 648.0f) - 576) / 2; }
    // Screen pixels of a design point of the HUD after anchoring to the given edges.
    V2 anchored(V2 design, int dx, int dy) {
        const V2 rootPt{design.x + (root().width() - 1024) / 2 + dx * offX(), design.y + (root().height() - 576) / 2 + dy * offY()};
        return rootPt * scale();
    }
    static bool bright(Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    // Some pixel of the box differs clearly from the box's first pixel: something is drawn there.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 6; ++k)
            for (int j = 0; j <= 6; ++j) {
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6), static_cast<int>(a.y + (b.y - a.y) * j / 6));
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    void expectNotBlank(const plat::TexturePtr& shot) {
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
    }
    void expectNear(V2 got, V2 want) {
        EXPECT_NEAR(got.x, want.x, 1.0f);
        EXPECT_NEAR(got.y, want.y, 1.0f);
    }
};

TEST_P(HudShots, NormalBattleWithArrowNumbersToastAndBossBar) {
    GameManager::setBJoyStick(true);
    ASSERT_TRUE(openHud());
    const V2 h = bf().hero()->position();
    IBattleMonster* near = bf().spawnMonster(nwtest::kBattleMonster, h + V2{3, 1});
    IBattleMonster* far = bf().spawnMonster(nwtest::kBattleMonster, h + V2{30, 4});
    ASSERT_TRUE(near && far);
    ASSERT_TRUE(bf().framesUntil([&] { return near->entity().bLoaded && far->entity().bLoaded; }));
    KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, &far->entity());
    KVEventDispatcher::DispatchEventImm(MSG::SHOW_BOSS_HP, true);
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP, 0.6f);
    Seams::battle.CustomDamageNum_playItem("123", near->entity().positionV3(), plat::Color::white());
    mgrAlert::alertText("Wave incoming");
    GameManager::pause(PauseFlag::debug); // hold the scene still for the picture
    bf().frames(6);
    auto shot = shoot("hud_normal");
    ASSERT_TRUE(shot);
    expectNotBlank(shot);
    // Anchored blocks: the design positions moved by the edge rule.
    expectNear(hud->topLeft->localToGlobal({0, 0}), anchored({10, 10}, -1, -1));
    expectNear(hud->buttonSetting->guiNode()->localToGlobal({0, 0}), anchored({950, 10}, 1, -1));
    expectNear(hud->topRight->localToGlobal({0, 0}), anchored({790, 10}, 1, -1));
    expectNear(hud->bottomRight->localToGlobal({0, 0}), anchored({730, 440}, 1, 1));
    expectNear(hud->topGroup->localToGlobal({0, 0}), anchored({262, 0}, 0, -1));
    expectNear(hud->buttonOpenQuest->localToGlobal({0, 0}), anchored({10, 270}, -1, 0));
    // Each shows drawn art: the settings gear, the counters, the clock, the boss bar, the arrow.
    const float s = scale();
    plat::ui::Node& gear = *hud->buttonSetting->guiNode();
    EXPECT_TRUE(drawnIn(shot, gear.localToGlobal({8, 8}), gear.localToGlobal({56, 56})));
    bool white = false;
    for (float y = 14; y <= 50; y += 2)
        white = white || bright(shot->pixel(static_cast<int>(gear.localToGlobal({32, y}).x), static_cast<int>(gear.localToGlobal({32, y}).y)));
    EXPECT_TRUE(white) << "the gear's white ring";
    plat::ui::Node& coin = *hud->comBarCoin;
    EXPECT_TRUE(drawnIn(shot, coin.localToGlobal({0, 0}), coin.localToGlobal(coin.size())));
    plat::ui::Node& boss = *hud->bossHpBar;
    EXPECT_TRUE(boss.visible());
    EXPECT_TRUE(drawnIn(shot, boss.localToGlobal({0, 0}), boss.localToGlobal(boss.size())));
    ASSERT_EQ(hud->dropBoxList.size(), 1u);
    plat::ui::Node& arrow = *hud->dropBoxList[0].arrow;
    EXPECT_TRUE(arrow.visible());
    const V2 at = arrow.parent()->localToGlobal(arrow.xy());
    EXPECT_NEAR(at.x, windowW, 40 * s); // on the right edge, towards the target
    EXPECT_TRUE(drawnIn(shot, at - V2{32, 32} * s, at + V2{0, 32} * s));
}

TEST_P(HudShots, TowerDefenceAndClimbLayouts) {
    struct Case {
        const char* map;
        const char* name;
    };
    for (Case c : {Case{hudtest::kStartNowMap, "hud_tafang"}, Case{hudtest::kClimbMap, "hud_pata"}}) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(openHud(c.map));
        GameManager::pause(PauseFlag::debug);
        bf().frames(3);
        auto shot = shoot(c.name);
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        expectNear(hud->topLeft->localToGlobal({0, 0}), anchored({10, 10}, -1, -1));
        plat::ui::Node& gear = *hud->buttonSetting->guiNode();
        EXPECT_TRUE(drawnIn(shot, gear.localToGlobal({8, 8}), gear.localToGlobal({56, 56})));
        if (std::string(c.map) == hudtest::kStartNowMap) {
            EXPECT_TRUE(hud->groupBtnBuild->visibleOnStage() || hud->groupBtnBuild->effectiveVisible());
            plat::ui::Node& dial = *hud->comDayNight;
            EXPECT_TRUE(drawnIn(shot, dial.localToGlobal({0, 0}), dial.localToGlobal(dial.size())));
        } else {
            EXPECT_FALSE(hud->buttonOpenQuest->visible());
        }
        closeHud();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudShots, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
