/*
 * Checks the conversion between calendar dates and 64-bit tick counts, the text formats built on
 * it, ISO parsing, and the fake and local clocks. Ticks are 100 ns steps counted from 0001-01-01,
 * and most expected values are built with the ticks() helper. Clocks report local time together
 * with a UTC offset in seconds, and UTC is the local time minus that offset. The zone test changes
 * the TZ variable of the whole process, so a guard restores it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/time/Clock.h"

namespace plat {
namespace {

// Shortens the expected values below. An invalid date makes value() throw, so a typing error in a
// table fails the test instead of giving a wrong number.
int64_t ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return ticksFromDateTime(y, mo, d, h, mi, s, ms).value();
}

TEST(Clock, YearOneStartsOnAMonday) {
    DateTime dt = dateTimeFromTicks(0);
    EXPECT_EQ(dt.year, 1);
    EXPECT_EQ(dt.month, 1);
    EXPECT_EQ(dt.day, 1);
    // Weekdays count from Sunday as 0, so Monday is 1.
    EXPECT_EQ(dt.weekday, 1);
    EXPECT_EQ(dt.dayOfYear, 1);
    EXPECT_EQ(formatDateTime(dt, "yyyy-MM-dd HH:mm:ss dddd"), "0001-01-01 00:00:00 Monday");
}

TEST(Clock, CalendarTable) {
    struct Case {
        int y, mo, d;
        int weekday, dayOfYear;
    };
    // Day of year shows the leap rule: 1 March is 31 + 29 + 1 = 61 in 2000 but 31 + 28 + 1 = 60 in
    // 1900.
    const Case cases[] = {
        {1, 1, 7, 0, 7},                                                     // the first Sunday
        {1970, 1, 1, 4, 1},                                                  // a Thursday
        {2000, 2, 29, 2, 60},   {2000, 3, 1, 3, 61},    {1900, 3, 1, 4, 60}, // 1900 is not a leap year
        {2024, 12, 31, 2, 366}, {2026, 12, 18, 5, 352}, {9999, 12, 31, 5, 365},
    };
    for (const Case& c : cases) {
        // A time with every part set shows that the time of day does not leak into the date, or
        // the other way round.
        const int64_t t = ticks(c.y, c.mo, c.d, 13, 45, 30, 250);
        DateTime dt = dateTimeFromTicks(t);
        EXPECT_EQ(dt.year, c.y);
        EXPECT_EQ(dt.month, c.mo);
        EXPECT_EQ(dt.day, c.d);
        EXPECT_EQ(dt.weekday, c.weekday) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(dt.dayOfYear, c.dayOfYear) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(dt.hour, 13);
        EXPECT_EQ(dt.minute, 45);
        EXPECT_EQ(dt.second, 30);
        EXPECT_EQ(dt.millisecond, 250);
    }
    EXPECT_EQ(ticks(1970, 1, 1), kUnixEpochTicks);
    // Out-of-range parts give an empty result and are not carried over: 29 February 2023 does not
    // become 1 March, and hour 24 does not become the next day.
    EXPECT_FALSE(ticksFromDateTime(2023, 2, 29).has_value());
    EXPECT_FALSE(ticksFromDateTime(2023, 13, 1).has_value());
    EXPECT_FALSE(ticksFromDateTime(2023, 1, 1, 24).has_value());
}

TEST(Clock, TicksStayExactBeyondDoublePrecision) {
    // 638... ticks are above 2^53: one tick more is still a different, exact value.
    const int64_t t = ticks(2024, 5, 1, 9, 30, 0) + 12345;
    EXPECT_GT(t, int64_t{1} << 53);
    // subTicks holds what is left below a millisecond, 0 to 9999 would be too small for 12346, so
    // here it must count within a larger unit.
    EXPECT_EQ(dateTimeFromTicks(t + 1).subTicks, 12346);
    // The base time is a whole second, so the remainder is exactly the 12345 that was added.
    EXPECT_EQ(t % kTicksPerSecond, 12345);
}

TEST(Clock, FormatPatterns) {
    // 45 ms are 450000 ticks, and 6789 more give 456789 of the 10000000 ticks in a second, hence
    // "0456789" for seven f's and a cut, not rounded, "045" for three.
    const DateTime dt = dateTimeFromTicks(ticks(2024, 3, 5, 7, 8, 9, 45) + 6789);
    struct Case {
        const char* pattern;
        const char* text;
    };
    // The empty pattern selects a default layout. Quotes and backslashes keep letters such as d or
    // y from being read as fields.
    const Case cases[] = {
        {"", "03/05/2024 07:08:09"},
        {"yyyy-MM-dd HH:mm:ss", "2024-03-05 07:08:09"},
        {"yyyyMMdd", "20240305"},
        {"yyyyMM", "202403"},
        {"yyyy", "2024"},
        {"yy/M/d H:m:s", "24/3/5 7:8:9"},
        {"hh:mm tt", "07:08 AM"},
        {"ddd, dd MMM yyyy", "Tue, 05 Mar 2024"},
        {"dddd MMMM", "Tuesday March"},
        {"HH:mm:ss.fff", "07:08:09.045"},
        {"ss.fffffff", "09.0456789"},
        {"'day' d 'of' M", "day 5 of 3"},
        {"\\y\\e\\a\\r yyyy", "year 2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(dt, c.pattern), c.text) << c.pattern;
    const DateTime pm = dateTimeFromTicks(ticks(2024, 3, 5, 0, 5));
    // On the 12-hour clock hour 0 is written as 12, so five past midnight is 12:05 AM.
    EXPECT_EQ(formatDateTime(pm, "h:mm tt"), "12:05 AM");
    EXPECT_EQ(formatDateTime(dateTimeFromTicks(ticks(2024, 3, 5, 15, 0)), "h tt"), "3 PM");
}

TEST(Clock, ParsesIsoTimes) {
    struct Case {
        const char* text;
        // Empty when the text must be rejected; the offset of such a row is not looked at.
        std::optional<int64_t> local;
        int32_t offset;
    };
    // The local time is kept as written and the offset is stored beside it: the +08:00 row still
    // expects 09:30. Fields need their full two digits, and a missing offset counts as 0.
    const Case cases[] = {
        {"2024-05-01T09:30:00", ticks(2024, 5, 1, 9, 30), 0},
        {"2024-05-01 09:30", ticks(2024, 5, 1, 9, 30), 0},
        {"2024-05-01", ticks(2024, 5, 1), 0},
        {"2024-05-01T09:30:00+08:00", ticks(2024, 5, 1, 9, 30), 8 * 3600},
        {"2024-05-01T09:30:00-0530", ticks(2024, 5, 1, 9, 30), -(5 * 3600 + 30 * 60)},
        {"2024-05-01T09:30:00Z", ticks(2024, 5, 1, 9, 30), 0},
        {"2024-05-01T09:30:00.5", ticks(2024, 5, 1, 9, 30) + 5'000'000, 0},
        {"2024-02-30", std::nullopt, 0},
        {"2024-5-1", std::nullopt, 0},
        {"2024-05-01T9:30", std::nullopt, 0},
        {"2024-05-01T09:30:00+25:00", std::nullopt, 0},
        {"yesterday", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto t = parseIsoTime(c.text);
        // Both sides must agree before either is dereferenced, so the ASSERT has to come first.
        ASSERT_EQ(t.has_value(), c.local.has_value()) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->localTicks, *c.local) << c.text;
        EXPECT_EQ(t->utcOffsetSeconds, c.offset) << c.text;
    }
}

TEST(Clock, FakeClockKeepsLocalTimeAndZone) {
    FakeClock clock(*parseIsoTime("2024-05-01T23:59:59+08:00"));
    EXPECT_EQ(clock.format("yyyy-MM-dd HH:mm:ss"), "2024-05-01 23:59:59");
    EXPECT_EQ(clock.utcOffsetSeconds(), 8 * 3600);
    // 23:59:59 local minus 8 hours is 15:59:59 UTC on the same day.
    EXPECT_EQ(clock.utcNowTicks(), ticks(2024, 5, 1, 15, 59, 59));
    clock.advanceSeconds(1.0);
    // One second carries through minute, hour and day into 2 May, a Thursday.
    EXPECT_EQ(clock.format("yyyy-MM-dd HH:mm:ss"), "2024-05-02 00:00:00");
    EXPECT_EQ(clock.now().weekday, 4);
    clock.advanceTicks(-kTicksPerDay);
    EXPECT_EQ(clock.now().day, 1);
    clock.setTicks(0);
    EXPECT_EQ(clock.nowTicks(), 0);
}

// Runs with a POSIX zone so that no zone database is needed.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* tz) {
        // The old value is copied into a string, because the setenv call below may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        // A variable that was unset before is removed again, since an empty TZ is not the same as
        // none.
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

TEST(Clock, LocalClockAddsTheZoneOffset) {
    struct Case {
        const char* tz;
        int32_t offset;
    };
    // POSIX zones give the hours to add to local time to reach UTC, so the sign is reversed:
    // "XST-8" lies 8 hours ahead of UTC and "YST+5:30" lies 5.5 hours behind.
    for (const Case c : {Case{"UTC0", 0}, Case{"XST-8", 8 * 3600}, Case{"YST+5:30", -(5 * 3600 + 1800)}}) {
        ZoneGuard zone(c.tz);
        LocalClock clock;
        EXPECT_EQ(clock.utcOffsetSeconds(), c.offset) << c.tz;
        const int64_t unixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        // Nanoseconds divided by 100 are ticks; the epoch constant then moves the start from 1970
        // to year 1.
        const int64_t expected = unixNs / 100 + kUnixEpochTicks + int64_t{c.offset} * kTicksPerSecond;
        // The clocks are read at slightly different moments, hence the 5 second tolerance. The
        // subtraction is done on integers, because a double could not hold the full tick counts
        // exactly.
        EXPECT_NEAR(static_cast<double>(clock.nowTicks() - expected), 0.0, 5.0 * kTicksPerSecond) << c.tz;
        EXPECT_NEAR(static_cast<double>(clock.nowTicks() - clock.utcNowTicks()),
                    static_cast<double>(int64_t{c.offset} * kTicksPerSecond), 5.0 * kTicksPerSecond);
    }
}

} // namespace
} // namespace plat
