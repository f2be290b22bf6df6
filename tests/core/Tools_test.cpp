/*
 * Pins the general helpers of Tools: lenient parsing, field access by name, random draws, clock
 * and calendar checks, text formatting, id strings and file calls. Most tests run a table of
 * inputs and need no engine. Those that draw random numbers or read the clock use ToolsTest, whose
 * fixture supplies a seedable generator and a clock moved by hand. Bad input is expected to end in
 * a fallback value, not an exception. The small structs with registered fields serve both the JSON
 * and the field tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "LogLines.h"
#include "core/Tools.h"
#include "platform/time/Clock.h"
#include "platform/time/Random.h"
#include "support/EngineFixture.h"

namespace {

int64_t secondsOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // The result of the conversion is dereferenced unchecked, so pass only dates that exist. The
    // division turns ticks into the whole seconds that the Tools time calls take.
    return *plat::ticksFromDateTime(y, mo, d, h, mi, s) / plat::kTicksPerSecond;
}

class ToolsTest : public nwtest::EngineFixture {
  protected:
    // Replaces the engine's generator. With a fixed seed the draws repeat from run to run, so the
    // statistical bounds below can't fail by chance on one run and pass on the next.
    void seed(uint64_t s) { engine().setRandom(std::make_unique<plat::Random>(s)); }
};

} // namespace

TEST(ToolsParse, Integers) {
    // White space around the number and one sign are accepted, but the whole text must be a
    // decimal integer, so "1.5", "1 2" and "0x10" fall back to -1. 2147483648 is one above the int
    // range and must fall back too, not wrap.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  -7 ", -7},
        {"+3", 3},
        {"", -1},
        {"x", -1},
        {"1.5", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"1 2", -1},
        {"--1", -1},
        {"+-1", -1},
        {"0x10", -1},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(Tools::safeParseInt(text, -1), expected) << text;
    EXPECT_EQ(Tools::safeParseLong("9223372036854775807", 0), INT64_MAX);
    // One above the largest 64-bit value. The fallback 5 differs from 0, so the result shows that
    // the caller's value came back.
    EXPECT_EQ(Tools::safeParseLong("9223372036854775808", 5), 5);
    EXPECT_EQ(Tools::safeParseLong(" 63912345678 ", 0), 63912345678);
}

TEST(ToolsParse, Floats) {
    // Too large and too small are treated differently: 1e50 is beyond the float range and takes
    // the fallback, while 1e-50 rounds to a valid 0. The words inf and nan are refused, and a
    // comma is not a decimal point.
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f},  {" -2.25 ", -2.25f}, {"1e3", 1000.0f}, {".5", 0.5f},
        {"5.", 5.0f},   {"+0.1", 0.1f},      {"", -9.0f},      {"abc", -9.0f},
        {"1e", -9.0f},  {".", -9.0f},        {"inf", -9.0f},   {"nan", -9.0f},
        {"1,5", -9.0f}, {"1e50", -9.0f},     {"1e-50", 0.0f},  {"1.02", 1.02f},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(Tools::safeParseFloat(text, -9.0f), expected) << text;
}

TEST(ToolsParse, Bools) {
    // Empty text, "0" and "false" in any letter case read as false. The text is not trimmed or
    // parsed as a number, so " false" and "00" in the next table are true.
    for (const char* f : {"", "0", "false", "FALSE", "False", "fAlSe"})
        EXPECT_FALSE(Tools::safeParseBool(f)) << f;
    for (const char* t : {"1", "true", "no", "00", " false", "2"})
        EXPECT_TRUE(Tools::safeParseBool(t)) << t;
}

TEST(ToolsParse, Lists) {
    // An empty or unreadable entry keeps its place as 0, so later entries hold their index:
    // "1;;x;4" gives 4 at index 3. Empty text is an empty list, not a list of one entry.
    EXPECT_EQ(Tools::safeParseIT("1;;x;4"), (std::vector<int>{1, 0, 0, 4}));
    EXPECT_TRUE(Tools::safeParseIT("").empty());
    EXPECT_TRUE(Tools::safeParseST("").empty());
    EXPECT_EQ(Tools::safeParseST("abc"), (std::vector<std::string>{"abc"}));
    // A separator at the end still opens one more entry, so three separators make four strings.
    EXPECT_EQ(Tools::safeParseST("a;;b;"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(Tools::safeParseFT("0.5;bad;2"), (std::vector<float>{0.5f, 0.0f, 2.0f}));
    EXPECT_EQ(Tools::safeParseIT(";"), (std::vector<int>{0, 0}));
}

struct SaveRow {
    std::string id;
    int32_t count = 0;
    float rate = 1;
    std::vector<int32_t> list;
    // Starts out null, which the field test uses to tell a null value from a field of the wrong
    // type.
    plat::OptString note;
};
// The order given here is the order of the keys in the JSON output, and the Json test checks that
// id comes first.
PLAT_FIELDS(SaveRow, id, count, rate, list, note)

struct OtherRow {
    std::string id;
    float count = 0; // same name, other type: not copied
    std::vector<int32_t> list;
    bool extra = true;
};
PLAT_FIELDS(OtherRow, id, count, list, extra)

struct Holder {
    static inline int32_t open_cdkey = 1;
    static inline std::string s_kefu_text;
};
// Static fields belong to the type, so they are read by name without passing an object.
PLAT_STATIC_FIELDS(Holder, open_cdkey, s_kefu_text)

TEST(ToolsParse, Json) {
    EXPECT_EQ(Tools::safeParseJson<std::vector<int>>("[1,2,3]", {}), (std::vector<int>{1, 2, 3}));
    // Cut-off JSON, valid JSON of the wrong shape and empty text each return the caller's default.
    EXPECT_EQ(Tools::safeParseJson<std::vector<int>>("[1,", {9}), (std::vector<int>{9}));
    EXPECT_EQ(Tools::safeParseJson<std::vector<int>>("{\"a\":1}", {9}), (std::vector<int>{9}));
    EXPECT_EQ(Tools::safeParseJson<std::vector<int>>("", {7}), (std::vector<int>{7}));
    const SaveRow row = Tools::safeParseJson<SaveRow>(R"({"id":"a","count":3,"list":[4]})", {});
    EXPECT_EQ(row.id, "a");
    EXPECT_EQ(row.count, 3);
    EXPECT_FLOAT_EQ(row.rate, 1); // missing: keeps its default
    EXPECT_EQ(row.list, (std::vector<int32_t>{4}));
    SaveRow def;
    def.id = "default";
    // One field of the wrong type rejects the whole object: the result is def, not a row filled up
    // to the bad field.
    EXPECT_EQ(Tools::safeParseJson<SaveRow>(R"({"id":5})", def).id, "default");
    using M = plat::OrderedMap<std::string, std::string>;
    M m = Tools::safeParseJson<M>(R"({"k":"v","a":"b"})", {});
    EXPECT_EQ(m.size(), 2u);
    plat::Json j = Tools::convertToJsonData(row);
    EXPECT_EQ(j["id"], "a");
    EXPECT_EQ(j["count"], 3);
    EXPECT_EQ(j.begin().key(), "id");
}

TEST(ToolsFields, ByName) {
    LogLines log;
    SaveRow row;
    row.id = "r1";
    row.count = 12;
    EXPECT_TRUE(Tools::containField<SaveRow>("count"));
    EXPECT_FALSE(Tools::containField<SaveRow>(""));
    EXPECT_FALSE(Tools::containField<SaveRow>("missing"));
    // Reads by name return the value when the type fits. An unknown or empty name gives 0 or an
    // empty string and, as the count below shows, writes no log line.
    EXPECT_EQ(Tools::getIntField(row, "count"), 12);
    EXPECT_EQ(Tools::getStringField(row, "id"), "r1");
    EXPECT_EQ(Tools::getIntField(row, "missing"), 0);
    EXPECT_EQ(Tools::getStringField(row, ""), "");
    EXPECT_EQ((Tools::getFieldValue<SaveRow, std::string>(row, "note")), ""); // null: default, no log
    EXPECT_EQ(log.count("getFieldValue error:"), 0);
    // Asking for a number as a string also gives the default, but this time with an error line,
    // since the field exists and the caller has the type wrong.
    EXPECT_EQ(Tools::getStringField(row, "count"), "");
    EXPECT_TRUE(log.contains("getFieldValue error:field count has another type"));
    EXPECT_EQ((Tools::getFieldValue<Holder, int>("open_cdkey")), 1);
    EXPECT_EQ((Tools::getFieldValue<Holder, std::string>("nothing")), "");

    row.list = {1, 2};
    // Only fields that match in name and type are copied. The count of 12 is not converted from
    // int to float, so it stays 0, and extra keeps its own default.
    const OtherRow other = Tools::convertType<OtherRow>(row);
    EXPECT_EQ(other.id, "r1");
    EXPECT_EQ(other.list, (std::vector<int32_t>{1, 2}));
    EXPECT_FLOAT_EQ(other.count, 0);
    EXPECT_TRUE(other.extra);
}

TEST_F(ToolsTest, ChancesAtTheirLimits) {
    seed(5);
    // Integers are percentages and floats are fractions of one, so 1 and 1.0f mean very different
    // chances. Values outside the range act like the nearest limit. Many rounds are needed to
    // catch a limit that is off by one draw.
    for (int i = 0; i < 3000; ++i) {
        EXPECT_FALSE(Tools::randomEnable(0));
        EXPECT_FALSE(Tools::randomEnable(-5));
        EXPECT_TRUE(Tools::randomEnable(100));
        EXPECT_TRUE(Tools::randomEnable(250));
        EXPECT_FALSE(Tools::randomEnable(0.0f));
        EXPECT_TRUE(Tools::randomEnable(1.0f));
    }
    int hits = 0;
    for (int i = 0; i < 20000; ++i)
        hits += Tools::randomEnable(30) ? 1 : 0;
    // 30 percent of 20000 is 6000. The standard deviation is about 65, so the margin of 400 is
    // some six times that.
    EXPECT_NEAR(hits, 6000, 400);
    hits = 0;
    for (int i = 0; i < 20000; ++i)
        hits += Tools::randomEnable(0.25f) ? 1 : 0;
    EXPECT_NEAR(hits, 5000, 400);
}

TEST_F(ToolsTest, WeightedDraws) {
    seed(11);
    // An entry with weight 0 must never be drawn, not even at the edges of the range, so index 1
    // is the only valid answer.
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(Tools::circleRandom(std::vector<int>{0, 5, 0}), 1);
    // When the weights add up to zero or less there is nothing to draw, and -1 is returned. The
    // pair -3 and 2 sums to -1 and ends the same way.
    EXPECT_EQ(Tools::circleRandom(std::vector<int>{0, 0}), -1);
    EXPECT_EQ(Tools::circleRandom(std::vector<int>{}), -1);
    EXPECT_EQ(Tools::circleRandomList({-3, 2}), -1);
    std::map<int, int> hits;
    for (int i = 0; i < 20000; ++i)
        ++hits[Tools::circleRandomList({1, 3})];
    // Weights 1 and 3 share a total of 4, so index 0 gets a quarter of 20000 and index 1 three
    // quarters.
    EXPECT_NEAR(hits[0], 5000, 400);
    EXPECT_NEAR(hits[1], 15000, 400);
}

TEST_F(ToolsTest, RandomFromArrShuffleAndMakeArray) {
    seed(21);
    std::vector<int> none;
    // Drawing from an empty vector gives the default value of the element type.
    EXPECT_EQ(Tools::randomFromArr(none, true), 0);
    std::vector<std::string> names{"a", "b", "c"};
    std::set<std::string> drawn;
    // The flag true removes the drawn element. The loop depends on it to end, and the set then
    // proves that each name came out.
    while (!names.empty())
        drawn.insert(Tools::randomFromArr(names, true));
    EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));

    std::vector<int> v = Tools::makeArray(6);
    EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    std::map<int, int> firstSlot;
    // Over 6000 shuffles each of the six values should come first about 1000 times. A biased
    // shuffle can still return valid permutations, which is why the first slot is counted as well.
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> s = v;
        Tools::shuffle(s);
        std::vector<int> sorted = s;
        std::sort(sorted.begin(), sorted.end());
        // Sorting the shuffled copy must give back the input, which proves that no element was
        // lost or doubled.
        ASSERT_EQ(sorted, v);
        ++firstSlot[s[0]];
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(firstSlot[k], 1000, 150) << k;
    EXPECT_TRUE(Tools::makeArray(0).empty());

    std::vector<int> arr{3, 1, 2};
    Tools::sort(arr);
    EXPECT_EQ(arr, (std::vector<int>{1, 2, 3}));
    // The comparison returns a number, not a bool: above zero puts a after b. For 1 and 3 it gives
    // 2, so 3 goes first and the order is descending.
    Tools::sort<int>(arr, [](const int& a, const int& b) { return b - a; });
    EXPECT_EQ(arr, (std::vector<int>{3, 2, 1}));
}

TEST_F(ToolsTest, ClockReadsTheEngineWallClock) {
    // The fixture's clock: 2026-01-05 09:00:00 local.
    EXPECT_EQ(Tools::nowSecond(), secondsOf(2026, 1, 5, 9));
    EXPECT_EQ(Tools::nowMillisecond(), secondsOf(2026, 1, 5, 9) * 1000);
    EXPECT_EQ(Tools::formatFullTime(), "2026-01-05 09:00:00");
    clock().advanceSeconds(3.7);
    // Part seconds are cut off, not rounded: 3.7 reads as 3 here, while the millisecond call keeps
    // the full 3700.
    EXPECT_EQ(Tools::nowSecond(), secondsOf(2026, 1, 5, 9, 0, 3));
    EXPECT_EQ(Tools::nowMillisecond(), secondsOf(2026, 1, 5, 9) * 1000 + 3700);
}

TEST(ToolsTime, SameDayComparesCalendarDates) {
    struct Case {
        int64_t a, b;
        bool same;
    };
    // The rows separate date from distance: one second across midnight is another day, while
    // nearly 24 hours within a date is not. The fourth row has equal month, day and hour but
    // another year, so comparing the day of the year alone would fail.
    const Case cases[] = {
        {secondsOf(2026, 1, 5, 0, 0, 0), secondsOf(2026, 1, 5, 23, 59, 59), true},
        {secondsOf(2026, 1, 5, 23, 59, 59), secondsOf(2026, 1, 6, 0, 0, 0), false},
        {secondsOf(2025, 12, 31, 23, 59, 59), secondsOf(2026, 1, 1, 0, 0, 0), false},
        {secondsOf(2025, 1, 1, 12), secondsOf(2026, 1, 1, 12), false},
        {secondsOf(2024, 2, 29, 1), secondsOf(2024, 2, 29, 22), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::isOneDay(c.a, c.b), c.same) << c.a << " " << c.b;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(Tools::isOneDay(c.b, c.a), c.same);
    }
}

TEST(ToolsTime, SameWeekRunsSundayToSaturday) {
    // 2026-01-04 is a Sunday, 2026-01-03 a Saturday, 2025-12-28 a Sunday.
    EXPECT_EQ(Tools::dayOfWeek(secondsOf(2026, 1, 4)), 0);
    EXPECT_EQ(Tools::dayOfWeek(secondsOf(2026, 1, 3)), 6);
    // The first day of year 1 is a Monday in this calendar, which checks the weekday sum at the
    // very start of the range.
    EXPECT_EQ(Tools::dayOfWeek(secondsOf(1, 1, 1)), 1);
    struct Case {
        int64_t a, b;
        bool same;
    };
    // Neither distance nor year decides, only the Sunday that starts the week. One second from
    // Saturday to Sunday crosses it, while a span one second short of seven days from Sunday on
    // does not.
    const Case cases[] = {
        {secondsOf(2026, 1, 3, 23, 59, 59), secondsOf(2026, 1, 4, 0, 0, 0), false}, // Saturday, next Sunday
        {secondsOf(2026, 1, 4, 0, 0, 0), secondsOf(2026, 1, 10, 23, 59, 59), true}, // Sunday .. Saturday
        {secondsOf(2025, 12, 28, 8), secondsOf(2026, 1, 3, 20), true},              // across the year end
        {secondsOf(2025, 12, 31, 23, 59, 59), secondsOf(2026, 1, 1, 0, 0, 0), true},
        {secondsOf(2025, 12, 27, 12), secondsOf(2025, 12, 28, 12), false}, // Saturday, Sunday
        {secondsOf(2026, 1, 5, 9), secondsOf(2026, 1, 12, 9), false},      // exactly 7 days
        // Less than 7 days apart but in the next week: a Sunday and the next Sunday, a Monday and
        // the next Monday.
        {secondsOf(2026, 1, 4, 9), secondsOf(2026, 1, 11, 8, 59), false},
        {secondsOf(2026, 1, 5, 9), secondsOf(2026, 1, 12, 8, 59, 59), false},
        {secondsOf(2026, 1, 7, 9), secondsOf(2026, 1, 13, 9), false}, // Wednesday, next Tuesday
        {secondsOf(2026, 1, 6), secondsOf(2026, 1, 6, 5), true},
        {secondsOf(2026, 1, 10, 23, 59, 59), secondsOf(2026, 1, 10, 0, 0, 0), true}, // one Saturday
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::isSameWeek(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(Tools::isSameWeek(c.b, c.a), c.same);
    }
}

TEST(ToolsText, FormatTime) {
    // Hours appear from 3600 seconds on, without a leading zero, and are not split into days:
    // 90061 is 25 * 3600 + 60 + 1, so 25:01:01. Negative input shows as zero.
    const std::pair<int, const char*> cases[] = {{0, "00:00"},      {-5, "00:00"},       {59, "00:59"},
                                                 {61, "01:01"},     {3599, "59:59"},     {3600, "1:00:00"},
                                                 {3661, "1:01:01"}, {36000, "10:00:00"}, {90061, "25:01:01"}};
    for (auto [s, expected] : cases)
        EXPECT_EQ(Tools::formatTime(s), expected) << s;
}

TEST(ToolsText, BigNumbers) {
    EXPECT_EQ(Tools::getBigNumberStr(1500, true), "1.5K");
    EXPECT_EQ(Tools::getBigNumberStr(999, true), "999.0");
    // A unit is applied only above its limit, so 1000 stays plain and 1001 is the first value
    // shown in K.
    EXPECT_EQ(Tools::getBigNumberStr(1000, true), "1000.0");
    EXPECT_EQ(Tools::getBigNumberStr(1001, true), "1.0K");
    // With false the steps are ten thousands instead of thousands: 12345000 / 10000 = 1234.5.
    EXPECT_EQ(Tools::getBigNumberStr(12345000, false), "1234.5万");
    EXPECT_EQ(Tools::getBigNumberStr(2500000, true), "2.5M");
    EXPECT_EQ(Tools::getBigNumberStr(0, false), "0.0");
    // Beyond the table the largest unit stays.
    EXPECT_EQ(Tools::getBigNumberStr(1e40, true), "10000.0AH");
}

TEST_F(ToolsTest, UuidsHaveTheVersionFourShape) {
    seed(77);
    // The third group must start with the version digit 4, and the fourth with 8, 9, a or b, which
    // carry the variant bits.
    const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string u = Tools::generateUUID();
        ASSERT_TRUE(std::regex_match(u, shape)) << u;
        seen.insert(u);
        // The fixture's clock stands still unless moved, so each id is made at a time of its own.
        clock().advanceTicks(1);
    }
    EXPECT_GT(seen.size(), 1990u);
}

TEST(ToolsText, CompressUuid) {
    // The first two hex digits are kept, and each further three become two base64 characters: 0a5
    // is 000010 100101, so C and l. The remaining 30 digits give 20 characters, 22 in all. The
    // symbols - and _ stand in for + and /.
    EXPECT_EQ(Tools::compressUuid("fc0a5b3e-9d21-4c6f-8a7b-0123456789ab"), "fcCls-nSFMb4p7ASNFZ4mr");
    EXPECT_EQ(Tools::compressUuid("00000000-0000-4000-8000-000000000000"), "00AAAAAABAAIAAAAAAAAAA");
    EXPECT_EQ(Tools::compressUuid("FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"), "FF______9P_7__________");
    EXPECT_EQ(Tools::compressUuid("fc0a5b3e-9d21-4c6f-8a7b-0123456789ab").size(), 22u);
    EXPECT_EQ(Tools::compressUuid(""), "");
}

TEST(ToolsFiles, PlainFileCalls) {
    nwtest::TempDir dir;
    const std::string sub = dir.str() + "/a/b";
    EXPECT_FALSE(Tools::ExistsDirectory(sub));
    // Creates the parent a and then b in one call.
    EXPECT_TRUE(Tools::CreateDirectory(sub));
    EXPECT_TRUE(Tools::ExistsDirectory(sub));
    const std::string file = sub + "/f.txt";
    // A file that doesn't exist reads as empty text.
    EXPECT_EQ(Tools::ReadAllText(file), "");
    EXPECT_TRUE(Tools::WriteAllText(file, "héllo"));
    EXPECT_TRUE(Tools::ExistsFile(file));
    EXPECT_EQ(Tools::ReadAllText(file), "héllo");
    EXPECT_TRUE(Tools::DeleteFile(file));
    EXPECT_FALSE(Tools::ExistsFile(file));
    // The directory still holds b, so the delete has to work on the whole tree.
    EXPECT_TRUE(Tools::DeleteDirectory(dir.str() + "/a"));
    EXPECT_FALSE(Tools::ExistsDirectory(sub));
    EXPECT_FALSE(Tools::DeleteFile(file));
}
