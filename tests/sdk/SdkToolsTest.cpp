/*
 * Pins the exact results of the SDK's helper functions: typed JSON reads, time stamps and texts,
 * identifiers, random ranges, unit conversion, files and logging. The tests steer the helpers
 * through the engine the fixture sets up, by setting its clock, swapping its random source or
 * overriding built-in texts, and then compare plain return values. Failures mostly show as a
 * default or an empty optional, with the captured log checked where a message is expected too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/time/Clock.h"
#include "platform/time/Random.h"
#include "sdk/KVError.h"
#include "sdk/KVLog.h"
#include "sdk/KVTools.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVLog;
using KVSDK::KVTools;
using plat::Json;

namespace {

class SdkTools : public nwtest::SdkFixture {};

TEST_F(SdkTools, TypedReadsTakeOnlyTheirOwnTypeAndThirtyTwoBits) {
    struct Case {
        const char* value;
        int32_t asInt, asParseInt;
        double asDouble;
        bool asBool;
    };
    // getIntValue cuts fractions toward zero, so -7.5 gives -7, while getParseIntValue refuses
    // them and returns the default. Both give the default outside 32 bits: 1099511627776 is 2 to
    // the 40th, and 2147483648.5 is out of range even after cutting. Only getDoubleValue reads
    // those two. Quoted numbers and booleans are never converted.
    const Case cases[] = {
        {"7", 7, 7, 7.0, false},
        {"7.5", 7, -1, 7.5, false},
        {"-7.5", -7, -1, -7.5, false},
        {"\"5\"", -1, -1, -1.0, false},
        {"true", -1, -1, -1.0, true},
        {"1099511627776", -1, -1, 1099511627776.0, false},
        {"-2147483648", INT32_MIN, INT32_MIN, -2147483648.0, false},
        {"2147483648.5", -1, -1, 2147483648.5, false},
        {"null", -1, -1, -1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Json json = Json::parse(std::string(R"({"k":)") + c.value + "}");
        EXPECT_EQ(KVTools::getIntValue(json, "k", -1), c.asInt);
        EXPECT_EQ(KVTools::getParseIntValue(json, "k", -1), c.asParseInt);
        EXPECT_EQ(KVTools::getDoubleValue(json, "k", -1.0), c.asDouble);
        EXPECT_EQ(KVTools::getBoolValue(json, "k", false), c.asBool);
    }
}

TEST_F(SdkTools, ReadsOfAMissingKeyOrANonObjectGiveTheDefault) {
    // A null, an array, an object without the key and a bare number must all behave alike, without
    // throwing.
    for (const Json& json : {Json(), Json::parse(R"([1,2])"), Json::parse(R"({"other":1})"), Json(5)}) {
        SCOPED_TRACE(plat::dumpJson(json));
        EXPECT_EQ(KVTools::GetJsonData(json, "k"), std::nullopt);
        EXPECT_EQ(KVTools::GetJsonData(json, "k", Json("d")), Json("d"));
        EXPECT_EQ(KVTools::getStringValue(json, "k"), std::nullopt);
        EXPECT_EQ(KVTools::getStringValue(json, "k", "d"), "d");
        EXPECT_EQ(KVTools::getIntValue(json, "k", 3), 3);
    }
    const Json json = Json::parse(R"({"s":"text","n":1,"o":{"a":[1]}})");
    EXPECT_EQ(KVTools::getStringValue(json, "s"), "text");
    // The key exists but holds a number, which is not turned into text.
    EXPECT_EQ(KVTools::getStringValue(json, "n"), std::nullopt);
    EXPECT_EQ(KVTools::GetJsonData(json, "o"), Json::parse(R"({"a":[1]})"));
}

TEST_F(SdkTools, TimeStampRoundsHalfMillisecondsToEven) {
    struct Case {
        int64_t quotient, remainder, expected;
    };
    // The expected values are whole milliseconds of the clock's own tick count, with the Unix
    // epoch not subtracted. The base must be even for the table to hold: at a remainder of 5000,
    // exactly half, q stays while the odd q + 1 goes up to q + 2. On either side of the half, 4999
    // goes down and 5001 up.
    const int64_t q = plat::kUnixEpochTicks / plat::kTicksPerMillisecond + 1000; // even
    const Case cases[] = {
        {q, 5000, q},     {q + 1, 5000, q + 2}, {q, 4999, q},
        {q, 5001, q + 1}, {q + 1, 0, q + 1},    {q + 1, 9999, q + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quotient << " r " << c.remainder);
        clock().setTicks(c.quotient * plat::kTicksPerMillisecond + c.remainder);
        EXPECT_EQ(KVTools::GetTimeStamp(), c.expected);
    }
}

TEST_F(SdkTools, UuidFollowsTheTemplateAndIsPinnedWithAScriptedRandomOfOne) {
    engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{1.0f}));
    // The fixture's clock with a draw of 16 for every character.
    EXPECT_EQ(KVTools::generateUUID(), "019b79fd-4d5f-4111-9111-111111111111");

    // With real draws only the fixed parts can be checked: the dashes of the 8-4-4-4-12 layout,
    // the version digit 4 at index 14, and the variant digit at index 19, which has to be 8, 9, a
    // or b.
    engine().setRandom(std::make_unique<plat::Random>(99));
    for (int i = 0; i < 20; ++i) {
        const std::string id = KVTools::generateUUID();
        ASSERT_EQ(id.size(), 36u);
        for (int p : {8, 13, 18, 23})
            EXPECT_EQ(id[p], '-');
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    }
}

TEST_F(SdkTools, MondayOfTheWeekKeepsTheTimeOfDay) {
    // Sunday closes the week, so 11 January goes back six days to the 5th, not forward one to the
    // 12th. A Monday maps to itself, and Wednesday the 7th goes back two days.
    const int64_t sunday = *plat::ticksFromDateTime(2026, 1, 11, 20, 0);
    const int64_t monday = *plat::ticksFromDateTime(2026, 1, 5, 20, 0);
    EXPECT_EQ(KVTools::GetMondayDate(sunday), monday);
    EXPECT_EQ(KVTools::GetMondayDate(monday), monday);
    EXPECT_EQ(KVTools::GetMondayDate(*plat::ticksFromDateTime(2026, 1, 7, 8, 30)),
              *plat::ticksFromDateTime(2026, 1, 5, 8, 30));
}

TEST_F(SdkTools, TimeTextsUseThePlatformPatterns) {
    EXPECT_EQ(KVTools::GetTime("yyyy-MM-dd HH:mm:ss"), "2026-01-05 09:00:00");
    // An empty pattern selects the general form, which puts the month first.
    EXPECT_EQ(KVTools::GetTime(""), "01/05/2026 09:00:00");
}

TEST_F(SdkTools, RandomRangesAreHalfOpen) {
    // An empty range returns its lower bound. The one-argument form counts from 1 and includes its
    // argument, so random(3) gives 1 to 3, while random(2, 5) gives 2 to 4.
    EXPECT_EQ(KVTools::random(4, 4), 4);
    EXPECT_EQ(KVTools::random(1), 1);
    bool sawMin = false;
    for (int i = 0; i < 200; ++i) {
        const int v = KVTools::random(2, 5);
        EXPECT_TRUE(v >= 2 && v < 5) << v;
        sawMin |= v == 2;
        const int w = KVTools::random(3);
        EXPECT_TRUE(w >= 1 && w <= 3) << w;
    }
    // With three possible values, 200 draws that all miss the lower bound are practically
    // impossible.
    EXPECT_TRUE(sawMin);
    engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(KVTools::random(), 1.0f);
    EXPECT_EQ(KVTools::random(), 0.0f);
}

TEST_F(SdkTools, PixelsToDpGuardTheDpi) {
    struct Case {
        float px, dpi;
        int32_t dp;
    };
    // The result is px * 160 / dpi cut toward zero: 100 * 160 / 96 is 166.67 and gives 166, and
    // -100 gives -166, not -167. A zero, negative or NaN dpi gives 0 instead of a division.
    for (const Case& c : {Case{320, 320, 160}, Case{100, 96, 166}, Case{-100, 96, -166}, Case{100, 0, 0},
                          Case{100, -160, 0}, Case{100, NAN, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.px << " @ " << c.dpi);
        EXPECT_EQ(KVTools::Px2Dp(c.px, c.dpi), c.dp);
    }
}

TEST_F(SdkTools, DeviceTextsComeFromTheReplaceableSource) {
    EXPECT_EQ(KVTools::CurrentDeviceModel(), "Test phone");
    EXPECT_EQ(KVTools::OperatingSystem(), "TestOS 1.0");
    EXPECT_EQ(KVTools::DeviceUniqueIdentifier(), "test-device-0001");
}

TEST_F(SdkTools, ReadjsonReadsBuiltInTextsAndLogsMissingOrBrokenOnes) {
    engine().builtins().setOverride("kv_probe", R"({"a":1})");
    EXPECT_EQ(KVTools::Readjson("kv_probe"), Json::parse(R"({"a":1})"));

    engine().builtins().setMissing("kv_gone");
    EXPECT_EQ(KVTools::Readjson("kv_gone"), std::nullopt);
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVTools: Readjson 找不到kv_gone文件，请先编译资源."));

    engine().builtins().setOverride("kv_broken", "{not json");
    // Drops the message about kv_gone, so the count of one below belongs to the broken text alone.
    log.clear();
    EXPECT_EQ(KVTools::Readjson("kv_broken"), std::nullopt);
    ASSERT_EQ(log.count(plat::LogLevel::Error), 1u);
    EXPECT_NE(log.texts(plat::LogLevel::Error)[0].find("kv_broken"), std::string::npos);
}

TEST_F(SdkTools, FilesReportMissingApartFromEmpty) {
    // Nothing here creates the folder x, so WriteAllText has to make it.
    const std::string path = (dataDir.path() / "x" / "f.txt").string();
    EXPECT_EQ(KVTools::ReadAllText(path), std::nullopt);
    EXPECT_TRUE(KVTools::WriteAllText(path, ""));
    EXPECT_EQ(KVTools::ReadAllText(path), "");
    EXPECT_TRUE(KVTools::DeleteFile(path));
    // Deleting a file that is already gone counts as success.
    EXPECT_TRUE(KVTools::DeleteFile(path));
    EXPECT_EQ(KVTools::ReadAllText(path), std::nullopt);
    EXPECT_EQ(KVTools::getCacheKVSDKPath("k"), dataDir.str() + "/kvsdk/k");
    EXPECT_EQ(KVTools::getCacheGamePath("g"), dataDir.str() + "/game/g");
}

TEST_F(SdkTools, TheLogWritesOnlyWhileDebugIsOn) {
    KVLog::logInfo("Tag", "one");
    KVLog::logWarning("Tag", "two");
    KVLog::logError("Tag", "three");
    EXPECT_EQ(log.lines(), (std::vector<plat::LogLine>{{plat::LogLevel::Info, "KVSDK/Tag: one"},
                                                       {plat::LogLevel::Warn, "KVSDK/Tag: two"},
                                                       {plat::LogLevel::Error, "KVSDK/Tag: three"}}));
    log.clear();
    KVLog::setDebug(false);
    // Even errors are silent with debug off.
    KVLog::logError("Tag", "quiet");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SdkTools, ErrorTextNamesCodeAndMessage) {
    // The third argument, "level 2", is left out of the text.
    EXPECT_EQ(KVSDK::KVError(0, "没有广告", "level 2").toString(), "code:0 errMsg:没有广告");
    EXPECT_EQ(KVSDK::KVError().toString(), "code:0 errMsg:");
}

} // namespace
