// A request of an ad point from the call to the events: the order of the events for video and
// other types, success and failure, what is stored and when the music stops; the free allowance;
// the time-out of an unanswered request; the rebuild after remote configuration.
#include "AdFixture.h"
#include "services/mgrSdk.h"

#include "core/FileRecord.h"
#include "core/Tools.h"
#include "core/build_config.h"

namespace {

using adtest::AdFixture;
using Strings = std::vector<std::string>;

// A scripted answer to every "/c/openAdv": only "/c/openAdvResult" with this code and message.
std::string answerRule(int code, const std::string& msg) {
    // The text is a fmt template, so each doubled brace comes out as one and only the two bare
    // pairs are filled, first with the code and then with the message. The message goes in
    // unescaped, so a quote or backslash in it would break the JSON. The userData is taken from
    // the request because the answer has to name the point it belongs to.
    return fmt::format(R"([{{"cmd": "/c/openAdv", "replies": [{{"json": {{"cmd": "/c/openAdvResult",
        "data": {{"code": {}, "userData": "$req.userData", "msg": "{}"}}}}}}]}}])",
                       code, msg);
}
// With this rule the request stays unanswered, so whatever happens afterwards comes from the
// game's own side.
const char* kSilent = R"([{"cmd": "/c/openAdv", "mode": "never"}])";

// Starts each test with videos and interstitials configured, music playing and the advert events
// recorded, so a test can tell a stopped track from one that never played.
class AdRequestFlow : public AdFixture {
  protected:
    void SetUp() override {
        AdFixture::SetUp();
        videosOn();
        tessel({{"ad_interstitial_switchs", "1;2"}, {"ad_interstitial_ratios", "100;100"}});
        playMusic();
        recordEvents();
    }
    // Gives the stored text itself, not the counts in memory. A record that was never written and
    // one holding an empty text both read as "".
    std::string savedCounts() { return FileRecord::getData(mgrAdv::KEY_ADV_DATA).value_or(""); }
};

// Runs all rows in one launch. Every row adds another rule for the same command, so the table
// relies on the newest rule being the one that answers.
TEST_F(AdRequestFlow, EventsInOrderForEachTypeAndOutcome) {
    struct Case {
        const char* name;
        std::string point;
        int code;
        std::string msg;
        Strings events;
        // True only for a free_lvup row, which is why the check below can compare with one fixed
        // text.
        bool counted;
        bool musicStopsWhileShowing;
    };
    // The order differs by outcome: a shown video hides the video state before it announces
    // success, a failed one announces the failure first, then hides, then shows a tip. An empty
    // message is replaced by the default tip text. The other types send just their one result
    // event.
    const std::vector<Case> cases = {
        {"video shown", "free_lvup", 1, "",
         {"SDK_VIDEO_VISIBLE:true", "SDK_VIDEO_VISIBLE:false", "ADV_SHOW_SUC:free_lvup:p"}, true, true},
        {"video failed, no message", "free_lvup", 0, "",
         {"SDK_VIDEO_VISIBLE:true", "ADV_SHOW_FAIL:free_lvup:p", "SDK_VIDEO_VISIBLE:false", "UI_SHOW_TIP:广告播放失败."},
         false, true},
        {"video failed with a message", "more_coin", 0, "no fill",
         {"SDK_VIDEO_VISIBLE:true", "ADV_SHOW_FAIL:more_coin:p", "SDK_VIDEO_VISIBLE:false", "UI_SHOW_TIP:no fill"},
         false, true},
        {"video, unknown code: a failure", "free_lvup", 2, "",
         {"SDK_VIDEO_VISIBLE:true", "ADV_SHOW_FAIL:free_lvup:p", "SDK_VIDEO_VISIBLE:false", "UI_SHOW_TIP:广告播放失败."},
         false, true},
        {"interstitial shown", "inter_result", 1, "", {"ADV_SHOW_SUC:inter_result:p"}, false, true},
        {"interstitial failed: nothing shown", "inter_result", 0, "x", {"ADV_SHOW_FAIL:inter_result:p"}, false,
         true},
        {"native block shown, no count key", "map_item", 1, "", {"ADV_SHOW_SUC:map_item:p"}, false, false},
        {"banner failed: nothing shown", "banner_main", 0, "", {"ADV_SHOW_FAIL:banner_main:p"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules(answerRule(c.code, c.msg));
        // Counts live both in memory and in the record. Without clearing both, the 1 counted by
        // the first row would still be there in the rows that expect nothing saved.
        mgrAdv::advData.clear();
        FileRecord::setData(mgrAdv::KEY_ADV_DATA, "");
        events.clear();
        log.clear();
        ASSERT_TRUE(mgrAdv::dispatchAdv(c.point, "p", true));
        // Checked before any frame has run, so the music has to stop inside dispatchAdv itself and
        // not when the answer arrives.
        EXPECT_EQ(musicPlaying(), !c.musicStopsWhileShowing);
        EXPECT_EQ(mgrAdv::bSoundPaused, c.musicStopsWhileShowing);
        // Ten frames are enough for the answer to come back and for its events to be delivered. By
        // then the music must be on again, after a failure as well as a success.
        frames(10);
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(musicPlaying());
        EXPECT_FALSE(mgrAdv::bSoundPaused);
        EXPECT_EQ(savedCounts(), c.counted ? R"({"free_lvup":1})" : "");
        if (c.code == 2) EXPECT_TRUE(log.contains("广告未知code:2"));
        // The request as it went out.
        const auto sent = received("/c/openAdv");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back()["advId"], mgrAdv::getAdvDb(c.point)->advId);
        EXPECT_EQ(sent.back()["tag"], mgrAdv::getAdvDb(c.point)->tag);
        EXPECT_EQ(userDataOf(sent.back(), "advName"), c.point);
        EXPECT_EQ(userDataOf(sent.back(), "param"), "p");
        EXPECT_EQ(userDataOf(sent.back(), "bClick"), false);
        // An answered request has to leave this list, whatever its code was.
        EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    }
}

TEST_F(AdRequestFlow, CountsGrowPerShowingAndAreSavedWithTheRecord) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(mgrAdv::dispatchAdv("revieve", "", true));
        frames(10);
    }
    ASSERT_TRUE(mgrAdv::dispatchAdv("get_all_skill", "", true));
    frames(10);
    // The keys are saved in alphabetical order, not in the order of showing, so get_all_skill
    // comes first.
    EXPECT_EQ(savedCounts(), R"({"get_all_skill":1,"revieve":2})");
    relaunch();
    EXPECT_EQ(mgrAdv::advData.at("revieve"), 2);
    EXPECT_EQ(mgrAdv::advData.at("get_all_skill"), 1);
}

// Covers userData that is not JSON, a point that is not in the table, missing userData, and a code
// sent as text along with userData that has no name. Each must log an error and send no event.
TEST_F(AdRequestFlow, AnswersThatDoNotNameAPointAnnounceNothing) {
    for (const char* data : {R"({"code": 1, "userData": "not json", "msg": ""})",
                             R"({"code": 1, "userData": "{\"advName\":\"no_such_point\"}", "msg": ""})",
                             R"({"code": 1, "msg": ""})", R"({"code": "1", "userData": "{}"})"}) {
        SCOPED_TRACE(data);
        log.clear();
        // Feeds the answer straight into the bridge, with no request before it. The raw strings
        // keep their backslashes, so the inner quotes reach the parser as JSON escapes.
        SdkBridge::recieveFromSdk(std::string(R"({"cmd": "/c/openAdvResult", "data": )") + data + "}");
        EXPECT_TRUE(events.empty());
        EXPECT_GE(log.count(plat::LogLevel::Error), 1u);
    }
}

// Of the three messages only the first leads to an event: code 0 is ignored and the native click
// message is merely logged.
TEST_F(AdRequestFlow, ClicksReportedByTheSdkAreAnnounced) {
    SdkBridge::recieveFromSdk(
        R"({"cmd": "/c/clickAdvResult", "data": {"code": 1, "userData": "{\"advName\":\"map_item\",\"param\":\"q\"}"}})");
    SdkBridge::recieveFromSdk(
        R"({"cmd": "/c/clickAdvResult", "data": {"code": 0, "userData": "{\"advName\":\"map_item\"}"}})");
    SdkBridge::recieveFromSdk(R"({"cmd": "/c/clickNativeAdvResult", "data": {}})");
    EXPECT_EQ(events, Strings{"ADV_CLICK_SUC:map_item:q"});
    EXPECT_TRUE(log.contains("这个消息好像没有作用"));
}

TEST_F(AdRequestFlow, ShowingsAndRequestsAreReportedForRowsWithATag) {
    clearStatistics();
    // The direct call gives "12:1" and the dispatch below gives "12:2". The same two steps for
    // map_item must add nothing.
    mgrAdv::statisVideoShow("free_lvup");
    mgrAdv::statisVideoShow("map_item"); // no tag: nothing
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "", true));
    ASSERT_TRUE(mgrAdv::dispatchAdv("map_item", "", true));
    frames(10);
    std::vector<std::string> points;
    // Looks for the event name anywhere in a record and joins the two entries after it. The bound
    // is written as i + 2 < size because size() - 2 would wrap round to a huge number for a record
    // with fewer than two entries.
    for (const auto& s : statistics())
        for (size_t i = 0; i + 2 < s.size(); ++i)
            if (s[i] == "videoPointEvent") points.push_back(s[i + 1] + ":" + s[i + 2]);
    EXPECT_EQ(points, (Strings{"12:1", "12:2"}));
}

// The debug build answers a native block itself, with sample contents.
TEST_F(AdRequestFlow, DebugBuildsAnswerNativeBlocksThemselves) {
    build_config::DEBUG_MODE = true;
    rules(kSilent);
    ASSERT_TRUE(mgrAdv::dispatchAdv("map_item", "p", true));
    // The built-in answer is delayed: nothing may show after 2 frames (0.033 s), and all three
    // events must be there after 8 (0.133 s).
    frames(2);
    EXPECT_TRUE(events.empty());
    frames(6);
    // The flag is global, so it is put back before the event checks, where a failed assertion
    // would leave the test early.
    build_config::DEBUG_MODE = false;
    ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "ADV_SHOW_SUC:map_item:p");
    EXPECT_EQ(events[1], "UI_SHOW_TIP:[debug]:弹出[Map list]成功");
    // No resource server on the desktop: the sample image becomes the white dot.
    EXPECT_EQ(events[2], "NATIVE_ADV_LOADED:map_item:ui://base/white_dot");
    // The debug answer does not replace the request, which still goes out once.
    EXPECT_EQ(received("/c/openAdv").size(), 1u);
}

// ---- the free allowance -----------------------------------------------------------------------

class AdAllowance : public AdRequestFlow {};

// The allowance drops from 2 to 1 inside the call, but the reward follows between the 5th and the
// 7th frame, so between 0.083 s and 0.117 s.
TEST_F(AdAllowance, AVideoIsGrantedLocallyAndANativeRequestStillGoesOut) {
    mgrAdv::resetMaxFreeAdvCount(2);
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "p", true));
    EXPECT_EQ(mgrAdv::freeAdvCount(), 1);
    frames(5); // 0.083 s
    EXPECT_EQ(events, Strings{"SDK_VIDEO_VISIBLE:true"});
    frames(2);
    EXPECT_EQ(events, (Strings{"SDK_VIDEO_VISIBLE:true", "SDK_VIDEO_VISIBLE:false", "ADV_SHOW_SUC:free_lvup:p",
                               "UI_SHOW_TIP:Remaining 1 Video Awards."}));
    // A video paid from the allowance never reaches the SDK.
    EXPECT_TRUE(received("/c/openAdv").empty());
    EXPECT_TRUE(musicPlaying());
    // The time depends on the test clock, so it is taken from memory; the rest of the saved text
    // is fixed.
    EXPECT_EQ(FileRecord::getData(mgrAdv::FREE_ADV_DATA).value_or(""),
              fmt::format(R"({{"count":1,"lastTime":{},"maxCount":2}})", mgrAdv::free_adv_data.lastTime));

    // A native block is not paid from the allowance: its request goes out and the count stays at
    // 1.
    events.clear();
    ASSERT_TRUE(mgrAdv::dispatchAdv("map_item", "", true));
    frames(10);
    EXPECT_EQ(received("/c/openAdv").size(), 1u);
    EXPECT_EQ(mgrAdv::freeAdvCount(), 1);
}

// Sets the count to 1 of 3 so that a refill can be seen, then tries a relaunch on the same day,
// midnight passing in a running game, and a relaunch on the new day. Only the last may refill.
TEST_F(AdAllowance, RefilledOnlyAtTheFirstLaunchOfADay) {
    mgrAdv::resetMaxFreeAdvCount(3);
    mgrAdv::setFreeAdvCount(1);
    relaunch(60);
    EXPECT_EQ(mgrAdv::freeAdvCount(), 1); // the same day
    // The remainder is the time since midnight, so the difference is what is left of the day: a
    // quarter of the way in, three quarters remain. The 10 added below takes the clock safely over
    // the boundary.
    const int64_t toMidnight = kDay - now() % kDay;
    advanceClock(toMidnight + 10);
    frames(3);
    EXPECT_EQ(mgrAdv::freeAdvCount(), 1); // past midnight while running
    relaunch();
    EXPECT_EQ(mgrAdv::freeAdvCount(), 3);
    EXPECT_EQ(mgrAdv::maxFreeAdvCount(), 3);
    EXPECT_EQ(mgrAdv::free_adv_data.lastTime, now());
}

// The saved values are read at launch, so each text is written first and followed by a relaunch.
// Here the count has the wrong type and the showings are an array instead of an object.
TEST_F(AdAllowance, UnreadableSavedValuesStartFromTheDefaults) {
    FileRecord::setData(mgrAdv::FREE_ADV_DATA, "{\"count\": \"x\"}");
    FileRecord::setData(mgrAdv::KEY_ADV_DATA, "[1, 2]");
    FileRecord::setData(mgrAdv::NO_BANNER_INST, "FALSE");
    relaunch();
    EXPECT_EQ(mgrAdv::freeAdvCount(), 0);
    EXPECT_EQ(mgrAdv::maxFreeAdvCount(), 0);
    EXPECT_TRUE(mgrAdv::advData.empty());
    EXPECT_FALSE(mgrAdv::isNoBannerAndInst());
    // Empty text, "0" and "false" in the spellings tried mean off, while "1" and even "yes" mean
    // on.
    for (auto [text, on] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"0", false}, {"False", false}, {"1", true}, {"yes", true}}) {
        SCOPED_TRACE(text);
        FileRecord::setData(mgrAdv::NO_BANNER_INST, text);
        relaunch();
        EXPECT_EQ(mgrAdv::isNoBannerAndInst(), on);
    }
    mgrAdv::setNoBannerAndInst(false);
    EXPECT_EQ(FileRecord::getData(mgrAdv::NO_BANNER_INST), "0");
}

// ---- the time-out ----------------------------------------------------------------------------

class AdTimeout : public AdRequestFlow {};

TEST_F(AdTimeout, AnUnansweredVideoFailsAfterTheTimeOutAndALateSuccessStillCounts) {
    rules(kSilent);
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "p", true));
    EXPECT_FALSE(musicPlaying());
    // 119 s are 7140 frames, just short of the 120 s limit; the 1.5 s below add 90 more and reach
    // 120.5 s.
    seconds(119);
    EXPECT_EQ(events, Strings{"SDK_VIDEO_VISIBLE:true"});
    seconds(1.5f);
    EXPECT_EQ(events, (Strings{"SDK_VIDEO_VISIBLE:true", "ADV_SHOW_FAIL:free_lvup:p", "SDK_VIDEO_VISIBLE:false",
                               "UI_SHOW_TIP:广告播放失败."}));
    EXPECT_TRUE(musicPlaying());
    EXPECT_TRUE(log.contains("mgrAdv: no answer for the ad point free_lvup after 120 s; it failed"))
        << ::testing::PrintToString(log.texts());
    // The late answer is handled as usual.
    events.clear();
    // The request is fetched for its userData, since the late answer must carry the same text to
    // name the point.
    const auto* req = standin->lastReceived("/c/openAdv");
    ASSERT_NE(req, nullptr);
    standin->push({{"cmd", "/c/openAdvResult"}, {"data", {{"code", 1}, {"userData", req->data["userData"]}}}});
    frames(5);
    // The video state is announced as hidden a second time, and the showing is counted although
    // the request had already been reported as failed.
    EXPECT_EQ(events, (Strings{"SDK_VIDEO_VISIBLE:false", "ADV_SHOW_SUC:free_lvup:p"}));
    EXPECT_EQ(mgrAdv::advData.at("free_lvup"), 1);
}

// The clock of a request stops between SYS_HIDE and SYS_SHOW. 60 s before and 59 s after make 119
// s, still under the limit in spite of the 300 s hidden, and the last 1.5 s bring it to 120.5 s.
TEST_F(AdTimeout, HiddenTimeIsNotCounted) {
    rules(kSilent);
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "p", true));
    seconds(60);
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SYS_HIDE);
    seconds(300);
    EXPECT_EQ(events, Strings{"SDK_VIDEO_VISIBLE:true"});
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SYS_SHOW);
    seconds(59);
    EXPECT_EQ(events, Strings{"SDK_VIDEO_VISIBLE:true"});
    seconds(1.5f);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(musicPlaying());
}

TEST_F(AdTimeout, ThePurchaseWaitsSettingIsTheAdvertsToo) {
    rules(kSilent);
    // One setting serves both managers: with 30 the request is still open after 29 s and has
    // failed at 30.5 s.
    mgrSdk::shownTimeout = 30;
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "p", true));
    seconds(29);
    EXPECT_EQ(events, Strings{"SDK_VIDEO_VISIBLE:true"});
    seconds(1.5f);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(log.contains("mgrAdv: no answer for the ad point free_lvup after 30 s; it failed"));
    // The setting is static and outlives the test, so leaving it at 30 would shorten the wait in
    // the tests that expect 120 s.
    mgrSdk::shownTimeout = mgrSdk::kDefaultShownTimeout;
}

TEST_F(AdTimeout, AnAnsweredRequestNeverTimesOut) {
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", "p", true));
    frames(10);
    events.clear();
    // Runs past the 120 s limit to show that no second result follows the answer.
    seconds(125);
    EXPECT_TRUE(events.empty());
}

// ---- remote configuration ------------------------------------------------------------------
// A suite of its own: the facade's configuration cases have a fixture of their own.

class RemoteConfigAds : public AdRequestFlow {};

TEST_F(RemoteConfigAds, PushClearsPointCooldownsButNotTypeCooldowns) {
    // The lists are matched by position: the third entry belongs to free_lvup, so its cooldown
    // becomes 30. The interstitial value applies to the whole type.
    tessel({{"ad_video_cds", "0;0;30"}, {"ad_inst_cd", "20"}});
    EXPECT_FLOAT_EQ(mgrAdv::advPointCnf.at("free_lvup").deltaTime, 30);
    EXPECT_FLOAT_EQ(mgrAdv::advCnf.at(AdvType::interstitial).deltaTime, 20);
    ASSERT_TRUE(mgrAdv::dispatchAdv("free_lvup", ""));
    ASSERT_TRUE(mgrAdv::dispatchAdv("inter_result", ""));
    frames(10);
    EXPECT_FALSE(mgrAdv::checkActive("free_lvup"));
    // Only inter_result was shown, yet inter_pause is blocked as well, because this cooldown is
    // kept for the type.
    EXPECT_FALSE(mgrAdv::checkActive("inter_pause")); // the type rests
    // Pushes the same values again. Hardly any time has passed, so free_lvup can only be free
    // because the push forgot its last showing, while the type's is kept.
    tessel({{"ad_video_cds", "0;0;30"}});
    EXPECT_TRUE(mgrAdv::checkActive("free_lvup"));
    EXPECT_FALSE(mgrAdv::checkActive("inter_pause"));
}

TEST_F(RemoteConfigAds, PushWithAKeyNamingNoIntListLogsItAndGoesOn) {
    // A row whose ratio key names a float setting, and one whose limit key names nothing.
    auto& rows = db::get_adv_db_map();
    // The table hands out const rows, hence the cast. Both keys must be changed before the push,
    // because the rebuild reads them.
    const_cast<db_d::adv_db*>(rows.get("free_box"))->tesselKey = "ad_inst_cd";
    const_cast<db_d::adv_db*>(rows.get("speed_x2"))->tesselCountKey = "no_such_key";
    log.clear();
    tessel({{"ad_video_counts", "0;0;7"}});
    EXPECT_TRUE(log.contains("error tesselKey:ad_inst_cd"));
    EXPECT_TRUE(log.contains("error tesselKey:no_such_key"));
    // The 7 in third place still reaches free_lvup, so the two bad rows did not stop the others
    // from being set up.
    EXPECT_EQ(mgrAdv::advPointCnf.at("free_lvup").maxCount, 7);
    EXPECT_EQ(mgrAdv::TESSEL_RATIOS.count("ad_inst_cd"), 0u);
    // The 21 entries are those written by videosOn, the first 100 and twenty more; the later push
    // leaves them alone.
    EXPECT_EQ(mgrAdv::TESSEL_RATIOS.at("ad_video_ratios").size(), 21u);
    EXPECT_TRUE(log.contains("---> hotfixAdvPointCnf"));
}

} // namespace
