// The validator's quest and goal rules: one planted fault each in a copy of the shipped content
// gives exactly its own line.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include "platform/sys/FileSys.h"

#include "core/ContentCheck.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Works on two views of the same content: root is the directory holding the copied files, and cfg
// holds the parsed configuration tables that the faults are planted in.
class ContentProgressionRules : public nwtest::ContentCopyTest {
  protected:
    ContentProgressionRules() : ContentCopyTest("nw_progression_rules_") {}
    // The base SetUp has to run first: copy_file creates no missing directories, so Game/cfg must
    // already exist under root.
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
    }
};

// A row of the fault table. The plant function changes a parsed copy in memory; table, row and
// field must then match the reported problem exactly. Rows for allowed changes leave these three
// empty, and they are not compared.
struct Fault {
    const char* name;
    // A std::function and not a plain function pointer, because the goal rows capture the goal
    // helper by reference.
    std::function<void(Json&)> plant;
    const char* table;
    const char* row;
    const char* field;
    const char* message; // nullptr: the change is allowed
};

TEST_F(ContentProgressionRules, EachFaultGivesExactlyItsLine) {
    // Sets action and target together, since the action decides what the target must name: a
    // monster for KILL_COUNT, a hero for GAME_TIME, a level_db row for DAY_MAP. Changing one alone
    // would leave the shipped value of the other in the row.
    auto goal = [](Json& c, const char* action, const char* target) {
        c["goal_db"]["g_kill_100"]["actionId"] = action;
        c["goal_db"]["g_kill_100"]["targetId"] = target;
    };
    const Fault faults[] = {
        {"quest type past the vocabulary", [](Json& c) { c["quest_db"]["w1"]["type"] = 4; }, "quest_db", "w1",
         "type", "type 4 is not a quest type 0 to 3"},
        {"negative quest type", [](Json& c) { c["quest_db"]["q1"]["type"] = -1; }, "quest_db", "q1", "type",
         "type -1"},
        {"reward of one entry", [](Json& c) { c["quest_db"]["a1"]["quest_reward"] = {"2"}; }, "quest_db",
         "a1", "quest_reward", "expected [item id, count]"},
        {"reward count not an integer",
         [](Json& c) {
             // nlohmann turns these two strings into an array; it builds an object only when every
             // element is itself a two-element array starting with a string. The length is
             // therefore right and the count alone is wrong.
             c["quest_db"]["a1"]["quest_reward"] = {"2", "lots"};
         },
         "quest_db", "a1", "quest_reward", "count \"lots\" is not an integer"},
        {"no reward", [](Json& c) { c["quest_db"]["a1"]["quest_reward"] = Json::array(); }, "", "", "",
         nullptr},
        {"goal type", [](Json& c) { c["goal_db"]["g_lv_15"]["type"] = "atLeast"; }, "goal_db", "g_lv_15",
         "type", "\"atLeast\" is not \"min\" or \"max\""},
        {"action nobody commits", [&](Json& c) { goal(c, "GAME_COUNT", ""); }, "goal_db", "g_kill_100",
         "actionId", "\"GAME_COUNT\" is not an action the game commits"},
        {"kill target a hero", [&](Json& c) { goal(c, "KILL_COUNT", "1001"); }, "goal_db", "g_kill_100",
         "targetId", "\"1001\" is not a monster"},
        {"time target a monster", [&](Json& c) { goal(c, "GAME_TIME", "2004"); }, "goal_db", "g_kill_100",
         "targetId", "\"2004\" is not a hero"},
        {"role level target missing", [&](Json& c) { goal(c, "LEVEL_ROLE", "1999"); }, "goal_db",
         "g_kill_100", "targetId", "\"1999\" is not a hero"},
        {"skill target missing", [&](Json& c) { goal(c, "GET_SKILL", "s404"); }, "goal_db", "g_kill_100",
         "targetId", "\"s404\" is not a skill"},
        {"map target missing", [&](Json& c) { goal(c, "LEVEL_MAP", "77"); }, "goal_db", "g_kill_100",
         "targetId", "\"77\" is not a row of map_db"},
        {"day target not a level", [&](Json& c) { goal(c, "DAY_MAP", "100"); }, "goal_db", "g_kill_100",
         "targetId", "\"100\" is not a row of level_db"},
        {"day target a level", [&](Json& c) { goal(c, "DAY_MAP", "1"); }, "", "", "", nullptr},
        {"skill level with a group", [&](Json& c) { goal(c, "LV_UP", "3"); }, "", "", "", nullptr},
        {"hero target", [&](Json& c) { goal(c, "LEVEL_ROLE", "300"); }, "", "", "", nullptr},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        // A fresh copy for each row keeps one planted fault from showing up in the next check.
        Json c = cfg;
        f.plant(c);
        const ContentReport r = check(c);
        if (!f.message) {
            EXPECT_TRUE(r.ok()) << list(r);
            continue;
        }
        // ASSERT, because problems[0] below needs an element. A wrong count ends the whole test,
        // so the rows after it do not run.
        ASSERT_EQ(r.problems.size(), 1u) << list(r);
        const CfgProblem& p = r.problems[0];
        EXPECT_EQ(p.table, f.table);
        EXPECT_EQ(p.row, f.row);
        EXPECT_EQ(p.field, f.field);
        // A substring is enough here, so a row may give just the telling part, such as "type -1".
        EXPECT_NE(p.message.find(f.message), std::string::npos) << p.message;
    }
}

} // namespace
