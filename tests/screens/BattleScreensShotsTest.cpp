// Full-frame headless pictures of the end-of-run, pause and dialog screens over the fixture battle
// at the design size and on a wide screen: each screen is centred, shows drawn art and no frame is
// blank. The pictures go to the build folder.
#include <filesystem>
#include <set>

#include "RunendHarness.h"
#include "platform/render/Renderer.h"
#include "progression/mgrAlert.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_jieguo.h"
#include "screens/Panel_zanting.h"
#include "ui/CustomSettingToggle.h"
#include "ui/PanelDialog.h"

using V2 = plat::Vec2;
using plat::Color32;

namespace {

struct ScreenSize {
    int w, h;
};

class BattleScreensShots : public runendtest::RunendTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    BattleScreensShots() {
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
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6),
                                              static_cast<int>(a.y + (b.y - a.y) * j / 6));
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    static bool drawnOn(const plat::TexturePtr& shot, plat::ui::Node& n) {
        return drawnIn(shot, n.localToGlobal({2, 2}), n.localToGlobal(n.size() - V2{2, 2}));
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
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
        expectCentred(p);
        for (plat::ui::Node* n : drawn) {
            ASSERT_NE(n, nullptr);
            EXPECT_TRUE(drawnOn(shot, *n)) << n->name();
        }
        GameManager::resume(PauseFlag::debug);
    }
};

TEST_P(BattleScreensShots, ReviveGameOverResultPauseAndDialog) {
    offerVideos({Panel_fuhuo::ADV_NAME, Panel_gameover::ADV_NAME});
    ASSERT_TRUE(openHud());
    ASSERT_TRUE(hero()->addWeapon("8201"));
    ASSERT_TRUE(hero()->addWeapon("8202"));
    GameManager::totalCoin = 120;
    GameManager::killCount = 37;
    GameManager::curExpLevel = 6;

    hero()->setReviveValue(0);
    auto revive = Director::openPanel<Panel_fuhuo>();
    checkShot("revive", *revive, {revive->buttonRevieveAd.get(), revive->buttonClose.get()});
    revive->close(true);

    auto over = Director::openPanel<Panel_gameover>(std::any(false));
    bf().frames(38); // with the 41 frames of the shot, the bar at about two thirds
    checkShot("gameover", *over, {over->buttonAdCoin.get(), over->buttonClose.get()});
    EXPECT_GT(over->spriteAdCoinBar->fillAmount(), 0.0f);
    over->close(true);

    auto result = Director::openPanel<Panel_jieguo>(std::any(true));
    checkShot("result", *result, {result->buttonOk.get(), result->listSkill->getChildAt(0).get(),
                                  result->listInfo->getChildAt(0).get()});
    EXPECT_EQ(result->listSkill->numItems(), 2);
    result->close(true);

    auto pause = Director::openPanel<Panel_zanting>();
    checkShot("pause", *pause, {pause->buttonSound.get(), pause->buttonContinue.get(), pause->buttonBack.get()});
    pause->close(true);
    GameManager::resume(Panel_zanting::PAUSE_BIT);

    mgrAlert::alertDialog("Leave this run?", "Leave", [] {}, [] {});
    bf().frames(2);
    auto dialog = Director::findPanel<PanelDialog>();
    ASSERT_NE(dialog, nullptr);
    checkShot("dialog", *dialog, {dialog->button_yes.get(), dialog->button_no.get()});
}

INSTANTIATE_TEST_SUITE_P(Sizes, BattleScreensShots, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
