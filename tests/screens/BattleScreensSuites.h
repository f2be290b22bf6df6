// The fixture classes of the suites that several screen groups' files share: one class per suite,
// so that every file's tests of a suite run on the same fixture.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "LvupHarness.h"
#include "platform/render/Renderer.h"

namespace battlescreens {

struct ScreenSize {
    int w, h;
};

// Layout checks: each test opens what it needs.
class BattleScreensLayout : public lvuptest::LvupTest {
  protected:
    BattleScreensLayout() { openOnSetUp = false; }
};

// Full-frame pictures at a window size; they go to the build folder.
class BattleScreensShots : public lvuptest::LvupTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    using V2 = plat::Vec2;
    BattleScreensShots() {
        windowW = GetParam().w;
        windowH = GetParam().h;
        openOnSetUp = false;
    }
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), windowW);
        EXPECT_EQ(shot->height(), windowH);
        const std::filesystem::path dir = std::filesystem::path(NW_BUILD_DIR) / "screenshots" / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng(
            (dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    // Some pixel of the box differs clearly from the others: something is drawn there.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 6; ++k)
            for (int j = 0; j <= 6; ++j) {
                const plat::Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6),
                                                    static_cast<int>(a.y + (b.y - a.y) * j / 6));
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    static bool drawnOn(const plat::TexturePtr& shot, plat::ui::Node& n) {
        return drawnIn(shot, n.localToGlobal({2, 2}), n.localToGlobal(n.size() - V2{2, 2}));
    }
    void expectNotBlank(const plat::TexturePtr& shot) {
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
    }
    // The screen rule: the layout's centre on the screen's centre.
    void expectCentred(PanelBase& p) {
        const V2 c = p.resNode->localToGlobal({512, 288});
        EXPECT_NEAR(c.x, windowW / 2.0f, 1.0f);
        EXPECT_NEAR(c.y, windowH / 2.0f, 1.0f);
    }
    void checkShot(const std::string& name, PanelBase& p, std::initializer_list<plat::ui::Node*> drawn) {
        GameManager::pause(PauseFlag::debug);
        bf().frames(40);
        auto shot = shoot(name);
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        expectCentred(p);
        for (plat::ui::Node* n : drawn) {
            ASSERT_NE(n, nullptr);
            EXPECT_TRUE(drawnOn(shot, *n)) << n->name();
        }
        GameManager::resume(PauseFlag::debug);
    }
};

} // namespace battlescreens
