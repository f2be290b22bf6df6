// The texts that rows and skills name: each names a language row with both of its texts. Faults
// are planted one at a time in a copy of the shipped content.
#include <gtest/gtest.h>

#include "cfg/ContentCopy.h"

namespace {

// Fixture for rules that span the configuration and the skill file. Each case has a label, a
// change to the two documents (configuration first, skills second) and the expected reports as
// table, row, field and message.
class ContentReachRules : public nwtest::SkillContentCopyTest {
  protected:
    ContentReachRules() : SkillContentCopyTest("nw_content_reach_") {}
};

// A report stands at the row that names the text, not at the language row. Emptying the chinese of
// weapon_1101_desc is reported as weapon_db, 1101, desc. An empty list of reports means the change
// must pass without complaint.
TEST_F(ContentReachRules, EveryTextARowNamesHasBothLanguages) {
    expectFaults({
        {"a monster's name with no text row",
         [](Json& c, Json&) { c["role_db"]["2001"]["name"] = "role_gone_name"; },
         {{"role_db", "2001", "name", "\"role_gone_name\" is not a row of language_db"}}},
        {"a weapon's description without its chinese",
         [](Json& c, Json&) { c["language_db"]["weapon_1101_desc"]["chinese"] = ""; },
         {{"weapon_db", "1101", "desc", "text \"weapon_1101_desc\" has no chinese"}}},
        {"a map's name without its english",
         [](Json& c, Json&) { c["language_db"]["map_11_name"]["english"] = ""; },
         {{"map_db", "11", "name", "text \"map_11_name\" has no english"}}},
        {"a potion's description with no text row",
         [](Json& c, Json&) { c["water_db"]["1"]["desc"] = "water_gone"; },
         {{"water_db", "1", "desc", "\"water_gone\" is not a row of language_db"}}},
        {"a skill card's description with no text row",
         [](Json&, Json& s) { skill(s, "17101")["desc"] = "skill_gone_desc"; },
         {{"skill_data.json", "17101", "desc", "\"skill_gone_desc\" is not a row of language_db"}}},
        {"an empty name is no text and allowed", [](Json& c, Json&) { c["role_db"]["2001"]["desc"] = ""; }, {}},
    });
}

// An evolution must require a skill from both groups of its recipe. Skill 18102 left with 17101
// alone lacks group 405, which gives one report. With isIncludeAllSkill off, either half of 18107
// would do, so neither is required and both groups are reported. The last case changes the recipe
// and leaves the skill alone, so the check must also notice a mismatch from that side.
TEST_F(ContentReachRules, LevelRewardsAreNoCardsAndEvolutionsNeedBothHalves) {
    expectFaults({
        {"a level giving a card of the draft",
         [](Json& c, Json&) { c["exp_db"]["10"]["skillList1"] = Json::array({"12004"}); },
         {{"exp_db", "10", "skillList1", "skill \"12004\" is also a card of the draft (group 204)"}}},
        {"a level giving a repeatable card is allowed",
         [](Json& c, Json&) { c["exp_db"]["10"]["skillList1"] = Json::array({"15001"}); }, {}},
        {"an evolution that forgets its partner",
         [](Json&, Json& s) { skill(s, "18102")["includeSkill"] = Json::array({"17101"}); },
         {{"super_group_db", "2", "group2", "the evolving skill \"18102\" does not require a skill of group 405"}}},
        {"an evolution that needs either half only",
         [](Json&, Json& s) { skill(s, "18107")["isIncludeAllSkill"] = false; },
         {{"super_group_db", "3", "group1", "\"18107\" does not require a skill of group 506"},
          {"super_group_db", "3", "group2", "\"18107\" does not require a skill of group 401"}}},
        {"a recipe naming another weapon's group",
         [](Json& c, Json&) { c["super_group_db"]["5"]["group1"] = 508; },
         {{"super_group_db", "5", "group1", "the evolving skill \"18112\" does not require a skill of group 508"}}},
    });
}

} // namespace
