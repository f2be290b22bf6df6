// The content validator's rules for the SDK runtime's local configuration, and the shipped file.
#include "ContentCopy.h"
#include "core/ContentCheck.h"
#include "platform/data/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using plat::Json;

namespace {

// A file that can't be opened gives an empty string and no error, so a wrong path shows up only
// where the text is used.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string list(const std::vector<CfgProblem>& problems) {
    std::string s;
    for (const CfgProblem& p : problems)
        s += p.table + " | " + p.row + " | " + p.field + " | " + p.message + "\n";
    return s;
}

// Works on the text alone, with no assets root, so a case can pass text that isn't JSON at all.
// The list is new on each call, which keeps one case's problems out of another's count.
std::vector<CfgProblem> check(const std::string& text) {
    std::vector<CfgProblem> problems;
    checkSdkConfigText(text, problems);
    return problems;
}

Json shipped() {
    return Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "resources/cConfig.json"));
}

// The stand-in default profile's reply to "/c/setVersion".
Json standinChannelInfo() {
    // The profile is a list of rules. The first rule whose cmd matches decides, and the data of
    // its first reply is taken. With no such rule the result is a default Json, which the caller's
    // is_object assertion is there to catch.
    Json profile = Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "resources/sdk_standin_default.json"));
    for (const Json& rule : profile["rules"])
        if (rule.value("cmd", "") == "/c/setVersion") return rule["replies"][0]["json"]["data"];
    return Json();
}
// The same lookup as standinChannelInfo, for the command that gives the basic channel data.
Json standinBaseInfo() {
    Json profile = Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "resources/sdk_standin_default.json"));
    for (const Json& rule : profile["rules"])
        if (rule.value("cmd", "") == "/c/getBaseChannelInfo") return rule["replies"][0]["json"]["data"];
    return Json();
}

} // namespace

TEST(SdkConfigContent, ShippedFileIsCleanAndOffline) {
    const Json c = shipped();
    EXPECT_TRUE(check(c.dump()).empty()) << list(check(c.dump()));
    // The address keys have to be left out altogether. An empty text would not do, because the
    // validator reports an empty address as a problem of its own.
    for (const char* address : {"s_sdk_tessel_addr", "s_sdk_quorvane_url", "s_sdk_cdk_url"})
        EXPECT_FALSE(c.contains(address)) << address;
    // The fallbacks -1 and true differ from the expected 0 and false, so a key that is absent
    // fails here just like a wrong value.
    EXPECT_EQ(c.value("i_sdk_quorvane_mode", -1), 0);
    EXPECT_EQ(c.value("s_common_close_tessel", true), false);
}

TEST(SdkConfigContent, MatchesTheStandinDefaultProfile) {
    const Json c = shipped();
    const Json base = standinBaseInfo();
    ASSERT_TRUE(base.is_object());
    EXPECT_EQ(c["s_game_name"], base["gameName"]);
    EXPECT_EQ(c["s_sdk_game_language"], base["gameLanguage"]);
    // The configuration holds an integer mode and the profile a bool, so the mode is compared with
    // 1 before the two are matched.
    EXPECT_EQ(c["i_sdk_licence_info_mode"] == 1, base["isShowLicenceInfo"].get<bool>());
    EXPECT_EQ(c["s_sdk_licence_info"], base["licenceInfo"]);
    const Json info = standinChannelInfo();
    ASSERT_TRUE(info.is_object());
    // The profile carries tesselInfo as JSON inside a text. It is parsed first so that the two are
    // compared by value and not by spacing.
    EXPECT_EQ(c["t_sdk_tessel_default_tessel"], Json::parse(info["tesselInfo"].get<std::string>()));
}

TEST(SdkConfigContent, EachRuleNamesTheKey) {
    struct Case {
        const char* name;
        const char* text;
        const char* row;
        const char* field;
        const char* message;
    };
    // The prefix of a key sets its type: i_ a 32-bit integer, s_ a text, o_ an object or array.
    // The switch s_common_close_tessel is a bool in spite of its prefix. 2147483648 is one above
    // the largest 32-bit integer. Inside t_sdk_tessel_default_tessel the values are texts that
    // must convert by their own prefix, so "1e3" fails for i_rate. There the row is the outer key
    // and the field the inner one.
    const Case cases[] = {
        {"not JSON", R"({"s_game_name": )", "", "", "not JSON"},
        {"not an object", R"([1, 2])", "", "", "expected an object"},
        {"text integer", R"({"i_sdk_pay_mode": "1"})", "i_sdk_pay_mode", "", "expected a 32-bit integer"},
        {"fraction integer", R"({"i_sdk_pay_mode": 1.5})", "i_sdk_pay_mode", "", "expected a 32-bit integer"},
        {"integer out of range", R"({"i_sdk_pay_mode": 2147483648})", "i_sdk_pay_mode", "",
         "expected a 32-bit integer"},
        {"number text", R"({"s_game_name": 7})", "s_game_name", "", "expected a text"},
        {"text json", R"({"o_sdk_pay_info": "{}"})", "o_sdk_pay_info", "", "expected an object or an array"},
        {"close switch as text", R"({"s_common_close_tessel": "true"})", "s_common_close_tessel", "",
         "expected a bool"},
        {"ftp address", R"({"s_sdk_quorvane_url": "ftp://x/batchdataupload"})", "s_sdk_quorvane_url", "",
         "absolute http(s) address"},
        {"relative address", R"({"s_sdk_tessel_addr": "/h5/getdata/"})", "s_sdk_tessel_addr", "",
         "absolute http(s) address"},
        {"empty address", R"({"s_sdk_cdk_url": ""})", "s_sdk_cdk_url", "", "absolute http(s) address"},
        {"number default", R"({"t_sdk_tessel_default_tessel": {"free_adv_count": 5}})",
         "t_sdk_tessel_default_tessel", "free_adv_count", "must be a text"},
        {"default integer that does not convert", R"({"t_sdk_tessel_default_tessel": {"i_rate": "1e3"}})",
         "t_sdk_tessel_default_tessel", "i_rate", "not a 32-bit integer"},
        {"default json that does not convert", R"({"t_sdk_tessel_default_tessel": {"o_list": "[1,"}})",
         "t_sdk_tessel_default_tessel", "o_list", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problems = check(c.text);
        // One fault must give one problem and no follow-up ones. The assertion also guards the
        // reads of problems[0] below.
        ASSERT_EQ(problems.size(), 1u) << list(problems);
        EXPECT_EQ(problems[0].table, "cConfig");
        EXPECT_EQ(problems[0].row, c.row);
        EXPECT_EQ(problems[0].field, c.field);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

TEST(SdkConfigContent, ValuesThatPass) {
    // The edges of what is allowed: -2147483648 is the smallest 32-bit integer, an s_ key that is
    // no address may be empty, and "x" and "b_flag" have no prefix with a rule. Among the
    // defaults, " -12 " converts despite its spaces, and the "1e3" refused for an i_ key passes
    // under s_t.
    const char* text = R"({
        "i_a": -2147483648, "s_b": "", "t_c": [], "o_d": {"x": 1}, "s_common_close_tessel": true,
        "s_sdk_tessel_addr": "http://127.0.0.1:8080/h5/getdata/", "s_sdk_cdk_url": "https://cdk.example.com/c",
        "x": 3, "b_flag": "1",
        "t_sdk_tessel_default_tessel": {"i_n": " -12 ", "o_m": "{\"a\": [1]}", "t_l": "[]", "s_t": "1e3", "k": "v"}
    })";
    EXPECT_TRUE(check(text).empty()) << list(check(text));
}

// The whole check over an assets root: the shipped content with a damaged cConfig fixture.
TEST(SdkConfigContent, CheckContentNamesEachPlantedFault) {
    std::random_device rd;
    const fs::path root = fs::temp_directory_path() / ("nw_cconfig_check_" + std::to_string(rd()));
    fs::create_directories(root / "Game/cfg");
    fs::create_directories(root / "resources");
    for (const char* f : {"Game/cfg/allCfgDb.json", "Game/cfg/skill_data.json"})
        fs::copy_file(fs::path(NW_ASSETS_DIR) / f, root / f);
    // Without these templates the validator would add problems of its own, and the count of
    // exactly one further down would not hold.
    nwtest::copyMonsterTemplates(root);
    fs::copy_file(fs::path(NW_TEST_DATA) / "sdk/cConfig_faults.json", root / "resources/cConfig.json");
    std::ostringstream out;
    EXPECT_EQ(runContentCheck(root.string(), out), 1);
    const std::string text = out.str();
    // In the printed form the field part is left out when a problem has no field, as in the first
    // and third lines.
    for (const char* line : {"table cConfig, row i_sdk_pay_mode: expected a 32-bit integer, got text",
                             "table cConfig, row t_sdk_tessel_default_tessel, field free_adv_count: "
                             "a remote default must be a text, got integer",
                             "table cConfig, row s_sdk_cdk_url: expected an absolute http(s) address"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // With the damaged file gone, its absence is the single problem left. This also shows that the
    // rest of the copy is in order.
    fs::remove(root / "resources/cConfig.json");
    ContentReport r = checkContent(root.string());
    ASSERT_EQ(r.problems.size(), 1u) << list(r.problems);
    EXPECT_NE(r.problems[0].message.find("file missing"), std::string::npos);
    fs::remove_all(root);
}
