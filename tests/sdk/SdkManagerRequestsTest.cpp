// Requests into the runtime: what is read, what is dispatched, what waits for the set-version,
// the ad commands without an ad engine, and the communication log.
#include <gtest/gtest.h>

#include <any>

#include "core/Seams.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/SdkRuntimeCase.h"

using namespace KVSDK;
using plat::Json;

namespace {

// Starts the runtime from the shipped configuration and insists on exactly one successful start
// before a test body runs. The set-version is not sent here, so a test that needs queued replies
// to flow has to send it itself.
class SdkManagerRequests : public nwtest::SdkRuntimeCase {
  protected:
    void SetUp() override {
        start(shippedConfig());
        step(2);
        ASSERT_EQ(started, std::vector<bool>{true});
    }
    // Matches the start of a line only: rfind with position 0 can succeed nowhere but at index 0.
    // It serves lines whose tail is not fixed by the test, such as the detail after "请求数据不合法: ".
    bool loggedStarting(const std::string& prefix) const {
        for (const std::string& t : log.texts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

const std::string kTag = "KVSDK/Base/KVSdkManager: ";

TEST_F(SdkManagerRequests, RequestTextsAreReadOrRefused) {
    struct Case {
        std::string text;
        bool dispatched;
        std::string line; // a line starting with this
    };
    // The refusals cover text that does not parse, well-formed arrays nested 70 deep, a "cmd" that
    // is not a text, a missing member and a top level that is not an object. A missing "data" is
    // refused while an explicit null is accepted, so the two must stay distinguishable after
    // parsing.
    const std::vector<Case> cases = {
        {"not json", false, kTag + "请求数据不合法: "},
        {std::string(70, '[') + std::string(70, ']'), false, kTag + "请求数据不合法: "},
        {R"({"cmd":1,"data":{}})", false, kTag + "请求数据不合法: cmd"},
        {R"({"data":{}})", false, kTag + "请求数据不合法: cmd"},
        {R"({"cmd":"/t/probe"})", false, kTag + "请求数据不合法: data"},
        {R"([1,2])", false, kTag + "请求数据不合法: "},
        {R"({"cmd":"/t/probe","data":null})", true, kTag + "cmd = /t/probe; data = null"},
        {R"({"cmd":"/t/probe","data":{"a":1}})", true, kTag + "cmd = /t/probe; data = {\"a\":1}"},
    };
    std::vector<Json> got;
    auto probe = makeEventCallBack([&](KVEvent& e) { got.push_back(e.param); });
    KVSDKEventDispatcher::getInstance().addEventListener("/t/probe", 1, probe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        log.clear();
        got.clear();
        // Taken before each request because the communication log is not emptied between cases. A
        // dispatched request must add one entry and a refused one none; eight cases stay far below
        // the cap, so growth is visible.
        std::size_t logSize = KVSdkManager::communicationLog().size();
        KVSdkManager::JsonAPI(c.text);
        EXPECT_EQ(got.size(), c.dispatched ? 1u : 0u);
        EXPECT_TRUE(loggedStarting(c.line)) << c.line;
        EXPECT_EQ(KVSdkManager::communicationLog().size(), logSize + (c.dispatched ? 1 : 0));
    }
    // JSON null arrives as none.
    got.clear();
    // The loop counts events without looking at their param, so the null case is sent once more to
    // inspect the value itself.
    KVSdkManager::JsonAPI(R"({"cmd":"/t/probe","data":null})");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].is_null());
}

TEST_F(SdkManagerRequests, RepliesWaitForTheSetVersionExceptTheBaseInfo) {
    send("/c/getBaseChannelInfo");
    KVSdkManager::SendMsgToGame("/c/first", Json{{"n", 1}}, true);
    KVSdkManager::SendMsgToGame("/c/second", std::nullopt, true);
    // Twelve steps leave time for the two queued messages to go out if nothing held them back, so
    // a single reply here shows that they are waiting.
    step(12);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(lastReply("/c/getBaseChannelInfoResult"));
    send("/c/setVersion");
    step(4);
    // Four replies: the base info already delivered, the two held messages in the order they were
    // sent, then the answer to the set-version itself. A message sent with nullopt leaves as an
    // empty object, not as null.
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[1], R"({"cmd":"/c/first","data":{"n":1}})");
    EXPECT_EQ(replies[2], R"({"cmd":"/c/second","data":{}})");
    EXPECT_TRUE(lastReply("/c/channelInfoResult"));
    EXPECT_TRUE(KVSdkManager::isSetVersion());
}

TEST_F(SdkManagerRequests, ASecondSetVersionRegistersAgain) {
    setVersion();
    setVersion();
    // Counts in this test run over all replies since the start. Two set-versions give two channel
    // infos, yet the single close request further down must still get a single answer, so
    // repeating the set-version may not double the handling of that command.
    EXPECT_EQ(repliesOf("/c/channelInfoResult").size(), 2u);
    KVSDKEventDispatcher::getInstance().dispatchEvent("/sdk/tessel_did_change");
    step(4);
    EXPECT_EQ(repliesOf("/c/tesselInfoResult").size(), 2u);
    send("/c/closeAdv", {{"advId", "a1"}});
    step(4);
    EXPECT_EQ(repliesOf("/c/closeAdvResult").size(), 1u);
}

TEST_F(SdkManagerRequests, AdvertsWithoutAnAdvertTree) {
    setVersion();
    // The first request has no tag and its advId fills in: "video_1" appears as both. The second
    // has a tag but no advId, which stays empty; the fallback does not work in that direction. A
    // missing userData becomes an empty text, and the type sent is not echoed.
    send("/c/openAdv", {{"advId", "video_1"}, {"userData", "u"}, {"type", "3"}});
    send("/c/openAdv", {{"tag", "t"}});
    step(4);
    auto opens = repliesOf("/c/openAdvResult");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(plat::dumpJson(opens[0]), R"({"code":0,"msg":"失败","advId":"video_1","tag":"video_1","userData":"u"})");
    EXPECT_EQ(plat::dumpJson(opens[1]), R"({"code":0,"msg":"失败","advId":"","tag":"t","userData":""})");

    EXPECT_TRUE(logged("KVSDK/Base/trimAd/KVAdvManager: openAdv video_1 failed: code:0 "
                       "errMsg:该广告位【video_1】未配置广告 desc:KVAdvManager"));

    // Each of these three is answered with code 1 although no advert is playing. Closing and
    // clicking "n" both reach the engine, which is why its log line is expected twice and that of
    // "b" once.
    send("/c/closeAdv", {{"advId", "b"}, {"closeType", 1}, {"tag", "bt"}});
    send("/c/closeNativeAdv", {{"advId", "n"}, {"closeType", 1}});
    send("/c/clickNativeAdv", {{"advId", "n"}, {"userData", "x"}});
    step(4);
    // Nothing plays: the engine only logs.
    EXPECT_EQ(loggedCount("KVSDK/Base/trimAd/KVAdvManager: 该广告位【b】并未播放广告"), 1u);
    EXPECT_EQ(loggedCount("KVSDK/Base/trimAd/KVAdvManager: 该广告位【n】并未播放广告"), 2u);
    EXPECT_EQ(plat::dumpJson(*lastReply("/c/closeAdvResult")),
              R"({"code":1,"msg":"成功","advId":"b","tag":"bt","userData":""})");
    EXPECT_EQ(plat::dumpJson(*lastReply("/c/closeNativeAdvResult")),
              R"({"code":1,"msg":"成功","advId":"n","tag":"n","userData":""})");
    EXPECT_EQ(plat::dumpJson(*lastReply("/c/clickNativeAdvResult")),
              R"({"code":1,"msg":"成功","advId":"n","tag":"n","userData":"x"})");
}

// A number is refused both as a member of an object and as an element of an array, even next to a
// valid text. Each request logs one error, however many items it holds.
TEST_F(SdkManagerRequests, StatisticsItemsMustBeTexts) {
    send("/c/postQuorvane", Json{{"a", 1}});
    send("/c/postQuorvane", Json::array({"a", 2}));
    EXPECT_EQ(log.count(plat::LogLevel::Error), 2u);
}

TEST_F(SdkManagerRequests, TheCommunicationLogKeepsTheNewest200) {
    // With a cap of 200, sending 0 to 999 must drop the first 800, so the oldest entry left is
    // 1000 - 200 = 800 and the newest is 999. Requests nobody listens to are recorded as well.
    for (int i = 0; i < 1000; ++i)
        send("/t/nobody", {{"i", i}});
    auto entries = KVSdkManager::communicationLog();
    ASSERT_EQ(entries.size(), KVSdkManager::kCommunicationLogCap);
    EXPECT_EQ(entries.front()["log"], R"({"cmd":"/t/nobody","data":{"i":800}})");
    EXPECT_EQ(entries.back()["log"], R"({"cmd":"/t/nobody","data":{"i":999}})");
    const std::string time = entries.back()["time"];
    // Checks the shape and not the moment: 19 characters with a dash at 4, a space at 10 and a
    // colon at 13 fit a form like "2000-01-02 03:04:05".
    ASSERT_EQ(time.size(), 19u) << time;
    EXPECT_EQ(time[4], '-');
    EXPECT_EQ(time[10], ' ');
    EXPECT_EQ(time[13], ':');
}

TEST_F(SdkManagerRequests, FocusChangesReachTheBus) {
    std::vector<std::string> seen;
    // One callback serves both events and records the name each event carries, so the final
    // comparison checks the order as well as the arrival.
    auto on = makeEventCallBack([&](KVEvent& e) { seen.push_back(e.eventName); });
    KVSDKEventDispatcher::getInstance().addEventListener("/sdk/onGamePause", 9, on);
    KVSDKEventDispatcher::getInstance().addEventListener("/sdk/onGameResume", 9, on);
    KVSdkManager::Instance()->onAppFocus(false);
    KVSdkManager::Instance()->onAppFocus(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"/sdk/onGamePause", "/sdk/onGameResume"}));
    EXPECT_TRUE(logged(kTag + "进入后台"));
    EXPECT_TRUE(logged(kTag + "进入前台"));
}

} // namespace
