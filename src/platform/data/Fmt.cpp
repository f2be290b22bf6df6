/*
 * Turns numbers into text and back without consulting the locale for the result. A float or double
 * is first expanded into a short run of decimal digits with a scale, and rounding, percent shifts
 * and layout then work on those digits, so no further binary arithmetic can disturb a half. A
 * format string is tried as a letter with a precision, then as a digit pattern, and otherwise
 * falls back to the general layout. The composite formatter parses its items and hands each
 * argument to the same routines. No state is kept between calls.
 */
#include "platform/data/Fmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace plat {

namespace {

// Serves both as the number of digits fromFloat keeps and as the exponent limit at which
// formatGeneral switches to the E form.
constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;
constexpr int kSourceDigits = 15; // digits taken from the binary value before any rounding

// A decimal number: value = 0.d1d2d3... x 10^scale; no trailing zeros; no digits = zero.
struct Decimal {
    // May be true while digits is empty (-0.0, or a small negative rounded away), so a sign is
    // written only after checking both.
    bool neg = false;
    // The first digit is never '0': formatGeneral takes digits[0] as the leading significant digit
    // and derives the exponent from scale alone.
    std::string digits;
    // Position of the decimal point relative to the first digit: 123.4 is "1234" with scale 3, and
    // 0.05 is "5" with scale -1.
    int scale = 0;
};

// Restores the canonical form after digits change. The layout code compares the digit count with
// scale and treats an empty string as zero, so both depend on this.
void stripTrailingZeros(Decimal& n) {
    while (!n.digits.empty() && n.digits.back() == '0')
        n.digits.pop_back();
    if (n.digits.empty()) n.scale = 0;
}

// Keeps the first `pos` digits, rounding the rest half away from zero.
void roundAt(Decimal& n, int pos) {
    if (pos >= static_cast<int>(n.digits.size())) return;
    // The cut lies at least one place before the first digit, so the value is under a tenth of the
    // rounding unit and becomes zero. Position 0 is different: "7" cut at 0 still rounds up to
    // "1".
    if (pos < 0) {
        n.digits.clear();
        n.scale = 0;
        return;
    }
    // Only the first dropped digit matters for rounding half away from zero; it must be read
    // before the resize discards it.
    bool up = n.digits[static_cast<std::size_t>(pos)] >= '5';
    n.digits.resize(static_cast<std::size_t>(pos));
    if (up) {
        // Carry: trailing nines would turn into zeros, which are not stored, so they are dropped
        // and the digit before them is raised. "1996" cut at 3 becomes "2" with the same scale;
        // "996" cut at 2 runs out of digits and becomes "1" with scale one higher.
        while (!n.digits.empty() && n.digits.back() == '9')
            n.digits.pop_back();
        if (n.digits.empty()) {
            n.digits = "1";
            n.scale += 1;
        } else {
            n.digits.back() = static_cast<char>(n.digits.back() + 1);
        }
    }
    stripTrailingZeros(n);
}

// The first 15 significant digits of a finite binary value, correctly rounded.
Decimal fromBinary(double v) {
    Decimal n;
    n.neg = std::signbit(v);
    if (v == 0) return n;
    char buf[40];
    // One digit before the mark plus 14 after it gives the 15. For 1500 the text is
    // "1.50000000000000e+03", which ends up as digits "15" and scale 4.
    int len = std::snprintf(buf, sizeof buf, "%.*e", kSourceDigits - 1, std::fabs(v));
    // buf: d.dddddddddddddde[+-]xx
    std::string_view s(buf, static_cast<std::size_t>(len));
    std::size_t e = s.find('e');
    n.digits.reserve(kSourceDigits);
    n.digits += s[0];
    // Skips the decimal mark by position, so it has to be a single char.
    n.digits.append(s.substr(2, e - 2));
    int exp = 0;
    // std::from_chars does not accept a leading '+', so that sign is stepped over, while '-' is
    // left for it to read.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    n.scale = exp + 1;
    stripTrailingZeros(n);
    return n;
}

Decimal fromFloat(float v) {
    Decimal n = fromBinary(static_cast<double>(v));
    roundAt(n, kFloatDigits);
    return n;
}

Decimal fromDouble(double v) {
    return fromBinary(v);
}

// Keeps every digit of the integer, up to 20, with no cut to 15. The scale is taken before the
// zeros are stripped: 1500 gives scale 4 and digits "15".
Decimal fromInteger(bool neg, uint64_t magnitude) {
    Decimal n;
    n.neg = neg;
    if (magnitude == 0) return n;
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    n.digits.assign(buf, r.ptr);
    n.scale = static_cast<int>(n.digits.size());
    stripTrailingZeros(n);
    return n;
}

// Negates in unsigned arithmetic because the smallest int64_t has no positive counterpart; its
// magnitude 2^63 fits in uint64_t.
Decimal fromInt64(int64_t v) {
    uint64_t mag = v < 0 ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
    return fromInteger(v < 0, mag);
}

// Call this after rounding, so that a value such as -0.001 shown with two decimals prints "0.00"
// and not "-0.00".
void appendSign(std::string& out, const Decimal& n) {
    if (n.neg && !n.digits.empty()) out += '-';
}

std::string formatGeneral(Decimal n, int precision) {
    roundAt(n, precision);
    if (n.digits.empty()) return "0";
    std::string out;
    appendSign(out, n);
    // Read after rounding, which may have raised the scale: 99.9 at precision 2 becomes "1" with
    // scale 3, so the exponent is 2 and the text is "1E+02".
    int exp = n.scale - 1;
    int len = static_cast<int>(n.digits.size());
    if (exp < -5 || exp >= precision) {
        out += n.digits[0];
        if (len > 1) {
            out += '.';
            out.append(n.digits, 1, std::string::npos);
        }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        int a = exp < 0 ? -exp : exp;
        // The exponent has at least two digits; three-digit ones are written in full.
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (n.scale <= 0) {
        // The point lies before the first digit, so -scale zeros fill the gap: "5" with scale -1
        // gives "0.05".
        out += "0.";
        out.append(static_cast<std::size_t>(-n.scale), '0');
        out += n.digits;
    } else if (n.scale >= len) {
        // The digits end at or before the point, so the stripped zeros are put back: "15" with
        // scale 4 gives "1500".
        out += n.digits;
        out.append(static_cast<std::size_t>(n.scale - len), '0');
    } else {
        out.append(n.digits, 0, static_cast<std::size_t>(n.scale));
        out += '.';
        out.append(n.digits, static_cast<std::size_t>(n.scale), std::string::npos);
    }
    return out;
}

// Fixed point: at least `minInt` integer digits, `minDec`..`maxDec` decimals.
std::string formatFixed(Decimal n, int minInt, int minDec, int maxDec) {
    // Counts the kept digits from the first significant one. For 1.005 with two decimals the
    // digits are "1005" and the scale 1, so the cut at 3 drops the 5 and rounds up to 1.01,
    // although the binary value lies slightly below 1.005.
    roundAt(n, n.scale + maxDec);
    std::string out;
    appendSign(out, n);
    int len = static_cast<int>(n.digits.size());
    // Positions outside the stored digits read as '0'. This supplies both the stripped trailing
    // zeros and the zeros between the point and the first digit, where the index is negative.
    auto digitAt = [&](int i) { return i >= 0 && i < len ? n.digits[static_cast<std::size_t>(i)] : '0'; };
    // A value below 1 has no integer digits of its own; a "0" before the point comes only from
    // minInt.
    int intDigits = n.digits.empty() ? 0 : std::max(n.scale, 0);
    for (int i = intDigits; i < minInt; ++i)
        out += '0';
    for (int i = 0; i < intDigits; ++i)
        out += digitAt(i);
    int decimals = maxDec;
    // Drops zeros from the optional places only: 1.5 with minDec 1 and maxDec 2 prints "1.5",
    // while 2 prints "2.0".
    while (decimals > minDec && digitAt(n.scale + decimals - 1) == '0')
        --decimals;
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i)
            out += digitAt(n.scale + i);
    }
    return out;
}

std::string formatFixed(const Decimal& n, int decimals) {
    return formatFixed(n, 1, decimals, decimals);
}

std::string formatPercent(Decimal n, int decimals) {
    // Moving the scale multiplies by 100 exactly: 0.125 goes from scale 0 to 2 and prints "12.50
    // %" with two decimals. Zero keeps its scale of 0.
    if (!n.digits.empty()) n.scale += 2;
    return formatFixed(n, decimals) + " %";
}

// Parses "f2", "P0", "G", "d3" into a letter and a precision (-1 when absent).
bool standardSpec(std::string_view desc, char& letter, int& precision) {
    if (desc.empty()) return false;
    char c = desc[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    // Setting bit 0x20 lowers an ASCII letter. A caller that cares about case has to look at
    // desc[0] itself.
    letter = static_cast<char>(c | 0x20);
    precision = -1;
    if (desc.size() > 1) {
        int p = 0;
        auto r = std::from_chars(desc.data() + 1, desc.data() + desc.size(), p);
        // The precision must fill the rest of the text and be at most 99. On failure the caller
        // goes on to customSpec, which refuses letters, so "f100" ends in the default text.
        if (r.ec != std::errc() || r.ptr != desc.data() + desc.size() || p > 99) return false;
        precision = p;
    }
    return true;
}

// Digit patterns: "00", "0.00", "#.##", "0.0#".
bool customSpec(std::string_view desc, int& minInt, int& minDec, int& maxDec) {
    minInt = minDec = maxDec = 0;
    bool afterPoint = false;
    for (char c : desc) {
        if (c == '.') {
            if (afterPoint) return false;
            afterPoint = true;
        } else if (c == '0') {
            // A '0' after the point makes every place up to it mandatory, including earlier '#'
            // places: "0.#0" gives minDec 2 and maxDec 2, "0.0#" gives 1 and 2.
            if (afterPoint)
                minDec = ++maxDec;
            else
                ++minInt;
        } else if (c == '#') {
            // Before the point '#' asks for nothing, since formatFixed prints all the integer
            // digits anyway.
            if (afterPoint) ++maxDec;
        } else {
            return false;
        }
    }
    return !desc.empty();
}

// Formats a decimal by a format string; `precision` is the type's default significant digits.
std::string formatDecimal(const Decimal& n, int precision, std::string_view desc, bool integer) {
    char letter = 0;
    int p = -1;
    if (standardSpec(desc, letter, p)) {
        switch (letter) {
        case 'f':
            return formatFixed(n, p < 0 ? 2 : p);
        case 'p':
            return formatPercent(n, p < 0 ? 2 : p);
        case 'g':
            // A missing or zero precision means the type's default; larger requests are capped at
            // 15 digits.
            return formatGeneral(n, p <= 0 ? precision : std::min(p, kSourceDigits));
        case 'd':
            if (integer) {
                std::string out;
                appendSign(out, n);
                // The body carries its own sign, so that one is cut off and the sign already in
                // out is kept: -5 with "d3" gives "-005".
                std::string body = formatFixed(n, p < 0 ? 1 : p, 0, 0);
                return out + (n.neg && !n.digits.empty() ? body.substr(1) : body);
            }
            break;
        default:
            break;
        }
        // Reached by letters without a case above and by 'd' on a non-integer.
        return formatGeneral(n, precision);
    }
    int minInt = 0, minDec = 0, maxDec = 0;
    if (customSpec(desc, minInt, minDec, maxDec)) {
        std::string out = formatFixed(n, minInt, minDec, maxDec);
        // A pattern without a '0' can print nothing for zero, as "#" does, so "0" takes its place.
        return out.empty() || out == "-" ? "0" : out;
    }
    return formatGeneral(n, precision);
}

// Must be asked before a Decimal is built: fromBinary looks for an exponent that the printed form
// of an infinity or NaN does not have.
std::string nonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

std::string_view trimSpace(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && ws(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && ws(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class I> std::optional<I> parseInteger(std::string_view text) {
    std::string_view s = trimSpace(text);
    if (s.empty()) return std::nullopt;
    std::size_t start = 0;
    // std::from_chars reads '-' but not '+', so only the plus is skipped.
    if (s[0] == '+') start = 1;
    std::size_t digitsFrom = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (digitsFrom == s.size()) return std::nullopt;
    // Checking the digits here also refuses a doubled sign: in "+-5" the plus would be skipped and
    // "-5" would otherwise be read as a number.
    for (std::size_t i = digitsFrom; i < s.size(); ++i)
        if (!isDigit(s[i])) return std::nullopt;
    I v{};
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Scans the text first to check its grammar and locate its first non-zero digit, then lets
// std::from_chars compute the value. The scan rejects "inf" and "nan", which from_chars would
// accept, and its counts settle the cases from_chars reports as out of range.
template <class F> std::optional<F> parseFloating(std::string_view text) {
    std::string_view s = trimSpace(text);
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    std::size_t numberFrom = s[0] == '+' ? 1 : 0;
    std::size_t intDigits = 0, fracDigits = 0;
    // Significant integer digits and leading zeros of the fraction, for the range decision below.
    long intSig = 0, leadingFracZeros = 0;
    bool seenNonZero = false;
    while (i < s.size() && isDigit(s[i])) {
        if (seenNonZero || s[i] != '0') {
            seenNonZero = true;
            ++intSig;
        }
        ++intDigits;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            if (!seenNonZero) {
                if (s[i] == '0')
                    ++leadingFracZeros;
                else
                    seenNonZero = true;
            }
            ++fracDigits;
            ++i;
        }
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass while "." and a lone sign
    // do not.
    if (intDigits + fracDigits == 0) return std::nullopt;
    long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNeg = s[i] == '-';
            ++i;
        }
        if (i == s.size() || !isDigit(s[i])) return std::nullopt;
        while (i < s.size() && isDigit(s[i])) {
            // Stops growing after six digits so that a long exponent cannot overflow; such a value
            // is far out of range for either type anyway.
            if (exp < 100000) exp = exp * 10 + (s[i] - '0');
            ++i;
        }
        if (expNeg) exp = -exp;
    }
    if (i != s.size()) return std::nullopt;
    F v{};
    auto r = std::from_chars(s.data() + numberFrom, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v)) return v;
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return std::nullopt;
    // Zero with an oversized exponent, such as "0e999", is still zero.
    if (!seenNonZero) return neg ? -F(0) : F(0);
    // Out of range: tiny values become zero, huge ones are rejected.
    long magnitude = (intSig > 0 ? intSig - 1 : -(leadingFracZeros + 1)) + exp;
    // magnitude is the decimal exponent of the first non-zero digit. "0.001e-400" gives -3 - 400 =
    // -403 and becomes zero; "1e400" gives 400 and is refused.
    if (magnitude < 0) return neg ? -F(0) : F(0);
    return std::nullopt;
}

} // namespace

std::string Fmt::toString(float v) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatGeneral(fromFloat(v), kFloatDigits);
}

std::string Fmt::toString(double v) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatGeneral(fromDouble(v), kDoubleDigits);
}

std::string Fmt::toString(int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Fmt::toString(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Fmt::toString(float v, std::string_view desc) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatDecimal(fromFloat(v), kFloatDigits, desc, false);
}

std::string Fmt::toString(double v, std::string_view desc) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatDecimal(fromDouble(v), kDoubleDigits, desc, false);
}

std::string Fmt::toString(int64_t v, std::string_view desc) {
    if (desc.empty()) return toString(v);
    char letter = 0;
    int p = -1;
    if (standardSpec(desc, letter, p) && letter == 'x') {
        char buf[24];
        // Hex shows the two's complement bits, so -1 prints sixteen f digits.
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(v), 16);
        std::string hex(buf, r.ptr);
        if (desc[0] == 'X')
            for (char& c : hex)
                c = static_cast<char>(c >= 'a' ? c - 32 : c);
        // The precision is a minimum width: 255 with "x4" gives "00ff".
        if (p > static_cast<int>(hex.size())) hex.insert(0, static_cast<std::size_t>(p) - hex.size(), '0');
        return hex;
    }
    // An int64_t has at most 19 digits, so the general layout neither rounds it nor uses the
    // exponent form.
    return formatDecimal(fromInt64(v), 19, desc, true);
}

std::string Fmt::fixed(float v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatFixed(fromFloat(v), decimals);
}

std::string Fmt::fixed(double v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatFixed(fromDouble(v), decimals);
}

std::string Fmt::percent(float v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatPercent(fromFloat(v), decimals);
}

std::string Fmt::percent(double v, int decimals) {
    if (!std::isfinite(v)) return nonFinite(v);
    return formatPercent(fromDouble(v), decimals);
}

// Picks the union member that matches the type tag. Booleans and texts ignore the format string.
std::string Fmt::toString(const FmtArg& arg, std::string_view desc) {
    switch (arg.type) {
    case FmtArg::Type::Null:
        return {};
    case FmtArg::Type::Bool:
        return toString(arg.b);
    case FmtArg::Type::Int:
        return toString(arg.i, desc);
    case FmtArg::Type::UInt:
        if (desc.empty()) return toString(arg.u);
        // Larger values would turn negative in the cast, so they go to Decimal straight from their
        // magnitude, with precision 20 to hold every digit.
        if (arg.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return toString(static_cast<int64_t>(arg.u), desc);
        return formatDecimal(fromInteger(false, arg.u), 20, desc, true);
    case FmtArg::Type::Float:
        return desc.empty() ? toString(arg.f) : toString(arg.f, desc);
    case FmtArg::Type::Double:
        return desc.empty() ? toString(arg.d) : toString(arg.d, desc);
    case FmtArg::Type::Text:
        return std::string(arg.text);
    }
    return {};
}

// Copies the pattern from left to right and replaces items as it meets them. Text arguments are
// views, so the caller's strings must outlive the call.
std::string Fmt::formatArgs(std::string_view pattern, const FmtArg* args, std::size_t count) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '}') {
            out += '}';
            // A lone '}' is copied like a doubled one, but consumes one character instead of two.
            i += (i + 1 < pattern.size() && pattern[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // An item: {index[,width][:format]}
        std::size_t close = pattern.find('}', i);
        // With no closing brace, the rest of the pattern is plain text.
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        std::string_view item = pattern.substr(i + 1, close - i - 1);
        std::string_view desc;
        // The colon is split off before the comma is looked for, so a comma inside the format part
        // is not taken for a width.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            desc = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int width = 0;
        bool ok = true;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            std::string_view w = trimSpace(item.substr(comma + 1));
            item = item.substr(0, comma);
            auto r = std::from_chars(w.data(), w.data() + w.size(), width);
            ok = !w.empty() && r.ec == std::errc() && r.ptr == w.data() + w.size();
        }
        item = trimSpace(item);
        std::size_t index = 0;
        auto r = std::from_chars(item.data(), item.data() + item.size(), index);
        // The index is unsigned, so a minus sign fails to parse; a number past the last argument
        // fails the count test.
        ok =
            ok && !item.empty() && r.ec == std::errc() && r.ptr == item.data() + item.size() && index < count;
        if (!ok) {
            out.append(pattern.substr(i, close - i + 1));
        } else {
            std::string text = toString(args[index], desc);
            // The width is a minimum counted in bytes; longer text is not cut. "{0,6:f1}" with
            // 2.25 gives three spaces and "2.3", and a negative width puts the spaces after the
            // text.
            std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
            if (text.size() < w && width > 0) out.append(w - text.size(), ' ');
            out += text;
            if (text.size() < w && width < 0) out.append(w - text.size(), ' ');
        }
        i = close + 1;
    }
    return out;
}

std::optional<int32_t> Fmt::parseInt(std::string_view text) {
    return parseInteger<int32_t>(text);
}
std::optional<int64_t> Fmt::parseInt64(std::string_view text) {
    return parseInteger<int64_t>(text);
}
std::optional<float> Fmt::parseFloat(std::string_view text) {
    return parseFloating<float>(text);
}
std::optional<double> Fmt::parseDouble(std::string_view text) {
    return parseFloating<double>(text);
}

} // namespace plat
