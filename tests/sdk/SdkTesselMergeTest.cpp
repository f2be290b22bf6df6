// The remote configuration's rules on their own: which answers count, and the typed merge.
#include "sdk/KVTesselMerge.h"

#include <gtest/gtest.h>

using namespace KVSDK;
using plat::Json;
using Kind = KVTesselMerge::Answer::Kind;

namespace {
// deepArray(3) gives "[[[]]]". The text is well formed, so when it is rejected at depth 10000, the
// nesting is the cause.
std::string deepArray(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
} // namespace

TEST(SdkTesselMerge, AnswerKinds) {
    struct Case {
        const char* name;
        std::string body;
        Kind kind;
        // A part of the expected reason, not the whole text.
        const char* reason;
    };
    // A numeric code that truncates to -1 is a refusal; any other JSON object counts as a
    // configuration. The out-of-range code is -(2^32 + 1), which would wrap to -1 if it were cut
    // to 32 bits, and it must not. A refusal whose mess is missing, empty or not a text falls back
    // to "code == -1".
    const Case cases[] = {
        {"configuration", R"({"s_a": "x"})", Kind::Configuration, ""},
        {"refusal with its text", R"({"code": -1, "mess": "no such game"})", Kind::Refusal, "no such game"},
        {"refusal without text", R"({"code": -1, "mess": 3})", Kind::Refusal, "code == -1"},
        {"refusal with an empty text", R"({"code": -1, "mess": ""})", Kind::Refusal, "code == -1"},
        {"float code truncates", R"({"code": -1.5})", Kind::Refusal, "code == -1"},
        {"text code is a configuration", R"({"code": "-1"})", Kind::Configuration, ""},
        {"code out of range", R"({"code": -4294967297})", Kind::Configuration, ""},
        {"not JSON", "<html>busy</html>", Kind::Failure, "not JSON"},
        {"an array", "[1, 2]", Kind::Failure, "not a JSON object"},
        {"empty", "", Kind::Failure, "not JSON"},
        {"too deep", "{\"a\": " + deepArray(10000) + "}", Kind::Failure, "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVTesselMerge::Answer a = KVTesselMerge::readAnswer(c.body);
        EXPECT_EQ(a.kind, c.kind);
        // An empty reason is found in any text, so the configuration rows ask nothing of it.
        EXPECT_NE(a.reason.find(c.reason), std::string::npos) << a.reason;
        if (c.kind == Kind::Configuration) {
            EXPECT_TRUE(a.body.is_object());
        }
    }
}

TEST(SdkTesselMerge, TextsConvertByTheirPrefix) {
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& w) { warnings.push_back(w); };
    // i_ texts become integers, s_ texts stay, and o_ and t_ texts are parsed as JSON. "x" has no
    // such prefix, so "1e3" stays a text. Spaces around a number and a leading plus are accepted.
    const Json service = {{"i_a", "12"}, {"s_b", "x"}, {"o_c", R"({"k": [1]})"}, {"t_d", "[1, 2]"},
                          {"i_n", 12},   {"x", "1e3"}, {"i_sp", " -7 "},         {"i_plus", "+7"}};
    Json merged = KVTesselMerge::typedMerge(Json::object(), service, warn);
    // i_n is missing from the result because its value arrived as a number: values that are not
    // texts are left out, and without a warning.
    EXPECT_EQ(merged, Json({{"i_a", 12},
                            {"s_b", "x"},
                            {"o_c", {{"k", {1}}}},
                            {"t_d", {1, 2}},
                            {"x", "1e3"},
                            {"i_sp", -7},
                            {"i_plus", 7}}));
    EXPECT_TRUE(warnings.empty());
}

TEST(SdkTesselMerge, FailedConversionsLeaveOnlyTheirKey) {
    // The integer must be plain decimal digits with at most one sign and must fit 32 bits signed.
    // The two long values lie one past each end, 2147483647 and -2147483648.
    for (const char* bad : {"12a", "1e3", "", "0x10", "2147483648", "-2147483649", "--1", "+-1", "1 2"}) {
        SCOPED_TRACE(bad);
        std::vector<std::string> warnings;
        Json merged = KVTesselMerge::typedMerge(Json::object(), Json({{"i_a", bad}, {"s_b", "x"}}),
                                                [&](const std::string& w) { warnings.push_back(w); });
        // The key that failed is absent rather than set to 0, and its neighbour is still merged.
        EXPECT_EQ(merged, Json({{"s_b", "x"}}));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], std::string("conversion fail: key:i_a value:") + bad);
    }
    std::vector<std::string> warnings;
    Json merged =
        KVTesselMerge::typedMerge(Json::object(), Json({{"o_deep", deepArray(10000)}, {"i_b", "2"}}),
                                  [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(merged, Json({{"i_b", 2}}));
    // A text nested too deeply gives two warnings: one that mentions the key, then the usual
    // conversion line.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("o_deep"), std::string::npos);
    // rfind with position 0 tests for a prefix, so the 10000 brackets need not be spelled out.
    EXPECT_EQ(warnings[1].rfind("conversion fail: key:o_deep value:", 0), 0u);
}

TEST(SdkTesselMerge, ServiceOverDefaults) {
    const Json defaults = {{"i_a", "1"}, {"s_keep", "d"}, {"i_n", "3"}, {"k", "v"}};
    const Json service = {{"i_a", "2"}, {"i_n", 4}, {"s_new", "n"}};
    // i_a takes the service's value and i_n disappears. Its default "3" does not return, as the
    // service named the key, even though its number 4 is unusable.
    Json merged = KVTesselMerge::typedMerge(defaults, service, {});
    // A non-text service value drops the default of its key too.
    EXPECT_EQ(merged, Json({{"i_a", 2}, {"s_keep", "d"}, {"k", "v"}, {"s_new", "n"}}));
    // Without a service answer the defaults alone go through the same conversion.
    EXPECT_EQ(KVTesselMerge::typedMerge(defaults, std::nullopt, {}),
              Json({{"i_a", 1}, {"s_keep", "d"}, {"i_n", 3}, {"k", "v"}}));
}

TEST(SdkTesselMerge, RemoteAddressesOnlyAsHttps) {
    struct Case {
        const char* key;
        const char* value;
        bool applies;
    };
    // These keys may be replaced from remote by an https address alone. The scheme is compared
    // without regard to case, and a path such as "/h5/" is refused because it has no scheme.
    const Case cases[] = {
        {"s_sdk_cdk_url", "http://x", false},
        {"s_sdk_cdk_url", "https://x", true},
        {"s_sdk_quorvane_url", "ftp://x", false},
        {"s_sdk_quorvane_url", "https://q.example/b", true},
        {"s_sdk_tessel_addr", "/h5/", false},
        {"s_sdk_tessel_addr", "HTTPS://t.example/h5/getdata/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        std::vector<std::string> warnings;
        Json merged = KVTesselMerge::typedMerge(Json::object(), Json({{c.key, c.value}}),
                                                [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_EQ(merged.contains(c.key), c.applies);
        // A refused address costs one warning and its key.
        EXPECT_EQ(warnings.size(), c.applies ? 0u : 1u);
        if (!c.applies && !warnings.empty()) {
            EXPECT_NE(warnings[0].find(c.key), std::string::npos);
        }
    }
}
