// The validator's skill rules: operation values within their tables, parameter kinds, the
// weapons and bullets operations name, weight lists, the lists of skills, weapons and towers a
// skill names, and the skill ids the configuration names. One planted fault each in a copy of the
// shipped content gives exactly its own lines; the shipped skills carry texts and icons.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include "platform/sys/FileSys.h"

#include "core/ContentCheck.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using Line = nwtest::ProblemLine;

// Builds one entry for a skill's operateList. The calls below pair target 1 with roleProp, 2 with
// weaponProp and 3 with towerProp. The pairing matters, because the target decides which property
// is checked: a roleProp of 99 on a weapon operation is accepted.
Json operation(int target, const char* propKey, int prop, Json param) {
    return Json{{"targetType", target}, {propKey, prop}, {"param", std::move(param)}};
}

// The type says which kind of value the parameter holds: 0 is a number, 1 a bool and 2 a text, as
// the expected messages show. All the value fields are written whatever the type, so an entry
// built here has the full set of keys.
Json param(int type, const char* str = "", float value = 0) {
    return Json{
        {"type", type}, {"paramFun", 0}, {"strValue", str}, {"boolValue", false}, {"floatValue", value}};
}

// Plants get the configuration and the skill records side by side, since a skill id or weapon id
// named in one is looked up in the other.
class ContentSkillRules : public nwtest::SkillContentCopyTest {
  protected:
    ContentSkillRules() : SkillContentCopyTest("nw_skill_rules_") {}
};

// Operations are counted from 0 in the messages. Skill 14001 ships with one operation, so an entry
// pushed onto its list is reported as operation 1 while the shipped one stays untouched at index
// 0.
TEST_F(ContentSkillRules, EachFaultGivesExactlyItsLines) {
    // Skill problems carry the file name in place of a table name, and the skill id as their row.
    const char* F = "skill_data.json";
    // Every operation problem is reported on this one field; which operation and which value is
    // meant stands in the message.
    const char* O = "operateList";
    // The values of a property table need not be contiguous: hero property 8 is refused although
    // 31 and 38 are known, so comparing with a highest value would not be enough.
    const Fault faults[] = {
        // Operation values within their tables.
        {"target type past its table",
         [](Json&, Json& s) { skill(s, "10001")["operateList"][0]["targetType"] = 4; },
         {{F, "10001", O, "operation 0: target type 4 is not a value of TargetType"}}},
        {"hero property in a gap",
         [](Json&, Json& s) { skill(s, "14201")["operateList"][1]["roleProp"] = 8; },
         {{F, "14201", O, "operation 1: hero property 8 is not a value of HeroProp"}}},
        {"hero property past its table",
         [](Json&, Json& s) { skill(s, "14001")["operateList"][0]["roleProp"] = 58; },
         {{F, "14001", O, "operation 0: hero property 58 is not a value of HeroProp"}}},
        {"weapon property past its table",
         [](Json&, Json& s) { skill(s, "11001")["operateList"][0]["weaponProp"] = 29; },
         {{F, "11001", O, "operation 0: weapon property 29 is not a value of WeaponProp"}}},
        {"role property past its table",
         [](Json&, Json& s) {
             // Target 3 makes the check read towerProp against the role properties. Value 4 is
             // still known there, as the maximum health row below shows, and 5 is the first one
             // past it.
             skill(s, "14001")["operateList"].push_back(operation(3, "towerProp", 5, param(0)));
         },
         {{F, "14001", O, "operation 1: role property 5 is not a value of RoleProp"}}},
        {"parameter type past its table",
         [](Json&, Json& s) { skill(s, "14001")["operateList"][0]["param"]["type"] = 3; },
         {{F, "14001", O, "operation 0: parameter type 3 is not a value of ParamType"}}},
        {"parameter step past its table",
         [](Json&, Json& s) { skill(s, "14001")["operateList"][0]["param"]["paramFun"] = 5; },
         {{F, "14001", O, "operation 0: parameter step 5 is not a value of ParamFun"}}},
        {"damage type past its table",
         [](Json&, Json& s) { skill(s, "11002")["operateList"][0]["damageType"] = 7; },
         {{F, "11002", O, "operation 0: damage type 7 is not a value of DamageType"}}},
        {"a hero property the other tables lack is fine on a weapon",
         [](Json&, Json& s) { skill(s, "11001")["operateList"][0]["roleProp"] = 99; },
         {}},
        // Parameter kinds.
        {"bool parameter for a number",
         [](Json&, Json& s) { skill(s, "14201")["operateList"][1]["param"]["type"] = 1; },
         {{F, "14201", O, "operation 1: hero property 6 takes a 数值 parameter, found 布尔"}}},
        {"number parameter for a bool",
         [](Json&, Json& s) { skill(s, "14201")["operateList"][0]["param"]["type"] = 0; },
         {{F, "14201", O, "operation 0: hero property 5 takes a 布尔 parameter, found 数值"}}},
        {"text parameter for a chain",
         [](Json&, Json& s) { skill(s, "14021")["operateList"][0]["param"]["type"] = 2; },
         {{F, "14021", O, "operation 0: hero property 31 takes a 数值 parameter, found 字符串"}}},
        {"text parameter for a whole number on a weapon",
         [](Json&, Json& s) {
             // Two changes make one fault: property 5 wants a number, and parameter type 2 then
             // offers a text. The kind is judged by the type field, not by what strValue holds.
             skill(s, "11001")["operateList"][0]["weaponProp"] = 5;
             skill(s, "11001")["operateList"][0]["param"]["type"] = 2;
         },
         {{F, "11001", O, "operation 0: weapon property 5 takes a 数值 parameter, found 字符串"}}},
        {"number parameter for a role's maximum health",
         [](Json&, Json& s) {
             // Property 4 is valid for a role, so the bool parameter is the one thing wrong with
             // this entry.
             skill(s, "14001")["operateList"].push_back(operation(3, "towerProp", 4, param(1)));
         },
         {{F, "14001", O, "operation 1: role property 4 takes a 数值 parameter, found 布尔"}}},
        {"a weapon's kind is not tested",
         [](Json&, Json& s) { skill(s, "10001")["operateList"][0]["param"]["type"] = 0; },
         {}},
        // Weapons and bullets that operations name.
        {"removes a missing weapon",
         [](Json&, Json& s) { skill(s, "13001")["operateList"][0]["param"]["strValue"] = "6061"; },
         {{F, "13001", O, "operation 0: removes weapon \"6061\" that weapon_db lacks"}}},
        {"role adds a missing weapon",
         [](Json&, Json& s) {
             // For target 3, property 1 adds the weapon named in strValue. The kind is right, so
             // the check goes on to look the id up in weapon_db.
             skill(s, "14001")["operateList"].push_back(operation(3, "towerProp", 1, param(2, "6062")));
         },
         {{F, "14001", O, "operation 1: adds weapon \"6062\" that weapon_db lacks"}}},
        {"role removes a missing weapon",
         [](Json&, Json& s) {
             // Property 2 is the removing counterpart; its id is looked up in the same way, and
             // the message says "removes" where the row above has "adds".
             skill(s, "14001")["operateList"].push_back(operation(3, "towerProp", 2, param(2, "6063")));
         },
         {{F, "14001", O, "operation 1: removes weapon \"6063\" that weapon_db lacks"}}},
        {"adds no weapon",
         [](Json&, Json& s) { skill(s, "10002")["operateList"][0]["param"]["strValue"] = ""; },
         {{F, "10002", O, "operation 0: adds no weapon"}}},
        {"sets a missing bullet",
         [](Json&, Json& s) {
             // For target 2, property 26 takes a bullet id as text, and that id is looked up in
             // bullet_db, not in weapon_db.
             skill(s, "14001")["operateList"].push_back(operation(2, "weaponProp", 26, param(2, "9999")));
         },
         {{F, "14001", O, "operation 1: sets bullet \"9999\" that bullet_db lacks"}}},
        {"sets a shipped bullet",
         [](Json&, Json& s) {
             // The same entry with a shipped id passes, which shows that the line expected above
             // comes from the id and not from the shape of the entry.
             skill(s, "14001")["operateList"].push_back(operation(2, "weaponProp", 26, param(2, "1001")));
         },
         {}},
        // Weight lists.
        {"weight lists of different lengths",
         [](Json&, Json& s) {
             // Hero property 38 reads two parallel lists that stand beside the parameter, so they
             // are added to the entry after it is built.
             Json op = operation(1, "roleProp", 38, param(0));
             op["skillList"] = {"10001", "10002"};
             // One value in braces still becomes an array, [5]. Two skills against one weight give
             // the "(2 and 1)" of the message, and as both skills are shipped, nothing else is
             // reported.
             op["weightList"] = {5};
             skill(s, "14001")["operateList"].push_back(op);
         },
         {{F, "14001", O, "operation 1: skill and weight lists differ in length (2 and 1)"}}},
        {"weights a missing skill",
         [](Json&, Json& s) {
             // The lists have equal length here, so the length rule stays quiet and s404 alone is
             // reported.
             Json op = operation(1, "roleProp", 38, param(0));
             op["skillList"] = {"10001", "s404"};
             op["weightList"] = {5, -5};
             skill(s, "14001")["operateList"].push_back(op);
         },
         {{F, "14001", O, "operation 1: weights skill \"s404\" that skill_data.json lacks"}}},
        {"weights shipped skills",
         [](Json&, Json& s) {
             Json op = operation(1, "roleProp", 38, param(0));
             op["skillList"] = {"10001", "14231"};
             // A negative weight is valid: with two shipped skills and equal lengths, 5 and -5
             // give no line at all.
             op["weightList"] = {5, -5};
             skill(s, "14001")["operateList"].push_back(op);
         },
         {}},
        // The lists a skill names.
        {"includes a missing skill",
         [](Json&, Json& s) {
             // The shipped id next to the missing one shows that entries are judged one by one;
             // 10001 adds no line.
             skill(s, "11001")["includeSkill"] = {"10001", "s405"};
         },
         {{F, "11001", "includeSkill", "\"s405\" is not a skill of skill_data.json"}}},
        {"excludes a missing skill",
         [](Json&, Json& s) { skill(s, "11001")["excludeSkill"] = {"s406"}; },
         {{F, "11001", "excludeSkill", "\"s406\" is not a skill of skill_data.json"}}},
        {"includes a missing weapon",
         [](Json&, Json& s) { skill(s, "11002")["includeWeapon"] = {"7001"}; },
         {{F, "11002", "includeWeapon", "\"7001\" is not a row of weapon_db"}}},
        {"excludes a missing weapon",
         [](Json&, Json& s) { skill(s, "11002")["excludeWeapon"] = {"7002"}; },
         {{F, "11002", "excludeWeapon", "\"7002\" is not a row of weapon_db"}}},
        {"conditions on a missing weapon",
         [](Json&, Json& s) { skill(s, "11001")["conditionWeapon"] = {"7003"}; },
         {{F, "11001", "conditionWeapon", "\"7003\" is not a row of weapon_db"}}},
        {"a tower skill for a missing tower",
         [](Json&, Json& s) { skill(s, "14011")["includeTower"] = {"8001"}; },
         {{F, "14011", "includeTower", "\"8001\" is not a row of role_db"}}},
        // Skill ids the configuration names.
        {"item names a missing skill",
         [](Json& c, Json&) { c["item_db"]["40"]["skillId"] = "s407"; },
         {{"item_db", "40", "skillId", "\"s407\" is not a skill"}}},
        {"map object names a missing skill",
         [](Json& c, Json&) { c["role_db"]["3001"]["skillId"] = "s408"; },
         {{"role_db", "3001", "skillId", "\"s408\" is not a skill"}}},
        {"monster drops a missing skill",
         [](Json& c, Json&) { c["role_db"]["2004"]["dropSkillId"] = "s409"; },
         {{"role_db", "2004", "dropSkillId", "\"s409\" is not a skill"}}},
        {"weapon names a missing skill",
         [](Json& c, Json&) { c["weapon_db"]["1001"]["skillId"] = "s410"; },
         {{"weapon_db", "1001", "skillId", "\"s410\" is not a skill"}}},
        {"a named skill leaves the file",
         [](Json&, Json& s) {
             // The skills are an array and not keyed by id, so the record has to be searched for.
             // Taking 12007 out leaves four rows that name it: an item, a monster's drop, a map
             // object and its price row. Each must give its own line, so this plant expects four.
             for (auto it = s.begin(); it != s.end(); ++it)
                 if ((*it)["id"] == "12007") {
                     // Erasing from the array invalidates the iterator, so the loop has to end
                     // here and not step on.
                     s.erase(it);
                     break;
                 }
         },
         {{"item_db", "41", "skillId", "\"12007\" is not a skill"},
          {"role_db", "2009", "dropSkillId", "\"12007\" is not a skill"},
          {"role_db", "3003", "skillId", "\"12007\" is not a skill"},
          {"skill_db", "12007", "id", "\"12007\" is not a skill"}}},
    };
    expectFaults({std::begin(faults), std::end(faults)});
}

// Covers a skill file that parses but has the wrong shape. The problem belongs to the file as a
// whole, so its row and field are empty.
TEST_F(ContentSkillRules, ABrokenSkillFileIsOneProblemOfItsFile) {
    // The unchanged configuration goes to disk too, because the check below is given a directory
    // and not parsed tables. Each stream is a temporary that closes at the end of its statement,
    // so both files are complete before they are read.
    std::ofstream(root / "Game/cfg/allCfgDb.json", std::ios::binary) << cfg.dump(1);
    // Valid JSON, but one object where an array of records is expected; a syntax error would not
    // reach that test of the shape.
    std::ofstream(root / "Game/cfg/skill_data.json", std::ios::binary) << "{\"id\": \"1\"}";
    const ContentReport r = checkContent(root.string());
    // The number of problems is not asserted, so further lines that follow from the unusable skill
    // file would not fail the test.
    EXPECT_TRUE(has(r, {"skill_data.json", "", "", "expected an array of skill records"})) << list(r);
}

// Follows the references of each shipped skill outwards: name and desc lead to rows of
// language_db, and the icon leads to an image of the icon package. The package is read from the
// assets directory, not from the copy under root.
TEST_F(ContentSkillRules, ShippedSkillsHaveTextsInBothLanguagesAndAnIconOfTheIconPackage) {
    const Json pkg = Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "Game/fgui/icon/icon_fui.bytes"));
    // Each atlas entry gives the middle of a file name: a file value of "x" needs icon_x.png next
    // to the package description. EXPECT lets the loop go on, so all absent atlases are listed in
    // one run.
    for (const Json& a : pkg["atlases"])
        EXPECT_TRUE(fs::exists(fs::path(NW_ASSETS_DIR) /
                               ("Game/fgui/icon/icon_" + a["file"].get<std::string>() + ".png")));
    const Json& lang = cfg["language_db"];
    for (const Json& s : skills) {
        const std::string id = s["id"];
        SCOPED_TRACE(id);
        // Both fields hold a row key of language_db and not the text itself.
        for (const char* key : {"name", "desc"}) {
            const std::string row = s[key];
            // This must be an ASSERT: lang is const, and operator[] on a const object has no
            // defined result for a key that is not there.
            ASSERT_TRUE(lang.contains(row)) << row;
            EXPECT_FALSE(lang[row]["chinese"].get<std::string>().empty());
            EXPECT_FALSE(lang[row]["english"].get<std::string>().empty());
        }
        const std::string icon = s["icon"];
        // rfind with position 0 can match at the start alone, so a result of 0 means that the icon
        // begins with the prefix. It has to hold before the next line cuts the prefix off.
        ASSERT_EQ(icon.rfind("ui://icon/", 0), 0u) << icon;
        EXPECT_TRUE(pkg["images"].contains(icon.substr(10))) << icon;
    }
}

} // namespace
