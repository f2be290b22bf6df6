// The validator's roster rules: evolution recipes name catalogue groups and end in super skills,
// upgrade and weapon levels run 1..n with stat indexes in range, tower skills name buildings,
// price rows name skills, composed column names name their own column family, and the tower
// tables keep ids apart from the normal ones. One planted fault each in a copy of the shipped
// content gives exactly its own line.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include "core/ContentCheck.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

using Line = nwtest::ProblemLine;

// A buildable tower row made from a shipped breakable object.
void addBuilding(Json& cfg, const std::string& id) {
    // Copying a shipped row keeps all its other columns filled. The copy is by value, so row 3001
    // itself stays as it was.
    Json row = cfg["role_db"]["3001"];
    row["id"] = id;
    // The includeTower rule asks for type 2. The expected lines below show what it refuses: -1 for
    // the hero 1001 and 1 for the breakable object 3002.
    row["type"] = 2;
    row["gid"] = 1;
    row["prefab"] = "Assets/Game/res/prefab/building/Building_4001.prefab";
    // The row goes in under the same id it carries. An id that role_db already has would be
    // overwritten, so callers pick a new one.
    cfg["role_db"][id] = row;
}

// Plants here receive two documents, the configuration tables and the skill records, so that a row
// can change either one or both before the check runs.
class ContentRosterRules : public nwtest::SkillContentCopyTest {
  protected:
    ContentRosterRules() : SkillContentCopyTest("nw_roster_rules_") {}
};

// Each row gives a name, a plant and the full list of expected lines; an empty list means that the
// change must be accepted. The accepted rows mark the edge of a rule: stat index 18 passes where
// 19 is reported, and a skill may be given again to another hero, or to the same hero if it is
// repeatable.
TEST_F(ContentRosterRules, EachFaultGivesExactlyItsLine) {
    const char* SG = "super_group_db";
    // For tables that hold lists, the row is written as key and zero-based index. Erasing index 2
    // of up_db list 3 takes out level 3 and moves level 4 into its place, which is reported as row
    // 3[2], "level 4 where 3 was expected".
    const Fault faults[] = {
        // Evolution recipes.
        {"first ingredient group without skills",
         [](Json& c, Json&) { c["super_group_db"]["1"]["group1"] = 999; },
         {{SG, "1", "group1", "group 999 has no skill in skill_data.json"}}},
        {"second ingredient group without skills",
         [](Json& c, Json&) { c["super_group_db"]["1"]["group2"] = -5; },
         {{SG, "1", "group2", "group -5 has no skill in skill_data.json"}}},
        {"final group without skills",
         [](Json& c, Json&) { c["super_group_db"]["1"]["finalGroup"] = 998; },
         {{SG, "1", "finalGroup", "group 998 has no skill in skill_data.json"}}},
        {"final group holds a plain skill",
         [](Json&, Json& s) { skill(s, "13001")["bSuper"] = false; },
         {{SG, "1", "finalGroup", "skill \"13001\" of group 301 is not super (bSuper)"}}},
        {"a super skill as an ingredient is allowed",
         [](Json&, Json& s) { skill(s, "12004")["bSuper"] = true; },
         {}},
        // Permanent upgrades.
        {"stat index past the table",
         [](Json& c, Json&) { c["up_db"]["2"][1]["type"] = 19; },
         {{"up_db", "2[1]", "type", "type 19 is not a hero stat index 0 to 18"}}},
        {"negative stat index",
         [](Json& c, Json&) { c["up_db"]["4"][0]["type"] = -1; },
         {{"up_db", "4[0]", "type", "type -1 is not a hero stat index 0 to 18"}}},
        {"the last stat index is fine", [](Json& c, Json&) { c["up_db"]["4"][0]["type"] = 18; }, {}},
        {"upgrade level missing in the middle",
         [](Json& c, Json&) { c["up_db"]["3"].erase(2); },
         {{"up_db", "3[2]", "idx", "level 4 where 3 was expected"}}},
        {"upgrade levels from 0",
         [](Json& c, Json&) {
             // Moves levels 1..n to 0..n-1, so no row is in its place any more. Still one line is
             // expected, for index 0: the level check stops at the first break of a list. The same
             // holds for swapped levels, where two rows are wrong and the first is reported.
             for (Json& r : c["up_db"]["1"])
                 r["idx"] = r["idx"].get<int>() - 1;
         },
         {{"up_db", "1[0]", "idx", "level 0 where 1 was expected"}}},
        {"upgrade levels swapped",
         [](Json& c, Json&) { std::swap(c["up_db"]["5"][3], c["up_db"]["5"][4]); },
         {{"up_db", "5[3]", "idx", "level 5 where 4 was expected"}}},
        // Weapon levels.
        {"weapon levels swapped",
         [](Json& c, Json&) { std::swap(c["weapon_up_db"]["1002"][0], c["weapon_up_db"]["1002"][1]); },
         {{"weapon_up_db", "1002[0]", "level", "level 2 where 1 was expected"}}},
        {"weapon level repeated",
         [](Json& c, Json&) { c["weapon_up_db"]["1003"][4]["level"] = 4; },
         {{"weapon_up_db", "1003[4]", "level", "level 4 where 5 was expected"}}},
        {"levels of a weapon that weapon_db lacks",
         [](Json& c, Json&) {
             // A copy of a shipped list still runs 1..n, which leaves the unknown weapon as the
             // one thing to report.
             Json rows = c["weapon_up_db"]["1001"];
             // The id inside each row has to follow the new key, so that key and rows agree. The
             // expected result is a single line for the list, not one for each level.
             for (Json& r : rows)
                 r["id"] = "9001";
             c["weapon_up_db"]["9001"] = rows;
         },
         {{"weapon_up_db", "9001", "id", "\"9001\" is not a row of weapon_db"}}},
        // Fixed skills of the heroes' experience lists.
        {"a hero's list gives a skill that cannot be taken twice again",
         [](Json& c, Json&) { c["exp_db"]["15"]["skillList1"] = {"lv_11001"}; },
         {{"exp_db", "15", "skillList1",
           "skill \"lv_11001\" is given again (first at level 5) and cannot be taken twice"}}},
        {"a repeatable skill may come again",
         [](Json& c, Json&) {
             // The same skill has to stand twice in one column to test the repeat rule, so the
             // lists of levels 15 and 20 are both replaced. The non-repeatable case above needs a
             // single change, because lv_11001 is already given at level 5.
             c["exp_db"]["15"]["skillList1"] = {"15001"};
             c["exp_db"]["20"]["skillList1"] = {"15001"};
         },
         {}},
        {"two heroes may get the same skill",
         [](Json& c, Json&) { c["exp_db"]["15"]["skillList2"] = {"lv_11001"}; },
         {}},
        // Tower skills.
        {"a tower skill names a hero",
         [](Json&, Json& s) { skill(s, "14011")["includeTower"] = {"1001"}; },
         {{"skill_data.json", "14011", "includeTower",
           "\"1001\" is a role_db row of type -1, not a building (type 2)"}}},
        {"a tower skill names a breakable object",
         [](Json&, Json& s) { skill(s, "14012")["includeTower"] = {"3002"}; },
         {{"skill_data.json", "14012", "includeTower",
           "\"3002\" is a role_db row of type 1, not a building (type 2)"}}},
        {"a tower skill names a building",
         [](Json& c, Json& s) {
             // The building must exist in role_db by the time the check runs; without it, 5901
             // would be reported as no row of role_db and not be accepted.
             addBuilding(c, "5901");
             skill(s, "14011")["includeTower"] = {"5901"};
         },
         {}},
        // Price rows.
        {"a price row for no skill",
         [](Json& c, Json&) {
             // The nested pairs become an object with the id and all three price columns, so the
             // row is complete and just its id matches no skill.
             c["skill_db"]["s411"] = {{"id", "s411"}, {"price0", 5}, {"price1", 5}, {"price2", 5}};
         },
         {{"skill_db", "s411", "id", "\"s411\" is not a skill of skill_data.json"}}},
        // Columns named by composed name.
        {"a hero's list names no column",
         [](Json& c, Json&) { c["role_db"]["1001"]["listId"] = "skillList99"; },
         {{"role_db", "1001", "listId", "\"skillList99\" is not a field of exp_db"}}},
        {"a hero's list names a curve",
         [](Json& c, Json&) { c["role_db"]["1001"]["listId"] = "value1"; },
         {{"role_db", "1001", "listId", "\"value1\" is not a skill list (text[]) of exp_db"}}},
        {"a map's curve names a skill list",
         [](Json& c, Json&) { c["map_db"]["1"]["expKey"] = "skillList1"; },
         {{"map_db", "1", "expKey", "\"skillList1\" is not an experience column (value0, value1, ...)"}}},
        {"a map's curve names the level",
         [](Json& c, Json&) { c["map_db"]["1"]["expKey"] = "level"; },
         {{"map_db", "1", "expKey", "\"level\" is not an experience column"}}},
        {"a map's price column names the id",
         [](Json& c, Json&) { c["map_db"]["1"]["priceKey"] = "id"; },
         {{"map_db", "1", "priceKey", "\"id\" is not a price column (price0, price1, ...)"}}},
        {"the last curve and price columns are fine",
         [](Json& c, Json&) {
             // Upper end of both column families: value2 and price2 must still be accepted, which
             // a check that stopped one column early would refuse.
             c["map_db"]["1"]["expKey"] = "value2";
             c["map_db"]["1"]["priceKey"] = "price2";
         },
         {}},
        // Tower-defence tables keep their ids apart.
        {"a floor id that is a level id",
         [](Json& c, Json&) {
             // The rows are copied and floor 100 stays in place, so whatever refers to it still
             // finds it. Id 1 then stands in both level tables.
             Json rows = c["level_tower_db"]["100"];
             for (Json& r : rows)
                 r["id"] = "1";
             // The clash is reported once, against the normal table: the line is for level_db row
             // 1, and level_tower_db appears in its message.
             c["level_tower_db"]["1"] = rows;
         },
         {{"level_db", "1", "id", "id also stands in level_tower_db"}}},
        {"a tower wave id that is a wave id",
         [](Json& c, Json&) {
             // Same pattern for waves: the rows of t100_1 are repeated under 1_2, an id of
             // monster_wave_db, and the line again belongs to the normal table.
             Json rows = c["monster_wave2_db"]["t100_1"];
             for (Json& r : rows)
                 r["id"] = "1_2";
             c["monster_wave2_db"]["1_2"] = rows;
         },
         {{"monster_wave_db", "1_2", "id", "id also stands in monster_wave2_db"}}},
    };
    // The pair of iterators hands over the whole array, so a new row is picked up without a count
    // to update.
    expectFaults({std::begin(faults), std::end(faults)});
}

} // namespace
