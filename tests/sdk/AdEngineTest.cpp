// The ad engine manager: the tree from the configuration, busy ids, close and click routing, and
// one outcome per request.
#include "AdCase.h"

#include "sdk/KVTessel.h"

using namespace KVSDK;
using nwtest::FakeAdScript;
using nwtest::FakeAds;
using plat::Json;

namespace {

using Ev = FakeAdScript::Event;
// Tag of the engine manager's log lines. warned() takes it as it stands, while the full log text
// puts "KVSDK/" in front of it.
const std::string kTag = "Base/trimAd/KVAdvManager";

class AdEngine : public nwtest::AdCase {
  protected:
    // Each slot holds one template with one object, so no weighted draw can change which ad an id
    // plays. A test can therefore name the object behind video_1 (v1) or inter_1 (i1) directly.
    Json videoTree() const {
        return showList({{"t1", tpl("FakeVideoObject", {"v1"})}, {"t2", tpl("FakeInterObject", {"i1"})}},
                        {{"video_1", slot({"t1"})}, {"inter_1", slot({"t2"})}});
    }
};

TEST_F(AdEngine, ARequestIsCopiedAndItsTagRead) {
    struct Case {
        Json data;
        const char* tag;
    };
    // A tag that is missing, null, a number, or part of null data falls back to the ad id, here
    // "a1".
    const std::vector<Case> cases = {
        {{{"tag", "t"}}, "t"}, {{{"tag", 5}}, "a1"}, {Json::object(), "a1"}, {nullptr, "a1"}, {{{"tag", nullptr}}, "a1"},
    };
    for (const Case& c : cases) {
        Json data = c.data;
        KVAdvItem item("a1", data);
        // The caller's data changes after the item is built. If the item kept a reference, the
        // first case would read "changed" instead of "t". The null case has no tag to change.
        if (data.is_object()) data["tag"] = "changed";
        EXPECT_EQ(item.tag, c.tag) << plat::dumpJson(c.data);
        EXPECT_EQ(item.advData, c.data);
        EXPECT_EQ(item.state, KVAdvItem::ItemState::ongoing);
    }
    KVAdvItem item("a1", Json::object());
    std::vector<KVError> more = {KVError(0, "b", "x"), KVError(0, "c", "y")};
    // The error passed first heads the stack and the list follows in its own order, giving a, b,
    // c.
    item.openFail(KVError(0, "a", "w"), &more);
    EXPECT_EQ(item.state, KVAdvItem::ItemState::fail);
    EXPECT_EQ(plat::dumpJson(item.errStackJson()),
              R"([{"code":0,"errMsg":"a","desc":"w"},{"code":0,"errMsg":"b","desc":"x"},{"code":0,"errMsg":"c","desc":"y"}])");
    // The item itself accepts a success after a failure and simply takes the new state, so keeping
    // one outcome per request cannot rest on KVAdvItem alone.
    item.openSuccess({{"k", 1}});
    EXPECT_EQ(item.state, KVAdvItem::ItemState::success);
    EXPECT_EQ(item.resultData["k"], 1);
}

TEST_F(AdEngine, EnumerationNamesAreTheirTexts) {
    using E = KVAdvEnum;
    // Joining the names into one string pins their order as well as their spelling, so a type that
    // is moved, added or renamed shows up here.
    std::string types;
    for (E::AdvType t : E::allAdvTypes)
        types += E::name(t) + ",";
    EXPECT_EQ(types, "all,splash,inter,video,intervideo,banner,custom,embed,url,paster,icon,");
    EXPECT_EQ(E::name(E::RewardType::CloseNotSkip), "CloseNotSkip");
    EXPECT_EQ(E::name(E::CountExp::mcc), "mcc");
    EXPECT_EQ(E::name(E::CdExp::ecd), "ecd");
    EXPECT_EQ(E::name(E::DateExp::y), "y");
    EXPECT_EQ(E::name(E::LoadType::preload), "preload");
    EXPECT_EQ(E::name(E::StatisType::hide), "hide");
    EXPECT_EQ(E::name(E::StatisType::loadAdvFailed), "loadAdvFailed");
    // The numeric value is pinned too, so putting a new enumerator before hide breaks this check.
    EXPECT_EQ(static_cast<int>(E::StatisType::hide), 11);
    EXPECT_EQ(KVAdvManager::systemExpKeyArray().size(), 275u);
    EXPECT_EQ(KVAdvManager::systemExpKeyArray()[0], "tatypeall.rc");
    // Index 274 is the last of the 275 keys. The first key carries the type all and the last icon,
    // the two ends of the type list above.
    EXPECT_EQ(KVAdvManager::systemExpKeyArray()[274], "yatypeicon.mcc");
}

TEST_F(AdEngine, LaunchCoolDownsComeFromTheirKeys) {
    // Every key gets a different number, so a type that read another type's key would return a
    // recognisable wrong value.
    setConfig(shippedConfig({{"i_sdk_adv_inter_launch_cd", 1}, {"i_sdk_adv_video_launch_cd", 2},
                             {"i_sdk_adv_banner_launch_cd", 3}, {"i_sdk_adv_embed_launch_cd", 4},
                             {"i_sdk_adv_url_launch_cd", 5}, {"i_sdk_adv_paster_launch_cd", 6},
                             {"i_sdk_adv_splash_launch_cd", 7}}));
    using T = KVAdvEnum::AdvType;
    std::vector<int32_t> got;
    for (T t : {T::inter, T::video, T::banner, T::embed, T::url, T::paster, T::splash, T::icon, T::all})
        got.push_back(KVAdvEnum::getLaunchCd(t));
    // Splash yields 0 although its key is set to 7, and icon and all yield 0 as well. The first
    // six values follow the order of the types in the loop.
    EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 0, 0}));
}

TEST_F(AdEngine, AnIdWithoutASlotFailsAtOnceAndIsStillCounted) {
    // The statistics switch has to be on in the starting configuration, or there would be no
    // record to compare below.
    startWith(videoTree(), {{kStatisOn, 1}});
    open("nowhere", {{"tag", "tg"}});
    ASSERT_EQ(results.size(), 1u);
    // state() gives 1 for a failed request and 2 for a successful one. The result is there without
    // stepping a frame.
    EXPECT_EQ(state(results[0]), 1);
    EXPECT_EQ(messages(results[0]), std::vector<std::string>{"该广告位【nowhere】未配置广告"});
    EXPECT_EQ(results[0]->errList[0].desc, "KVAdvManager");
    ASSERT_EQ(advInfo().size(), 1u);
    // No ad object was reached, so the fields that would name the module, the ad type and the
    // argument stay empty. The requested id and its tag are still recorded.
    EXPECT_EQ(advInfo()[0], (std::vector<std::string>{"advInfo", "", "", "totalAdvRequest", "", "", "nowhere", "tg",
                                                      "", "", ""}));
}

TEST_F(AdEngine, ABusyIdIsRefusedUntilItsAdCloses) {
    startWith(videoTree());
    open("video_1");
    open("video_1");
    // The one result belongs to the second request. The first is still showing its video and has
    // no outcome yet, so results arrive in a different order from the requests.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(messages(results[0]), std::vector<std::string>{"广告位【video_1】已有广告请求中或正在展示"});
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").plays, 1);
    KVAdvManager::closeAdv("video_1", false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(state(results[1]), 2);
    // The close must take the id out of playingADCache, otherwise the next open would be refused
    // as busy.
    EXPECT_TRUE(KVAdvManager::Instance().playingADCache.empty());
    open("video_1");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").plays, 2);
}

TEST_F(AdEngine, ARewardStaysTheOnlyOutcomeAndACloseBeforeOneFails) {
    startWith(videoTree());
    // An interstitial rewards on show; its close adds nothing.
    open("inter_1");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 2);
    EXPECT_TRUE(results[0]->resultData.is_null());
    // The outcome has been reported, but the ad is still on screen. The id stays busy until the
    // close, so reporting and releasing are two separate steps.
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("inter_1"), 1u);
    KVAdvManager::closeAdv("inter_1", true);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("inter_1"), 0u);
    // A video skipped before its close has earned nothing.
    results.clear();
    open("video_1");
    // Calling the object's own callback stands for the ad network reporting a skip. The close that
    // follows then ends the request as failed instead of earning the reward.
    obj("FakeVideoObject", "v1")->kv_didSkip();
    KVAdvManager::closeAdv("video_1", true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 1);
    EXPECT_EQ(messages(results[0]), std::vector<std::string>{"广告已经关闭"});
}

TEST_F(AdEngine, CloseAndClickReachOnlyABusyId) {
    startWith(videoTree());
    KVAdvManager::closeAdv("video_1", true);
    KVAdvManager::clickAdv("video_1");
    // Two lines are expected, one from the close and one from the click. With no request under way
    // both calls log the same message and do nothing else.
    EXPECT_EQ(loggedCount("KVSDK/" + kTag + ": 该广告位【video_1】并未播放广告"), 2u);
    open("video_1");
    KVAdvManager::clickAdv("video_1");
    KVAdvManager::closeAdv("video_1", true);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").clicks, 1);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").closes, 1);
}

TEST_F(AdEngine, NoShowListBuildsNoTree) {
    startWith(nullptr);
    // A missing list gives a warning and leaves no slots, so the request below gets the same
    // answer as an unknown id.
    EXPECT_TRUE(warned(kTag, "adv show list is null, please check"));
    open("video_1");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(messages(results[0]), std::vector<std::string>{"该广告位【video_1】未配置广告"});
}

TEST_F(AdEngine, AConfigurationFaultKeepsTheOldTree) {
    struct Case {
        const char* name;
        Json remote;
        const char* warning;
    };
    // The show list is stored as JSON text inside the configuration. All three texts parse, but
    // each has the wrong type at one level: the list itself, templates, or advSlots.
    const std::vector<Case> cases = {
        {"not an object", {{"o_sdk_adv_show_list", "[1,2]"}}, "adv show list is null, please check"},
        {"templates", {{"o_sdk_adv_show_list", R"({"templates":[],"advSlots":{}})"}}, "templates is null,please check"},
        {"advSlots", {{"o_sdk_adv_show_list", R"({"templates":{},"advSlots":"x"})"}}, "advSlots is null,please check"},
    };
    // The good tree is built once, outside the loop, so every faulty configuration arrives on top
    // of the same working tree.
    startWith(videoTree());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first and last warnings could otherwise be matched by lines left from an earlier
        // step, so the log starts empty for each case.
        log.clear();
        results.clear();
        KVTessel::setServiceJsonData(c.remote);
        EXPECT_TRUE(warned(kTag, c.warning));
        open("video_1");
        KVAdvManager::closeAdv("video_1", false);
        ASSERT_EQ(results.size(), 1u);
        // A reward shows that the old slot, template and object still work together after the
        // faulty update, not merely that the id is still known.
        EXPECT_EQ(state(results[0]), 2);
    }
}

TEST_F(AdEngine, ARemoteChangeRebuildsTheTreeBeforeTheConfigurationGoesToTheGame) {
    startWith(videoTree());
    setVersion();
    bool builtFirst = false;
    std::size_t before = 0;
    // The probe looks at the moment of the change event: the new slot must exist already and no
    // reply may have gone out since before was taken. Checking after the event could not tell the
    // order.
    auto probe = makeEventCallBack([&](KVEvent&) {
        // Runs with the SDK manager's forwarding, after the engine's rebuild.
        builtFirst = KVAdvManager::Instance().advSlotCache.count("fresh") == 1 && replies.size() == before;
    });
    // The count is taken after setVersion(), so replies caused by the start-up do not spoil the
    // comparison in the probe.
    before = replies.size();
    KVSDKEventDispatcher::getInstance().addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, KVEvent::PRIORITY_ONE,
                                                         probe);
    Json list = showList({{"t1", tpl("FakeVideoObject", {"v1"})}}, {{"fresh", slot({"t1"})}});
    KVTessel::setServiceJsonData({{"o_sdk_adv_show_list", plat::dumpJson(list)}});
    step(4);
    EXPECT_TRUE(builtFirst);
    // The rebuild replaces the slots instead of merging them, so an id absent from the new list is
    // gone.
    EXPECT_EQ(KVAdvManager::Instance().advSlotCache.count("video_1"), 0u);
    ASSERT_TRUE(lastReply("/c/tesselInfoResult"));
    open("fresh");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v1").plays, 1);
}

TEST_F(AdEngine, ARequestInProgressFinishesAcrossARebuild) {
    startWith(videoTree());
    open("video_1");
    // The same list is sent again, which still rebuilds the tree. The running request lives on
    // through playingADCache, which the rebuild must not clear.
    KVTessel::setServiceJsonData({{"o_sdk_adv_show_list", plat::dumpJson(videoTree())}});
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("video_1"), 1u);
    KVAdvManager::closeAdv("video_1", false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 2);
}

// Mended: an ad that earned its reward and then fails reports nothing more.
TEST_F(AdEngine, AnInterstitialThatShowsThenFailsReportsOnce) {
    // The number in a step is the frame on which the event comes. The show earns the reward at
    // frame 0 and the failure follows at frame 2, inside the eight frames stepped below.
    FakeAds::script("FakeInterObject", "i1", {.play = {{Ev::show, 0}, {Ev::showFail, 2}}});
    startWith(videoTree());
    setVersion();
    send("/c/openAdv", {{"advId", "inter_1"}, {"userData", "u"}});
    step(8);
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    // The reply to the game uses other numbers than state(): here 1 is a reward and 0 a failure.
    EXPECT_EQ(got[0]["code"], 1);
    // The failure after the reward sends no second reply, yet it must still free the id, since
    // this script has no close to do so.
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("inter_1"), 0u);
}

// Mended: a failed request stays failed when its video later closes without skip.
TEST_F(AdEngine, AVideoThatFailsThenClosesReportsOnce) {
    // Showing a video earns nothing yet, so the failure at frame 2 decides the request. The close
    // at frame 4 has no skip before it and would earn the reward if the request were still open.
    FakeAds::script("FakeVideoObject", "v1", {.play = {{Ev::show, 0}, {Ev::showFail, 2}, {Ev::close, 4}}});
    startWith(videoTree());
    setVersion();
    send("/c/openAdv", {{"advId", "video_1"}});
    step(10);
    auto got = repliesOf("/c/openAdvResult");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["code"], 0);
}

// Mended: the late close of an earlier request leaves a newer request of the same id alone.
TEST_F(AdEngine, ALateCloseOfAFailedRequestKeepsTheNewOneBusy) {
    // Load type 2 makes both objects preload, so each loads at start-up and has to be loaded
    // before it can play. Both sit in one template, so b is tried when a fails.
    Json list = showList({{"t1", tpl("FakeVideoObject", {"a", "b"}, {{"loadTypes", {2, 2}}})}},
                         {{"video_1", slot({"t1"})}});
    // a shows, is used up and fails, and its next load never answers; b has not loaded yet, so the
    // first request fails.
    FakeAds::script("FakeVideoObject", "b", {.load = FakeAdScript::Load::silence, .play = {}});
    startWith(list);
    // This script is set after the start, so the first load of a has already succeeded under the
    // default script. The silence applies to the reload that follows the unload event.
    FakeAds::script("FakeVideoObject", "a",
                    {.load = FakeAdScript::Load::silence, .play = {{Ev::show, 0}, {Ev::unload, 0}, {Ev::showFail, 0}}});
    open("video_1");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 1);
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("video_1"), 0u);
    // b loads; the same id again plays b while a reloads.
    obj("FakeVideoObject", "b")->kv_loadSuccess();
    open("video_1");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "b").plays, 1);
    ASSERT_EQ(KVAdvManager::Instance().playingADCache.count("video_1"), 1u);
    // The first request's ad closes late.
    obj("FakeVideoObject", "a")->kv_didClosed();
    // The count is still one because the close of a belongs to the request that already failed. It
    // must neither reward the new request nor free its id.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("video_1"), 1u);
    // The click goes through the busy id and must arrive at b, which proves that the entry still
    // points to the newer request's object.
    KVAdvManager::clickAdv("video_1");
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "b").clicks, 1);
    KVAdvManager::closeAdv("video_1", true);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "b").closes, 1);
    EXPECT_EQ(KVAdvManager::Instance().playingADCache.count("video_1"), 0u);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(state(results[1]), 2);
}

TEST_F(AdEngine, LaunchCoolDownsHoldTheirTypeOnly) {
    startWith(videoTree(), {{"i_sdk_adv_video_launch_cd", 30000}});
    EXPECT_FALSE(KVAdvManager::isAllowPlay(KVAdvEnum::AdvType::video));
    EXPECT_TRUE(KVAdvManager::isAllowPlay(KVAdvEnum::AdvType::inter));
    EXPECT_TRUE(KVAdvManager::isAllowPlay(KVAdvEnum::AdvType::splash));
    open("video_1");
    ASSERT_EQ(results.size(), 1u);
    // The errors run from the inside out: the object refuses, then its template has no object
    // left, then the scheme has no template left.
    EXPECT_EQ(messages(results[0]),
              (std::vector<std::string>{"该广告对象暂时不允许播放", "该模板 所有广告对象都不可用", "该策略 所有模板都不可用"}));
    // The launch cool-down is given in milliseconds and runs from the start, so 31 seconds carry
    // the clock past 30000.
    clock().advanceTicks(31 * plat::kTicksPerSecond);
    EXPECT_TRUE(KVAdvManager::isAllowPlay(KVAdvEnum::AdvType::video));
}

} // namespace
