// The validator's advert rules: each point's row has the type its use needs, and the screens'
// banner and interstitial ids name rows of those types.
#include "ContentCopy.h"

namespace {

// Edits the configuration one fault at a time and checks what the validator reports for it. SetUp
// lets the base class prepare its files first, then adds the shipped skill data to the same tree
// under root.
class ContentAdvertRules : public nwtest::ContentCopyTest {
  protected:
    ContentAdvertRules() : ContentCopyTest("nw_advert_rules_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        std::filesystem::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
    }
};

// Each case gives a label, an edit to the parsed configuration and the expected faults as table,
// row, field and message. The unedited "shipped" case expects none, which shows that the faults in
// the other cases come from their edits. Clearing an interstitial id is accepted, whereas a name
// without a row in adv_db is reported.
TEST_F(ContentAdvertRules, EachFaultGivesItsLine) {
    expectCfgFaults({
        {"shipped", [](Json&) {}, {}},
        {"a reward point that is not a video",
         [](Json& c) { c["adv_db"]["free_lvup"]["advType"] = "embedded"; },
         {{"adv_db", "free_lvup", "advType", "\"free_lvup\" has advType \"embedded\", expected \"video\""}}},
        {"a native point that is not embedded",
         [](Json& c) { c["adv_banner_int_db"]["map_item"]["advType"] = "banner"; },
         {{"adv_banner_int_db", "map_item", "advType", "expected \"embedded\""}}},
        {"a banner id naming an interstitial",
         [](Json& c) { c["ad_banner_int_ui_db"]["Panel_zhuejiemian"]["bannerEventId"] = "inter_result"; },
         {{"ad_banner_int_ui_db", "Panel_zhuejiemian", "bannerEventId", "expected \"banner\""}}},
        {"an interstitial id naming no row",
         [](Json& c) { c["ad_banner_int_ui_db"]["Panel_zanting"]["intEventId"] = "inter_nowhere"; },
         {{"ad_banner_int_ui_db", "Panel_zanting", "intEventId", "\"inter_nowhere\" is not a row of adv_db"}}},
        {"empty ids are allowed",
         [](Json& c) { c["ad_banner_int_ui_db"]["Panel_jieguo"]["intEventId"] = ""; }, {}},
    });
}

} // namespace
