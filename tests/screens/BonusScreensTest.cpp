// The bonus box and the tap challenge: when the challenge is offered, how taps fill the bar and a
// pause drains it, the reward notices that hold the battle until the first is confirmed, and the
// bonus box's video and disposal.
#include <algorithm>

#include "ShopsHarness.h"
#include "progression/mItem.h"
#include "screens/Panel_gamebox.h"
#include "screens/Panel_gongxihuode.h"
#include "screens/Panel_guanxingdianji.h"
#include "services/ComNativeAd.h"
#include "ui/HudWidgets.h"

using shopstest::ShopsTest;
using Remote = db::tessel_db;

namespace {

// Every row's group number equals the digits in its id, 7900 to 7903. The tests below pay rewards
// with the item ids 7900 and 7901, while 7948 and 7949 have no row here.
constexpr const char* kSkills = R"([
  {"id": "s7900", "name": "n7900", "group": 7900, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7901", "name": "n7901", "group": 7901, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7902", "name": "n7902", "group": 7902, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7903", "name": "n7903", "group": 7903, "icon": "ui://icon/skill_prop_3"}
])";

class BonusScreens : public ShopsTest {
  protected:
    // An ASSERT in the base SetUp only returns from that function, so the fatal failure has to be
    // checked before going on. The rows are loaded before openHud because that call creates the
    // battle. The default reward is ten of item 7900, and a test that needs another one overwrites
    // both lists.
    void SetUp() override {
        ShopsTest::SetUp();
        if (HasFatalFailure()) return;
        nwtest::BattleFixture::useSkills(kSkills);
        ASSERT_TRUE(openHud());
        Remote::b_confuse_itemIds = {"7900"};
        Remote::b_confuse_amounts = {10};
    }
    // Opens the challenge directly, so the roll, the cooldown and the list checks of tryAlert play
    // no part. EXPECT is used because a function that returns a value cannot use ASSERT; callers
    // therefore assert the pointer themselves.
    std::shared_ptr<Panel_guanxingdianji> challenge() {
        auto p = openLoaded<Panel_guanxingdianji>();
        EXPECT_TRUE(p && p->spriteBar && p->buttonClick && p->buttonClose);
        return p;
    }
    // A tap, then `gap` frames (1/60 s each).
    void tap(Panel_guanxingdianji& p, int gap = 6) {
        // The default gap of 6 frames is 0.1 s, well under the 0.25 s after which the bar starts
        // to drain, so a series of these taps loses nothing between them.
        click(p.buttonClick.get());
        bf().frames(gap);
    }
    // Returns -1 without an item manager, so that a missing manager is not taken for an amount of
    // zero.
    int held(const std::string& item) { return mItem::Inst ? mItem::Inst->getItemAmount(item) : -1; }
};

// Two outcomes are checked apart: whether the screen opens and whether the cooldown starts. The
// freeze window, a failed roll and a running cooldown leave nextAlertTime alone. Bad lists or a
// zero count or duration come later in the sequence, so they open nothing but still start the
// cooldown.
TEST_F(BonusScreens, TheOfferFollowsTheFreezeTheRollTheCooldownAndTheLists) {
    struct Case {
        const char* what;
        float sinceStart;
        int ratio;
        float cooldownLeft; // nextAlertTime - now
        std::vector<std::string> ids;
        std::vector<int32_t> amounts;
        int count, duration;
        bool opens, cooldownStarts;
    };
    // Each refused row differs from the accepted "ratio 100" row in one respect. A cooldownLeft of
    // -1 puts nextAlertTime one second in the past. The first row is refused at 9.5 s after the
    // start, while a later test gets its offer at 10.5 s.
    const std::vector<Case> cases = {
        {"freeze window", 9.5f, 100, -1, {"7900"}, {10}, 12, 3, false, false},
        {"ratio 0", 30, 0, -1, {"7900"}, {10}, 12, 3, false, false},
        {"ratio 100", 30, 100, -1, {"7900"}, {10}, 12, 3, true, true},
        {"cooldown", 30, 100, 5, {"7900"}, {10}, 12, 3, false, false},
        {"unequal lists", 30, 100, -1, {"7900", "7901"}, {10}, 12, 3, false, true},
        {"empty lists", 30, 100, -1, {}, {}, 12, 3, false, true},
        {"tap count 0", 30, 100, -1, {"7900"}, {10}, 0, 3, false, true},
        {"duration 0", 30, 100, -1, {"7900"}, {10}, 12, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remote::b_confuse_click_ratio = c.ratio;
        Remote::b_confuse_itemIds = c.ids;
        Remote::b_confuse_amounts = c.amounts;
        Remote::b_confuse_continue_count = c.count;
        Remote::b_confuse_continue_duration = c.duration;
        // The clock is read once and no frame runs before the checks, so the new cooldown can be
        // compared with exactly now + 10.
        const float now = unscaledNow();
        Panel_guanxingdianji::startGameTime = now - c.sinceStart;
        Panel_guanxingdianji::nextAlertTime = now + c.cooldownLeft;
        const float before = Panel_guanxingdianji::nextAlertTime;
        Panel_guanxingdianji::tryAlert();
        EXPECT_EQ(openCount<Panel_guanxingdianji>(), c.opens ? 1 : 0);
        if (c.cooldownStarts)
            EXPECT_FLOAT_EQ(Panel_guanxingdianji::nextAlertTime, now + 10);
        else
            EXPECT_FLOAT_EQ(Panel_guanxingdianji::nextAlertTime, before);
        // The pause bit must follow the screen: a refused offer that still set it would hold the
        // battle with nothing on screen to release it.
        EXPECT_EQ((GameManager::pauseFlag & PauseFlag::guang_xing_dian_ji) != 0, c.opens);
        // An opened challenge is closed by its own button before the next row, since a leftover
        // screen or pause bit would spoil that row's counts.
        if (auto p = found<Panel_guanxingdianji>()) {
            ASSERT_TRUE(framesUntilLoaded(p));
            click(p->buttonClose.get());
            ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
        }
        EXPECT_EQ(GameManager::pauseFlag, 0);
    }
}

// With a ratio of 1 nearly every roll fails. The loop ends at the first opening or after 60 tries,
// so it covers the failed rolls and, if one comes, a successful one.
TEST_F(BonusScreens, AFailedRollStartsNoCooldown) {
    Remote::b_confuse_click_ratio = 1;
    Panel_guanxingdianji::startGameTime = unscaledNow() - 30;
    int failed = 0;
    for (int i = 0; i < 60 && openCount<Panel_guanxingdianji>() == 0; ++i) {
        // Zero lifts the cooldown and also serves as a marker: any other value after tryAlert
        // means that this call started a cooldown.
        Panel_guanxingdianji::nextAlertTime = 0;
        Panel_guanxingdianji::tryAlert();
        const bool opened = openCount<Panel_guanxingdianji>() == 1;
        EXPECT_EQ(Panel_guanxingdianji::nextAlertTime != 0, opened);
        failed += opened ? 0 : 1;
    }
    EXPECT_GT(failed, 0);
}

// The offer at time T sets the cooldown to T + 10, and the disposal about 9 s later moves it to
// about T + 19. The try 5 s after closing falls near T + 14, past the first limit, so only the
// disposal's cooldown can refuse it. Another 6 s makes 11 s since closing, and the offer comes
// again.
TEST_F(BonusScreens, NoSecondOfferWithinTheCooldownOfTheOfferOrOfItsDisposal) {
    Remote::b_confuse_click_ratio = 100;
    Panel_guanxingdianji::startGameTime = unscaledNow() - 10.5f;
    Panel_guanxingdianji::tryAlert();
    auto p = found<Panel_guanxingdianji>();
    ASSERT_TRUE(framesUntilLoaded(p));
    bf().frames(60 * 9);
    click(p->buttonClose.get());
    ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
    const float closedAt = unscaledNow();
    EXPECT_NEAR(Panel_guanxingdianji::nextAlertTime, closedAt + 10, 0.5f);
    bf().frames(60 * 5);
    Panel_guanxingdianji::tryAlert();
    EXPECT_EQ(openCount<Panel_guanxingdianji>(), 0);
    bf().frames(60 * 6);
    Panel_guanxingdianji::tryAlert();
    EXPECT_EQ(openCount<Panel_guanxingdianji>(), 1);
}

TEST_F(BonusScreens, TheDirectorWritesTheStartTimeAndItsItemChangeOffersTheChallenge) {
    // The battle was made during openHud: its creation time is the freeze window's start.
    EXPECT_GT(Panel_guanxingdianji::startGameTime, 0.0f);
    EXPECT_LE(Panel_guanxingdianji::startGameTime, unscaledNow());
    // A certain roll and no freeze leave the item change as the only thing needed. The test never
    // calls tryAlert itself, so an opening shows that addExp reached it through the director.
    Remote::b_confuse_click_ratio = 100;
    Remote::b_confuse_frezen_duration = 0;
    GameManager::Inst->addExp(1);
    ASSERT_TRUE(bf().framesUntil([&] { return openCount<Panel_guanxingdianji>() == 1; }, 60));
}

// It takes 13 taps in all. The first only starts the challenge: it hides the close button and
// leaves totalTime at 0. Each later tap adds 0.25 s, a twelfth of the bar, so 11 of them give
// 11/12 and the twelfth completes it.
TEST_F(BonusScreens, TheStartingTapAndTwelveFastTapsFillTheBar) {
    auto p = challenge();
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->timePerClick, 0.25f);
    EXPECT_FLOAT_EQ(p->spriteBar->fillAmount(), 0);
    tap(*p);
    EXPECT_TRUE(p->isStart);
    EXPECT_FALSE(p->buttonClose->visible());
    EXPECT_FLOAT_EQ(p->totalTime, 0);
    for (int i = 0; i < 11; ++i)
        tap(*p);
    EXPECT_NEAR(p->spriteBar->fillAmount(), 11.0f / 12, 1e-4f);
    EXPECT_EQ(openCount<Panel_gongxihuode>(), 0);
    // Only one frame is run here, to catch the hidden tap button and the notice while the
    // challenge is still closing.
    tap(*p, 1);
    EXPECT_FALSE(p->buttonClick->visible());
    EXPECT_EQ(openCount<Panel_gongxihuode>(), 1);
    ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
    // Still held until the notice is confirmed.
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::guang_xing_dian_ji, 0);
}

// After the starting tap, six counted taps give 6 * 0.25 = 1.5 s, half of the bar. The bar waits
// 0.25 s on the unscaled clock and then drains on the scaled one: 0.75 s at scale 1, 0.375 s at
// scale 2.
TEST_F(BonusScreens, APauseInTappingDrainsHalfABarInThreeQuartersOfScaledSeconds) {
    struct Case {
        float scale;
        float drain; // unscaled seconds for the half bar
    };
    for (Case c : {Case{1, 0.75f}, Case{2, 0.375f}}) {
        SCOPED_TRACE(c.scale);
        auto p = challenge();
        ASSERT_TRUE(p);
        tap(*p);
        for (int i = 0; i < 5; ++i)
            tap(*p);
        // A bare click without frames, so that the time read next is the time of this last tap.
        click(p->buttonClick.get());
        plat::Engine::get().time().setTimeScale(c.scale);
        const float last = unscaledNow();
        EXPECT_FLOAT_EQ(p->totalTime, 1.5f);
        bf().framesUntil([&] { return unscaledNow() >= last + 0.24f; });
        EXPECT_NEAR(p->spriteBar->fillAmount(), 0.5f, 1e-4f);
        // At nine tenths of the drain something must be left. The later check allows a tenth more
        // plus one frame, because the drain moves in whole frames.
        bf().framesUntil([&] { return unscaledNow() >= last + 0.25f + c.drain * 0.9f; });
        EXPECT_GT(p->spriteBar->fillAmount(), 0.0f);
        bf().framesUntil([&] { return unscaledNow() >= last + 0.25f + c.drain * 1.1f + 1.0f / 60; });
        EXPECT_FLOAT_EQ(p->spriteBar->fillAmount(), 0.0f);
        // An emptied bar does not put the challenge back to its state before the first tap.
        EXPECT_TRUE(p->isStart);
        // The time scale and the pause bit are global, so both are put back before the next scale
        // is tried.
        plat::Engine::get().time().setTimeScale(1);
        p->close(true);
        GameManager::resume(PauseFlag::guang_xing_dian_ji);
        bf().frames(1);
    }
}

// One notice opens per reward item. Confirming the first already releases the battle, although the
// second is still open.
TEST_F(BonusScreens, TwoRewardItemsOpenTwoNoticesAndTheBattleResumesAtTheFirstsDisposal) {
    Remote::b_confuse_itemIds = {"7900", "7901"};
    Remote::b_confuse_amounts = {5, 7};
    const int a = held("7900"), b = held("7901");
    auto p = challenge();
    ASSERT_TRUE(p);
    for (int i = 0; i < 13; ++i)
        tap(*p, 2);
    bf().frames(2);
    ASSERT_EQ(openCount<Panel_gongxihuode>(), 2);
    ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::guang_xing_dian_ji, 0);
    auto top = found<Panel_gongxihuode>();
    ASSERT_TRUE(framesUntilLoaded(top));
    click(top->buttonOk.get());
    bf().frames(2);
    EXPECT_EQ(openCount<Panel_gongxihuode>(), 1);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    auto second = found<Panel_gongxihuode>();
    ASSERT_TRUE(framesUntilLoaded(second));
    click(second->buttonOk.get());
    bf().frames(2);
    // The sum is compared, 5 + 7 = 12, so the test does not depend on which notice lies on top.
    EXPECT_EQ(held("7900") + held("7901"), a + b + 12);
}

// Neither id has a row, so no notice opens whose confirmation could release the battle. The
// challenge has to drop its own pause bit, and the moving gameTime shows that the battle really
// runs again.
TEST_F(BonusScreens, ACompletedChallengeWithoutRewardRowsReleasesTheBattleItself) {
    Remote::b_confuse_itemIds = {"7948", "7949"};
    Remote::b_confuse_amounts = {1, 2};
    auto p = challenge();
    ASSERT_TRUE(p);
    for (int i = 0; i < 13; ++i)
        tap(*p, 2);
    ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
    EXPECT_EQ(openCount<Panel_gongxihuode>(), 0);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    const float before = GameManager::Inst->gameTime;
    bf().frames(30);
    EXPECT_GT(GameManager::Inst->gameTime, before);
}

// A tap count of zero must give 0 s per tap and not a division by zero. tryAlert refuses this
// setting, so the screen is opened directly.
TEST_F(BonusScreens, WithoutATapCountTheBarNeverFillsAndCloseEndsIt) {
    Remote::b_confuse_continue_count = 0;
    auto p = challenge();
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->timePerClick, 0);
    click(p->buttonClose.get());
    ASSERT_TRUE(framesUntilClosed<Panel_guanxingdianji>());
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

// The screen outlives its battle here. The tap must stop before it starts anything and log its
// error exactly once.
TEST_F(BonusScreens, ATapAfterTheBattleIsGoneLogsAndDoesNothing) {
    auto p = challenge();
    ASSERT_TRUE(p);
    bf().endBattle();
    click(p->buttonClick.get());
    EXPECT_FALSE(p->isStart);
    EXPECT_EQ(errorsWith("a tap without a battle"), 1u);
    p->close(true);
}

// The callback runs when the box closes and records the state at that moment. The expected order
// is native block closed, box restarted, pause bit released last, so the bit still counts as held
// inside the callback.
TEST_F(BonusScreens, TheBonusBoxClosesItsBlockRestartsTheBoxThenReleasesTheBattle) {
    std::vector<std::string> order;
    std::shared_ptr<ComNativeAd> block;
    Seams::Panel_gamebox([&] {
        order.push_back(block && !block->node ? "block closed" : "block open");
        order.push_back("box restarted");
        order.push_back((GameManager::pauseFlag & PauseFlag::open_dialog) ? "1024 held" : "1024 clear");
    });
    auto box = found<Panel_gamebox>();
    ASSERT_TRUE(framesUntilLoaded(box));
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::open_dialog, 0);
    // The callback holds this variable by reference, so it sees the block although it was created
    // before the box had one.
    block = box->comAd;
    ASSERT_TRUE(block);
    EXPECT_TRUE(box->buttonAdLvup->visible());
    click(box->buttonClose.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gamebox>());
    EXPECT_EQ(order, (std::vector<std::string>{"block closed", "box restarted", "1024 held"}));
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

// The same box reached through the HUD widget, which hides itself on the click. The whole
// pauseFlag is compared, so no other bit may be set along the way.
TEST_F(BonusScreens, TheHudsFloatingBoxOpensTheBonusBox) {
    ASSERT_TRUE(hud && hud->comGameBox);
    hud->comGameBox->on_click_buttonClick();
    EXPECT_FALSE(hud->comGameBox->visible());
    auto box = found<Panel_gamebox>();
    ASSERT_TRUE(framesUntilLoaded(box));
    EXPECT_TRUE(Seams::callsOf("Panel_gamebox").empty());
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::open_dialog);
    click(box->buttonClose.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gamebox>());
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

// Only a success for the box's own advert point counts. A failed video and a success for another
// point both leave the box open and the level-up screen unreached.
TEST_F(BonusScreens, TheLevelUpVideoOpensTheLevelUpScreenAndClosesTheBox) {
    offerAdverts({Panel_gamebox::AD_FREE_LVUP, "rnd_shop_skill"});
    int reached = 0;
    // The wrapper counts the call and then forwards it to the previous entry. That entry is
    // captured by value, since calling through the seam again would run the wrapper itself without
    // end.
    auto entry = Seams::Panel_shengji;
    Seams::Panel_shengji = [&, entry](std::any ctx) {
        ++reached;
        if (entry) entry(std::move(ctx));
    };
    int restarted = 0;
    Seams::Panel_gamebox([&] { ++restarted; });
    auto box = found<Panel_gamebox>();
    ASSERT_TRUE(framesUntilLoaded(box));
    click(box->buttonAdLvup.get());
    answer(Panel_gamebox::AD_FREE_LVUP, 0);
    bf().frames(3);
    EXPECT_EQ(openCount<Panel_gamebox>(), 1) << "a failed video leaves the box open";
    EXPECT_EQ(reached, 0);
    // The failed video used up the first request, so the button is clicked again before the next
    // answers.
    click(box->buttonAdLvup.get());
    answer("rnd_shop_skill");
    bf().frames(3);
    EXPECT_EQ(reached, 0) << "another point's success";
    answer(Panel_gamebox::AD_FREE_LVUP);
    ASSERT_TRUE(framesUntilClosed<Panel_gamebox>());
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(restarted, 1);
    EXPECT_EQ(GameManager::pauseFlag & PauseFlag::open_dialog, 0);
    // The seam is static and the wrapper refers to locals of this test, so the previous entry is
    // put back.
    Seams::Panel_shengji = entry;
}

} // namespace
