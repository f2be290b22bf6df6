// The ad counters: periods on the local wall clock, the stored record and when it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/time/Clock.h"
#include "sdk/KVConfig.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStorageManager.h"
#include "sdk/KVTools.h"
#include "sdk/SdkFixture.h"
#include "sdk/adv/KVAdvEnum.h"
#include "sdk/adv/KVAdvExpManager.h"
#include "sdk/adv/KVAdvManager.h"

using KVSDK::KVAdvExpManager;
using plat::Json;

namespace {

// Exercises the counters of KVAdvExpManager, whose keys join a period letter, an advert type or
// template, and a counter kind, as in "datypevideo.rc". A key has to be on the manager's list
// before it can be counted or read, so the fixture's helpers go through `mgr`, which fills that
// list when it is empty. Counts live in a memory cache and reach KVStorageManager on the tenth
// change or on the pause event. Tests call `restart` to drop the memory and see what storage gives
// back. Dates matter throughout: tests that set no date run on Monday 5 January 2026.
constexpr const char* kRecordKey = "KVAdvExpManager_record_%d";

class AdCounters : public nwtest::SdkFixture {
  protected:
    // Some log line holds the text.
    bool logged(const std::string& text) const {
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    AdCounters() { useGameId("g1"); }

    void useGameId(const std::string& id) { setConfig({{"s_sdk_quorvane_game_id", id}}); }
    // Every period of the video counters and of one template.
    static std::vector<std::string> keys() {
        // Gives 5 periods x 5 counters x 2 subjects = 50 keys.
        std::vector<std::string> out;
        for (const char* p : {"t", "d", "w", "m", "y"})
            for (const char* c : {"rc", "sc", "cc", "fc", "mcc"}) {
                out.push_back(std::string(p) + "atypevideo." + c);
                out.push_back(std::string(p) + "tidT1." + c);
            }
        return out;
    }
    static KVAdvExpManager& mgr() {
        // The list is empty at first use and again after `restart`, so the keys are registered
        // anew then. A test that needs a stored record must put it in storage before its first
        // call here.
        KVAdvExpManager& m = KVAdvExpManager::Instance();
        if (m.availableExpKeyArray().empty()) KVAdvExpManager::updateExpKeys(keys());
        return m;
    }
    static void count(const std::string& key, int n = 1) {
        // Registers the keys first, because counting a key that is not on the list has no effect.
        mgr();
        for (int i = 0; i < n; ++i)
            KVAdvExpManager::updateExpValue(key);
    }
    static double value(const std::string& key) { return mgr().getStoreValue(key); }
    // Local calendar time of the engine's clock.
    void setLocal(int y, int mo, int d, int h = 12) {
        // The conversion result is dereferenced unchecked, so the date passed in must exist.
        clock().setTicks(*plat::ticksFromDateTime(y, mo, d, h));
    }
    static std::string stored() {
        // The "%d" is literal text that nothing formats; the id simply follows it. An empty result
        // means that no record has been written.
        return KVSDK::KVStorageManager::getStorage(std::string(kRecordKey) + "g1", "");
    }
    // A fresh runtime over the same data folder and configuration.
    void restart() {
        // Memory goes and the data folder stays, so counts not yet written are lost, as when the
        // application is killed.
        KVSDK::KVRuntime::resetStatics();
        KVSDK::KVLog::setDebug(true);
    }
};

TEST_F(AdCounters, RecordKeyKeepsThePercentDAndAppendsTheGameId) {
    EXPECT_EQ(mgr().recordKey(), "KVAdvExpManager_record_%dg1");
    restart();
    setConfig(Json::object());
    EXPECT_EQ(mgr().recordKey(), "KVAdvExpManager_record_%d");
}

TEST_F(AdCounters, KeyListsCoverEveryTypeThenEachTemplate) {
    KVSDK::KVAdvManager& adv = KVSDK::KVAdvManager::Instance();
    adv.templateOrder = {"T1", "T2"};
    adv.updateAdvExpKey();
    const std::vector<std::string>& k = KVAdvExpManager::Instance().availableExpKeyArray();
    // 275 is 5 periods x 11 types x 5 counters, and two templates add 5 x 2 x 5 = 50. One period
    // therefore spans 55 type keys, which puts "datypeall.rc" at index 55. Template keys start at
    // 275 and run by period, then template, then counter.
    ASSERT_EQ(k.size(), 275u + 5u * 2u * 5u);
    EXPECT_EQ(k[0], "tatypeall.rc");
    EXPECT_EQ(k[4], "tatypeall.mcc");
    EXPECT_EQ(k[5], "tatypesplash.rc");
    EXPECT_EQ(k[55], "datypeall.rc");
    EXPECT_EQ(k[274], "yatypeicon.mcc");
    EXPECT_EQ(k[275], "ttidT1.rc");
    EXPECT_EQ(k[280], "ttidT2.rc");
    EXPECT_EQ(k[285], "dtidT1.rc");
    EXPECT_EQ(k.back(), "ytidT2.mcc");

    // One counted event raises the five periods by template and by type; "all" is never counted.
    KVSDK::KVAdvManager::updateExp("T1", KVSDK::KVAdvEnum::AdvType::video, KVSDK::KVAdvEnum::CountExp::sc);
    KVAdvExpManager& m = KVAdvExpManager::Instance();
    for (const char* p : {"t", "d", "w", "m", "y"}) {
        EXPECT_EQ(m.getStoreValue(std::string(p) + "tidT1.sc"), 1) << p;
        EXPECT_EQ(m.getStoreValue(std::string(p) + "atypevideo.sc"), 1) << p;
        EXPECT_EQ(m.getStoreValue(std::string(p) + "atypeall.sc"), 0) << p;
    }
    // Five periods for the template and five for the type. Reading the "atypeall" keys above added
    // no entries.
    EXPECT_EQ(m.expValueCache().size(), 10u);
    // A template gone from the configuration is neither counted nor read.
    adv.templateOrder = {"T2"};
    adv.updateAdvExpKey();
    // This counter stood at 1 a moment ago; taking its key off the list is enough to make it read
    // 0.
    EXPECT_EQ(m.getStoreValue("dtidT1.sc"), 0);
    EXPECT_FALSE(KVAdvExpManager::calcExp("dtidT1.sc"));
}

TEST_F(AdCounters, PeriodStampsOnTheLocalCalendar) {
    // 't' and an unknown letter are stamped by day, like 'd'. A week carries the date of its
    // Monday, so Thursday 1 January 2026 gives 20251229.
    struct Case {
        int y, mo, d;
        char period;
        const char* want;
    } cases[] = {
        {2026, 1, 5, 'd', "20260105"},  {2026, 1, 5, 't', "20260105"}, {2026, 1, 5, '?', "20260105"},
        {2026, 1, 5, 'w', "20260105"},  // a Monday stays
        {2026, 1, 11, 'w', "20260105"}, // a Sunday belongs to the Monday before
        {2026, 1, 12, 'w', "20260112"}, {2026, 1, 1, 'w', "20251229"}, // across the year
        {2026, 1, 31, 'm', "202601"},   {2026, 2, 1, 'm', "202602"},   {2026, 12, 31, 'y', "2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVAdvExpManager::periodStamp(c.period, *plat::ticksFromDateTime(c.y, c.mo, c.d, 20)),
                  c.want)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.period;
}

TEST_F(AdCounters, DayWeekAndMonthRollOverOnTheClock) {
    setLocal(2026, 1, 5, 0); // Monday
    count("datypevideo.sc", 4);
    count("tatypevideo.sc", 4);
    count("watypevideo.sc", 4);
    count("matypevideo.sc", 4);
    count("yatypevideo.sc", 4);
    // The day stamp moves from 20260105 to 20260111, so both day counters read 0, while the week
    // stamp is still 20260105 and keeps its 4.
    setLocal(2026, 1, 11, 23); // Sunday: same week
    EXPECT_EQ(value("datypevideo.sc"), 0);
    EXPECT_EQ(value("tatypevideo.sc"), 0);
    EXPECT_EQ(value("watypevideo.sc"), 4);
    // The day counter starts again from 0 and reaches 1; the week counter goes on from 4 to 5.
    count("datypevideo.sc");
    count("watypevideo.sc");
    EXPECT_EQ(value("datypevideo.sc"), 1);
    EXPECT_EQ(value("watypevideo.sc"), 5);
    // One hour later the week stamp becomes 20260112 and the week count is gone, but the month is
    // still 202601.
    setLocal(2026, 1, 12, 0); // Monday: a new week
    EXPECT_EQ(value("watypevideo.sc"), 0);
    EXPECT_EQ(value("matypevideo.sc"), 4);
    // The month stamp changes to 202602, while the year stamp stays 2026.
    setLocal(2026, 2, 1, 0);
    EXPECT_EQ(value("matypevideo.sc"), 0);
    EXPECT_EQ(value("yatypevideo.sc"), 4);
    count("matypevideo.sc");
    EXPECT_EQ(value("matypevideo.sc"), 1);
    setLocal(2027, 1, 1, 0);
    EXPECT_EQ(value("yatypevideo.sc"), 0);
}

TEST_F(AdCounters, ACountedEntryWhosePeriodPassedRestartsAtOne) {
    count("dtidT1.rc", 4);
    setLocal(2026, 1, 6);
    // Counting has to compare the stamps itself here, since no read has cleared the old entry;
    // otherwise the result would be 5.
    count("dtidT1.rc"); // not read in between
    EXPECT_EQ(value("dtidT1.rc"), 1);
}

TEST_F(AdCounters, TheTenthChangeIsWrittenAndTheNinthIsNot) {
    count("datypevideo.rc", 9);
    EXPECT_EQ(stored(), "");
    // Changes are added up across keys: nine on the first and one on this make ten, and the record
    // is written.
    count("dtidT1.rc");
    std::string why;
    auto rec = plat::readOutsideJson(stored(), why);
    ASSERT_TRUE(rec) << why;
    EXPECT_EQ((*rec)["datypevideo.rc"],
              (Json{{"exp_name", "datypevideo.rc"}, {"exp_value", 9}, {"exp_time", "20260105"}}));
    EXPECT_EQ((*rec)["dtidT1.rc"]["exp_value"], 1);
    // Nine more and the application is killed: they are lost.
    count("datypevideo.rc", 9);
    restart();
    useGameId("g1");
    EXPECT_EQ(value("datypevideo.rc"), 9);
}

TEST_F(AdCounters, APauseWritesTheRecord) {
    count("watypevideo.cc", 3);
    EXPECT_EQ(stored(), "");
    // Three changes are too few for a write by number, so the record can only come from this
    // event.
    KVSDK::KVSDKEventDispatcher::getInstance().dispatchEvent("/sdk/onGamePause");
    restart();
    EXPECT_EQ(value("watypevideo.cc"), 3);
}

TEST_F(AdCounters, StaleEntriesAreDroppedOnLoad) {
    // On 5 January 2026 the stamps 20260105 for day and week are current. The day entry of 4
    // January and the month entry of December 2025 are out of date, which leaves two of the four.
    Json rec = {
        {"datypevideo.sc", {{"exp_name", "datypevideo.sc"}, {"exp_value", 7}, {"exp_time", "20260105"}}},
        {"datypevideo.rc", {{"exp_name", "datypevideo.rc"}, {"exp_value", 7}, {"exp_time", "20260104"}}},
        {"watypevideo.sc", {{"exp_name", "watypevideo.sc"}, {"exp_value", 8}, {"exp_time", "20260105"}}},
        {"matypevideo.sc", {{"exp_name", "matypevideo.sc"}, {"exp_value", 9}, {"exp_time", "202512"}}},
    };
    KVSDK::KVStorageManager::setStorage(std::string(kRecordKey) + "g1", plat::dumpJson(rec));
    KVAdvExpManager& m = mgr();
    EXPECT_EQ(m.expValueCache().size(), 2u);
    EXPECT_EQ(value("datypevideo.sc"), 7);
    EXPECT_EQ(value("datypevideo.rc"), 0);
    EXPECT_EQ(value("watypevideo.sc"), 8);
    EXPECT_EQ(value("matypevideo.sc"), 0);
}

TEST_F(AdCounters, BadRecordsStartEmptyOrLoseTheirBadEntries) {
    const std::string good = R"("dtidT1.sc":{"exp_name":"dtidT1.sc","exp_value":2,"exp_time":"20260105"})";
    // Seventy nested arrays are valid JSON, so the case using them is refused for its depth and
    // not for its syntax. Likewise the record padded with 1,100,000 characters is well formed but
    // too long.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "[";
    for (int i = 0; i < 70; ++i)
        deep += "]";
    // A text that is unreadable as a whole keeps nothing and logs the format warning. If just one
    // entry is bad, that entry is dropped without the warning and the good one stays. Bad here
    // means no name, a count that is text, fractional or beyond 32 bits, a numeric time, or no
    // object at all.
    struct Case {
        std::string text;
        std::size_t kept;
        bool warnsFormat;
    } cases[] = {
        {"not json", 0, true},
        {"[1,2]", 0, true},
        {"\"{}\"", 0, true},
        {"{\"a\":" + deep + "}", 0, true},
        {"{\"pad\":\"" + std::string(1100000, 'x') + "\"}", 0, true},
        {"{" + good + "}", 1, false},
        {"{" + good + R"(,"dtidT1.rc":{"exp_value":2,"exp_time":"20260105"}})", 1, false},
        {"{" + good + R"(,"dtidT1.rc":{"exp_name":"dtidT1.rc","exp_value":"2","exp_time":"20260105"}})", 1,
         false},
        {"{" + good + R"(,"dtidT1.rc":{"exp_name":"dtidT1.rc","exp_value":2.5,"exp_time":"20260105"}})", 1,
         false},
        {"{" + good + R"(,"dtidT1.rc":{"exp_name":"dtidT1.rc","exp_value":2,"exp_time":20260105}})", 1,
         false},
        {"{" + good +
             R"(,"dtidT1.rc":{"exp_name":"dtidT1.rc","exp_value":99999999999,"exp_time":"20260105"}})",
         1, false},
        {"{" + good + R"(,"dtidT1.rc":7})", 1, false},
    };
    for (const Case& c : cases) {
        // The order matters: the restart empties the cache, the text is stored before `mgr` loads
        // it, and the log is cleared so that an earlier case's warning is not found again.
        restart();
        useGameId("g1");
        KVSDK::KVStorageManager::setStorage(std::string(kRecordKey) + "g1", c.text);
        log.clear();
        KVAdvExpManager& m = mgr();
        // The cut at 80 characters keeps the oversized record out of the failure message.
        EXPECT_EQ(m.expValueCache().size(), c.kept) << c.text.substr(0, 80);
        EXPECT_EQ(logged("广告计数存档格式错误"), c.warnsFormat) << c.text.substr(0, 80);
        if (c.kept) {
            EXPECT_EQ(value("dtidT1.sc"), 2);
            EXPECT_EQ(value("dtidT1.rc"), 0);
        }
        // Counting goes on either way.
        count("dtidT1.rc");
        EXPECT_EQ(value("dtidT1.rc"), 1);
    }
}

TEST_F(AdCounters, AGameIdThatIsNoPlainNameCountsInMemoryOnly) {
    restart();
    useGameId("../x");
    log.clear();
    // Twelve changes pass the tenth-change write, and the pause below is a second occasion to
    // write.
    count("datypevideo.sc", 12);
    KVSDK::KVSDKEventDispatcher::getInstance().dispatchEvent("/sdk/onGamePause");
    EXPECT_FALSE(mgr().recordStorable());
    EXPECT_EQ(value("datypevideo.sc"), 12);
    EXPECT_TRUE(KVAdvExpManager::calcExp("datypevideo.sc"));
    std::size_t warnings = 0;
    for (const std::string& t : log.texts())
        if (t.find("计数只保存在内存中") != std::string::npos) ++warnings;
    // Two occasions to write still give a single warning.
    EXPECT_EQ(warnings, 1u);
    // Nothing was written anywhere in the data folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir.path()))
        EXPECT_EQ(e.path().filename().string().find("KVAdvExpManager"), std::string::npos) << e.path();
    EXPECT_FALSE(std::filesystem::exists(dataDir.path() / "x"));
}

} // namespace
