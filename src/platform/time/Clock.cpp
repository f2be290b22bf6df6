/*
 * Turns int64 ticks into calendar fields and back, and writes and reads such dates as text. Both
 * directions meet in a day count: the civil helpers count from 1970-01-01, and kUnixEpochDays
 * shifts that to the year-1 origin of the ticks. parseIsoTime reads the digits itself but leaves
 * the calendar ranges to ticksFromDateTime. formatDateTime indexes the name tables by month and
 * weekday, so it needs a DateTime with those in range, as dateTimeFromTicks fills them.
 */
#include "platform/time/Clock.h"

#include <cmath>
#include <ctime>

namespace plat {

namespace {

constexpr int64_t kUnixEpochDays = 719'162; // days from 0001-01-01 to 1970-01-01

// Rounds down where C++ division rounds toward zero. Tick -1 thus falls on day -1 with a positive
// time of day, not on day 0 with a negative one.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps it out of the month arithmetic.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 itself era is 4 and doe 135080, so the result is 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era, 146096, which would otherwise come out as year 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// minDigits counts digits without the sign, and longer numbers are not cut: -5 with 3 gives -005.
void appendNumber(std::string& out, int64_t v, int minDigits) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0) out += '-';
    for (int i = static_cast<int>(digits.size()); i < minDigits; ++i)
        out += '0';
    out += digits;
}

} // namespace

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime dateTimeFromTicks(int64_t ticks) {
    DateTime dt;
    const int64_t days = floorDiv(ticks, kTicksPerDay);
    int64_t inDay = ticks - days * kTicksPerDay;
    civilFromDays(days - kUnixEpochDays, dt.year, dt.month, dt.day);
    // Day 0 is a Monday, hence the + 1. Adding 7 after the first remainder keeps days before year
    // 1 in 0..6.
    dt.weekday = static_cast<int>(((days + 1) % 7 + 7) % 7);
    dt.dayOfYear = static_cast<int>(days - (daysFromCivil(dt.year, 1, 1) + kUnixEpochDays)) + 1;
    const int64_t secs = inDay / kTicksPerSecond;
    dt.subTicks = inDay % kTicksPerSecond;
    dt.hour = static_cast<int>(secs / 3600);
    dt.minute = static_cast<int>(secs / 60 % 60);
    dt.second = static_cast<int>(secs % 60);
    dt.millisecond = static_cast<int>(dt.subTicks / kTicksPerMillisecond);
    return dt;
}

std::optional<int64_t> ticksFromDateTime(int year, int month, int day, int hour, int minute, int second,
                                         int millisecond) {
    // The month is tested before daysInMonth is asked, and a leap second (60) is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    const int64_t days = daysFromCivil(year, month, day) + kUnixEpochDays;
    return days * kTicksPerDay + (int64_t{hour} * 3600 + minute * 60 + second) * kTicksPerSecond +
           int64_t{millisecond} * kTicksPerMillisecond;
}

std::string formatDateTime(const DateTime& dt, std::string_view pattern) {
    if (pattern.empty()) pattern = "MM/dd/yyyy HH:mm:ss";
    std::string out;
    std::size_t i = 0;
    const std::size_t n = pattern.size();
    while (i < n) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < n && pattern[i + run] == c)
            ++run;
        const int r = static_cast<int>(run);
        switch (c) {
        case 'y': {
            // Up to two letters keep the last two digits of the year, so 2005 gives 5 for y and 05
            // for yy; longer runs pad the full year.
            if (r <= 2)
                appendNumber(out, dt.year % 100, r);
            else
                appendNumber(out, dt.year, r);
            break;
        }
        case 'M':
            if (r <= 2)
                appendNumber(out, dt.month, r);
            else if (r == 3)
                out.append(kMonthNames[dt.month - 1], 3);
            else
                out += kMonthNames[dt.month - 1];
            break;
        case 'd':
            if (r <= 2)
                appendNumber(out, dt.day, r);
            else if (r == 3)
                out.append(kDayNames[dt.weekday], 3);
            else
                out += kDayNames[dt.weekday];
            break;
        case 'H':
            appendNumber(out, dt.hour, r > 2 ? 2 : r);
            break;
        case 'h': {
            int h12 = dt.hour % 12;
            // Hours 0 and 12 both show as 12.
            appendNumber(out, h12 == 0 ? 12 : h12, r > 2 ? 2 : r);
            break;
        }
        case 'm':
            appendNumber(out, dt.minute, r > 2 ? 2 : r);
            break;
        case 's':
            appendNumber(out, dt.second, r > 2 ? 2 : r);
            break;
        case 'f':
        case 'F': {
            const int digits = r > 7 ? 7 : r;
            std::string frac;
            // Padding to seven digits first makes the cut a truncation from the left: 1234567
            // ticks under fff give 123, and 50000 ticks give 005.
            appendNumber(frac, dt.subTicks, 7);
            frac.resize(static_cast<std::size_t>(digits));
            if (c == 'F') {
                while (!frac.empty() && frac.back() == '0')
                    frac.pop_back();
                // A fraction that vanishes takes the point before it along, so ss.FFF on a whole
                // second ends after the seconds.
                if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += frac;
            break;
        }
        case 't': {
            const char* ampm = dt.hour < 12 ? "AM" : "PM";
            out.append(ampm, r == 1 ? 1 : 2);
            break;
        }
        case '\'':
        case '"': {
            // Quoted literal; each quote character opens or closes one.
            std::size_t j = i + 1;
            while (j < n && pattern[j] != c) {
                if (pattern[j] == '\\' && j + 1 < n) ++j;
                out += pattern[j++];
            }
            // Continues after the closing quote, or at the end of the pattern when the literal is
            // never closed; i += run is skipped.
            i = j < n ? j + 1 : n;
            continue;
        }
        case '\\':
            // Handles one backslash at a time whatever the run length, so a pair of them writes
            // one. A backslash at the very end writes nothing.
            if (i + 1 < n) out += pattern[i + 1];
            i += 2;
            continue;
        case '%':
            i += 1;
            continue;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

std::optional<IsoTime> parseIsoTime(std::string_view s) {
    std::size_t pos = 0;
    // Takes exactly the given number of ASCII digits. On failure neither pos nor out changes.
    auto num = [&](int digits, int& out) {
        if (pos + static_cast<std::size_t>(digits) > s.size()) return false;
        int v = 0;
        for (int k = 0; k < digits; ++k) {
            char ch = s[pos + static_cast<std::size_t>(k)];
            if (ch < '0' || ch > '9') return false;
            v = v * 10 + (ch - '0');
        }
        pos += static_cast<std::size_t>(digits);
        out = v;
        return true;
    };
    // Moves on only when the character matches, so it serves for required separators and for
    // optional parts alike.
    auto lit = [&](char ch) {
        if (pos < s.size() && s[pos] == ch) {
            ++pos;
            return true;
        }
        return false;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    int64_t frac = 0;
    if (!num(4, y) || !lit('-') || !num(2, mo) || !lit('-') || !num(2, d)) return std::nullopt;
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
        ++pos;
        if (!num(2, h) || !lit(':') || !num(2, mi)) return std::nullopt;
        if (lit(':')) {
            if (!num(2, sec)) return std::nullopt;
            if (lit('.')) {
                int digits = 0;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    // Digits after the seventh are read but dropped, being finer than a tick.
                    // Shorter fractions are scaled up below: .5 becomes 5000000.
                    if (digits < 7) frac = frac * 10 + (s[pos] - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return std::nullopt;
                for (int k = digits; k < 7; ++k)
                    frac *= 10;
            }
        }
    }
    int32_t offset = 0;
    if (lit('Z')) {
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!num(2, oh)) return std::nullopt;
        // The result is ignored because the colon is optional: +05:30 and +0530 both give 19800
        // seconds.
        lit(':');
        if (!num(2, om) || oh > 14 || om > 59) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    }
    // Text left over after the zone makes the whole input invalid.
    if (pos != s.size()) return std::nullopt;
    auto ticks = ticksFromDateTime(y, mo, d, h, mi, sec, 0);
    if (!ticks) return std::nullopt;
    // The fraction is added here because ticksFromDateTime takes only milliseconds. The offset is
    // returned beside the ticks, not applied to them.
    return IsoTime{*ticks + frac, offset};
}

int64_t LocalClock::nowTicks() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    const int64_t unixNs = int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
    // The system clock counts in UTC, so the zone offset is added to get local ticks. The sum
    // stays in integers to keep every tick.
    return unixNs / 100 + kUnixEpochTicks + int64_t{local.tm_gmtoff} * kTicksPerSecond;
}

int32_t LocalClock::utcOffsetSeconds() const {
    time_t secs = time(nullptr);
    tm local{};
    localtime_r(&secs, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
}

void FakeClock::advanceSeconds(double seconds) {
    // Only the step passes through double, and the running total stays in int64. A step of 1/60 s
    // adds 166667 ticks.
    ticks_ += static_cast<int64_t>(std::llround(seconds * static_cast<double>(kTicksPerSecond)));
}

} // namespace plat
