/*
 * Sends text through tryParseJson and dumpJson and pins both ends: member order, exact integers,
 * float text, UTF-8 repair and the limits on input. The reader signals failure with an empty
 * result and not an exception, so the tests assert the result before they dereference it. Limits
 * are checked at the last accepted value and again one step past it. Where a value is built in
 * code, the writer's output is compared byte for byte.
 */
#include "platform/data/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using plat::dumpJson;
using plat::Json;
using plat::ParseLimits;
using plat::tryParseJson;

namespace {

// nested(3) gives [[[]]]: the innermost pair is empty and still counts as a level.
std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

// The innermost {} is a level of its own, so the loop adds depth - 1 wrappers and the same number
// of braces closes them: 3 gives {"a":{"a":{}}}. The depth must be at least 1, because depth - 1
// would wrap around at 0.
std::string nestedObjects(std::size_t depth) {
    std::string s;
    for (std::size_t i = 1; i < depth; ++i)
        s += "{\"a\":";
    s += "{}";
    s += std::string(depth - 1, '}');
    return s;
}

} // namespace

TEST(Json, RoundTripKeepsMemberOrder) {
    // The keys are out of alphabetical order and the text has no spaces, so equality needs a
    // compact writer and an object that keeps insertion order.
    const std::string text =
        R"({"z":1,"cmd":"/c/openAdv","a":{"y":[1,2.5,"x",true,null],"b":null},"m":false,"e":{},"l":[]})";
    auto j = tryParseJson(text);
    ASSERT_TRUE(j);
    EXPECT_EQ(dumpJson(*j), text);
    EXPECT_EQ(j->begin().key(), "z");
    Json copy = *j; // deep copy keeps the order too
    // "b" already exists, so its null is replaced in place and it stays behind "y".
    copy["a"]["b"] = 3;
    EXPECT_EQ(dumpJson(copy.at("a")), R"({"y":[1,2.5,"x",true,null],"b":3})");
    EXPECT_TRUE((*j)["a"]["b"].is_null());
}

// The spelling decides the type, not the value: a decimal point or an exponent makes a float, so
// 1.0 and 1e2 are floats although they are whole numbers.
TEST(Json, IntegersStayExactAndDistinctFromFloats) {
    struct Case {
        const char* text;
        bool isInteger;
    };
    const Case cases[] = {
        {"1", true},    {"-1", true},   {"0", true},     {"-0", true},    {"1.0", false},
        {"1e2", false}, {"1E2", false}, {"-2.5", false}, {"1e-2", false}, {"123456789012", true},
    };
    for (const auto& c : cases) {
        auto j = tryParseJson(c.text);
        ASSERT_TRUE(j) << c.text;
        EXPECT_EQ(j->is_number_integer(), c.isInteger) << c.text;
        EXPECT_EQ(j->is_number_float(), !c.isInteger) << c.text;
    }

    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through double would end
    // in 992. The last number is above INT64_MAX and needs the unsigned type.
    auto above53 = tryParseJson("[9007199254740993,-9007199254740993,9223372036854775807,"
                                "-9223372036854775808,18446744073709551615]");
    ASSERT_TRUE(above53);
    EXPECT_EQ((*above53)[0].get<int64_t>(), INT64_C(9007199254740993));
    EXPECT_EQ((*above53)[1].get<int64_t>(), INT64_C(-9007199254740993));
    EXPECT_EQ((*above53)[2].get<int64_t>(), INT64_MAX);
    EXPECT_EQ((*above53)[3].get<int64_t>(), INT64_MIN);
    EXPECT_EQ((*above53)[4].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(dumpJson(*above53),
              "[9007199254740993,-9007199254740993,9223372036854775807,-9223372036854775808,"
              "18446744073709551615]");
}

TEST(Json, WriterMarksFloatsAndPrintsShortestFloatDecimal) {
    // A whole float keeps its ".0", so it is read back as a float and not as an integer.
    EXPECT_EQ(dumpJson(Json(7.0)), "7.0");
    EXPECT_EQ(dumpJson(Json(7)), "7");
    EXPECT_EQ(dumpJson(Json(-0.5)), "-0.5");
    EXPECT_EQ(dumpJson(Json(0.1)), "0.1");
    // A float widened as it is prints all its binary digits; jsonFloat prints the float's own text.
    EXPECT_EQ(dumpJson(Json(static_cast<double>(0.1f))), "0.10000000149011612");
    EXPECT_EQ(dumpJson(plat::jsonFloat(0.1f)), "0.1");
    EXPECT_EQ(dumpJson(plat::jsonFloat(1.05f)), "1.05");
    EXPECT_EQ(dumpJson(plat::jsonFloat(120.0f)), "120.0");
    EXPECT_EQ(dumpJson(plat::jsonFloat(1.0f / 3.0f)), "0.33333334");
    // The eight printed digits lose nothing: narrowed to float again, they give the same value as
    // 1/3.
    EXPECT_EQ(static_cast<float>(plat::jsonFloat(1.0f / 3.0f).get<double>()), 1.0f / 3.0f);
    // Escapes are written back as raw UTF-8, here two bytes for the first character and three for
    // the second.
    EXPECT_EQ(dumpJson(Json::parse(R"({"s":"\u00e9\u4e2d"})")), "{\"s\":\"\xC3\xA9\xE4\xB8\xAD\"}");
}

TEST(Json, WriterNeverThrowsOnBadUtf8) {
    // The literal is split because a hex escape swallows the hex digits after it, and "b" is one.
    Json j = std::string("a\xFF"
                         "b");
    // The stray byte becomes U+FFFD, the bytes EF BF BD, and its neighbours survive.
    EXPECT_EQ(dumpJson(j), "\"a\xEF\xBF\xBD"
                           "b\"");
}

TEST(Json, AppendedStringsAreTheWritersText) {
    // Every byte below 0x80, and UTF-8 well formed, overlong, surrogate, too high and cut short.
    std::vector<std::string> cases = {"",
                                      "quest_01",
                                      "a\"b\\c/",
                                      "\b\f\n\r\t",
                                      std::string("\0x", 2),
                                      "\x7f",
                                      "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
                                      "\xC0\xAF",
                                      "\xE0\x80\xAF",
                                      "\xED\xA0\x80",
                                      "\xF4\x90\x80\x80",
                                      "\xF5\x80",
                                      "x\xE4\xB8",
                                      "\xBF",
                                      "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"};
    // The loop runs from 0, so the string holds a NUL in its first place; the control characters,
    // the quote and the backslash follow in the same pass.
    std::string all;
    for (int c = 0; c < 0x80; ++c)
        all += static_cast<char>(c);
    cases.push_back(all);
    for (const std::string& s : cases) {
        // The brace already in the string shows that appendJsonString adds to its target and does
        // not replace it. dumpJson serves as the reference, so both must also agree on how
        // malformed bytes are replaced.
        std::string out = "{";
        plat::appendJsonString(out, s);
        EXPECT_EQ(out, "{" + dumpJson(Json(s))) << ::testing::PrintToString(s);
    }
}

TEST(Json, TryParseRejectsBadInputWithoutThrowing) {
    // Strict JSON is expected: trailing commas, single quotes, comments, NaN, hex and leading
    // zeros fail, and so does a second value after the first. A lone BOM leaves nothing to parse.
    const char* bad[] = {"",        " ",   "{",       "[1,]",  "{\"a\":}",
                         "1 2",     "nul", "{'a':1}", "[1] x", "\xEF\xBB\xBF",
                         "// c\n1", "NaN", "0x10",    "01"};
    for (const char* text : bad)
        EXPECT_FALSE(tryParseJson(text)) << text;
}

TEST(Json, TryParseStripsBom) {
    auto j = tryParseJson("\xEF\xBB\xBF{\"a\":1}");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["a"], 1);
    // Two of the three BOM bytes are not a BOM, so they stay in front of the brace as garbage.
    EXPECT_FALSE(tryParseJson("\xEF\xBB{\"a\":1}"));
}

TEST(Json, TryParseDepthLimit) {
    // The default limit is 64 levels, with arrays and objects counted alike.
    EXPECT_TRUE(tryParseJson(nested(64)));
    EXPECT_FALSE(tryParseJson(nested(65)));
    EXPECT_TRUE(tryParseJson(nestedObjects(64)));
    EXPECT_FALSE(tryParseJson(nestedObjects(65)));
    // Brackets inside strings do not count.
    EXPECT_TRUE(tryParseJson("[\"" + std::string(200, '[') + "\\\"\"]"));
    // The first limit is the depth and the second the size in bytes.
    EXPECT_TRUE(tryParseJson(nested(10), ParseLimits{10, 1024}));
    EXPECT_FALSE(tryParseJson(nested(11), ParseLimits{10, 1024}));
}

TEST(Json, TryParseSizeLimit) {
    const std::size_t mib = 1u << 20;
    // "[1" and "]" take three bytes, so mib - 3 spaces make the text exactly 1 MiB.
    std::string atLimit = "[1" + std::string(mib - 3, ' ') + "]";
    ASSERT_EQ(atLimit.size(), mib);
    EXPECT_TRUE(tryParseJson(atLimit));
    // A trailing space is legal JSON, so the size alone causes this refusal.
    EXPECT_FALSE(tryParseJson(atLimit + " "));
    EXPECT_TRUE(tryParseJson("\"abcdefgh\"", ParseLimits{64, 10}));
    EXPECT_TRUE(tryParseJson("\xEF\xBB\xBF\"abcdefgh\"", ParseLimits{64, 10})); // the BOM is not counted
    // Nine letters and two quotes make 11 bytes, one over the limit.
    EXPECT_FALSE(tryParseJson("\"abcdefghi\"", ParseLimits{64, 10}));
}
