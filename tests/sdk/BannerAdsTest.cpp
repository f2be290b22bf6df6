// The banner manager over a scripted banner source: placement, loads and their time-out, show
// counts, clicks, cool-downs and late answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/FakeAdChannels.h"
#include "sdk/KVConfig.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/SdkFixture.h"
#include "sdk/adv/KVAdvBannerManager.h"

using namespace KVSDK;
using nwtest::FakeAnswer;
using nwtest::FakeBannerChannel;
using plat::Json;

namespace {

// Drives the banner manager against a fake source whose answers each test sets: at once, held
// back, or failing. A handle made by watch() asks for a show, the manager loads and shows through
// the item shared by the handles of one argument, and the results come back as texts in the
// handle's event list. Time moves only by stepping frames, so tests check the countdowns after an
// exact number of ticks. Settings must be in place before the call or tick that reads them.
class BannerAds : public nwtest::SdkFixture {
  protected:
    BannerAds() {
        // The fakes are looked up by argument through a static call, and many tests reuse "b1", so
        // they are cleared both before and after a test.
        FakeBannerChannel::clearAll();
        // The manager is made before the half-second step, so its clock is already running when
        // that offset is added. Made later, the ticks would fall at another point of each
        // seconds() call.
        KVAdvBannerManager::Instance();
        step(30); // half a second: the manager's clock ticks in the middle of each step below
    }
    ~BannerAds() override { FakeBannerChannel::clearAll(); }

    // Replaces the earlier settings as a whole: an empty object brings the defaults back, which
    // the style table relies on between its cases.
    void settings(const Json& cfg) { KVConfig::setLocalJsonData(cfg); }
    // Sixty frames make one second. With the half-second offset from the constructor, seconds(n)
    // holds exactly n ticks.
    void seconds(int n) { step(60 * n); }

    // A handle with its events written down.
    struct Watched {
        std::shared_ptr<KVAdvBannerAd> ad;
        std::vector<std::string> events;
    };
    // The callbacks keep a plain pointer to the Watched object. It stays valid when the unique_ptr
    // is returned, because only the pointer moves, but the caller must hold the result for as long
    // as the banner may still report.
    std::unique_ptr<Watched> watch(const std::string& arg) {
        auto w = std::make_unique<Watched>();
        w->ad = KVAdvBannerManager::CreateBannerAd<FakeBannerChannel>(arg);
        Watched* p = w.get();
        w->ad->onShow([p] { p->events.push_back("show"); });
        w->ad->onError([p](const KVError& e) { p->events.push_back("error:" + e.errMsg); });
        w->ad->onClose([p] { p->events.push_back("close"); });
        return w;
    }
    static std::shared_ptr<KVBannerItem> item(const std::string& arg) {
        return KVAdvBannerManager::Instance().item(arg);
    }
};

using Strings = std::vector<std::string>;

TEST_F(BannerAds, StyleResolutionTable) {
    // A bare Style has height 0, while resolveStyle fills a missing height with 1, as the default
    // rows of the table show.
    EXPECT_EQ(bannerAd::Style{}.toString(), "x:0.5 y:0 width:1 height:0");
    const Json tags = {{"top", {{"x", 0.5}, {"y", 1}, {"width", 0.8}, {"height", 0.2}}},
                       {"*", {{"x", 0.1}, {"y", 0.2}}}};
    // The order is: layout in the data, the setting's entry for the tag, its "*" entry, then
    // defaults. A layout that is present but unusable does not fall back to the tag: with layout 5
    // and tag "top" the result is the defaults. Bad members are replaced one by one, so x "0.3"
    // gives 0.5 and a null height gives 1, while width 2 is kept.
    struct Case {
        const char* name;
        Json setting; // null: no setting
        Json data;
        bannerAd::Style want;
    } cases[] = {
        {"data layout first",
         tags,
         {{"tag", "top"}, {"layout", {{"x", 0.3}, {"y", 0.4}, {"width", 0.5}, {"height", 0.6}}}},
         {0.3, 0.4, 0.5, 0.6}},
        {"by tag", tags, {{"tag", "top"}}, {0.5, 1, 0.8, 0.2}},
        {"advId stands for a missing tag", tags, {{"advId", "top"}}, {0.5, 1, 0.8, 0.2}},
        {"star for other tags, defaults fill", tags, {{"tag", "side"}}, {0.1, 0.2, 1, 1}},
        {"star without a tag", tags, Json::object(), {0.1, 0.2, 1, 1}},
        {"no setting: defaults", nullptr, {{"tag", "top"}}, {0.5, 0, 1, 1}},
        {"setting as a text", plat::dumpJson(tags), {{"tag", "top"}}, {0.5, 1, 0.8, 0.2}},
        {"broken setting", "{oops", {{"tag", "top"}}, {0.5, 0, 1, 1}},
        {"members that are not numbers",
         tags,
         {{"layout", {{"x", "0.3"}, {"width", 2}, {"height", nullptr}}}},
         {0.5, 0, 2, 1}},
        {"layout that is not an object", tags, {{"tag", "top"}, {"layout", 5}}, {0.5, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that a case without a setting does not see the tags of the
        // case before it.
        settings(c.setting.is_null() ? Json::object()
                                     : Json{{"t_sdk_adv_banner_tags_style_setting", c.setting}});
        const bannerAd::Style s = KVAdvBannerManager::resolveStyle(c.data);
        EXPECT_EQ(s.toString(), c.want.toString()) << c.name;
    }
    // The resolved placement is what the source is shown with.
    settings({{"t_sdk_adv_banner_tags_style_setting", tags}});
    auto w = watch("b1");
    w->ad->show({{"tag", "top"}});
    EXPECT_EQ(FakeBannerChannel::of("b1")->lastStyle.toString(), "x:0.5 y:1 width:0.8 height:0.2");
}

TEST_F(BannerAds, FirstShowLoadsAtOnceThenShows) {
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    ASSERT_TRUE(fake);
    // Making a handle loads nothing; the first show starts the load.
    EXPECT_EQ(fake->loads, 0);
    w->ad->show(Json::object());
    // The fake answers inside the call unless told to hold, so load, show and event are all done
    // without a step.
    EXPECT_EQ(fake->loads, 1);
    EXPECT_EQ(fake->shows, 1);
    EXPECT_EQ(w->events, Strings{"show"});
    EXPECT_TRUE(item("b1")->hadshown);
    // One load is good for five shows and this show took the first: 5 - 1 = 4.
    EXPECT_EQ(item("b1")->remainShowNumber, 4);
    // The cool-down is 30 seconds when no setting gives another.
    EXPECT_EQ(item("b1")->remainRequestTime, 30);
}

TEST_F(BannerAds, ASilentLoadFailsAfterTwentySecondsAndALateAnswerIsIgnored) {
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    fake->loadAnswer = FakeAnswer::held;
    w->ad->show(Json::object());
    // The two checks stand on either side of the limit: nothing at 19 seconds, the error by 21.
    seconds(19);
    EXPECT_TRUE(w->events.empty());
    EXPECT_TRUE(item("b1")->isLoading);
    seconds(2);
    EXPECT_EQ(w->events, Strings{"error:加载超时"});
    EXPECT_FALSE(item("b1")->isLoading);
    // The fake still holds its answer and delivers it, but the item has already given up on that
    // load, so it neither becomes loaded nor shows, and the handle gets no second event.
    EXPECT_TRUE(fake->answerLoad());
    EXPECT_FALSE(item("b1")->loadSuccess);
    EXPECT_EQ(fake->shows, 0);
    EXPECT_EQ(w->events, Strings{"error:加载超时"});
}

TEST_F(BannerAds, ADestroyedItemsPendingTimeOutAndLateAnswerDoNothing) {
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    fake->loadAnswer = FakeAnswer::held;
    w->ad->show(Json::object());
    // Destroying while the load is pending removes the item from the manager and destroys the
    // source, without a close or error event for the handle.
    w->ad->destroy();
    EXPECT_EQ(fake->destroys, 1);
    EXPECT_FALSE(item("b1"));
    // Goes past the 20-second limit, so a time-out left behind by the destroyed item would show up
    // as an event.
    seconds(21);
    EXPECT_TRUE(fake->answerLoad());
    EXPECT_EQ(fake->shows, 0);
    EXPECT_TRUE(w->events.empty());
    // A new handle of the argument starts a new item.
    auto w2 = watch("b1");
    EXPECT_NE(FakeBannerChannel::of("b1"), fake);
}

TEST_F(BannerAds, AfterTheShowsOfOneBannerTheNextSecondAllowsAReload) {
    // Mode 1 lets the tick reload a visible banner by itself; mode 0 leaves the reload to the next
    // show. Each mode uses its own argument, and so a fresh item.
    for (int autoMode : {1, 0}) {
        settings({{"i_sdk_banner_autoRefresh_mode", autoMode}, {"i_sdk_adv_banner_cd", 2000}});
        const std::string arg = "b" + std::to_string(autoMode);
        auto w = watch(arg);
        auto fake = FakeBannerChannel::of(arg);
        // Four shows of the single load leave one of five. No time passes here, so neither the
        // cool-down nor the clock plays a part.
        for (int i = 0; i < 4; ++i) {
            w->ad->show(Json::object());
            w->ad->close();
        }
        seconds(3); // past the cool-down
        // The cool-down of 2000 ms is over, yet one show is left, so its end alone does not allow
        // a reload.
        EXPECT_FALSE(item(arg)->allowLoad());
        w->ad->show(Json::object()); // the fifth show, still visible
        EXPECT_EQ(fake->loads, 1);
        EXPECT_EQ(item(arg)->remainShowNumber, 0);
        seconds(1);
        // In mode 1 the reload may already have happened and started a new cool-down, so either
        // sign is accepted here; the next line tells the modes apart.
        EXPECT_TRUE(item(arg)->allowLoad() || fake->loads == 2) << autoMode;
        EXPECT_EQ(fake->loads, autoMode ? 2 : 1) << autoMode;
        if (!autoMode) {
            // The close must come first, since a placement that is still showing refuses another
            // show.
            w->ad->close();
            w->ad->show(Json::object());
            EXPECT_EQ(fake->loads, 2);
        }
        // Both ways end alike: the new load sets the count to 5 and its show takes one.
        EXPECT_EQ(item(arg)->remainShowNumber, 4) << autoMode;
    }
}

TEST_F(BannerAds, AClickAllowsAReloadInsideTheCoolDown) {
    settings({{"i_sdk_banner_autoRefresh_mode", 1}});
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    w->ad->show(Json::object());
    seconds(1);
    EXPECT_FALSE(item("b1")->allowLoad());
    EXPECT_EQ(item("b1")->remainRequestTime, 29);
    // With 29 seconds of cool-down left, the click alone turns allowLoad() true. The next tick
    // then reloads, and the reload clears the click so that it counts once.
    fake->userClick();
    EXPECT_TRUE(item("b1")->allowLoad());
    seconds(1);
    EXPECT_EQ(fake->loads, 2);
    EXPECT_FALSE(item("b1")->hadClick);
}

TEST_F(BannerAds, TheCoolDownIsWholeSeconds) {
    settings({{"i_sdk_adv_banner_cd", 15500}});
    // The setting is in milliseconds and the part below a second is dropped: 15500 gives 15, not
    // 16.
    EXPECT_EQ(KVBannerItem::requestCD(), 15);
    auto w = watch("b1");
    w->ad->show(Json::object());
    EXPECT_EQ(item("b1")->remainRequestTime, 15);
    seconds(2);
    EXPECT_EQ(item("b1")->remainRequestTime, 13);
    // The show time runs from its own 30 seconds, whatever the cool-down setting: 30 - 2 = 28.
    EXPECT_EQ(item("b1")->remainShowTime, 28);
}

TEST_F(BannerAds, ALateShowResultAfterACloseClosesTheSourceAndReportsNothing) {
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    fake->showAnswer = FakeAnswer::held;
    w->ad->show(Json::object());
    w->ad->close();
    // The close reaches the source at once, although its show has not been answered yet.
    EXPECT_EQ(fake->closes, 1);
    EXPECT_TRUE(fake->answerShow());
    // The late success means the source put its banner up after the close, so it is closed once
    // more. Without that second close the banner would stay on screen with no handle wanting it.
    EXPECT_EQ(fake->closes, 2);
    EXPECT_FALSE(item("b1")->hadshown);
    EXPECT_EQ(w->events, Strings{"close"});
}

TEST_F(BannerAds, ASecondShowOfAShowingPlacementIsRefused) {
    auto w1 = watch("b1");
    auto w2 = watch("b1");
    // Two handles of one argument share one item, so the second show meets the first one's showing
    // state. Only the refused handle hears of it.
    EXPECT_EQ(KVAdvBannerManager::Instance().bannerItemCache().size(), 1u);
    w1->ad->show(Json::object());
    w2->ad->show(Json::object());
    EXPECT_EQ(w1->events, Strings{"show"});
    EXPECT_EQ(w2->events, Strings{"error:正在播放中"});
}

TEST_F(BannerAds, ALoadedBannerShowsWithoutALoadAndAFailedOneReportsTheError) {
    auto w = watch("b1");
    auto fake = FakeBannerChannel::of("b1");
    w->ad->show(Json::object());
    w->ad->close();
    w->ad->show(Json::object());
    // The first load still has shows left after the close, so the second show uses it.
    EXPECT_EQ(fake->loads, 1);
    EXPECT_EQ(fake->shows, 2);
    w->ad->close();
    // A failed load: the error reaches the handle; the placement stays wanted and the next
    // successful load shows it.
    auto w2 = watch("b2");
    auto fake2 = FakeBannerChannel::of("b2");
    fake2->loadError = KVError(3, "no fill", "");
    w2->ad->show(Json::object());
    EXPECT_EQ(w2->events, Strings{"error:no fill"});
    EXPECT_TRUE(item("b2")->isShowing);
    fake2->loadError.reset();
    settings({{"i_sdk_banner_autoRefresh_mode", 1}});
    // 31 seconds go past the default cool-down of 30, and mode 1 lets a tick load again without a
    // new call to show().
    seconds(31);
    EXPECT_EQ(fake2->loads, 2);
    EXPECT_EQ(fake2->shows, 1);
}

TEST_F(BannerAds, ARestartedManagerAgesItemsOnceASecond) {
    KVSDK::KVRuntime::resetStatics();
    KVSDK::KVLog::setDebug(true);
    KVAdvBannerManager::Instance();
    step(30);
    auto w = watch("b1");
    w->ad->show(Json::object());
    seconds(3);
    // Three ticks take 30 down to 27. If the clock from before the reset still ran beside the new
    // one, the item would age twice a second and stand at 24.
    EXPECT_EQ(item("b1")->remainRequestTime, 27);
}

} // namespace
