// The native manager over a scripted native source: shared data, waiting loads, show counts,
// reload rules and the "/c/openNativeAdvResult" message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/FakeAdChannels.h"
#include "sdk/KVConfig.h"
#include "sdk/KVSdkManager.h"
#include "sdk/SdkFixture.h"
#include "sdk/adv/KVAdvNativeManager.h"

using namespace KVSDK;
using nwtest::FakeAnswer;
using nwtest::FakeNativeChannel;
using plat::Json;

namespace {

using Strings = std::vector<std::string>;

// Drives the native ad manager against a fake source whose load answers can be held back or made
// to fail. Handles of one argument share an item, which holds the loaded data, the handles waiting
// for it and the countdowns. Results come out in two ways, as events on the handle and as result
// messages in the communication log, and many tests compare both. Whether a handle is of the game
// or the sdk type matters for reloads, since a showing game handle holds them off.
class NativeAds : public nwtest::SdkFixture {
  protected:
    NativeAds() {
        FakeNativeChannel::clearAll();
        // Made before the half-second step, so that the ticks fall between the checks and not on
        // them.
        KVAdvNativeManager::Instance();
        step(30); // half a second: the manager's clock ticks in the middle of each step below
    }
    ~NativeAds() override { FakeNativeChannel::clearAll(); }

    void settings(const Json& cfg) { KVConfig::setLocalJsonData(cfg); }
    void seconds(int n) { step(60 * n); }

    struct Watched {
        std::shared_ptr<KVAdvNativeAd> ad;
        std::vector<std::string> events;
    };
    // The type defaults to game. Tests that need reload rules to apply while a handle is showing
    // pass sdk instead.
    std::unique_ptr<Watched> watch(const std::string& arg,
                                   KVAdvNativeAdShowType type = KVAdvNativeAdShowType::game) {
        auto w = std::make_unique<Watched>();
        w->ad = KVAdvNativeManager::CreateNativeAd<FakeNativeChannel>(arg, KVAdvEnum::AdvType::embed, type);
        // The callbacks write through this plain pointer, so the returned object must be kept
        // while the ad can still report.
        Watched* p = w.get();
        w->ad->onShow([p] { p->events.push_back("show"); });
        w->ad->onError([p](const KVError& e) { p->events.push_back("error:" + e.errMsg); });
        w->ad->onClick([p] { p->events.push_back("click"); });
        w->ad->onClose([p] { p->events.push_back("close"); });
        return w;
    }
    static std::shared_ptr<KVNativeItem> item(const std::string& arg) {
        return KVAdvNativeManager::Instance().item(arg);
    }
    // The "/c/openNativeAdvResult" texts sent so far.
    static Strings sent() {
        Strings out;
        for (const Json& e : KVSdkManager::communicationLog()) {
            // An entry without a "log" member reads as an empty text and is skipped by the search
            // below.
            const std::string t = e.value("log", "");
            if (t.find("/c/openNativeAdvResult") != std::string::npos) out.push_back(t);
        }
        return out;
    }
};

TEST_F(NativeAds, OpenResultGoldenTexts) {
    auto w = watch("n1");
    w->ad->show({{"advId", "feed"}, {"userData", "u7"}});
    EXPECT_EQ(w->events, Strings{"show"});
    auto fail = watch("n2");
    // The error is set before the show, because the fake answers the load inside that call.
    FakeNativeChannel::of("n2")->loadError = KVError(4, "no fill", "");
    fail->ad->show({{"advId", "feed2"}, {"tag", "bottom"}});
    EXPECT_EQ(fail->events, Strings{"error:no fill"});
    // Compared as whole texts, so the order of members counts too. The first show gave no tag, and
    // its advId "feed" stands in for it. A failure has code 0, the error's text as msg, and the
    // full set of data members, each empty.
    const Strings want = {
        R"({"cmd":"/c/openNativeAdvResult","data":{"code":1,"msg":"播放成功","userData":"u7","advId":"feed",)"
        R"("tag":"feed","nativeType":"embed","nativeData":{"title":"Sky Ferry","desc":"Cross the clouds",)"
        R"("icon":"https://ads.example/icon.png","url":"https://ads.example/ferry","targetTitle":"Install",)"
        R"("adSource":"fake"}}})",
        R"({"cmd":"/c/openNativeAdvResult","data":{"code":0,"msg":"no fill","userData":"","advId":"feed2",)"
        R"("tag":"bottom","nativeType":"embed","nativeData":{"title":"","desc":"","icon":"","url":"",)"
        R"("targetTitle":"","adSource":""}}})",
    };
    EXPECT_EQ(sent(), want);
}

TEST_F(NativeAds, NativeTextsThatAreNotTextsBecomeEmpty) {
    // A number, a null, an object and a missing member each become an empty text, so the output
    // has the same members whatever came in.
    const KVAdvNativeData d =
        KVAdvNativeData::fromJson({{"title", "T"}, {"desc", 5}, {"icon", nullptr}, {"url", {{"a", 1}}}});
    EXPECT_EQ(plat::dumpJson(d.toJson()),
              R"({"title":"T","desc":"","icon":"","url":"","targetTitle":"","adSource":""})");
}

TEST_F(NativeAds, TwoGameHandlesShowingHoldOffEveryReload) {
    // Automatic refresh with a cool-down of one second: the ten seconds below would be ample for a
    // reload if no game handle were showing.
    settings({{"i_sdk_native_autoRefresh_mode", 1},
              {"i_sdk_adv_native_life_time", 1000},
              {"i_sdk_native_autoRefresh_intervals", 1}});
    auto a = watch("n1");
    auto b = watch("n1");
    auto fake = FakeNativeChannel::of("n1");
    a->ad->show(Json::object());
    b->ad->show(Json::object());
    EXPECT_EQ(fake->loads, 1);
    // The second handle is served from the data already loaded, without another load or another
    // show by the source.
    EXPECT_EQ(fake->shows, 1);
    seconds(10);
    EXPECT_EQ(fake->loads, 1);
    a->ad->close();
    seconds(3);
    // One of the two game handles is still showing, which is enough to hold the reload off.
    EXPECT_EQ(fake->loads, 1);
    b->ad->close();
    seconds(1);
    // With the last game handle closed, the very next tick reloads.
    EXPECT_EQ(fake->loads, 2);
    // The reload brings no second show event to a handle that has closed.
    EXPECT_EQ(a->events, (Strings{"show", "close"}));
}

TEST_F(NativeAds, ASecondLoadWaitsForTheRunningOneAndGetsTheSameData) {
    auto a = watch("n1");
    auto b = watch("n1", KVAdvNativeAdShowType::sdk);
    auto fake = FakeNativeChannel::of("n1");
    fake->loadAnswer = FakeAnswer::held;
    a->ad->show({{"advId", "a"}});
    b->ad->show({{"advId", "b"}});
    EXPECT_EQ(fake->loads, 1);
    // The list holds the first caller as well as the one that joined the running load.
    EXPECT_EQ(item("n1")->loadingActionList.size(), 2u);
    // The title differs from the usual sample, so finding it in the second message proves that the
    // waiting handle got this load's data.
    EXPECT_TRUE(fake->answerLoadWith(FakeNativeChannel::sampleData("Lantern Post")));
    EXPECT_EQ(a->events, Strings{"show"});
    EXPECT_EQ(b->events, Strings{"show"});
    ASSERT_EQ(sent().size(), 2u);
    // Waiting handles are answered in the order they asked.
    EXPECT_NE(sent()[0].find(R"("advId":"a")"), std::string::npos);
    EXPECT_NE(sent()[1].find(R"("title":"Lantern Post")"), std::string::npos);
    EXPECT_TRUE(item("n1")->loadingActionList.empty());
}

TEST_F(NativeAds, CachedDataAnswersAtOnceAndCountsTheShow) {
    auto a = watch("n1", KVAdvNativeAdShowType::sdk);
    auto fake = FakeNativeChannel::of("n1");
    a->ad->show(Json::object());
    a->ad->close();
    // A load gives five shows and the first takes one: 5 - 1 = 4. Closing the handle keeps the
    // data, so the next handle needs no load.
    EXPECT_EQ(item("n1")->remainShowNumber, 4);
    auto b = watch("n1", KVAdvNativeAdShowType::sdk);
    b->ad->show(Json::object());
    EXPECT_EQ(b->events, Strings{"show"});
    EXPECT_EQ(fake->loads, 1);
    EXPECT_EQ(fake->shows, 1); // the source's own show only for the first show of the data
    EXPECT_EQ(item("n1")->remainShowNumber, 3);
}

TEST_F(NativeAds, ShowsPastTheCountGoBelowZeroAndHoldTheData) {
    settings({{"i_sdk_adv_native_life_time", 2000}, {"i_sdk_native_autoRefresh_intervals", 100}});
    std::vector<std::unique_ptr<Watched>> shown;
    for (int i = 0; i < 6; ++i) {
        // With game handles allowLoad() would be false just because they are showing, which would
        // prove nothing about the count.
        shown.push_back(watch("n1", KVAdvNativeAdShowType::sdk));
        shown.back()->ad->show(Json::object());
    }
    // Cached data is handed out without a check of the count, so six shows of one load give 5 - 6
    // = -1.
    EXPECT_EQ(item("n1")->remainShowNumber, -1);
    seconds(3); // past the cool-down
    // The count rule asks for exactly 0, so the data stays until its time is up.
    EXPECT_FALSE(item("n1")->allowLoad());
    EXPECT_EQ(FakeNativeChannel::of("n1")->loads, 1);
}

TEST_F(NativeAds, AHandleClosedBeforeItsLoadSendsNothing) {
    auto a = watch("n1");
    auto fake = FakeNativeChannel::of("n1");
    fake->loadAnswer = FakeAnswer::held;
    a->ad->show(Json::object());
    // The close takes the handle out of the game list before the data arrives, so the answer finds
    // nobody to show it to and no message is sent.
    a->ad->close();
    EXPECT_TRUE(fake->answerLoad());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(a->events, Strings{"close"});
    EXPECT_TRUE(item("n1")->gameShowNativeAdList.empty());
}

TEST_F(NativeAds, AClickAllowsAReloadUnlessTheGameIsDrawing) {
    for (auto type : {KVAdvNativeAdShowType::sdk, KVAdvNativeAdShowType::game}) {
        const std::string arg = type == KVAdvNativeAdShowType::sdk ? "sdk" : "game";
        auto a = watch(arg, type);
        a->ad->show(Json::object());
        // One show of five is used and the cool-down has just begun, so nothing allows a reload
        // yet.
        EXPECT_FALSE(item(arg)->allowLoad()) << arg;
        a->ad->click();
        EXPECT_EQ(FakeNativeChannel::of(arg)->clicks, 1);
        // The click counts at once for the sdk type. For the game type it is held off while the
        // game still draws the data.
        EXPECT_EQ(item(arg)->allowLoad(), type == KVAdvNativeAdShowType::sdk) << arg;
        a->ad->close();
        // The click is remembered through the close, so the game item may now reload, still inside
        // the cool-down.
        EXPECT_TRUE(item(arg)->allowLoad()) << arg;
        EXPECT_EQ(a->events, (Strings{"show", "click", "close"}));
    }
}

TEST_F(NativeAds, TheCoolDownIsWholeSeconds) {
    EXPECT_EQ(KVNativeItem::requestCD(), 30);
    settings({{"i_sdk_adv_native_life_time", 30999}});
    // 30999 ms is cut to 30 whole seconds; rounding would give 31.
    EXPECT_EQ(KVNativeItem::requestCD(), 30);
    auto a = watch("n1");
    a->ad->show(Json::object());
    seconds(3);
    EXPECT_EQ(item("n1")->remainRequestTime, 27);
    // Both countdowns start at 30 here and lose one each tick.
    EXPECT_EQ(item("n1")->remainShowTime, 27);
}

TEST_F(NativeAds, ASilentLoadTimesOutAndALateAnswerIsIgnored) {
    auto a = watch("n1");
    auto fake = FakeNativeChannel::of("n1");
    fake->loadAnswer = FakeAnswer::held;
    a->ad->show({{"advId", "feed"}});
    seconds(19);
    EXPECT_TRUE(sent().empty());
    seconds(2);
    ASSERT_EQ(sent().size(), 1u);
    // A time-out is reported like any failed load: a message with code 0 and an error event.
    EXPECT_NE(sent()[0].find(R"("code":0,"msg":"加载超时")"), std::string::npos);
    EXPECT_EQ(a->events, Strings{"error:加载超时"});
    EXPECT_TRUE(fake->answerLoad());
    // The late data is dropped and not kept for a later show, and no second message follows the
    // time-out's.
    EXPECT_FALSE(item("n1")->inUseData);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(NativeAds, ADestroyedItemsPendingTimeOutDoesNothing) {
    auto a = watch("n1");
    auto fake = FakeNativeChannel::of("n1");
    fake->loadAnswer = FakeAnswer::held;
    a->ad->show(Json::object());
    // Destroying removes the item without a close event or a message, even with a load pending.
    a->ad->destroy();
    EXPECT_FALSE(a->ad->showing());
    EXPECT_FALSE(item("n1"));
    // Long enough for the 20-second time-out to have fired if it were still tied to the handle.
    seconds(21);
    EXPECT_TRUE(fake->answerLoad());
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(a->events.empty());
}

} // namespace
