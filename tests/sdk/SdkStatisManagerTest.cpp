// The statistics recorder's records, level bookkeeping, online time, remote outcomes and settings.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "core/Seams.h"
#include "platform/data/Json.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"
#include "sdk/SdkFixture.h"
#include "services/GameStatistics.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "support/sdk/SdkTestService.h"

using namespace KVSDK;
using plat::Json;
using Texts = std::vector<std::string>;

namespace {

// An integer mode of 1 turns statistics on. The other values come back in the expected records:
// "G" prefixes the type id, and "v7", "9.9" and "ch1" fill the version and channel fields.
const Json kOn = {{"i_sdk_quorvane_mode", 1},     {"s_sdk_quorvane_game_id", "G"},
                  {"s_sdk_version", "9.9"},       {"s_sdk_tessel_channel_id", "ch1"},
                  {"s_sdk_tessel_version", "v7"}, {"s_sdk_tessel_game_id", "tg"},
                  {"s_game_name", "Nightwave"}};

// Runs the recorder without any upload: tests post events, then read the stored queue back as JSON
// and compare fields by index.
class SdkStatisBase : public nwtest::SdkFixture {
  protected:
    // The seams are filled here because one test reports through Seams::KVStatisManager instead of
    // calling the recorder directly.
    void SetUp() override {
        KVStatisManager::fillSeams();
        setConfig(kOn);
    }
    // Starts the recorder and discards the startGame record that startWork stores, so a test
    // counts its own records from zero.
    void start(const Json& config = kOn) {
        setConfig(config);
        KVStatisManager::startWork();
        drop();
    }
    // The stored items, taken off the queue.
    std::vector<Json> drop() {
        std::vector<Json> out;
        // The texts are copied first, because confirming the batches below removes them from the
        // store.
        for (const std::string& s : KVStatisStorage::storedItems())
            out.push_back(Json::parse(s));
        uint64_t id = 0;
        // Popping alone leaves a batch stored as in flight; confirming it with true is what
        // deletes it. With five items, the first pop takes all five and the second returns none,
        // which ends the loop.
        while (KVStatisStorage::popItems(1000, &id).size())
            KVStatisStorage::batchDone(id, true);
        return out;
    }
    // Compared exactly with index 0 of a record, so read it before the clock moves again.
    std::string now() const { return KVTools::GetTime("yyyy-MM-dd HH:mm:ss"); }
    // Negative seconds turn the clock back, which the online time test relies on.
    void advance(int64_t seconds) { clock().advanceTicks(seconds * plat::kTicksPerSecond); }
    bool warned(const std::string& msg) const {
        return log.contains(std::string("KVSDK/Statis/KVStatisManager: ") + msg);
    }
    // Builds a whole expected item. The prefix matches the game id in kOn, so changing that id
    // breaks these comparisons.
    Json item(const std::string& number, Texts updata) const {
        return Json{{"typeid", "G-" + number}, {"updata", updata}};
    }
};

using SdkStatisLevels = SdkStatisBase;
using SdkStatisOnline = SdkStatisBase;
using SdkStatisTessel = SdkStatisBase;
using SdkStatisSettings = SdkStatisBase;

// The game's events as its statistics reporter sends them, read back from the desktop stand-in.
class SdkStatisLayout : public SdkStatisBase {
  protected:
    void SetUp() override {
        SdkStatisBase::SetUp();
        auto profile = SdkStandin::loadProfile(engine(), SdkStandin::kDefaultProfile);
        ASSERT_TRUE(profile);
        standin = SdkStandin::install(engine(), std::move(*profile));
        SdkBridge::init();
    }
    // The "/c/postQuorvane" arrays `send` made the game send, in order.
    std::vector<Texts> sent(const std::function<void()>& send) {
        // Clearing first keeps messages from earlier sends out of the result.
        standin->clearLog();
        send();
        std::vector<Texts> out;
        for (const SdkStandin::Received& r : standin->received())
            if (r.cmd == GameStatistics::CMD) out.push_back(r.quorvane);
        return out;
    }
    SdkStandin* standin = nullptr;
};

// Compares complete records, so a field that shifts by one index fails. The rows share one
// recorder and one clock and depend on their order: startGame supplies the uuid and start time, L1
// must start before it completes, and L2 stays open until the pause in the last row.
TEST_F(SdkStatisLayout, EveryTypePlacesItsFieldsBetweenTheCallers) {
    // A row sets one of the two functions. The other stays empty, and testing game for emptiness
    // chooses the path in the loop.
    struct Row {
        const char* what;
        // The game's events sent to the runtime, or the runtime's own records made.
        std::function<void()> game, runtime;
    };
    // Filled in by the startGame row and captured by reference, so later expectations see the
    // values.
    std::string u, started;
    const std::vector<Row> rows = {
        {"startGame",
         {},
         [&] {
             // Calls startWork directly, since start() would drop the very record this row checks.
             KVStatisManager::startWork();
             EXPECT_TRUE(log.contains("KVSDK/Statis/KVStatisManager: KVStatisManager startWork:True"));
             u = KVUserDevice::uuid();
             // This text returns at index 3 of the onlineTime record in the last row.
             started = KVStatisManager::Instance().gameStartTimeFormattedStr;
         }},
        {"levelStart", [] { GameStatistics::statisOnStageStart("L1", "map"); }, {}},
        {"levelStart guided",
         [] {
             // With the probe answering true, L2 is reported with guide flag "1". The probe is
             // emptied again afterwards, so later rows report "0".
             GameStatistics::setGuideProbe([] { return true; });
             GameStatistics::statisOnStageStart("L2", "map");
             GameStatistics::setGuideProbe({});
         },
         {}},
        {"levelComplete",
         [&] {
             // L1 started at the current clock time, so its completion carries "12" at index 11.
             advance(12);
             GameStatistics::statisOnStageEnd("L1", true, "win");
         },
         {}},
        {"coinChange", [] { GameStatistics::statisOnAddItemAmount("gold", 5, "shop"); }, {}},
        {"coinChange extra",
         [] {
             // Subtracting gives "0" at index 4 where adding gives "1", and the amount stays
             // positive. The extra texts follow the guide flag at the end of the record.
             GameStatistics::statisOnSubItemAmount("gold", 2, "use", {"x1", "x2"});
         },
         {}},
        {"itemBuy", [] { GameStatistics::statisOnItemBought("s1", -3, "store"); }, {}},
        {"buyAction",
         [] { GameStatistics::statisOnBuyAction("store", "shopA", STORE_STATISTICS_STATE::SUCCESS); },
         {}},
        {"commonEvent", [] { GameStatistics::statisCommonEvent("10001", "0", "1"); }, {}},
        {"videoPointEvent", [] { GameStatistics::statisVideoPointEvent("ad1", "show"); }, {}},
        {"payInfo",
         {},
         [] {
             // Posted straight to the recorder, without the game's reporter. The four caller
             // fields are followed by the two versions, with no channel or guide flag.
             KVStatisManager::postStatisTypeNameData({"payInfo", "p1", "p2", "p3", "p4"});
         }},
        {"advInfo",
         {},
         [] {
             // Ten caller fields that the recorder splits: the first four go before the versions,
             // and the other six, from the empty text ahead of "a7", go after them.
             KVStatisManager::postStatisTypeNameData(
                 {"advInfo", "", "", "totalAdvRequest", "", "", "a7", "t1", "", "", ""});
         }},
        {"tesselRequest", {}, [] { KVStatisManager::reportTesselResultWithFailMsg("{}", std::nullopt); }},
        {"onlineTime and the pause record",
         {},
         [&] {
             // Together with the 12 seconds of the levelComplete row this makes 15, both for the
             // time online and for L2, which started before that row.
             advance(3);
             KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
         }},
    };
    // Read after each run: the clock moves between rows, the uuid is known once the recorder started.
    auto expected = [&](const std::string& what) -> std::vector<Json> {
        const std::string t = now();
        // Each record opens with the time, the uuid and an empty text, so caller fields begin at
        // index 3. The recorder then inserts its version fields, and for some types the channel,
        // among the caller's. For coinChange, indices 3 to 6 are the caller's, 7 to 9 the
        // recorder's, and 10 is the caller's guide flag.
        const std::map<std::string, std::vector<Json>> table = {
            {"startGame",
             {item("1",
                   {t, u, "", KVTools::DeviceUniqueIdentifier(), "", "Nightwave", "tg", "", "ch1", "v7",
                    KVChannelInfo::channelInfo().osVersionMessage, "gameStart", "", "9.9",
                    KVChannelInfo::channelInfo().equipmentModel, "", KVChannelInfo::channelInfo().appName})}},
            {"levelStart", {item("8", {t, u, "", "L1", "map", "v7", "9.9", "ch1", "0"})}},
            {"levelStart guided", {item("8", {t, u, "", "L2", "map", "v7", "9.9", "ch1", "1"})}},
            // The game's nine caller fields: its guide flag lands at index 15.
            {"levelComplete",
             {item("9",
                   {t, u, "", "L1", "1", "win", "0", "0", "0", "0", "0", "12", "v7", "9.9", "ch1", "0"})}},
            {"coinChange", {item("5", {t, u, "", "gold", "1", "5", "shop", "v7", "9.9", "ch1", "0"})}},
            {"coinChange extra",
             {item("5", {t, u, "", "gold", "0", "2", "use", "v7", "9.9", "ch1", "0", "x1", "x2"})}},
            {"itemBuy", {item("10", {t, u, "", "s1", "3", "store", "v7", "9.9", "ch1", "0"})}},
            {"buyAction", {item("11", {t, u, "", "store", "shopA", "2", "v7", "9.9", "ch1", "0"})}},
            {"commonEvent", {item("7", {t, u, "", "10001", "0", "1", "v7", "9.9", "ch1", "0"})}},
            {"videoPointEvent", {item("12", {t, u, "", "ad1", "show", "v7", "9.9", "ch1", "0"})}},
            {"payInfo", {item("2", {t, u, "", "p1", "p2", "p3", "p4", "v7", "9.9"})}},
            {"advInfo",
             {item("3", {t, u, "", "", "", "totalAdvRequest", "", "v7", "9.9", "", "a7", "t1", "", "", ""})}},
            {"tesselRequest", {item("4", {t, u, "", "tesselRequest", "success", "v7", "9.9", "", "{}"})}},
            // The runtime's pause record: eight caller fields, its guide flag at index 10.
            {"onlineTime and the pause record",
             {item("6", {t, u, "", started, "15", "v7", "9.9"}),
              item("9", {t, u, "", "L2", "pause", "", "", "", "", "", "1", "15", "v7", "9.9", "ch1"})}},
        };
        // at() throws for an unknown name, so a row without an expectation fails instead of being
        // compared with an empty list.
        return table.at(what);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.game) {
            const std::vector<Texts> events = sent(r.game);
            // One call of the reporter must give exactly one post; this also guards the access to
            // events[0].
            ASSERT_EQ(events.size(), 1u);
            EXPECT_TRUE(KVStatisManager::postStatisTypeNameData(events[0]));
        } else {
            r.runtime();
        }
        // Draining the queue here keeps one row's records out of the next row's comparison.
        EXPECT_EQ(drop(), expected(r.what));
    }
}

// Covers an empty post, an unknown name, two record types that are refused when posted by name,
// posts with too few fields, and level events lacking what they need. All return false and leave
// the queue empty.
TEST_F(SdkStatisLayout, BadPostsStoreNothing) {
    start();
    // An empty warning means that no log text is checked for the case.
    struct Case {
        std::vector<std::string> post;
        bool result;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {{}, false, ""},
        {{"nothing"}, false, ""},
        {{"startGame", "x"}, false, ""},
        {{"onlineTime", "x", "y"}, false, ""},
        {{"commonEvent", "a", "b"}, false, "GAME上传占位出错"},
        {{"advInfo", "a", "b", "c"}, false, "GAME上传占位出错"},
        {{"levelStart"}, false, "没有关卡名"},
        {{"levelComplete", "L"}, false, "没有关卡名"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post.empty() ? "(empty)" : c.post[0]);
        // Two neighbouring cases expect the same warning, so without this the first could satisfy
        // the second.
        log.clear();
        EXPECT_EQ(KVStatisManager::postStatisTypeNameData(c.post), c.result);
        EXPECT_TRUE(drop().empty());
        if (*c.warning) {
            EXPECT_TRUE(warned(c.warning));
        }
    }
    // A number outside the known report types is refused with a warning of its own.
    EXPECT_FALSE(KVStatisManager::postQuorvaneWithType(static_cast<KVStatisReportType>(40), {"a"}));
    EXPECT_TRUE(warned("KVStatisReportType type错误"));
}

TEST_F(SdkStatisLayout, StatisticsOffAssemblesAndStoresNothing) {
    Json off = kOn;
    off["i_sdk_quorvane_mode"] = "1"; // a text is not an integer: off
    start(off);
    EXPECT_TRUE(log.contains("KVSDK/Statis/KVStatisManager: KVStatisManager startWork:False"));
    const std::vector<Texts> events = sent([] { GameStatistics::statisOnAddItemAmount("gold", 5, "shop"); });
    ASSERT_EQ(events.size(), 1u);
    // Clears the start-up lines, so both warnings below must come from this one post.
    log.clear();
    // True means the fields passed validation, not that a record was stored: the post is accepted
    // first and then dropped because statistics are off.
    EXPECT_TRUE(KVStatisManager::postStatisTypeNameData(events[0]));
    EXPECT_TRUE(warned("数据验证成功"));
    EXPECT_TRUE(warned("KVStatisManager 未开启"));
    EXPECT_TRUE(drop().empty());
}

// A level can be started once until it is completed, and completed only while it is started.
TEST_F(SdkStatisLevels, StartsAndCompletesFollowTheLevel) {
    start();
    struct Step {
        std::vector<std::string> post;
        bool result;
        const char* warning;
    };
    // The order matters. The "pause" leaves L started, so the completion with "1" still succeeds;
    // that one ends L, and repeating it is refused. M was never started, so its completion is
    // refused too.
    const std::vector<Step> steps = {
        {{"levelStart", "L", "x"}, true, ""},
        {{"levelStart", "L", "x"}, false, "该关卡已经开始"},
        {{"levelComplete", "L", "pause", "", "", "", "", "", ""}, true, ""},
        {{"levelComplete", "L", "1", "", "", "", "", "", ""}, true, ""},
        {{"levelComplete", "L", "1", "", "", "", "", "", ""}, false, "该关卡并未开始"},
        {{"levelComplete", "M", "0", "", "", "", "", "", ""}, false, "该关卡并未开始"},
    };
    for (const Step& s : steps) {
        // Reads post[2], so a step needs at least three texts.
        SCOPED_TRACE(s.post[0] + " " + s.post[2]);
        log.clear();
        EXPECT_EQ(KVStatisManager::postStatisTypeNameData(s.post), s.result);
        if (*s.warning) {
            EXPECT_TRUE(warned(s.warning));
        }
    }
}

// A level's duration is kept up to and including 1000 seconds; 1001 is recorded as "0" rather than
// capped at the limit.
TEST_F(SdkStatisLevels, DurationsOverAThousandSecondsReadZero) {
    start();
    for (auto [seconds, expected] :
         std::vector<std::pair<int64_t, std::string>>{{1000, "1000"}, {1001, "0"}, {0, "0"}}) {
        SCOPED_TRACE(seconds);
        // The same name can be started again in each round because the completion below closes it.
        KVStatisManager::postStatisTypeNameData({"levelStart", "L", "x"});
        advance(seconds);
        KVStatisManager::postStatisTypeNameData({"levelComplete", "L", "1", "", "", "", "", "", ""});
        const std::vector<Json> items = drop();
        // The start record and the completion, in that order; index 11 of the second holds the
        // duration.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1]["updata"][11], expected);
    }
}

// Level state is tracked even when nothing is stored, so a repeated start or completion is refused
// just as it is with statistics on.
TEST_F(SdkStatisLevels, BookkeepingRunsWhileStatisticsAreOff) {
    Json off = kOn;
    off["i_sdk_quorvane_mode"] = 0;
    start(off);
    EXPECT_TRUE(KVStatisManager::postStatisTypeNameData({"levelStart", "L", "x"}));
    EXPECT_FALSE(KVStatisManager::postStatisTypeNameData({"levelStart", "L", "x"}));
    EXPECT_TRUE(warned("该关卡已经开始"));
    EXPECT_TRUE(KVStatisManager::postStatisTypeNameData({"levelComplete", "L", "0", "", "", "", "", "", ""}));
    EXPECT_FALSE(
        KVStatisManager::postStatisTypeNameData({"levelComplete", "L", "0", "", "", "", "", "", ""}));
    EXPECT_TRUE(drop().empty());
}

// Going to the background stores one onlineTime record and then a pause record per started level.
// The levels stay open, and their counting begins again on resume.
TEST_F(SdkStatisOnline, BackgroundRecordsOnlineTimeAndPausesEveryStartedLevel) {
    start();
    const std::string started = KVStatisManager::Instance().gameStartTimeFormattedStr;
    // The trailing "1" is the guide flag. The recorder remembers it for the level and repeats it
    // in A's pause record; B is started without one and gets "0".
    KVStatisManager::postStatisTypeNameData({"levelStart", "A", "x", "1"});
    KVStatisManager::postStatisTypeNameData({"levelStart", "B", "x"});
    drop();
    advance(10);
    // Taken after the clock moved, since the records carry the time of the pause.
    const std::string t = now();
    const std::string u = KVUserDevice::uuid();
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    std::vector<Json> items = drop();
    // One onlineTime record, plus one pause record each for A and B.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], item("6", {t, u, "", started, "10", "v7", "9.9"}));
    // The runtime's pause record: eight caller fields, its guide flag at index 10.
    EXPECT_EQ(items[1],
              item("9", {t, u, "", "A", "pause", "", "", "", "", "", "1", "10", "v7", "9.9", "ch1"}));
    EXPECT_EQ(items[2],
              item("9", {t, u, "", "B", "pause", "", "", "", "", "", "0", "10", "v7", "9.9", "ch1"}));
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    EXPECT_TRUE(drop().empty()); // already in the background
    // These 100 seconds pass in the background and must appear in no duration.
    advance(100);
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_RESUME);
    advance(5);
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    items = drop();
    ASSERT_EQ(items.size(), 3u);
    // Five seconds since the resume, not 15 or 115: the earlier 10 were already reported at the
    // first pause.
    EXPECT_EQ(items[0]["updata"][4], "5");
    EXPECT_EQ(items[1]["updata"][11], "5"); // background time counts for no level
}

// 86401 is one second more than a day, and -3 is a clock turned back. Both are recorded as "0",
// and the record itself is still stored.
TEST_F(SdkStatisOnline, ImplausibleOnlineTimesReadZero) {
    for (int64_t seconds : {int64_t{86401}, int64_t{-3}}) {
        SCOPED_TRACE(seconds);
        // The previous round ended in the background, where a further pause stores nothing, so the
        // next round needs a fresh engine.
        resetSdkEngine();
        start();
        advance(seconds);
        KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
        const std::vector<Json> items = drop();
        // No level was started, so the onlineTime record stands alone.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]["updata"][4], "0");
    }
}

TEST_F(SdkStatisTessel, FailuresAreCountedPerTextAndCut) {
    start();
    // Seven identical failures leave five records: a failure text is reported at most five times.
    for (int i = 0; i < 7; ++i)
        Seams::KVStatisManager.reportTesselResultWithFailMsg(std::nullopt, "timeout");
    std::vector<Json> items = drop();
    ASSERT_EQ(items.size(), 5u);
    for (const Json& j : items) {
        EXPECT_EQ(j["typeid"], "G-4");
        EXPECT_EQ(j["updata"][3], "tesselRequest");
        EXPECT_EQ(j["updata"][4], "failed");
        EXPECT_EQ(j["updata"][7], "timeout");
        EXPECT_EQ(j["updata"][8], "");
    }
    const std::string longText(130, 'x');
    // A failure text marks a failure. It is cut from 130 to 120 characters before it is stored and
    // counted.
    KVStatisManager::reportTesselResultWithFailMsg("", longText);
    // Neither a result nor a failure text still counts as a failure, recorded with an empty text.
    KVStatisManager::reportTesselResultWithFailMsg(std::nullopt, std::nullopt);
    // Successes have no such limit: all eight are stored, which with the two failures above makes
    // ten.
    for (int i = 0; i < 8; ++i)
        KVStatisManager::reportTesselResultWithFailMsg(std::string(200, 'y'), std::nullopt);
    items = drop();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0]["updata"][7], std::string(120, 'x'));
    // The counter is keyed by the cut text, so long texts that differ only after 120 characters
    // share one count.
    EXPECT_EQ(KVStatisManager::Instance().tesselFailMsgCountMap[std::string(120, 'x')], 1);
    EXPECT_EQ(items[1]["updata"][7], "");
    EXPECT_EQ(items[2]["updata"][4], "success");
    EXPECT_EQ(items[2]["updata"][8], std::string(120, 'y'));
}

// Runs the remote configuration client against a loopback service and checks the single record
// that its outcome leaves in the queue.
TEST_F(SdkStatisTessel, ARealRemoteOutcomeFromTheClientReachesTheRecorder) {
    using Answer = nwtest::SdkTestService::Answer;
    nwtest::SdkTestService service;
    ASSERT_TRUE(service.running());
    auto curl = std::make_shared<plat::CurlTransport>();
    // The 150 letters push the body past 120 characters, so the cut shows in the recorded text.
    const std::string configuration = Json{{"code", 1}, {"s_note", std::string(150, 'z')}}.dump();
    struct Row {
        const char* what;
        Answer answer;
        const char* status;
        std::string fail, text; // fail "*": any text
    };
    const std::vector<Row> rows = {
        {"a configuration", Answer::ok(configuration), "success", "", configuration.substr(0, 120)},
        {"a refusal", Answer::ok(R"({"code": -1, "mess": "no such game"})"), "failed", "no such game", ""},
        {"a 500", Answer::status(500, "down"), "failed", "*", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh engine lets the client fetch again in each row. The seams and the transport are
        // set up anew for it.
        resetSdkEngine();
        KVStatisManager::fillSeams();
        engine().service<plat::HttpService>().useTransport(curl);
        service.answerTessel({r.answer});
        Json config = kOn;
        config["s_sdk_tessel_addr"] = service.tesselUrl();
        // The recorder starts, and its startGame record is dropped, before the client runs, so the
        // outcome is the one item left.
        start(config);
        KVTessel::startWork();
        // The limit is real time, because the answer arrives over a real socket; the loop serves
        // the transport and steps the engine in turn.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!KVTessel::trimedTessel() && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        ASSERT_TRUE(KVTessel::trimedTessel());
        const std::vector<Json> items = drop();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]["typeid"], "G-4");
        EXPECT_EQ(items[0]["updata"][4], r.status);
        // For a 500 the wording is left open; the record must merely carry some text.
        if (r.fail == "*")
            EXPECT_NE(items[0]["updata"][7], "");
        else
            EXPECT_EQ(items[0]["updata"][7], r.fail);
        EXPECT_EQ(items[0]["updata"][8], r.text);
    }
}

// Lengths are counted in UTF-16 units while the text is UTF-8, and a character that doesn't fit is
// left out whole.
TEST_F(SdkStatisTessel, CutsCountUtf16UnitsAndKeepCharactersWhole) {
    const std::string han = "\xe4\xb8\xad";      // one unit
    const std::string clef = "\xf0\x9d\x84\x9e"; // two units
    struct Case {
        std::string text;
        std::size_t units;
        std::string expected;
    };
    // The letter takes one unit and the clef two, so a limit of 2 keeps "a" alone and 3 keeps
    // both. With the clef first and a limit of 1 the result is empty: the cut stops there and
    // doesn't go on to "b".
    const std::vector<Case> cases = {
        {"abc", 2, "ab"},     {han + han + han, 2, han + han},
        {"a" + clef, 2, "a"}, {"a" + clef, 3, "a" + clef},
        {"", 5, ""},          {clef + "b", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVStatisManager::cutUtf16(c.text, c.units), c.expected);
}

// The upload timer exists while statistics are on. Remote settings can switch the mode at run
// time, but records keep the local channel and version.
TEST_F(SdkStatisSettings, RemoteModeStartsAndStopsTheLoopWhileChannelAndVersionStayLocal) {
    Json off = kOn;
    off["i_sdk_quorvane_mode"] = 0;
    start(off);
    EXPECT_EQ(KVStatisManager::Instance().timer, nullptr);
    // Remote values arrive as texts, and here "1" does turn statistics on, unlike a text in the
    // local configuration.
    KVTessel::setServiceJsonData({{"i_sdk_quorvane_mode", "1"},
                                  {"s_sdk_tessel_channel_id", "remote"},
                                  {"s_sdk_tessel_version", "rv"}});
    ASSERT_NE(KVStatisManager::Instance().timer, nullptr);
    EXPECT_TRUE(KVStatisManager::Instance().timer->isRunning());
    // Four caller fields fill indices 3 to 6, which puts the version at 7 and the channel at 9.
    KVStatisManager::postStatisTypeNameData({"coinChange", "a", "b", "c", "d"});
    const std::vector<Json> items = drop();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["updata"][7], "v7");
    EXPECT_EQ(items[0]["updata"][9], "ch1");
    // Switching off discards the timer instead of leaving it stopped.
    KVTessel::setServiceJsonData({{"i_sdk_quorvane_mode", "0"}});
    EXPECT_EQ(KVStatisManager::Instance().timer, nullptr);
}

} // namespace
