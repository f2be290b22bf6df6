// The end of a run: the revive offer's sequence, the game-over bar's multiplier on unscaled time,
// its video paying once (and the tower-defence figure paid on load), the result's cells per mode,
// climb titles and statistics, and the order of what the result's OK does.
#include <algorithm>

#include "RunendHarness.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/core/Engine.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_jieguo.h"
#include "services/SdkStandin.h"
#include "services/mgrChannel.h"

namespace {

using runendtest::RunendTest;

// Builds an expected text by filling one value into the language entry, so the tests follow the
// table's wording instead of repeating it.
std::string lang(const char* id, const std::string& value) {
    return plat::Fmt::format(mgrLanguage::get(id), value);
}

// Fixture for the chain from death through revive offer and game over to the result. Its helpers
// measure the bar, count panels by name and edit map rows.
class RunEndScreens : public RunendTest {
  protected:
    // Engine time that neither pausing nor the time scale affects, the same clock the bar's
    // startTime is compared with.
    float unscaledNow() { return engine().time().unscaledTime(); }
    // Frames until the bar has run for `seconds` of unscaled time.
    void runBar(Panel_gameover& p, float seconds) {
        // Measured from the panel's own start, so frames spent opening it count too. The wait
        // gives up after 600 frames, and a failure ends only this helper.
        ASSERT_TRUE(bf().framesUntil([&] { return unscaledNow() - p.startTime >= seconds; }, 600));
    }
    std::string countText(Panel_gameover& p) { return p.buttonAdCoin->getChild("count")->text(); }
    // Counts the open panels of one name over all layers. Empty entries and panels already
    // disposed but still on a stack are skipped, and duplicates show up, which findPanel alone
    // would not reveal.
    static size_t openCount(const std::string& name) {
        size_t n = 0;
        for (int l = 0; l < PANEL_LAYER::COUNT; ++l)
            for (const auto& p : Director::stack(l))
                if (p && !p->isDisposed() && p->PANEL_NAME() == name) ++n;
        return n;
    }
    // The map row with its statistics id set (restored after the test).
    static void setGameStatis(const std::string& mapId, int id) {
        // Works on a copy of the row and stores it back whole. The map id has to exist, since the
        // looked-up row is dereferenced unchecked.
        db_d::map_db row = *db::get_map_db(mapId);
        row.gameStatis = id;
        db::get_map_db_map().set(mapId, row);
    }
};

TEST_F(RunEndScreens, FreeReviveThenAdvertRevivesThenGameOver) {
    // The video is on offer from the start, yet the first death must still show only the free
    // revive.
    offerVideos({Panel_fuhuo::ADV_NAME});
    ASSERT_TRUE(openHud());
    hero()->setReviveValue(1);
    ASSERT_EQ(GameManager::adRevieveCount, 2);

    // First death: the free revive, half health.
    killHero();
    auto offer = Director::findPanel<Panel_fuhuo>();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->buttonRevieve->visible());
    EXPECT_FALSE(offer->buttonRevieveAd->visible());
    click(*offer->buttonRevieve);
    settle();
    EXPECT_TRUE(offer->isDisposed());
    EXPECT_EQ(hero()->reviveValue(), 0);
    EXPECT_NEAR(hero()->leftHpPercent(), 0.5f, 1e-4f);
    // The offer's pause bit has to be gone again, or the revived hero would stand in a frozen run.
    EXPECT_FALSE(paused(128));

    // Two advert revives at full health; a failed video leaves the offer open.
    for (int left : {1, 0}) {
        // The number of advert revives expected after this round: it goes from 2 to 1, then from 1
        // to 0.
        SCOPED_TRACE(left);
        killHero();
        offer = Director::findPanel<Panel_fuhuo>();
        ASSERT_NE(offer, nullptr);
        EXPECT_FALSE(offer->buttonRevieve->visible());
        EXPECT_TRUE(offer->buttonRevieveAd->visible());
        // The first tap gets a failed video: the offer stays and the count is still left + 1. Only
        // the second tap revives and takes one off.
        failNextVideo();
        click(*offer->buttonRevieveAd);
        settle();
        ASSERT_FALSE(offer->isDisposed());
        EXPECT_EQ(GameManager::adRevieveCount, left + 1);
        click(*offer->buttonRevieveAd);
        settle();
        EXPECT_TRUE(offer->isDisposed());
        EXPECT_EQ(GameManager::adRevieveCount, left);
        EXPECT_NEAR(hero()->leftHpPercent(), 1.0f, 1e-4f);
        EXPECT_FALSE(paused(128));
    }

    // Nothing left: straight to game over, lost.
    killHero();
    // With both kinds used up, the offer is not even opened.
    EXPECT_EQ(Director::findPanel<Panel_fuhuo>(), nullptr);
    auto over = Director::findPanel<Panel_gameover>();
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(over->success);
}

TEST_F(RunEndScreens, AnInactiveReviveForwardsAtOnceToALostGameOver) {
    ASSERT_TRUE(openHud());
    // No free revive, and no video offered in this test, so neither way back is open.
    hero()->setReviveValue(0);
    // The director itself skips the offer.
    killHero();
    EXPECT_EQ(Director::findPanel<Panel_fuhuo>(), nullptr);
    ASSERT_EQ(openCount("Panel_gameover"), 1u);
    // Closed so that the game over found further down can only come from the offer itself.
    Director::findPanel<Panel_gameover>()->close(true);
    // Opened anyway, the offer forwards at once.
    auto offer = Director::openPanel<Panel_fuhuo>();
    settle();
    EXPECT_TRUE(offer->isDisposed());
    auto over = Director::findPanel<Panel_gameover>();
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(over->success);
}

TEST_F(RunEndScreens, TheBarOffersItsMultiplierOnUnscaledTime) {
    offerVideos({Panel_gameover::ADV_NAME});
    ASSERT_TRUE(openHud());
    // Ten coins make the shown sum easy to follow: multiplier 4 has to read "+40".
    GameManager::totalCoin = 10;
    struct Case {
        float seconds;
        int multiplier;
    };
    // Moments on the bar with the multiplier due there. The steps after the first lie close
    // together, with x3, x4 and x5 all met between 1.1 and 1.4 seconds.
    const Case cases[] = {{0.5f, 2}, {1.1f, 3}, {1.3f, 4}, {1.4f, 5}};
    // The same moments are tried at normal speed, while paused and at double speed, and have to
    // give the same multipliers every time.
    enum class Clock { Running, Paused, Double };
    for (Clock clock : {Clock::Running, Clock::Paused, Clock::Double}) {
        SCOPED_TRACE(int(clock));
        if (clock == Clock::Paused) GameManager::pause(128);
        if (clock == Clock::Double) {
            // Releases the pause of the round before, so that this round tests the time scale
            // alone.
            GameManager::resume(128);
            engine().time().setTimeScale(2);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.seconds);
            auto over = Director::openPanel<Panel_gameover>(std::any(false));
            ASSERT_TRUE(over->isStart);
            EXPECT_EQ(over->textAwardCoin->text(), "");
            runBar(*over, c.seconds);
            // rateIndex counts from zero while the lowest multiplier is 2, so index 1 stands for
            // x3.
            EXPECT_EQ(over->rateIndex + 2, c.multiplier);
            EXPECT_EQ(over->buttonAdCoin->title(), mgrLanguage::get("50") + std::to_string(c.multiplier));
            EXPECT_EQ(countText(*over), "+" + std::to_string(10 * c.multiplier));
            // The expected fill comes from the panel's own barFill, so this checks that the bar is
            // fed with unscaled time, not the shape of the curve.
            EXPECT_NEAR(over->spriteAdCoinBar->fillAmount(), Panel_gameover::barFill(unscaledNow() - over->startTime),
                        0.05f);
            over->close(true);
        }
    }
    // Back to normal speed once all rounds are done.
    engine().time().setTimeScale(1);
}

TEST_F(RunEndScreens, TheVideoPaysOnceAtTheStoppedMultiplier) {
    offerVideos({Panel_gameover::ADV_NAME});
    ASSERT_TRUE(openHud());
    GameManager::totalCoin = 10;
    const int before = coins();
    auto over = Director::openPanel<Panel_gameover>(std::any(false));
    // At 1.15 seconds the bar stands on x3, which is rateIndex 1.
    runBar(*over, 1.15f);
    // A failed video leaves the offer, stopped at its multiplier.
    failNextVideo();
    click(*over->buttonAdCoin);
    // The tap itself stops the bar, before the video has led to anything. After the failure it
    // must not start again, or a retry could land on another multiplier.
    EXPECT_FALSE(over->isStart);
    ASSERT_EQ(over->rateIndex, 1);
    settle(90);
    EXPECT_EQ(over->rateIndex, 1);
    EXPECT_TRUE(over->groupAdCoin->visible());
    EXPECT_EQ(coins(), before);
    // The stand-in's success, then a second success for the same point.
    click(*over->buttonAdCoin);
    settle();
    // A repeated success for one video must not pay a second time.
    answer(Panel_gameover::ADV_NAME, 1);
    settle();
    // The video pays the part beyond the coins already earned: 10 at x3 is 30, of which 20 are
    // new, and the total then shows 30.
    EXPECT_EQ(coins() - before, 20);
    EXPECT_EQ(GameManager::totalCoin, 30);
    EXPECT_FALSE(over->groupAdCoin->visible());
    EXPECT_EQ(over->textAwardCoin->text(), lang("3", "30"));
    EXPECT_FALSE(over->textDay->visible());
}

TEST_F(RunEndScreens, TowerDefencePaysTheShownFigureOnLoadAndTheVideoTheRest) {
    // The round without a video comes first, as the offer made for the second round is not taken
    // back in between.
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video);
        if (video) offerVideos({Panel_gameover::ADV_NAME});
        ASSERT_TRUE(openHud(nwtest::kTaFangMap));
        GameManager::totalCoin = 50;
        const int before = coins();
        auto over = Director::openPanel<Panel_gameover>(std::any(true));
        settle();
        // In this mode the 50 coins are paid by opening the screen, without any tap.
        EXPECT_EQ(coins() - before, 50);
        EXPECT_EQ(over->textDay->text(), lang("1", "1"));
        EXPECT_EQ(over->groupAdCoin->visible(), video);
        if (video) {
            runBar(*over, 1.15f); // x3
            click(*over->buttonAdCoin);
            settle();
            // The load paid 50 and the video adds the other 100, so x3 comes to 150 and not to
            // 200.
            EXPECT_EQ(coins() - before, 150);
        }
        // More time passes to show that nothing is paid late or twice.
        settle(60);
        EXPECT_EQ(coins() - before, video ? 150 : 50);
        closeHud();
    }
}

// Without a video on offer the bar never starts and its group is hidden, but the close button
// still leads on.
TEST_F(RunEndScreens, GameOverWithoutTheVideoStillLeadsToTheResult) {
    ASSERT_TRUE(openHud());
    auto over = Director::openPanel<Panel_gameover>(std::any(true));
    settle();
    EXPECT_FALSE(over->groupAdCoin->visible());
    EXPECT_FALSE(over->textAwardCoin->visible());
    EXPECT_FALSE(over->isStart);
    click(*over->buttonClose);
    settle();
    EXPECT_TRUE(over->isDisposed());
    auto result = Director::findPanel<Panel_jieguo>();
    ASSERT_NE(result, nullptr);
    // The win handed to the game over has to reach the result unchanged.
    EXPECT_TRUE(result->success);
}

TEST_F(RunEndScreens, ResultCellsTitlesAndStatisticsPerMode) {
    // The battle map gets an id as well, so its silence below is due to the mode and not to a
    // missing id.
    setGameStatis(nwtest::kBattleMap, 7851);
    setGameStatis(nwtest::kTaFangMap, 7852);
    setGameStatis(hudtest::kClimbMap, 7853);
    // A map and an outcome, with the third cell, the title and the leading statistics fields they
    // should produce.
    struct Case {
        const char* map;
        bool success;
        std::string cell2, title;
        std::vector<std::string> statistics; // empty: none sent
    };
    // The third cell depends on the mode: the level in a battle, other texts in tower defence and
    // the climb. Only the climb's title tells a win from a loss, while its statistics are the same
    // for both.
    const Case cases[] = {
        {nwtest::kBattleMap, true, lang("5", "4"), "Result", {}},
        {nwtest::kTaFangMap, false, lang("4", "1"), "Result", {"commonEvent", "7852", "1", "0"}},
        {hudtest::kClimbMap, true, lang("1005", "1"), "恭喜通关", {"commonEvent", "7853", "1", "0"}},
        {hudtest::kClimbMap, false, lang("1005", "1"), "通关失败", {"commonEvent", "7853", "1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.map << " " << c.success);
        ASSERT_TRUE(openHud(c.map));
        // The fraction is dropped, not rounded: 75.9 seconds have to read 01:15.
        GameManager::gameTime = 75.9f;
        GameManager::totalCoin = 12;
        GameManager::curExpLevel = 4;
        GameManager::killCount = 7;
        // Forgets what opening the run has sent, so only the result's own statistics are counted.
        bf().clearStatistics();
        auto result = Director::openPanel<Panel_jieguo>(std::any(c.success));
        settle();
        ASSERT_EQ(result->listInfo->numItems(), 4);
        std::vector<std::string> cells;
        for (int i = 0; i < 4; ++i)
            cells.push_back(std::dynamic_pointer_cast<plat::ui::Button>(result->listInfo->getChildAt(i))->title());
        EXPECT_EQ(cells, (std::vector<std::string>{lang("2", "01:15"), lang("3", "12"), c.cell2, lang("6", "7")}));
        // The four cells use indexes 0 to 3; the first index past them gives this text.
        EXPECT_EQ(Panel_jieguo::infoText(4), "None");
        EXPECT_EQ(result->textTitle->text(), c.title);
        EXPECT_EQ(result->spriteRole->url(), "ui://icon/role_1001");
        std::vector<std::vector<std::string>> sent;
        // Other kinds of statistics may be sent as well, so only the "commonEvent" entries are
        // kept.
        for (const auto& s : bf().statistics())
            if (!s.empty() && s[0] == "commonEvent") sent.push_back(s);
        if (c.statistics.empty()) {
            EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
        } else {
            // Exactly one entry; the assertion also protects the access to sent[0] that follows.
            ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(sent);
            // Compares only as many fields as the case lists, so the entry may carry more after
            // them.
            EXPECT_TRUE(std::equal(c.statistics.begin(), c.statistics.end(), sent[0].begin()))
                << ::testing::PrintToString(sent[0]);
        }
        result->close(true);
        closeHud();
    }
}

TEST_F(RunEndScreens, WeaponsAreRankedByDamage) {
    ASSERT_TRUE(openHud());
    ASSERT_TRUE(hero()->addWeapon("8201"));
    ASSERT_TRUE(hero()->addWeapon("8202"));
    ASSERT_TRUE(hero()->addWeapon("8203"));
    std::vector<EntityWeapon*> ws;
    for (EntityBase* e : GameManager::allWeapon)
        if (auto* w = dynamic_cast<EntityWeapon*>(e)) ws.push_back(w);
    // At least the three added here; the hero may already have carried others.
    ASSERT_GE(ws.size(), 3u);
    // Frozen, so the weapons add nothing while the screen is up.
    GameManager::pause(128);
    // Damage rises along the list and the first weapon is then lifted to 50. Three weapons hold
    // 50, 11 and 12 and must come out as 50, 12, 11, which is neither the list's order nor its
    // reverse.
    double d = 10;
    for (EntityWeapon* w : ws) w->totalDamage = d++;
    ws[0]->totalDamage = 50;
    auto result = Director::openPanel<Panel_jieguo>(std::any(true));
    settle();
    ASSERT_EQ(result->weapons.size(), ws.size());
    ASSERT_EQ(result->listSkill->numItems(), static_cast<int>(ws.size()));
    EXPECT_EQ(result->weapons.front(), ws[0]);
    // Neighbours may be equal but must not rise.
    for (size_t i = 1; i < result->weapons.size(); ++i)
        EXPECT_GE(result->weapons[i - 1]->totalDamage, result->weapons[i]->totalDamage);
    GameManager::resume(128);
}

TEST_F(RunEndScreens, OkEndsTheRunInOrder) {
    // These settings let the review request come up when the run ends, so its place in the order
    // can be checked.
    db::tessel_db::pop_review_ratio = 100;
    mgrChannel::review_data.enable = true;
    mgrChannel::review_data.today = true;
    ASSERT_TRUE(openHud());
    std::vector<std::string> order;
    // True between the destroy call and the moment the manager is really gone, when Inst still
    // points to it.
    auto destroying = [] { return GameManager::Inst && GameManager::Inst->object().isMarkedForDestroy(); };
    // Owner for the two registrations, always valid, so that both can be removed with one call.
    struct Listener : IEventListener {
        bool isListenerValid() const override { return true; }
    } owner;
    KVEventDispatcher::RegisterEvent(MSG::CLOSE_LVUP_PANEL, &owner, [&](const std::any&) {
        // The suffix records whether the run was already being destroyed when the event arrived.
        order.push_back(std::string("CLOSE_LVUP_PANEL") + (destroying() ? " after destroy" : ""));
    });
    KVEventDispatcher::RegisterEvent(MSG::GAME_FINISH, &owner, [&](const std::any&) { order.push_back("GAME_FINISH"); });
    // Stands in for the main menu and notes when it is called. At that moment the review request
    // must not have been received yet.
    Seams::Panel_zhuejiemian = [&] {
        order.push_back("menu");
        EXPECT_EQ(bf().standin->countReceived("/c/openReview"), 0u);
    };
    auto result = Director::openPanel<Panel_jieguo>(std::any(false));
    settle();
    click(*result->buttonOk);
    // Compared without settling after the tap, so the whole sequence belongs to the tap and is not
    // spread over later frames.
    EXPECT_EQ(order, (std::vector<std::string>{"CLOSE_LVUP_PANEL after destroy", "GAME_FINISH", "menu"}));
    EXPECT_TRUE(log.contains("---> openReview"));
    KVEventDispatcher::RemoveEvent(&owner);
    Seams::reset();
    // The HUD closes on "GAME_FINISH"; its second destroy call does nothing.
    settle();
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_TRUE(result->isDisposed());
}

// A run that is already won stays won: the later death brings neither a second game over nor the
// revive that is still available.
TEST_F(RunEndScreens, AWinThenADeathOpensOneGameOverAndNoRevive) {
    ASSERT_TRUE(openHud());
    hero()->setReviveValue(1);
    gm().gameOver(true);
    settle();
    // Leaves the game over of the win open for a while, so the death arrives well after it and not
    // in the same moment.
    bf().frames(120);
    hero()->dead();
    bf().frames(30);
    EXPECT_EQ(openCount("Panel_gameover"), 1u);
    EXPECT_EQ(openCount("Panel_fuhuo"), 0u);
    EXPECT_TRUE(Director::findPanel<Panel_gameover>()->success);
}

} // namespace
