// The statistics recorder's records, level bookkeeping, online time, remote outcomes and settings.
#include <gtest/gtest.h>

#include "core/Seams.h"
#include "platform/data/Json.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"
#include "sdk/SdkFixture.h"

using namespace KVSDK;
using plat::Json;
using Texts = std::vector<std::string>;

namespace {

const Json kOn = {{"i_sdk_quorvane_mode", 1},     {"s_sdk_quorvane_game_id", "G"},
                  {"s_sdk_version", "9.9"},       {"s_sdk_tessel_channel_id", "ch1"},
                  {"s_sdk_tessel_version", "v7"}, {"s_sdk_tessel_game_id", "tg"},
                  {"s_game_name", "Nightwave"}};

class SdkStatisBase : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        KVStatisManager::fillSeams();
        setConfig(kOn);
    }
    void start(const Json& config = kOn) {
        setConfig(config);
        KVStatisManager::startWork();
        drop();
    }
    // The stored items, taken off the queue.
    std::vector<Json> drop() {
        std::vector<Json> out;
        for (const std::string& s : KVStatisStorage::storedItems())
            out.push_back(Json::parse(s));
        uint64_t id = 0;
        while (KVStatisStorage::popItems(1000, &id).size())
            KVStatisStorage::batchDone(id, true);
        return out;
    }
    std::string now() const { return KVTools::GetTime("yyyy-MM-dd HH:mm:ss"); }
    void advance(int64_t seconds) { clock().advanceTicks(seconds * plat::kTicksPerSecond); }
    bool warned(const std::string& msg) const {
        return log.contains(std::string("KVSDK/Statis/KVStatisManager: ") + msg);
    }
    Json item(const std::string& number, Texts updata) const {
        return Json{{"typeid", "G-" + number}, {"updata", updata}};
    }
};

using SdkStatisLayout = SdkStatisBase;
using SdkStatisLevels = SdkStatisBase;
using SdkStatisOnline = SdkStatisBase;
using SdkStatisTessel = SdkStatisBase;
using SdkStatisSettings = SdkStatisBase;

TEST_F(SdkStatisLayout, StartGameRecordsTheDeviceAndChannelTexts) {
    setConfig(kOn);
    const std::string t = now();
    KVStatisManager::startWork();
    const std::vector<Json> items = drop();
    ASSERT_EQ(items.size(), 1u);
    const std::string u = KVUserDevice::uuid();
    const KVChannelInfo& ch = KVChannelInfo::channelInfo();
    EXPECT_EQ(items[0],
              item("1", {t, u, "", KVTools::DeviceUniqueIdentifier(), "", "Nightwave", "tg", "", "ch1", "v7",
                         ch.osVersionMessage, "gameStart", "", "9.9", ch.equipmentModel, "", ch.appName}));
    EXPECT_TRUE(log.contains("KVSDK/Statis/KVStatisManager: KVStatisManager startWork:True"));
}

TEST_F(SdkStatisLayout, EveryTypePlacesItsFieldsBetweenTheCallers) {
    start();
    const std::string t = now();
    const std::string u = KVUserDevice::uuid();
    KVStatisManager::postStatisTypeNameData({"levelStart", "L9", "a", "1"});
    drop();
    struct Case {
        std::vector<std::string> post;
        Json expected;
    };
    const std::vector<Case> cases = {
        {{"coinChange", "a", "b", "c", "d"}, item("5", {t, u, "", "a", "b", "c", "d", "v7", "9.9", "ch1"})},
        {{"coinChange", "a", "b", "c", "d", "e"},
         item("5", {t, u, "", "a", "b", "c", "d", "v7", "9.9", "ch1", "e"})},
        {{"payInfo", "a", "b", "c", "d"}, item("2", {t, u, "", "a", "b", "c", "d", "v7", "9.9"})},
        {{"advInfo", "a", "b", "c", "d"}, item("3", {t, u, "", "a", "b", "c", "d", "v7", "9.9"})},
        {{"tesselRequest", "a", "b"}, item("4", {t, u, "", "a", "b", "v7", "9.9"})},
        {{"commonEvent", "a", "b", "c", "d"}, item("7", {t, u, "", "a", "b", "c", "v7", "9.9", "ch1", "d"})},
        {{"levelStart", "L1", "b", "c"}, item("8", {t, u, "", "L1", "b", "v7", "9.9", "ch1", "c"})},
        {{"itemBuy", "a", "b", "c", "d"}, item("10", {t, u, "", "a", "b", "c", "v7", "9.9", "ch1", "d"})},
        {{"buyAction", "a", "b", "c", "d"}, item("11", {t, u, "", "a", "b", "c", "v7", "9.9", "ch1", "d"})},
        {{"videoPointEvent", "a", "b", "c"}, item("12", {t, u, "", "a", "b", "v7", "9.9", "ch1", "c"})},
        // The game's nine caller fields: its guide flag lands at index 15.
        {{"levelComplete", "L9", "pause", "c", "d", "e", "f", "g", "h", "1"},
         item("9", {t, u, "", "L9", "pause", "c", "d", "e", "f", "g", "h", "0", "v7", "9.9", "ch1", "1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post[0]);
        EXPECT_TRUE(KVStatisManager::postStatisTypeNameData(c.post));
        const std::vector<Json> items = drop();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0], c.expected);
    }
}

TEST_F(SdkStatisLayout, BadPostsStoreNothing) {
    start();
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
        log.clear();
        EXPECT_EQ(KVStatisManager::postStatisTypeNameData(c.post), c.result);
        EXPECT_TRUE(drop().empty());
        if (*c.warning) {
            EXPECT_TRUE(warned(c.warning));
        }
    }
    EXPECT_FALSE(KVStatisManager::postQuorvaneWithType(static_cast<KVStatisReportType>(40), {"a"}));
    EXPECT_TRUE(warned("KVStatisReportType type错误"));
}

TEST_F(SdkStatisLayout, StatisticsOffAssemblesAndStoresNothing) {
    Json off = kOn;
    off["i_sdk_quorvane_mode"] = "1"; // a text is not an integer: off
    start(off);
    EXPECT_TRUE(log.contains("KVSDK/Statis/KVStatisManager: KVStatisManager startWork:False"));
    log.clear();
    EXPECT_TRUE(KVStatisManager::postStatisTypeNameData({"coinChange", "a", "b", "c", "d"}));
    EXPECT_TRUE(warned("数据验证成功"));
    EXPECT_TRUE(warned("KVStatisManager 未开启"));
    EXPECT_TRUE(drop().empty());
}

TEST_F(SdkStatisLevels, StartsAndCompletesFollowTheLevel) {
    start();
    struct Step {
        std::vector<std::string> post;
        bool result;
        const char* warning;
    };
    const std::vector<Step> steps = {
        {{"levelStart", "L", "x"}, true, ""},
        {{"levelStart", "L", "x"}, false, "该关卡已经开始"},
        {{"levelComplete", "L", "pause", "", "", "", "", "", ""}, true, ""},
        {{"levelComplete", "L", "1", "", "", "", "", "", ""}, true, ""},
        {{"levelComplete", "L", "1", "", "", "", "", "", ""}, false, "该关卡并未开始"},
        {{"levelComplete", "M", "0", "", "", "", "", "", ""}, false, "该关卡并未开始"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.post[0] + " " + s.post[2]);
        log.clear();
        EXPECT_EQ(KVStatisManager::postStatisTypeNameData(s.post), s.result);
        if (*s.warning) {
            EXPECT_TRUE(warned(s.warning));
        }
    }
}

TEST_F(SdkStatisLevels, DurationsOverAThousandSecondsReadZero) {
    start();
    for (auto [seconds, expected] :
         std::vector<std::pair<int64_t, std::string>>{{1000, "1000"}, {1001, "0"}, {0, "0"}}) {
        SCOPED_TRACE(seconds);
        KVStatisManager::postStatisTypeNameData({"levelStart", "L", "x"});
        advance(seconds);
        KVStatisManager::postStatisTypeNameData({"levelComplete", "L", "1", "", "", "", "", "", ""});
        const std::vector<Json> items = drop();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1]["updata"][11], expected);
    }
}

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

TEST_F(SdkStatisOnline, BackgroundRecordsOnlineTimeAndPausesEveryStartedLevel) {
    start();
    const std::string started = KVStatisManager::Instance().gameStartTimeFormattedStr;
    KVStatisManager::postStatisTypeNameData({"levelStart", "A", "x", "1"});
    KVStatisManager::postStatisTypeNameData({"levelStart", "B", "x"});
    drop();
    advance(10);
    const std::string t = now();
    const std::string u = KVUserDevice::uuid();
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    std::vector<Json> items = drop();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], item("6", {t, u, "", started, "10", "v7", "9.9"}));
    // The runtime's pause record: eight caller fields, its guide flag at index 10.
    EXPECT_EQ(items[1],
              item("9", {t, u, "", "A", "pause", "", "", "", "", "", "1", "10", "v7", "9.9", "ch1"}));
    EXPECT_EQ(items[2],
              item("9", {t, u, "", "B", "pause", "", "", "", "", "", "0", "10", "v7", "9.9", "ch1"}));
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    EXPECT_TRUE(drop().empty()); // already in the background
    advance(100);
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_RESUME);
    advance(5);
    KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    items = drop();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["updata"][4], "5");
    EXPECT_EQ(items[1]["updata"][11], "5"); // background time counts for no level
}

TEST_F(SdkStatisOnline, ImplausibleOnlineTimesReadZero) {
    for (int64_t seconds : {int64_t{86401}, int64_t{-3}}) {
        SCOPED_TRACE(seconds);
        resetSdkEngine();
        start();
        advance(seconds);
        KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
        const std::vector<Json> items = drop();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]["updata"][4], "0");
    }
}

TEST_F(SdkStatisTessel, FailuresAreCountedPerTextAndCut) {
    start();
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
    KVStatisManager::reportTesselResultWithFailMsg("", longText);
    KVStatisManager::reportTesselResultWithFailMsg(std::nullopt, std::nullopt);
    for (int i = 0; i < 8; ++i)
        KVStatisManager::reportTesselResultWithFailMsg(std::string(200, 'y'), std::nullopt);
    items = drop();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0]["updata"][7], std::string(120, 'x'));
    EXPECT_EQ(KVStatisManager::Instance().tesselFailMsgCountMap[std::string(120, 'x')], 1);
    EXPECT_EQ(items[1]["updata"][7], "");
    EXPECT_EQ(items[2]["updata"][4], "success");
    EXPECT_EQ(items[2]["updata"][8], std::string(120, 'y'));
}

TEST_F(SdkStatisTessel, CutsCountUtf16UnitsAndKeepCharactersWhole) {
    const std::string han = "\xe4\xb8\xad";      // one unit
    const std::string clef = "\xf0\x9d\x84\x9e"; // two units
    struct Case {
        std::string text;
        std::size_t units;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", 2, "ab"},     {han + han + han, 2, han + han},
        {"a" + clef, 2, "a"}, {"a" + clef, 3, "a" + clef},
        {"", 5, ""},          {clef + "b", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVStatisManager::cutUtf16(c.text, c.units), c.expected);
}

TEST_F(SdkStatisSettings, RemoteModeStartsAndStopsTheLoop) {
    Json off = kOn;
    off["i_sdk_quorvane_mode"] = 0;
    start(off);
    EXPECT_EQ(KVStatisManager::Instance().timer, nullptr);
    KVTessel::setServiceJsonData({{"i_sdk_quorvane_mode", "1"}, {"s_sdk_tessel_channel_id", "remote"}});
    ASSERT_NE(KVStatisManager::Instance().timer, nullptr);
    EXPECT_TRUE(KVStatisManager::Instance().timer->isRunning());
    KVStatisManager::postStatisTypeNameData({"coinChange", "a", "b", "c", "d"});
    const std::vector<Json> items = drop();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["updata"][9], "ch1");
    KVTessel::setServiceJsonData({{"i_sdk_quorvane_mode", "0"}});
    EXPECT_EQ(KVStatisManager::Instance().timer, nullptr);
}

} // namespace
