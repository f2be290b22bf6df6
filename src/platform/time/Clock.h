// The local wall clock in 100-ns ticks since 0001-01-01 00:00 of the local calendar.
// Ticks (~6.4e17) exceed 2^53: keep them in int64, never in double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 864'000'000'000;
// Ticks of 1970-01-01 00:00.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// A calendar date and time broken out of ticks.
struct DateTime {
    int year = 1, month = 1, day = 1; // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int64_t subTicks = 0; // ticks within the second, 0..9'999'999
    int weekday = 1;      // Sunday 0 .. Saturday 6 (0001-01-01 is a Monday)
    int dayOfYear = 1;    // 1..366
};

DateTime dateTimeFromTicks(int64_t ticks);
// Ticks of a calendar date; nullopt for an invalid date.
std::optional<int64_t> ticksFromDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                         int second = 0, int millisecond = 0);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Date-time pattern: yyyy yy y MM M MMM MMMM dd d ddd dddd HH H hh h mm m ss s f..fffffff F..
// tt t; 'quoted' and "quoted" literals, \x escapes, anything else copied. The empty pattern is
// "MM/dd/yyyy HH:mm:ss".
std::string formatDateTime(const DateTime& dt, std::string_view pattern);

// "yyyy-MM-dd[THH:mm[:ss[.fffffff]]][Z|+HH:MM|-HH:MM]" (a space may replace the T).
struct IsoTime {
    int64_t localTicks = 0;       // the local date and time as written
    int32_t utcOffsetSeconds = 0; // the zone (0 when none is written)
};
std::optional<IsoTime> parseIsoTime(std::string_view text);

class IClock {
  public:
    virtual ~IClock() = default;
    // Local ticks since 0001-01-01.
    virtual int64_t nowTicks() const = 0;
    // Offset of the local zone from UTC in seconds (east positive).
    virtual int32_t utcOffsetSeconds() const = 0;

    int64_t utcNowTicks() const { return nowTicks() - int64_t{utcOffsetSeconds()} * kTicksPerSecond; }
    DateTime now() const { return dateTimeFromTicks(nowTicks()); }
    std::string format(std::string_view pattern) const { return formatDateTime(now(), pattern); }
};

// The device clock: unixNs/100 + kUnixEpochTicks + tm_gmtoff * 1e7.
class LocalClock final : public IClock {
  public:
    int64_t nowTicks() const override;
    int32_t utcOffsetSeconds() const override;
};

// A settable clock for tests and --clock: starts at a local time in a given zone and moves only
// when told (the engine may advance it by the frame time).
class FakeClock final : public IClock {
  public:
    explicit FakeClock(int64_t localTicks = kUnixEpochTicks, int32_t utcOffsetSeconds = 0)
        : ticks_(localTicks), offset_(utcOffsetSeconds) {}
    explicit FakeClock(const IsoTime& t) : FakeClock(t.localTicks, t.utcOffsetSeconds) {}

    int64_t nowTicks() const override { return ticks_; }
    int32_t utcOffsetSeconds() const override { return offset_; }

    void setTicks(int64_t localTicks) { ticks_ = localTicks; }
    void setUtcOffset(int32_t seconds) { offset_ = seconds; }
    void advanceTicks(int64_t ticks) { ticks_ += ticks; }
    // Rounded to whole ticks.
    void advanceSeconds(double seconds);

  private:
    int64_t ticks_;
    int32_t offset_;
};

} // namespace plat
