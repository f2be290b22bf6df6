// Remote configuration by field name, the constants, build settings and the language table.
#include "CfgTestUtil.h"

#include "core/build_config.h"
#include "core/mgrLanguage.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Checks the settings that can be replaced at run time from JSON text, then the fixed constants
// and the language table. Assignment looks up each JSON key among the static fields of tessel_db
// and converts the value by the field's kind, so the tests reset those fields and the captured log
// between cases. The language tests load a small table from text, choose a language by code and
// read entries by id; the chosen language is static too.
class CfgTesselTest : public CfgTest {};

TEST_F(CfgTesselTest, DefaultsAndDeclaredOrder) {
    using T = db::tessel_db;
    EXPECT_EQ(T::ad_banner_ratios, std::vector<int32_t>(82, 0));
    EXPECT_EQ(T::ad_inst_cd, 0.5f);
    EXPECT_TRUE(T::isPayEnabled);
    EXPECT_FALSE(T::isShareEnabled);
    EXPECT_EQ(T::some_function, std::vector<int32_t>(10, 0));
    EXPECT_EQ(T::jump_single_switchs, (std::vector<int32_t>{0}));
    EXPECT_EQ(T::b_confuse_itemIds, (std::vector<std::string>{"2"}));
    EXPECT_EQ(T::activity_list, (std::vector<int32_t>{8, 7, 1, 2, 3, 4, 6}));
    EXPECT_EQ(T::open_cdkey, 1);
    EXPECT_EQ(T::free_adv_count, 5);
    // A search limited to position 0 returns 0 only when the text starts with this prefix, so the
    // rest of the notice is free to change.
    EXPECT_EQ(T::game_notice.rfind("本周更新\n    ", 0), 0u);
    auto f = T::fields();
    // Stops the test before front() and back() are called, which are undefined on an empty list.
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f.front().name, "ad_interstitial_switchs");
    EXPECT_EQ(f.back().name, "free_adv_count");
    EXPECT_EQ(T::field("isPayEnabled")->kind, db_d::FieldKind::Bool);
}

// Pairs a pushed JSON text with the state it must leave. The checks capture nothing because the
// fields are static.
struct AssignCase {
    const char* push;  // JSON object text
    std::function<bool()> check;
    bool warns;
};

TEST_F(CfgTesselTest, AssignmentConvertsByTheFieldsType) {
    using T = db::tessel_db;
    const AssignCase cases[] = {
        {R"({"hide_role": "301;302"})", [] { return T::hide_role == std::vector<std::string>{"301", "302"}; }, false},
        {R"({"hide_map": ""})", [] { return T::hide_map.empty(); }, false},
        {R"({"open_cdkey": "0"})", [] { return T::open_cdkey == 0; }, false},
        {R"({"open_cdkey": 3})", [] { return T::open_cdkey == 3; }, false},
        {R"({"open_cdkey": "x7"})", [] { return T::open_cdkey == 0; }, false},
        {R"({"open_cdkey": 2.5})", [] { return T::open_cdkey == 0; }, false},
        {R"({"ad_inst_cd": "1.25"})", [] { return T::ad_inst_cd == 1.25f; }, false},
        {R"({"ad_inst_cd": 2})", [] { return T::ad_inst_cd == 2.f; }, false},
        {R"({"ad_inst_cd": "fast"})", [] { return T::ad_inst_cd == 0.f; }, false},
        {R"({"ad_banner_switchs": "1;x;3"})", [] { return T::ad_banner_switchs == std::vector<int32_t>{1, 0, 3}; }, false},
        {R"({"ad_banner_switchs": 4})", [] { return T::ad_banner_switchs == std::vector<int32_t>{4}; }, false},
        {R"({"isShareEnabled": true})", [] { return T::isShareEnabled; }, false},
        {R"({"isPayEnabled": "false"})", [] { return T::isPayEnabled; }, true},
        {R"({"s_kefu_text": "qq 123"})", [] { return T::s_kefu_text == "qq 123"; }, false},
        {R"({"s_kefu_text": 5})", [] { return T::s_kefu_text.empty(); }, true},
        {R"({"hide_role": ["1"]})", [] { return T::hide_role.empty(); }, true},
        {R"({"no_such_field": 1})", [] { return T::open_cdkey == 1; }, false},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.push);
        // Without this the cases would affect each other: the last one expects open_cdkey at its
        // default of 1, though earlier cases set it to 0 and 3.
        T::reset();
        cap->clear();
        EXPECT_TRUE(T::assignText(c.push));
        EXPECT_TRUE(c.check());
        // Any captured line counts, whatever its level, so cases marked false must stay completely
        // silent.
        EXPECT_EQ(!cap->lines().empty(), c.warns) << allLines();
    }
    cap->clear();
    T::assignText(R"({"isPayEnabled": "no"})");
    EXPECT_TRUE(logged(plat::LogLevel::Warn, "解析tessel字段[isPayEnabled]失败"));
}

TEST_F(CfgTesselTest, TextThatIsNotAnObjectChangesNothing) {
    using T = db::tessel_db;
    EXPECT_FALSE(T::assignText("[1]"));
    // The message puts the pushed text in brackets of its own, which is why "[1]" appears doubled.
    // For the malformed text below, only the part before the parser's own wording is checked.
    EXPECT_TRUE(logged(plat::LogLevel::Error, "hot fix tessel [[1]] error:not a JSON object"));
    EXPECT_FALSE(T::assignText("{oops"));
    EXPECT_TRUE(loggedContaining(plat::LogLevel::Error, "hot fix tessel [{oops] error:"));
    EXPECT_EQ(T::open_cdkey, 1);
}

TEST_F(CfgTesselTest, ListingShowsScalarsSortedByName) {
    auto list = db::tessel_db::listScalars();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; }));
    // Returns a marker for a name not in the list, so an absent entry cannot be confused with one
    // whose value is empty.
    auto find = [&](const std::string& n) {
        for (auto& [k, v] : list)
            if (k == n) return v;
        return std::string("<none>");
    };
    EXPECT_EQ(find("ad_inst_cd"), "0.5");
    EXPECT_EQ(find("isPayEnabled"), "True");
    EXPECT_EQ(find("open_cdkey"), "1");
    EXPECT_EQ(find("hide_role"), "<none>");  // arrays are not listed
}

TEST(CfgConstants, GameConstantsAndBuildSettings) {
    EXPECT_EQ(db::game_cnf::box_2, 1.1f);
    EXPECT_EQ(db::game_cnf::box_3, 1.02f);
    EXPECT_EQ(db::game_cnf::shop_item_count, 7);
    EXPECT_EQ(db::game_cnf::random_wp_rate1, 1.2f);
    EXPECT_EQ(db::game_cnf::random_wp_rate2, 1.5f);
    EXPECT_EQ(db::game_cnf::zi_fenlie_delta_deg, 30);
    EXPECT_EQ(db::game_cnf::exp_yellow_view, 50.f);
    EXPECT_STREQ(build_config::GAME_ID, "game407");
    EXPECT_FALSE(build_config::DEBUG_MODE);
    // Only the ending is compared, because the part before it follows the resource server setting.
    EXPECT_TRUE(build_config::url_path().ends_with("/h5_games_res/game407/android/StreamingAssets/"));
}

// Puts the static language back to Chinese before the base clean-up, so the choice made here does
// not reach later tests.
class CfgLanguageTest : public CfgTest {
protected:
    void TearDown() override {
        mgrLanguage::language = Language::Chinese;
        CfgTest::TearDown();
    }
};

// Codes match exactly, including case: "zh-cn" selects Chinese, but "zh-CN" and plain "zh" fall to
// English, as do an empty code and null.
TEST_F(CfgLanguageTest, CodeSelectsTheLanguage) {
    const std::pair<const char*, Language> cases[] = {
        {"zh-cn", Language::Chinese}, {"zh-tw", Language::Chinese}, {"zhtw", Language::Chinese},
        {"zh-CN", Language::English}, {"zh", Language::English},      {"en-us", Language::English},
        {"ja", Language::English},    {"", Language::English},        {nullptr, Language::English},
    };
    for (const auto& [code, lang] : cases) {
        SCOPED_TRACE(code ? code : "null");
        // Starts from the opposite language, so a call that changed nothing would fail the check.
        mgrLanguage::language = lang == Language::Chinese ? Language::English : Language::Chinese;
        mgrLanguage::setLanguage(code);
        EXPECT_EQ(mgrLanguage::language, lang);
        // The index is the enum's numeric value, so reordering Language would change which
        // controller page is selected.
        EXPECT_EQ(mgrLanguage::controllerIndex(), static_cast<int>(lang));
    }
    EXPECT_TRUE(logged(plat::LogLevel::Info, "语言:zh-cn"));
    EXPECT_TRUE(logged(plat::LogLevel::Info, "语言:null"));
}

// Entry "b" has no English text, and reading it in English gives an empty string with no fallback
// to Chinese.
TEST_F(CfgLanguageTest, LookupByIdInTheCurrentLanguage) {
    std::string text = R"({"language_db": {"a": {"id": "a", "chinese": "夜", "english": "Night"}, "b": {"id": "b", "chinese": "只有中文"}}})";
    ASSERT_TRUE(CfgLoader::initFromText(&text));
    mgrLanguage::setLanguage("zh-cn");
    EXPECT_EQ(mgrLanguage::get("a"), "夜");
    EXPECT_STREQ(mgrLanguage::packagePath(), "Assets/Game/fgui/i18n_zhcn/i18n_zhcn");
    mgrLanguage::setLanguage("en");
    EXPECT_EQ(mgrLanguage::get("a"), "Night");
    EXPECT_EQ(mgrLanguage::get("b"), "");
    EXPECT_STREQ(mgrLanguage::packagePath(), "Assets/Game/fgui/i18n_en/i18n_en");
    cap->clear();
    EXPECT_EQ(mgrLanguage::get("missing"), "");
    EXPECT_TRUE(cap->lines().empty());  // no log, unlike the table lookups
}
