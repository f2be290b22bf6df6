// Ad objects: load types, the refusals, the load and play life with its retry, and the reports.
#include "AdCase.h"

using namespace KVSDK;
using nwtest::FakeAdScript;
using nwtest::FakeAds;
using nwtest::FakeInterObject;
using nwtest::FakeVideoObject;
using plat::Json;

namespace {

using Ev = FakeAdScript::Event;
using Texts = std::vector<std::string>;
// Frames per second, used to turn seconds into step() counts: 19 seconds are 1140 frames.
constexpr int kFps = 60;

class AdObjects : public nwtest::AdCase {
  protected:
    // The slots video_1 and video_2 share template tv and so the single object v1. That lets a
    // test meet a busy object through an id that is itself free. The extra fields go into the
    // video template only.
    Json tree(Json videoExtra = Json::object()) const {
        return showList({{"tv", tpl("FakeVideoObject", {"v1"}, videoExtra)}, {"ti", tpl("FakeInterObject", {"i1"})}},
                        {{"video_1", slot({"tv"})}, {"video_2", slot({"tv"})}, {"inter_1", slot({"ti"})}});
    }
    // Returns to an unstarted engine with empty records so that several cases can run in one test.
    // startWith() has to follow before an ad is opened. The lists are emptied after the reset, so
    // nothing recorded during it is left over.
    void fresh() {
        resetSdkEngine();
        clearAdvInfo();
        started.clear();
        replies.clear();
        results.clear();
    }
};

TEST_F(AdObjects, TheLoadTypeFollowsWhatTheClassSupports) {
    struct Case {
        KVAdvObjectType type;
        int32_t requested;
        KVAdvEnum::LoadType want;
    };
    using LT = KVAdvEnum::LoadType;
    const auto video = KVAdvObjectType::of<FakeVideoObject>();
    const auto inter = KVAdvObjectType::of<FakeInterObject>();
    // The video class supports both ways of loading: requests 0 and 1 give ordinary, while 2 and
    // the larger values tried give preload. The interstitial class gives preload whatever is
    // requested.
    const std::vector<Case> cases = {
        {video, 0, LT::ordinary}, {video, 1, LT::ordinary}, {video, 2, LT::preload}, {video, 3, LT::preload},
        {video, 7, LT::preload},  {inter, 0, LT::preload},  {inter, 1, LT::preload}, {inter, 2, LT::preload},
    };
    for (const Case& c : cases) {
        auto o = c.type.create("p", c.requested);
        EXPECT_EQ(o->loadType(), c.want) << c.type.shortName << " " << c.requested;
        EXPECT_EQ(o->className(), c.type.fullName);
    }
    EXPECT_EQ(video.fullName, "KVSDK.Modules.KVModuleFakeAds.FakeVideoObject");
    // Statistics use their own word for the type, "interstitial", which differs from the
    // enumeration's name "inter".
    EXPECT_EQ(inter.create("p", 0)->statisAdvType(), "interstitial");
    EXPECT_EQ(video.create("p", 0)->statisAdvType(), "video");
}

TEST_F(AdObjects, ARefusalFailsTheRequestAndNamesTheOneOpened) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Json over;
        const char* advId;
        const char* arg;
        const char* message;
        const char* reported;
    };
    // The last two texts of a case are the error given to the request and the reason put in the
    // statistics. They differ only for the object that is not configured.
    const std::vector<Case> cases = {
        {"not configured", [] { FakeAds::script("FakeVideoObject", "v1", {.configured = false}); }, Json::object(),
         "video_2", "v1", "该广告对象未初始化好", "广告对象未初始化好"},
        {"playing", [this] { open("video_1"); }, Json::object(), "video_2", "v1", "该广告对象正在播放中",
         "该广告对象正在播放中"},
        {"launch cool-down", [] {}, {{"i_sdk_adv_video_launch_cd", 30000}}, "video_2", "v1",
         "该广告对象暂时不允许播放", "该广告对象暂时不允许播放"},
        {"not loaded", [] { FakeAds::script("FakeInterObject", "i1", {.load = FakeAdScript::Load::silence}); },
         Json::object(), "inter_1", "i1", "该广告对象未准备好", "该广告对象未准备好"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Json over = c.over;
        over[kStatisOn] = 1;
        // Making the object busy needs a running engine, because it opens an ad. The other
        // arrangements are scripts and must be in place before start-up creates and loads the
        // objects.
        const bool afterStart = std::string(c.name) == "playing";
        if (!afterStart) c.arrange();
        startWith(tree(), over);
        if (afterStart) c.arrange();
        // Drops any outcome left by the arrangement, so the single result checked below belongs to
        // the refused request.
        results.clear();
        open(c.advId, {{"tag", "opened"}});
        ASSERT_EQ(results.size(), 1u);
        ASSERT_FALSE(results[0]->errList.empty());
        EXPECT_EQ(results[0]->errList[0].errMsg, c.message);
        const std::string cls = std::string(c.arg) == "v1" ? "FakeVideoObject" : "FakeInterObject";
        // The description joins the full class name and the argument, for example
        // "KVSDK.Modules.KVModuleFakeAds.FakeVideoObject_v1", which tells two objects of one class
        // apart.
        EXPECT_EQ(results[0]->errList[0].desc, "KVSDK.Modules.KVModuleFakeAds." + cls + "_" + c.arg);
        auto records = advInfo();
        // At least two, not exactly two: the case with a busy object also holds the records of the
        // request that is playing. The refused request wrote the last ones.
        ASSERT_GE(records.size(), 2u);
        const Texts failed = records.back();
        EXPECT_EQ(failed, (Texts{"advInfo", "fakeads", cls == "FakeVideoObject" ? "video" : "interstitial", "failed",
                                 c.reported, "", c.advId, "opened", "", c.arg, ""}));
        EXPECT_EQ(records[records.size() - 2][3], "branchAdvRequest");
        // In the busy case this tag matters most. The record must carry the refused request's tag,
        // not that of the request the object is still playing for.
        EXPECT_EQ(records[records.size() - 2][7], "opened");
    }
}

TEST_F(AdObjects, APreloadObjectRetriesItsLoadEveryTwentySeconds) {
    FakeAds::script("FakeInterObject", "i1", {.load = FakeAdScript::Load::failure});
    startWith(tree());
    // The reference stays good while scripts change: replacing the script further down does not
    // reset the counts, so the loads run on from 3 to 4.
    auto& counts = FakeAds::counts("FakeInterObject", "i1");
    EXPECT_EQ(counts.loads, 1);
    // The times add up over the test: nothing new at 19 seconds, the second load by 21 and the
    // third by 41, one retry after each 20 seconds of waiting.
    step(19 * kFps);
    EXPECT_EQ(counts.loads, 1);
    step(2 * kFps);
    EXPECT_EQ(counts.loads, 2);
    step(20 * kFps);
    EXPECT_EQ(counts.loads, 3);
    // A refusal names the last load failure.
    open("inter_1");
    ASSERT_EQ(results.size(), 1u);
    // The stored load error takes the place of the general "not ready" message, so the request
    // learns why there is no ad.
    EXPECT_EQ(results[0]->errList[0].errMsg, "fake load failed");
    // Once a load succeeds the next request plays at once.
    FakeAds::script("FakeInterObject", "i1", {});
    // The new script does not start a load itself. It takes effect with the next retry, which
    // falls within these 20 seconds.
    step(20 * kFps);
    EXPECT_EQ(counts.loads, 4);
    EXPECT_TRUE(obj("FakeInterObject", "i1")->isLoaded());
    open("inter_1");
    EXPECT_EQ(counts.plays, 1);
    EXPECT_EQ(state(results.back()), 2);
}

TEST_F(AdObjects, ALateLoadAnswerWhileNotLoadingIsIgnored) {
    // With a silent script the fake sends no answer, so the test decides when and how often one
    // arrives.
    FakeAds::script("FakeInterObject", "i1", {.load = FakeAdScript::Load::silence});
    startWith(tree());
    auto o = obj("FakeInterObject", "i1");
    o->kv_loadSuccess();
    EXPECT_TRUE(o->isLoaded());
    // The load is already finished, so this failure must neither unload the ad nor leave an error
    // behind, as the checks below confirm.
    o->kv_loadFailed(KVError(0, "late", ""));
    o->kv_loadSuccess();
    EXPECT_TRUE(o->isLoaded());
    EXPECT_FALSE(o->loadError());
}

TEST_F(AdObjects, APendingRetryOfAGoneObjectDoesNothing) {
    FakeAds::script("FakeInterObject", "i1", {.load = FakeAdScript::Load::failure});
    startWith(tree());
    // A weak pointer lets the test watch the object without keeping it alive itself.
    std::weak_ptr<KVAdvObjectBase> weak = obj("FakeInterObject", "i1");
    auto& m = KVAdvManager::Instance();
    m.advSlotCache.clear();
    m.advTemplateCache.clear();
    // The slots, the templates and this cache have to be emptied before the object goes away, as
    // any of them may still lead to it.
    m.advObjectTypeToAdvBaseCache.clear();
    EXPECT_TRUE(weak.expired());
    // Runs past the 20 second retry that was set before the object went. The timer must not keep
    // the object alive or touch it, so the load count stays at 1.
    step(21 * kFps);
    EXPECT_EQ(FakeAds::counts("FakeInterObject", "i1").loads, 1);
}

TEST_F(AdObjects, AnOrdinaryObjectLoadsOnOpenAndPlaysWhenLoaded) {
    FakeAds::script("FakeVideoObject", "v1", {.ready = false, .loadFrame = 3});
    // Load type 1 asks for ordinary loading, so the load waits for a request instead of running at
    // start-up.
    startWith(tree({{"loadTypes", {1}}}));
    open("video_1");
    auto& counts = FakeAds::counts("FakeVideoObject", "v1");
    EXPECT_EQ(counts.loads, 1);
    EXPECT_EQ(counts.plays, 0);
    // The flag marks a load made on behalf of a waiting request. When the load answers at frame 3
    // the ad plays at once and the flag is cleared.
    EXPECT_TRUE(obj("FakeVideoObject", "v1")->loadWillShow());
    step(4);
    EXPECT_EQ(counts.plays, 1);
    EXPECT_FALSE(obj("FakeVideoObject", "v1")->loadWillShow());
}

TEST_F(AdObjects, AFailedLoadOnOpenHandsTheRequestToTheNextObject) {
    // The template names no load type, which for a video means ordinary loading. The load of v1
    // fails at frame 2, and the waiting request then moves on to v2.
    FakeAds::script("FakeVideoObject", "v1", {.ready = false, .load = FakeAdScript::Load::failure, .loadFrame = 2});
    startWith(showList({{"tv", tpl("FakeVideoObject", {"v1", "v2"})}}, {{"video_1", slot({"tv"})}}));
    open("video_1");
    step(3);
    EXPECT_EQ(FakeAds::counts("FakeVideoObject", "v2").plays, 1);
    KVAdvManager::closeAdv("video_1", false);
    // Two objects were tried for one request, but the failure of v1 is not reported because v2
    // went on to play.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(state(results[0]), 2);
    // An ordinary object stays playable after a failed load.
    EXPECT_TRUE(obj("FakeVideoObject", "v1")->isLoaded());
}

TEST_F(AdObjects, ThePlayReportsGoToTheStatisticsQueue) {
    struct Case {
        const char* name;
        const char* advId;
        std::vector<FakeAdScript::Step> play;
        Texts want;
    };
    // An event is written as name, id and argument, with a reason after a colon. Repeated shows,
    // clicks and failures count once, and whatever comes after a video's close is dropped. Only
    // videos report playStart and playCompletion; the interstitial succeeds on its show.
    const std::vector<Case> cases = {
        {"video closed", "video_1", {{Ev::show, 0}, {Ev::show, 0}, {Ev::close, 0}},
         {"totalAdvRequest video_1/", "branchAdvRequest video_1/v1", "playStart video_1/v1",
          "playCompletion video_1/v1", "success video_1/v1"}},
        {"video skipped", "video_1", {{Ev::show, 0}, {Ev::skip, 0}, {Ev::close, 0}},
         {"totalAdvRequest video_1/", "branchAdvRequest video_1/v1", "playStart video_1/v1",
          "failed video_1/v1: 跳过了广告"}},
        {"interstitial clicked twice", "inter_1", {{Ev::show, 0}, {Ev::click, 0}, {Ev::click, 0}, {Ev::close, 0}},
         {"totalAdvRequest inter_1/", "branchAdvRequest inter_1/i1", "success inter_1/i1", "clicked inter_1/i1"}},
        {"video after its close", "video_1",
         {{Ev::show, 0}, {Ev::close, 0}, {Ev::show, 0}, {Ev::click, 0}, {Ev::showFail, 0}, {Ev::close, 0}},
         {"totalAdvRequest video_1/", "branchAdvRequest video_1/v1", "playStart video_1/v1",
          "playCompletion video_1/v1", "success video_1/v1"}},
        {"interstitial failing", "inter_1", {{Ev::showFail, 0}, {Ev::showFail, 0}},
         {"totalAdvRequest inter_1/", "branchAdvRequest inter_1/i1", "failed inter_1/i1: fake show failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Both objects get the same steps, since a case opens only one of them and the other
        // script stays unused.
        FakeAds::script("FakeVideoObject", "v1", {.play = c.play});
        FakeAds::script("FakeInterObject", "i1", {.play = c.play});
        startWith(tree(), {{kStatisOn, 1}});
        open(c.advId, {{"tag", "tg"}});
        EXPECT_EQ(advEvents(), c.want);
    }
    // One record whole.
    EXPECT_EQ(advInfo()[2], (Texts{"advInfo", "fakeads", "interstitial", "failed", "fake show failed", "", "inter_1",
                                   "tg", "", "i1", ""}));
}

} // namespace
