/*
 * Pins down the exact text that number formatting and composite format strings produce, and what
 * the number parsers accept. Floating values are first reduced to 7 significant digits for float
 * or 15 for double, and fixed and percent output then round those decimal digits, not the binary
 * value. Most format checks go through both a direct call and the equivalent format string, so the
 * two routes must agree. Parsers return an optional that is empty for malformed or too large
 * input.
 */
#include "platform/data/Fmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using plat::Fmt;

TEST(Fmt, DefaultFloatTextIsG7) {
    // Seven significant digits are kept and trailing zeros dropped. Plain notation is used for
    // decimal exponents from -5 to 6: 9999999 stays plain, while 10000000 becomes 1E+07 and
    // 0.000001 becomes 1E-06. The exponent has a sign and at least two digits, and negative zero
    // loses its minus.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1"},
        {1234.0f, "1234"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {1.05f, "1.05"},
        {-1.5f, "-1.5"},
        {-0.0f, "0"},
        {0.0f, "0"},
        {3.14159265f, "3.141593"},
        {123.456f, "123.456"},
        {100.5f, "100.5"},
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568E+07"},
        {16777215.0f, "1.677722E+07"}, // 1.6777215: half rounds up
        {10000000.0f, "1E+07"},
        {1e10f, "1E+10"},
        {3.4028235e38f, "3.402823E+38"},
        {0.0001f, "0.0001"},
        {0.00001f, "0.00001"}, // exponent -5: still plain
        {0.0000123f, "0.0000123"},
        {0.000001f, "1E-06"},
        {0.00000123f, "1.23E-06"},
        {-2.5e-7f, "-2.5E-07"},
        {1e-45f, "1.401298E-45"},
        {0.99999994f, "0.9999999"},
        {0.02f * 100.0f, "2"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(Fmt::toString(v), text) << text;
}

TEST(Fmt, DefaultDoubleTextIsG15) {
    // Same rules with 15 digits, so scientific notation starts at 1e15. The sum 0.1 + 0.2 is
    // 0.30000000000000004 and rounds to 0.3, while a widened 0.1f shows its float error within 15
    // digits.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.675, "2.675"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {-0.0, "0"},
        {0.00001, "0.00001"},
        {1e-6, "1E-06"},
        {-1e100, "-1E+100"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(Fmt::toString(v), text) << text;
}

TEST(Fmt, FixedRoundsTheSignificantDigitsHalfAwayFromZero) {
    struct Case {
        double v;
        // Chooses the overload, and with it whether 7 or 15 digits are kept before rounding to n
        // decimals.
        bool isFloat;
        int n;
        const char* text;
    };
    // Two roundings take place. 12345678 as a float first becomes 12345680 at seven digits, then
    // gets its decimal. Halves move away from zero, so -2.5 gives -3, where rounding to even would
    // give -2. A negative value that rounds to zero loses its sign: -0.04 gives 0.0, but -0.05
    // gives -0.1.
    const Case cases[] = {
        {1.05, true, 1, "1.1"},    // the float is 1.04999995..., its G7 digits are 1.05
        {2.675, false, 2, "2.68"}, // the double is 2.67499999..., its G15 digits are 2.675
        {999, true, 1, "999.0"},
        {1000, true, 1, "1000.0"},
        {1.5, true, 1, "1.5"},
        {0, true, 2, "0.00"},
        {-0.0, true, 1, "0.0"},
        {-0.04, true, 1, "0.0"},
        {-0.05, true, 1, "-0.1"},
        {0.5, true, 0, "1"},
        {1.5, true, 0, "2"},
        {2.5, true, 0, "3"},
        {-2.5, true, 0, "-3"},
        {0.125, true, 2, "0.13"},
        {0.004, true, 2, "0.00"},
        {0.005, true, 2, "0.01"},
        {9.96, true, 1, "10.0"},
        {99.95, false, 1, "100.0"},
        {1234.5678, true, 2, "1234.57"},
        {12345678, true, 1, "12345680.0"},
        {123, true, 0, "123"},
        {1e-7, true, 3, "0.000"},
        {1234.5, true, 1, "1234.5"},
        {0.1, false, 20, "0.10000000000000000000"},
    };
    for (const auto& c : cases) {
        std::string got = c.isFloat ? Fmt::fixed(static_cast<float>(c.v), c.n) : Fmt::fixed(c.v, c.n);
        EXPECT_EQ(got, c.text) << c.v << " f" << c.n;
        std::string desc = "f" + std::to_string(c.n);
        EXPECT_EQ(c.isFloat ? Fmt::toString(static_cast<float>(c.v), desc) : Fmt::toString(c.v, desc),
                  c.text);
    }
    // Integers accept the floating formats too, and the format letter may have either case.
    EXPECT_EQ(Fmt::toString(5, "f2"), "5.00");
    EXPECT_EQ(Fmt::toString(-5, "F1"), "-5.0");
}

TEST(Fmt, PercentShiftsDigitsAndAppendsSpacedSign) {
    struct Case {
        float v;
        int n;
        const char* text;
    };
    // The decimal point moves two places before rounding: 0.145f has the digits 0.145, becomes
    // 14.5 and gives 15, although the float itself lies slightly below 0.145.
    const Case cases[] = {
        {0.25f, 0, "25 %"},        {0.125f, 0, "13 %"}, {0.5f, 1, "50.0 %"}, {1.0f, 0, "100 %"},
        {0.0f, 0, "0 %"},          {-0.5f, 0, "-50 %"}, {0.07f, 0, "7 %"},   {0.145f, 0, "15 %"},
        {0.3333333f, 1, "33.3 %"}, {0.005f, 0, "1 %"},  {0.0049f, 0, "0 %"}, {1.5f, 2, "150.00 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fmt::percent(c.v, c.n), c.text) << c.v;
        EXPECT_EQ(Fmt::toString(c.v, "p" + std::to_string(c.n)), c.text) << c.v;
    }
    EXPECT_EQ(Fmt::toString(0.25, "P0"), "25 %");
    EXPECT_EQ(Fmt::toString(3, "p0"), "300 %");
}

TEST(Fmt, OtherFormatStrings) {
    // Each 0 in a pattern demands a digit, so short numbers are padded and long ones are not cut.
    // The minus sign doesn't count towards the width.
    EXPECT_EQ(Fmt::toString(5, "00"), "05");
    EXPECT_EQ(Fmt::toString(12, "00"), "12");
    EXPECT_EQ(Fmt::toString(123, "00"), "123");
    EXPECT_EQ(Fmt::toString(0, "00"), "00");
    EXPECT_EQ(Fmt::toString(-5, "00"), "-05");
    EXPECT_EQ(Fmt::toString(3.14159f, "0.00"), "3.14");
    EXPECT_EQ(Fmt::toString(2.5f, "0"), "3");
    // A # shows a digit only where one is needed, so the zero before the point disappears.
    EXPECT_EQ(Fmt::toString(0.5f, "#.##"), ".5");
    EXPECT_EQ(Fmt::toString(1.5f, "0.0#"), "1.5");
    EXPECT_EQ(Fmt::toString(1.257f, "0.0#"), "1.26");
    EXPECT_EQ(Fmt::toString(7, "d3"), "007");
    EXPECT_EQ(Fmt::toString(-7, "D3"), "-007");
    EXPECT_EQ(Fmt::toString(255, "x"), "ff");
    EXPECT_EQ(Fmt::toString(255, "X4"), "00FF");
    EXPECT_EQ(Fmt::toString(1234.5678f, "g5"), "1234.6");
    EXPECT_EQ(Fmt::toString(1.0f / 3.0f, "G"), "0.3333333");
    // An unknown format string falls back to the default text instead of failing.
    EXPECT_EQ(Fmt::toString(1.5f, "what"), "1.5");
    EXPECT_EQ(Fmt::toString(true), "True");
    EXPECT_EQ(Fmt::toString(false), "False");
    // The magnitude of INT64_MIN doesn't fit in int64_t, so simply negating it before printing
    // would overflow.
    EXPECT_EQ(Fmt::toString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(Fmt::toString(UINT64_MAX), "18446744073709551615");
}

TEST(Fmt, CompositeFormat) {
    EXPECT_EQ(Fmt::format("{0}", 1.0f), "1");
    EXPECT_EQ(Fmt::format("{0:f1}", 1.05f), "1.1");
    EXPECT_EQ(Fmt::format("{1}{0}", "a", std::string("b")), "ba");
    EXPECT_EQ(Fmt::format("{0}/{1}/{2}/{3}", true, int64_t{1} << 40, 0.1 + 0.2, 7u),
              "True/1099511627776/0.3/7");
    // Doubled braces stand for one literal brace, so {{0}} isn't taken as an item.
    EXPECT_EQ(Fmt::format("{{0}} is {0}", 5), "{0} is 5");
    EXPECT_EQ(Fmt::format("a}}b{{c", 1), "a}b{c");
    // Item 0 is an optional prefix: empty for times below an hour, "1:" in the next case.
    EXPECT_EQ(Fmt::format("{0}{1:00}:{2:00}", "", 5, 9), "05:09");
    EXPECT_EQ(Fmt::format("{0}{1:00}:{2:00}", "1:", 0, 0), "1:00:00");
    // The number after the comma is a minimum width; positive aligns right, negative aligns left.
    EXPECT_EQ(Fmt::format("[{0,5}][{0,-5}]", 42), "[   42][42   ]");
    EXPECT_EQ(Fmt::format("{0:p0} off", 0.25f), "25 % off");
    EXPECT_EQ(Fmt::format("can't find data in role_db by id [{0}]", "h9"),
              "can't find data in role_db by id [h9]");
    // An optional without a value prints as empty text.
    EXPECT_EQ(Fmt::format("[{0}]", std::optional<std::string>{}), "[]");
    EXPECT_EQ(Fmt::format("{ 0 }", 3), "3");
    // Bad items are copied as written.
    EXPECT_EQ(Fmt::format("{1}", 1), "{1}");
    EXPECT_EQ(Fmt::format("{x}", 1), "{x}");
    EXPECT_EQ(Fmt::format("{0", 1), "{0");
    EXPECT_EQ(Fmt::format("no args {0}"), "no args {0}");
}

TEST(Fmt, ParseIntegers) {
    // Whitespace around the number and a single leading sign are allowed; separators, decimal
    // points, exponents and hex are not. Values one past either int32 limit give nothing instead
    // of wrapping. The last case is a full-width digit one, which shows that only ASCII digits
    // count.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"42", 42},
        {" 42 ", 42},
        {"\t12\n", 12},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"", {}},
        {"  ", {}},
        {"1,000", {}},
        {"0x10", {}},
        {"1.0", {}},
        {"1e3", {}},
        {"- 5", {}},
        {"+-5", {}},
        {"--5", {}},
        {"5 5", {}},
        {"+", {}},
        {"-", {}},
        {"12a", {}},
        {"\xEF\xBC\x91", {}},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Fmt::parseInt(text), value) << '"' << text << '"';
    EXPECT_EQ(Fmt::parseInt64("638000000000000001"), INT64_C(638000000000000001));
    EXPECT_EQ(Fmt::parseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(Fmt::parseInt64("9223372036854775808"), std::nullopt);
}

TEST(Fmt, ParseFloats) {
    // Overflow and underflow differ: 1e39 is refused, while 1e-50 becomes 0. 16777217 is 2^24 + 1,
    // halfway between two floats, and goes to the even one, 16777216. Infinity, NaN and hex forms
    // are refused, although the C function strtof accepts them.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"1.5", 1.5f},
        {" -2.25 ", -2.25f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"+3", 3.0f},
        {"0.1", 0.1f},
        {"1.02", 1.02f},
        {"16777217", 16777216.0f},
        {"1e-50", 0.0f},
        {"-0", -0.0f},
        {"3.4028235e38", 3.4028235e38f},
        {"1,5", {}},
        {"1,000.0", {}},
        {"0x1p3", {}},
        {"inf", {}},
        {"Infinity", {}},
        {"-Infinity", {}},
        {"NaN", {}},
        {"nan", {}},
        {"1e39", {}},
        {"", {}},
        {".", {}},
        {"e5", {}},
        {"1e", {}},
        {"1e+", {}},
        {"- 1", {}},
        {"1.2.3", {}},
        {"1 e3", {}},
        {"++1", {}},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Fmt::parseFloat(text), value) << '"' << text << '"';
    // Read straight into float: this text lies just above the midpoint of two floats, a detour
    // through double would land on the midpoint and round down.
    EXPECT_EQ(Fmt::parseFloat("1.00000005960464478"), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(Fmt::parseDouble("2.675"), 2.675);
    EXPECT_EQ(Fmt::parseDouble("1e308"), 1e308);
    // The largest double is about 1.8e308, so 1e309 is refused while 1e308 above still parses.
    EXPECT_EQ(Fmt::parseDouble("1e309"), std::nullopt);
    EXPECT_EQ(Fmt::parseDouble("1e-400"), 0.0);
}

TEST(Fmt, AnyIntegerType) {
    EXPECT_EQ(Fmt::toString(static_cast<short>(-3)), "-3");
    EXPECT_EQ(Fmt::toString(5LL), "5");
    EXPECT_EQ(Fmt::toString(7u, "00"), "07");
    // Has no text form of its own, so the underlying number is printed.
    enum class Level { A = 4 };
    EXPECT_EQ(Fmt::format("{0}", Level::A), "4");
}
