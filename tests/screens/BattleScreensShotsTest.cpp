// Full-frame headless pictures of the end-of-run, pause and dialog screens over the fixture battle
// at the design size and on a wide screen: each screen is centred, shows drawn art and no frame is
// blank. The pictures go to the build folder.
#include <filesystem>
#include <set>

#include "BattleScreensSuites.h"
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

using battlescreens::BattleScreensShots;
using battlescreens::ScreenSize;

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
