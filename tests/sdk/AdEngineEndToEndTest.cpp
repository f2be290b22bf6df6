// The ad engine end to end: "/c/openAdv" through the runtime's command entry, and the game itself on
// the runtime asking for a rewarded video.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AdCase.h"
#include "core/KVEventDispatcher.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "services/mgrSdk.h"
#include "support/RuntimeGameFixture.h"

using namespace KVSDK;
using nwtest::FakeAdScript;
using nwtest::FakeAds;
using plat::Json;

namespace {

using Ev = FakeAdScript::Event;
using Texts = std::vector<std::string>;

// Runs adverts through the whole path, from a command text or a request in the game down to a fake
// advert object and back as a reply or a game event. Part of the tests start the runtime alone
// with `startRuntime` and read `replies`; the others boot the game, ask for a revive video and
// read `seen`. Outcomes of the fake objects are scripted before the runtime starts. Besides the
// reply, tests look at the counters and the statistics queue, which show the templates that were
// tried.
class AdEngineEndToEnd : public nwtest::RuntimeGameFixture, public nwtest::AdJson {
  protected:
    AdEngineEndToEnd() { FakeAds::registerModule(); }

    static Json shipped() {
        std::ifstream in(std::string(NW_ASSETS_DIR) + "/resources/cConfig.json");
        std::stringstream s;
        s << in.rdbuf();
        return Json::parse(s.str());
    }
    // Two templates of one video placement each, under the slot "video_1".
    static Json tree() {
        // The order of the ids in the slot is the order of trying: "tb" gets its turn when "ta"
        // fails.
        return showList({{"ta", tpl("FakeVideoObject", {"va"})}, {"tb", tpl("FakeVideoObject", {"vb"})}},
                        {{"video_1", slot({"ta", "tb"})}});
    }

    // The runtime alone, as the game starts it, with the statistics on.
    void startRuntime(const std::string& modules = "KVModuleFakeAds,KVModuleCDK") {
        Json c = withTree(shipped(), tree(), modules);
        c[kStatisOn] = 1;
        setConfig(c);
        // The second callback collects the reply texts that `repliesOf` searches later.
        KVSdkManager::Init([](bool) {}, [this](const std::string& t) { replies.push_back(t); });
        step(2);
        send("/c/setVersion");
        step(4);
        // Emptied after the start-up steps, so `advInfo` shows just what the test itself causes.
        clearAdvInfo();
    }
    void send(const std::string& cmd, const Json& data = Json::object()) {
        KVSdkManager::JsonAPI(plat::dumpJson(Json{{"cmd", cmd}, {"data", data}}));
    }
    // Returns the data part of the replies to one command, in order of arrival; an empty list
    // means no answer yet.
    std::vector<Json> repliesOf(const std::string& cmd) const {
        std::vector<Json> out;
        for (const std::string& t : replies) {
            Json j = Json::parse(t);
            if (j["cmd"] == cmd) out.push_back(j["data"]);
        }
        return out;
    }
    void openVideo() {
        send("/c/openAdv", {{"advId", "video_1"}, {"userData", "u"}, {"type", "3"}, {"rewardType", "2"}});
        step(6);
    }

    // The game: the tree under the revive point's ad id.
    Json gameConfig(const Json& list) const {
        return withTree(demoConfig(), list, "KVModuleFakeAds,KVModuleCDK");
    }
    bool bootAndAsk() {
        // The slot has to be called "nw_video_01", because that is the advert id the "revieve"
        // request ends up opening.
        if (!bootGame(gameConfig(showList({{"tg", tpl("FakeVideoObject", {"gv"})}}, {{"nw_video_01", slot({"tg"})}}))))
            return false;
        return askRevive();
    }
    bool askRevive() {
        // The request waits for the channel result, for up to 10 at most; without it the function
        // returns false and the calling test stops.
        if (!waitFor([] { return mgrSdk::isChnResult; }, 10.0)) return false;
        mgrAdv::setFreeAdvCount(0);
        for (const char* id : {BASE_MSG::ADV_SHOW_SUC, BASE_MSG::ADV_SHOW_FAIL})
            KVEventDispatcher::RegisterCommonEvent(id, [this, id](const std::any& d) {
                // The pointer form of any_cast gives null for another type instead of throwing,
                // and such an event is recorded as "?".
                const auto* u = std::any_cast<AdvUserData>(&d);
                seen.push_back(std::string(id) + " " + (u ? u->advName.value_or("") + "/" + u->param.value_or("") : "?"));
            });
        // Tips go into the same `seen` list, so their order relative to the advert events can be
        // checked.
        watch({BASE_MSG::UI_SHOW_TIP});
        return mgrAdv::dispatchAdv("revieve", "p1", true);
    }
    static std::shared_ptr<KVAdvObjectBase> obj() { return FakeAds::object("FakeVideoObject", "va"); }

    std::vector<std::string> replies;
};

TEST_F(AdEngineEndToEnd, AVideoClosedWithoutSkipSucceedsThroughTheWholeTree) {
    FakeAds::script("FakeVideoObject", "va", {.play = {{Ev::show, 1}, {Ev::close, 3}}});
    startRuntime();
    openVideo();
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    // The whole text is compared: a success returns the caller's userData, type and rewardType
    // unchanged.
    EXPECT_EQ(plat::dumpJson(got[0]),
              R"({"code":1,"msg":"成功","advId":"video_1","tag":"video_1","userData":"u","type":"3","rewardType":"2"})");
    // The total request is logged before a template is chosen, so nothing follows its slash.
    EXPECT_EQ(advEvents(), (Texts{"totalAdvRequest video_1/", "branchAdvRequest video_1/va", "playStart video_1/va",
                                  "playCompletion video_1/va", "success video_1/va"}));
    // One video raises both the type counters and those of the template that played, over the
    // various periods.
    for (const char* key : {"datypevideo.rc", "datypevideo.sc", "dtidta.rc", "dtidta.sc", "ttidta.rc", "watypevideo.sc",
                            "mtidta.sc", "ytidta.rc"})
        EXPECT_EQ(counter(key), 1.0) << key;
    EXPECT_EQ(counter("datypevideo.fc"), 0.0);
    EXPECT_EQ(counter("datypeall.rc"), 0.0);
    EXPECT_EQ(counter("dtidtb.rc"), 0.0);
}

TEST_F(AdEngineEndToEnd, ASkippedVideoFails) {
    // The skip arrives before the close, so the close earns no reward. The failure reply still has
    // userData but leaves out type and rewardType.
    FakeAds::script("FakeVideoObject", "va", {.play = {{Ev::show, 0}, {Ev::skip, 1}, {Ev::close, 2}}});
    startRuntime();
    openVideo();
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(plat::dumpJson(got[0]), R"({"code":0,"msg":"失败","advId":"video_1","tag":"video_1","userData":"u"})");
    EXPECT_EQ(counter("dtidta.mcc"), 0.0);
}

TEST_F(AdEngineEndToEnd, AFailingFirstTemplateHandsTheRequestToTheSecond) {
    FakeAds::script("FakeVideoObject", "va", {.play = {{Ev::showFail, 1}}});
    FakeAds::script("FakeVideoObject", "vb", {.play = {{Ev::show, 0}, {Ev::close, 2}}});
    startRuntime();
    openVideo();
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["code"], 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "vb").plays, 1);
    EXPECT_EQ(counter("dtidta.fc"), 1.0);
    EXPECT_EQ(counter("dtidtb.sc"), 1.0);
    // The type counter adds up both templates: one request for "ta", which failed, and one for
    // "tb". The single failure belongs to "ta".
    EXPECT_EQ(counter("datypevideo.rc"), 2.0);
    EXPECT_EQ(counter("datypevideo.fc"), 1.0);
}

TEST_F(AdEngineEndToEnd, CloseAndClickCommandsReachThePlayingObject) {
    // No script is set for "va", so the video stays open and there is no result until the close
    // command.
    startRuntime();
    openVideo();
    EXPECT_TRUE(repliesOf("/c/openAdvResult").empty());
    send("/c/clickNativeAdv", {{"advId", "video_1"}});
    // The command merely reaches the object, so the test reports the click back on its behalf.
    // That report is what the click counter records.
    obj()->kv_didClicked();
    send("/c/closeAdv", {{"advId", "video_1"}, {"closeType", 1}});
    step(6);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").clicks, 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").closes, 1);
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["code"], 1);
    EXPECT_EQ(counter("dtidta.cc"), 1.0);
    EXPECT_EQ(counter("dtidta.mcc"), 1.0);
    // Close and click each get a reply of their own, next to the result of the opening.
    EXPECT_EQ(repliesOf("/c/closeAdvResult").size(), 1u);
    EXPECT_EQ(repliesOf("/c/clickNativeAdvResult").size(), 1u);
}

TEST_F(AdEngineEndToEnd, TheDemoChannelTakesAdvertsBeforeTheEngine) {
    // KVModuleDemo stands first in the list and answers the request, so the engine neither plays,
    // counts nor logs anything.
    startRuntime("KVModuleDemo,KVModuleFakeAds,KVModuleCDK");
    openVideo();
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["code"], 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "va").plays, 0);
    EXPECT_EQ(counter("datypevideo.rc"), 0.0);
    EXPECT_TRUE(advInfo().empty());
}

TEST_F(AdEngineEndToEnd, TheGameEarnsARewardedVideoFromTheEngine) {
    FakeAds::script("FakeVideoObject", "gv", {.play = {{Ev::show, 2}, {Ev::close, 5}}});
    ASSERT_TRUE(bootAndAsk());
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 5.0));
    // The extra steps give a second event time to appear; the list must still hold exactly one.
    step(10);
    EXPECT_EQ(seen, Texts{std::string(BASE_MSG::ADV_SHOW_SUC) + " revieve/p1"});
}

TEST_F(AdEngineEndToEnd, TheGameShowsItsFailureWhenNoObjectIsReady) {
    FakeAds::script("FakeVideoObject", "gv", {.configured = false});
    ASSERT_TRUE(bootAndAsk());
    // Waits for two entries, because the failure event is followed by the tip shown to the player.
    ASSERT_TRUE(waitFor([this] { return seen.size() >= 2; }, 5.0));
    EXPECT_EQ(seen, (Texts{std::string(BASE_MSG::ADV_SHOW_FAIL) + " revieve/p1",
                           std::string(BASE_MSG::UI_SHOW_TIP) + " 失败"}));
    EXPECT_TRUE(log.contains(
        "KVSDK/Base/trimAd/KVAdvManager: openAdv nw_video_01 failed: code:0 errMsg:该广告对象未初始化好 "
        "desc:KVSDK.Modules.KVModuleFakeAds.FakeVideoObject_gv"));
}

TEST_F(AdEngineEndToEnd, TheShippedConfigurationHasNoAdvertToShow) {
    // The shipped file is used without adding a tree, so the request fails at the missing show
    // list.
    ASSERT_TRUE(bootGame(shipped()));
    ASSERT_TRUE(askRevive());
    ASSERT_TRUE(waitFor([this] { return !seen.empty(); }, 5.0));
    // Just the first entry is compared, as more may follow the failure event.
    EXPECT_EQ(seen.front(), std::string(BASE_MSG::ADV_SHOW_FAIL) + " revieve/p1");
    EXPECT_TRUE(log.contains("KVSDK/Base/trimAd/KVAdvManager: adv show list is null, please check"));
    EXPECT_TRUE(log.contains("KVSDK/Base/trimAd/KVAdvManager: openAdv nw_video_01 failed: code:0 "
                             "errMsg:该广告位【nw_video_01】未配置广告 desc:KVAdvManager"));
}

} // namespace
