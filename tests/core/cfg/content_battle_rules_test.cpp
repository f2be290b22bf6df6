// The validator's battle rules: class slots, drop rings, placements, quest bosses, item sprites,
// map-object templates and how a normal map's run ends. One planted fault each in a copy of the
// shipped content gives exactly its own lines; the shipped drop templates are complete.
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

// The packed atlases come out of the build directory, so the tests that read them need the atlas
// step of the build to have run first. Both the fixture below and the drop-template test read from
// here.
const fs::path kBuiltAtlases = fs::path(NW_BUILD_DIR) / "atlas_assets/Game/res/spriteatlas";

// Adds the skill file and the packed item atlas to the copied content. Tests change a copy of the
// `cfg` JSON or files under `root` and then run the checker, so the shipped files keep their
// contents.
class ContentBattleRules : public nwtest::ContentCopyTest {
  protected:
    ContentBattleRules() : ContentCopyTest("nw_battle_rules_") {}
    // The base set-up has to come first, because it provides `root/Game/cfg`, into which the skill
    // file is copied. `copy_file` without options throws when the target already exists, so the
    // base must not start copying the same file.
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
        // The packed item atlas, so the sprites are checked against its names.
        fs::create_directories(root / "Game/res/spriteatlas");
        fs::copy_file(kBuiltAtlases / "items.spriteatlas", root / "Game/res/spriteatlas/items.spriteatlas");
    }
};

TEST_F(ContentBattleRules, ShippedContentWithItsAtlasAndTemplatesIsClean) {
    // The base fixture already puts some templates in place, so the recursive copy needs
    // `overwrite_existing`; without it the first file present on both sides would throw.
    fs::copy(fs::path(NW_ASSETS_DIR) / "Game/res/prefab", root / "Game/res/prefab",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const ContentReport r = check(cfg);
    EXPECT_TRUE(r.ok()) << list(r);
}

// Each entry has a name, a change to the JSON and the problem lines it must cause. An empty list
// marks a change that has to stay valid, which pins the accepted side of a limit, such as bullet
// class 20 or monster class 6. The message may be a fragment: "class id 30" is enough for the
// longer line.
TEST_F(ContentBattleRules, EachFaultGivesExactlyItsLines) {
    // Takes away the day rows of map 1, so that its waves alone must bring the run to an end. The
    // run-ending cases near the end of the table start from this state; the last one keeps the
    // days to show that they suffice.
    auto noDays = [](Json& c) { c["day_night_db"].erase("1"); };
    const CfgFault faults[] = {
        {"bullet class negative",
         [](Json& c) { c["bullet_db"]["1001"]["classId"] = -1; },
         {{"bullet_db", "1001", "classId", "class id -1 has no bullet kind"}}},
        {"bullet class in an empty slot",
         [](Json& c) { c["bullet_db"]["1002"]["classId"] = 25; },
         {{"bullet_db", "1002", "classId", "class id 25 has no bullet kind"}}},
        {"bullet class past the table",
         [](Json& c) { c["bullet_db"]["1003"]["classId"] = 30; },
         {{"bullet_db", "1003", "classId", "class id 30"}}},
        {"last bullet kind", [](Json& c) { c["bullet_db"]["1001"]["classId"] = 20; }, {}},
        {"monster class in an empty slot",
         [](Json& c) { c["role_db"]["2001"]["classId"] = 7; },
         {{"role_db", "2001", "classId", "class id 7 has no monster kind"}}},
        {"monster class 63",
         [](Json& c) { c["role_db"]["2002"]["classId"] = 63; },
         {{"role_db", "2002", "classId", "class id 63"}}},
        {"monster class negative",
         [](Json& c) { c["role_db"]["2003"]["classId"] = -2; },
         {{"role_db", "2003", "classId", "class id -2"}}},
        {"monster class past the kinds",
         [](Json& c) { c["role_db"]["2003"]["classId"] = 64; },
         {{"role_db", "2003", "classId", "class id 64"}}},
        {"last monster kind", [](Json& c) { c["role_db"]["2003"]["classId"] = 6; }, {}},
        {"seventeen drop rows",
         [](Json& c) {
             // Clones the first row until there are 17, one more than a map may hold. Each clone
             // takes the current row count plus one as its `idx`, so the clone added to 16 rows
             // gets 17 and no two clones share a number.
             Json& rows = c["map_drop_item_db"]["1"];
             while (rows.size() < 17) {
                 Json r = rows[0];
                 r["idx"] = rows.size() + 1;
                 rows.push_back(r);
             }
         },
         {{"map_drop_item_db", "1", "id", "17 drop rows; a map holds at most 16"}}},
        {"ring of one radius",
         [](Json& c) { c["map_drop_item_db"]["1"][1]["range2"] = {10.0}; },
         {{"map_drop_item_db", "1[1]", "range2", "expected [inner radius, outer radius], found 1"}}},
        {"ring of three radii",
         [](Json& c) {
             // A ring is exactly an inner and an outer radius, so three values are refused just as
             // one value is in the case above. The reported row "1[0]" is the map id with the
             // zero-based index in its list.
             c["map_drop_item_db"]["1"][0]["range1"] = {1.0, 2.0, 3.0};
         },
         {{"map_drop_item_db", "1[0]", "range1", "found 3"}}},
        {"ring with a count and no range",
         [](Json& c) { c["map_drop_item_db"]["1"][2]["range3"] = Json::array(); },
         {{"map_drop_item_db", "1[2]", "range3", "found 0"}}},
        {"unused ring",
         [](Json& c) {
             // An empty radius list is accepted once the matching count is 0. The case above
             // leaves the count alone and is reported, so both assignments are needed here.
             c["map_drop_item_db"]["1"][2]["range3"] = Json::array();
             c["map_drop_item_db"]["1"][2]["count3"] = 0;
         },
         {}},
        {"origin placement of one number",
         [](Json& c) {
             // Type 4 is the origin placement. Its start may be a pair or be left empty, as the
             // next case shows, but a single number is neither.
             c["monster_group_db"]["ring_rats"][0]["monsterType"] = 4;
             c["monster_group_db"]["ring_rats"][0]["startPos"] = {6.0};
         },
         {{"monster_group_db", "ring_rats[0]", "startPos", "expected [x, y] or nothing, found 1"}}},
        {"origin placement without a start",
         [](Json& c) {
             // Both fields are set because the empty start is meant to be judged under the origin
             // pattern and not under the type the row ships with.
             c["monster_group_db"]["ring_rats"][0]["monsterType"] = 4;
             c["monster_group_db"]["ring_rats"][0]["startPos"] = Json::array();
         },
         {}},
        {"origin placement", [](Json& c) { c["monster_group_db"]["ring_rats"][0]["monsterType"] = 4; }, {}},
        {"follow row without a start",
         [](Json& c) { c["monster_group_db"]["ring_rats"][1]["startPos"] = Json::array(); },
         {}},
        {"owned wave row without a start",
         [](Json& c) {
             // Gives role 2004 the wave "1_2" as its own, in the form [day, wave id], and empties
             // the start of the fourth group row. A row without a start must stay valid with such
             // an owned wave present.
             c["role_db"]["2004"]["monsterWave"] = {"1", "1_2"};
             c["monster_group_db"]["ring_rats"][3]["startPos"] = Json::array();
         },
         {}},
        {"map object x not a number",
         [](Json& c) {
             // A map object is [role id, x, y], all written as strings, so the coordinates have to
             // be parsed. A braced list of plain strings becomes a JSON array here; nlohmann makes
             // an object only out of [string, value] pairs.
             c["map_db"]["1"]["mapObj2"] = {"3002", "west", "2"};
         },
         {{"map_db", "1", "mapObj2", "x \"west\" is not a number"}}},
        {"map object y empty",
         [](Json& c) {
             // An empty string does not count as 0: it fails the number check like "west" does.
             c["map_db"]["1"]["mapObj3"] = {"3003", "1", ""};
         },
         {{"map_db", "1", "mapObj3", "y \"\" is not a number"}}},
        {"boss info of two entries",
         [](Json& c) {
             // The seconds are left out. A partial list is an error, while the next case shows
             // that an empty one simply means the quest has no boss.
             c["quest_db"]["w1"]["boss_info"] = {"1", "2005"};
         },
         {{"quest_db", "w1", "boss_info", "expected [map id, monster id, seconds], found 2"}}},
        {"no boss info", [](Json& c) { c["quest_db"]["w1"]["boss_info"] = Json::array(); }, {}},
        {"sprite missing from its atlas",
         [](Json& c) {
             // The atlas exists and the name does not, so the lookup goes through the atlas file
             // copied by `SetUp`.
             c["item_db"]["4"]["sprite"] = {"items", "gem_green"};
         },
         {{"item_db", "4", "sprite", "\"gem_green\" is not a sprite of the atlas \"items\""}}},
        {"sprite without its atlas",
         [](Json& c) { c["item_db"]["4"]["sprite"] = {"gem_blue"}; },
         {{"item_db", "4", "sprite", "expected [atlas, sprite]"}}},
        {"atlas missing",
         [](Json& c) {
             // With the whole atlas absent, one line about the file is expected and no second line
             // about the sprite name.
             c["item_db"]["4"]["sprite"] = {"gems", "gem_blue"};
         },
         {{"item_db", "4", "sprite", "asset \"Assets/Game/res/spriteatlas/gems.spriteatlas\" has no file"}}},
        {"map object role without a row",
         [](Json& c) {
             // The coordinates are valid numbers, so the unknown role id is the one thing left to
             // report.
             c["map_db"]["1"]["mapObj3"] = {"3999", "1", "-6"};
         },
         {{"map_db", "1", "mapObj3", "\"3999\" is not a row of role_db"}}},
        {"map object role without a template",
         [](Json& c) { c["role_db"]["3002"]["prefab"] = ""; },
         {{"map_db", "1", "mapObj2", "role \"3002\" has no template"},
          {"role_db", "3002", "prefab", "a monster needs a view template"}}},
        {"normal map ended by its game-ending monster", noDays, {}},
        {"normal map with no way to end",
         [&](Json& c) {
             // Both ways to end a normal map are gone now: the day rows, and the flag on role
             // 2005. Taking away just one of them is valid, as the case before this and the last
             // case of the table show.
             noDays(c);
             c["role_db"]["2005"]["bGameOver"] = false;
         },
         {{"map_db", "1", "id", "needs day_night_db rows or a game-ending monster"}}},
        {"waves run out before the game-ending monster",
         [&](Json& c) {
             noDays(c);
             // Delays the game-ending spawn in wave "1_6" to 50 seconds, so the waves can be used
             // up before it appears. A game-ending monster in the list is not enough; its spawn
             // must also be reached in time.
             c["monster_wave_db"]["1_6"][0]["startTime"] = 50.0;
         },
         {{"map_db", "1", "id", "the waves run out after"}}},
        {"game-ending monster only by chance",
         [&](Json& c) {
             noDays(c);
             // With two ids in the list the spawn may pick either, so 2005 could fail to appear at
             // all. The checker wants at least one game-ending monster that is certain to come.
             c["monster_wave_db"]["1_6"][0]["monsterIdList"] = {"2005", "2001"};
         },
         {{"map_db", "1", "id", "(none is sure to spawn)"}}},
        {"a wave that never ends",
         [&](Json& c) {
             noDays(c);
             // The wave spawns 34 monsters but would need 1000 kills to finish, so the waves after
             // it cannot be relied on to start, and with them the one that brings the game-ending
             // monster.
             c["level_db"]["1"][0]["finishCount"] = 1000;
         },
         {{"map_db", "1", "id", "wave 1 (\"1_1\") spawns 34 of the 1000 kills it needs"}}},
        {"game-ending monster in a group",
         [&](Json& c) {
             // Moves the game-ending monster out of the wave's direct list into a group. The id
             // list is emptied and the count set to 0, so the group is the one source left and the
             // case passes just if groups are searched too.
             noDays(c);
             Json& row = c["monster_wave_db"]["1_6"][0];
             row["monsterIdList"] = Json::array();
             row["count"] = 0;
             row["groupIdList"] = {"boss_guard"};
             // A copy of an existing group supplies all other fields of a member row. Each copied
             // row must take the new group's id, so that its `id` agrees with the key it is stored
             // under.
             Json group = c["monster_group_db"]["walker_line"];
             for (Json& m : group)
                 m["id"] = "boss_guard";
             group[0]["monsterId"] = "2005";
             c["monster_group_db"]["boss_guard"] = group;
         },
         {}},
        {"day and night end the map even without a game-ending monster",
         [](Json& c) { c["role_db"]["2005"]["bGameOver"] = false; },
         {}},
    };
    expectCfgFaults({std::begin(faults), std::end(faults)});
}

// Running out of waves is a warning and not a problem, so the report stays ok and the `warnings`
// list has to be looked at separately from the fault tables above.
TEST_F(ContentBattleRules, WavesThatRunOutWithoutEndingTheRunWarn) {
    struct Case {
        const char* name;
        std::function<void(Json&)> plant;
        const char* warning; // nullptr: none
    };
    const Case cases[] = {
        {"shipped", [](Json&) {}, nullptr},
        {"days go on after the waves", [](Json& c) { c["role_db"]["2005"]["bGameOver"] = false; },
         "map_db row 1: its waves can run out after"},
        {"the waves outlast the days",
         [](Json& c) {
             c["role_db"]["2005"]["bGameOver"] = false;
             // Days of one second each are over long before the waves are, so no warning is due
             // although 2005 no longer ends the run.
             for (Json& day : c["day_night_db"]["1"]) {
                 day["dayTime"] = 1;
                 day["nightTime"] = 1;
             }
         },
         nullptr},
        {"tower defence with days longer than its waves",
         [](Json& c) {
             // A second base map on the first five waves, without the game-ending one; a base needs
             // its days, here one that outlasts the waves.
             Json map = c["map_db"]["1"];
             // Map 9 is a copy of map 1 under a new key, so its `id` has to follow. Mode 1 makes
             // it a tower-defence map, which needs a wall role; the one of map 3 is borrowed to
             // avoid a problem line about it.
             map["id"] = "9";
             map["mode"] = 1;
             map["wallId"] = c["map_db"]["3"]["wallId"];
             c["map_db"]["9"] = map;
             Json waves = Json::array();
             for (int i = 0; i < 5; ++i) {
                 waves.push_back(c["level_db"]["1"][i]);
                 waves.back()["id"] = "9";
             }
             c["level_db"]["9"] = waves;
             // The explicit `Json::array` keeps the single row inside a list, while the inner
             // pairs become the fields of an object. A day of 100000 is what outlasts the five
             // waves.
             c["day_night_db"]["9"] = Json::array(
                 {{{"id", "9"}, {"idx", 1}, {"waveId", "n3_1"}, {"dayTime", 100000}, {"nightTime", 10}}});
         },
         "map_db row 9: its waves can run out after"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        Json c = cfg;
        k.plant(c);
        const ContentReport r = check(c);
        EXPECT_TRUE(r.ok()) << list(r);
        std::string warnings;
        for (const std::string& w : r.warnings)
            warnings += w + "\n";
        if (!k.warning) {
            EXPECT_EQ(warnings, "");
            continue;
        }
        // Has to be an ASSERT, since the next line reads the first element. That line is a
        // starts-with test: `rfind` with position 0 can match at the very start and nowhere else.
        ASSERT_EQ(r.warnings.size(), 1u) << warnings;
        EXPECT_EQ(r.warnings[0].rfind(k.warning, 0), 0u) << warnings;
    }
}

TEST_F(ContentBattleRules, AMissingMapObjectTemplate) {
    // One file is used in two places, by role 3002 itself and by the map object that names this
    // role, so a single removal gives two lines with the same message.
    fs::remove(root / "Game/res/prefab/object/Object_3002.prefab");
    const ContentReport r = check(cfg);
    EXPECT_EQ(r.problems.size(), 2u) << list(r);
    const std::string key = "asset \"Assets/Game/res/prefab/object/Object_3002.prefab\" has no file";
    EXPECT_TRUE(has(r, {"role_db", "3002", "prefab", key.c_str()})) << list(r);
    EXPECT_TRUE(has(r, {"map_db", "1", "mapObj2", key.c_str()})) << list(r);
}

TEST_F(ContentBattleRules, InTheSourceTreeTheSpritesAreTheFramesDrawnForTheAtlas) {
    // An assets root beside tools/art/atlas/, without a packed atlas.
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "assets/Game/cfg");
    fs::copy_file(root / "Game/cfg/skill_data.json", tree / "assets/Game/cfg/skill_data.json");
    nwtest::copyMonsterTemplates(tree / "assets");
    // Only the file names matter, which is why the contents can be the text "png". With no packed
    // atlas the checker takes these names as the sprites of "items"; "lodestone" is left out on
    // purpose and gives the one expected problem.
    for (const char* frame : {"crystal", "coin", "gem_blue", "moonstone", "broth"})
        writeFile(tree / "tools/art/atlas/items" / (std::string(frame) + ".png"), "png");
    // The temporary stream is closed at the end of this statement, so the JSON is completely on
    // disk before `checkContent` reads it.
    std::ofstream(tree / "assets/Game/cfg/allCfgDb.json", std::ios::binary) << cfg.dump(1);
    const ContentReport r = checkContent((tree / "assets").string());
    ASSERT_EQ(r.problems.size(), 1u) << list(r);
    EXPECT_TRUE(has(r, {"item_db", "41", "sprite", "\"lodestone\" is not a sprite of the atlas \"items\""}))
        << list(r);
}

// Every drop the director makes, and every map object it places, is a template with an "icon"
// sprite, a hidden "qipao" glow and a looping idle sequence whose frames its atlas holds.
TEST(ShippedDropTemplates, HaveTheirChildrenAndAnIdleSequenceOfPackedFrames) {
    std::map<std::string, std::set<std::string>> atlases;
    for (const auto& f : fs::directory_iterator(kBuiltAtlases)) {
        if (f.path().extension() != ".spriteatlas") continue;
        Json a = Json::parse(nwtest::ContentCopyTest::readFile(f.path()));
        for (const Json& s : a["sprites"])
            atlases[f.path().stem().string()].insert(s["name"].get<std::string>());
    }
    // `operator[]` adds an empty set for an unknown atlas, so a wrong atlas name yields a count of
    // 0 and false instead of an exception.
    auto inAtlas = [&](const Json& ref) {
        return atlases[ref.value("atlas", "")].count(ref.value("sprite", "")) == 1;
    };
    const fs::path prefabs = fs::path(NW_ASSETS_DIR) / "Game/res/prefab";
    for (const char* key :
         {"Exp1", "Exp2", "ExpRed", "ItemCoin", "ItemDiamond", "ItemHp", "ItemPickup", "ItemBox1", "ItemBox2",
          "ItemBox3", "ItemSkill", "object/Object_3001", "object/Object_3002", "object/Object_3003"}) {
        SCOPED_TRACE(key);
        const Json tpl = Json::parse(
            nwtest::ContentCopyTest::readFile(prefabs / (std::string(key) + ".prefab")), nullptr, false);
        // Parsing was told not to throw, so broken text arrives as a discarded value. This check
        // stops the test before the fields are read.
        ASSERT_TRUE(tpl.is_object());
        EXPECT_EQ(tpl.value("format", ""), "tpl/1");
        // These point into `tpl`, which lives until the end of this pass of the loop. They stay
        // null when the child is missing, which the ASSERTs below catch before they are used.
        const Json* icon = nullptr;
        const Json* qipao = nullptr;
        int idleFrames = 0;
        for (const Json& child : tpl["root"]["children"]) {
            std::string name = child.value("name", "");
            if (name == "icon") icon = &child;
            if (name == "qipao") qipao = &child;
            for (const Json& comp : child["components"]) {
                if (comp["type"] == "SpriteRenderer") {
                    EXPECT_TRUE(inAtlas(comp["props"]["sprite"])) << name;
                }
                if (comp["type"] != "SpriteSheetPlayer") continue;
                EXPECT_TRUE(comp["props"].value("loop", false));
                EXPECT_EQ(comp["props"].value("playOnAwakeAnim", ""), "idle");
                for (const Json& anim : comp["props"]["anims"])
                    if (anim["name"] == "idle")
                        for (const Json& frame : anim["sprites"]) {
                            EXPECT_TRUE(inAtlas(frame)) << frame.dump();
                            ++idleFrames;
                        }
            }
        }
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(qipao, nullptr);
        EXPECT_EQ((*icon)["components"][0]["type"], "SpriteRenderer");
        // A missing `active` field reads as true, so the template has to say false outright for
        // the glow to count as hidden.
        EXPECT_FALSE(qipao->value("active", true));
        // The count adds up the idle frames of all direct children, so a second player with an
        // idle sequence would push it towards the limit of 4.
        EXPECT_GE(idleFrames, 2);
        EXPECT_LE(idleFrames, 4);
    }
}

// The day-start light is a looping particle effect whose texture ships beside it.
TEST(ShippedDropTemplates, TheDayStartLightNamesAShippedTexture) {
    const fs::path assets(NW_ASSETS_DIR);
    const Json tpl =
        Json::parse(nwtest::ContentCopyTest::readFile(assets / "Artist/Effect/Prefab/fx_rayshine01.prefab"),
                    nullptr, false);
    ASSERT_TRUE(tpl.is_object());
    const Json& props = tpl["root"]["components"][0]["props"];
    EXPECT_EQ(tpl["root"]["components"][0]["type"], "ParticleSystem");
    EXPECT_TRUE(props.value("loop", false));
    const std::string key = props["sprite"].value("asset", "");
    // The prefix is 7 characters long, which is what `substr(7)` below cuts off:
    // "Assets/Artist/a.png" would become "Artist/a.png" under the assets root. Without this check
    // a key of another form would be cut in the wrong place.
    ASSERT_EQ(key.rfind("Assets/", 0), 0u) << key;
    EXPECT_TRUE(fs::exists(assets / key.substr(7))) << key;
}

} // namespace
