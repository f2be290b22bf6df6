// The validator's monster rules: the ids that waves, groups, levels and days name, class ids and
// movement patterns, positions, owned waves, drop rates and skills, and the view templates of the
// rows that spawn as monsters. One planted fault each gives exactly its own lines.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include "core/ContentCheck.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using Line = nwtest::ProblemLine;

// Offers two ways to plant a fault: a change to the JSON, run through `expectFaults`, or a
// rewritten prefab through `readTemplate` and `writeTemplate`. The checker reads templates and
// atlases from `root`, so template changes must be on disk before `check` is called.
class ContentMonsterRules : public nwtest::ContentCopyTest {
  protected:
    ContentMonsterRules() : ContentCopyTest("nw_monster_rules_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
        // The packed atlases, so the templates' frames are checked against their names.
        const fs::path packed = fs::path(NW_BUILD_DIR) / "atlas_assets/Game/res/spriteatlas";
        fs::create_directories(root / "Game/res/spriteatlas");
        // The atlases copied here are what lets a wrong frame name be noticed; the case with
        // "m2002_run_7" depends on the "monster" one.
        for (const char* tag : {"monster", "drops", "items"})
            fs::copy_file(packed / (std::string(tag) + ".spriteatlas"),
                          root / "Game/res/spriteatlas" / (std::string(tag) + ".spriteatlas"));
    }

    using Fault = CfgFault;
    // The shipped content is clean, and each planted fault gives exactly its lines.
    void expectFaults(const std::vector<Fault>& faults) {
        // Proves the baseline first. A failed ASSERT leaves just this helper, so the fault table
        // is then skipped instead of giving one confusing failure for each entry.
        const ContentReport clean = check(cfg);
        ASSERT_TRUE(clean.ok()) << list(clean);
        expectCfgFaults(faults);
    }

    fs::path templatePath(const std::string& file) const { return root / "Game/res/prefab" / file; }
    Json readTemplate(const std::string& file) const {
        return Json::parse(readFile(templatePath(file)));
    }
    void writeTemplate(const std::string& file, const Json& tpl) const {
        writeFile(templatePath(file), tpl.dump(1));
    }
};

// Gives a reference into `c`, so that assigning to a field changes the planted copy. The index
// counts from zero, as in the reported "fixed_guard[1]". An unknown group name would not fail
// here: `operator[]` on a mutable object adds the key.
Json& groupRow(Json& c, const char* group, int i) { return c["monster_group_db"][group][i]; }

TEST_F(ContentMonsterRules, EachConfigurationFaultGivesExactlyItsLines) {
    // The explicit `Json&` return type is essential. With plain deduction the lambda would return
    // a copy, and the cases would change that copy instead of the row in `c`.
    auto wave = [](Json& c, const char* id, int i) -> Json& { return c["monster_wave_db"][id][i]; };
    // Valid neighbours stand among the faults with an empty list: a group may name an object such
    // as 3001, a map may have no fire, and a role may own no wave. Unknown ids and empty ids have
    // separate messages, so a list with one good and one empty id is still reported.
    const Fault faults[] = {
        {"wave names a hero",
         [&](Json& c) { wave(c, "1_1", 0)["monsterIdList"] = {"1001"}; },
         {{"monster_wave_db", "1_1[0]", "monsterIdList", "\"1001\" is a role of type -1, not a monster"}}},
        {"wave names an empty monster id",
         [&](Json& c) { wave(c, "1_2", 0)["monsterIdList"] = {"2001", ""}; },
         {{"monster_wave_db", "1_2[0]", "monsterIdList", "an empty monster id"}}},
        {"wave names an unknown monster",
         [&](Json& c) { wave(c, "ow_2009", 0)["monsterIdList"] = {"2404"}; },
         {{"monster_wave_db", "ow_2009[0]", "monsterIdList", "\"2404\" is not a row of role_db"}}},
        {"wave names an unknown group",
         [&](Json& c) { wave(c, "1_2", 1)["groupIdList"] = {"ring_mice"}; },
         {{"monster_wave_db", "1_2[1]", "groupIdList", "\"ring_mice\" is not a row of monster_group_db"}}},
        {"wave names an empty group id",
         [&](Json& c) { wave(c, "1_2", 1)["groupIdList"] = {"ring_rats", ""}; },
         {{"monster_wave_db", "1_2[1]", "groupIdList", "an empty group id"}}},
        {"group names a hero",
         [](Json& c) { groupRow(c, "fixed_guard", 1)["monsterId"] = "1002"; },
         {{"monster_group_db", "fixed_guard[1]", "monsterId", "\"1002\" is a role of type -1"}}},
        {"group names an unknown monster",
         [](Json& c) { groupRow(c, "nest_brood", 2)["monsterId"] = "2999"; },
         {{"monster_group_db", "nest_brood[2]", "monsterId", "\"2999\" is not a row of role_db"}}},
        {"group names an object", [](Json& c) { groupRow(c, "nest_brood", 2)["monsterId"] = "3001"; }, {}},
        {"map fire is a hero",
         [](Json& c) { c["map_db"]["1"]["fireId"] = "1003"; },
         {{"map_db", "1", "fireId", "\"1003\" is a role of type -1"}}},
        {"map without a fire", [](Json& c) { c["map_db"]["1"]["fireId"] = ""; }, {}},
        {"level names an unknown wave",
         [](Json& c) { c["level_db"]["1"][1]["waveId"] = "1_9"; },
         {{"level_db", "1[1]", "waveId", "\"1_9\" is not a wave"}}},
        {"level names no wave",
         [](Json& c) { c["level_db"]["1"][2]["waveId"] = ""; },
         {{"level_db", "1[2]", "waveId", "names no wave"}}},
        {"day names an unknown wave",
         [](Json& c) { c["day_night_db"]["1"][2]["waveId"] = "n1_9"; },
         {{"day_night_db", "1[2]", "waveId", "\"n1_9\" is not a wave"}}},
        {"day names no wave",
         [](Json& c) { c["day_night_db"]["1"][0]["waveId"] = ""; },
         {{"day_night_db", "1[0]", "waveId", "names no wave"}}},
        {"owned wave unknown",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"1", "ow_none"}; },
         {{"role_db", "2009", "monsterWave", "\"ow_none\" is not a wave"}}},
        {"owned wave of one entry",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"1"}; },
         {{"role_db", "2009", "monsterWave", "expected [day, wave id], found 1 entries"}}},
        {"owned wave of three entries",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"1", "ow_2009", "2"}; },
         {{"role_db", "2009", "monsterWave", "found 3 entries"}}},
        {"owned wave on a day that is no number",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"first", "ow_2009"}; },
         {{"role_db", "2009", "monsterWave", "day \"first\" is not a whole number"}}},
        {"owned wave on a fractional day",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"1.5", "ow_2009"}; },
         {{"role_db", "2009", "monsterWave", "day \"1.5\" is not a whole number"}}},
        {"owned wave naming no wave",
         [](Json& c) { c["role_db"]["2009"]["monsterWave"] = {"2", ""}; },
         {{"role_db", "2009", "monsterWave", "names no wave"}}},
        {"no owned wave", [](Json& c) { c["role_db"]["2009"]["monsterWave"] = Json::array(); }, {}},
        {"monster class past the kinds",
         [](Json& c) { c["role_db"]["2011"]["classId"] = 7; },
         {{"role_db", "2011", "classId", "class id 7 has no monster kind"}}},
        {"object class negative",
         [](Json& c) { c["role_db"]["2010"]["classId"] = -1; },
         {{"role_db", "2010", "classId", "class id -1"}}},
        {"pattern past the patterns",
         [](Json& c) { groupRow(c, "stray_follow", 0)["monsterType"] = 7; },
         {{"monster_group_db", "stray_follow[0]", "monsterType", "movement pattern 7 is not a pattern 0 to 6"}}},
        {"pattern negative",
         [](Json& c) { groupRow(c, "walker_line", 4)["monsterType"] = -1; },
         {{"monster_group_db", "walker_line[4]", "monsterType", "movement pattern -1"}}},
        {"edge line in a group row",
         [](Json& c) { groupRow(c, "walker_line", 0)["monsterType"] = 6; },
         {{"monster_group_db", "walker_line[0]", "monsterType", "RandLine (6) carries no entry angle"}}},
        {"path pattern", [](Json& c) { groupRow(c, "walker_line", 0)["monsterType"] = 5; }, {}},
        {"start of three numbers",
         [](Json& c) { groupRow(c, "shrine_pair", 0)["startPos"] = {3.0, -3.0, 1.0}; },
         {{"monster_group_db", "shrine_pair[0]", "startPos", "expected [x, y] or nothing, found 3"}}},
        {"destination of one number",
         [](Json& c) { groupRow(c, "fixed_guard", 2)["destPos"] = {3.0}; },
         {{"monster_group_db", "fixed_guard[2]", "destPos", "expected [x, y] or nothing, found 1"}}},
        {"follow row without a start in an owned wave",
         [](Json& c) { groupRow(c, "nest_brood", 0)["startPos"] = Json::array(); },
         {}},
        {"experience rate above 1",
         [](Json& c) { c["role_db"]["2001"]["expRate"] = 1.5; },
         {{"role_db", "2001", "expRate", "rate 1.50 is outside 0 to 1"}}},
        {"experience rate negative",
         [](Json& c) { c["role_db"]["2008"]["expRate"] = -0.25; },
         {{"role_db", "2008", "expRate", "outside 0 to 1"}}},
        {"experience rates 0 and 1",
         [](Json& c) {
             // Both ends of the range belong to it. The two neighbouring cases, 1.5 and -0.25, lie
             // outside and are reported.
             c["role_db"]["2008"]["expRate"] = 0;
             c["role_db"]["2003"]["expRate"] = 1;
         },
         {}},
        {"pick-up drops a skill the skill file lacks",
         [](Json& c) { c["role_db"]["2010"]["dropSkillId"] = "s777"; },
         {{"role_db", "2010", "dropSkillId", "\"s777\" is not a skill of skill_data.json"}}},
    };
    // The table is turned into a vector for the helper, which checks the unchanged content before
    // it plants anything.
    expectFaults({std::begin(faults), std::end(faults)});
}

// Each case rewrites one prefab, runs the checker with the unchanged `cfg` and puts the shipped
// prefab back. The number of problems must equal the number of wanted lines, so extra lines fail
// as well.
TEST_F(ContentMonsterRules, EachTemplateFaultGivesExactlyItsLines) {
    auto components = [](Json& tpl) -> Json& { return tpl["root"]["components"]; };
    // Builds a new list of what stays and then replaces the old one, which avoids erasing from an
    // array while walking through it. If no component has the type, the list ends up as it was and
    // the case fails on its missing line.
    auto without = [](Json& list, const char* type) {
        Json kept = Json::array();
        for (Json& c : list)
            if (c["type"] != type) kept.push_back(c);
        list = kept;
    };
    auto animsOf = [](Json& tpl) -> Json& {
        // Depends on the layout of the monster prefab: the first child carries the sprite-sheet
        // player as its second component. Reordering either in the shipped template means changing
        // this path too.
        return tpl["root"]["children"][0]["components"][1]["props"]["anims"];
    };
    // Owns its text, because several messages are joined with `key` while the table is built. The
    // pointers handed to `has` come from these strings and are needed just for that call.
    struct Want {
        std::string table, row, field, message;
    };
    struct Case {
        const char* name;
        const char* file; // under Game/res/prefab
        std::function<void(Json&)> plant;
        std::vector<Want> lines;
    };
    const std::string key = "template \"Assets/Game/res/prefab/monster/Monster_2002.prefab\" ";
    const Case cases[] = {
        {"no rigid body", "monster/Monster_2002.prefab",
         [&](Json& t) { without(components(t), "Body2D"); },
         {{"role_db", "2002", "prefab", key + "has no rigid body (Body2D) on its root"}}},
        {"a box instead of a circle", "monster/Monster_2002.prefab",
         [&](Json& t) {
             // The box takes the place of the circle, so the root still has a collider. That shows
             // that the rule asks for the circle itself and not for a collider of whatever shape.
             without(components(t), "CircleCollider");
             components(t).push_back({{"type", "BoxCollider"}, {"props", {{"size", {0.5, 0.5}}}}});
         },
         {{"role_db", "2002", "prefab", key + "has no circle collider (CircleCollider) on its root"}}},
        {"root on the hero's layer", "monster/Monster_2002.prefab",
         [](Json& t) { t["root"]["layer"] = "Hero"; },
         {{"role_db", "2002", "prefab", "root on layer \"Hero\", not the monsters' layer \"Body\""}}},
        {"no dying animation", "monster/Monster_2002.prefab",
         [&](Json& t) {
             // Leaves out the "dead" entry and keeps the others, so one line is expected and not
             // one for each animation name.
             Json kept = Json::array();
             for (Json& a : animsOf(t))
                 if (a["name"] != "dead") kept.push_back(a);
             animsOf(t) = kept;
         },
         {{"role_db", "2002", "prefab", key + "lacks the animation \"dead\""}}},
        {"a running animation without frames", "monster/Monster_2002.prefab",
         [&](Json& t) {
             // The entry stays but its frame list is emptied. An animation without frames counts
             // as lacking, with the same message as one that is not there.
             for (Json& a : animsOf(t))
                 if (a["name"] == "run") a["sprites"] = Json::array();
         },
         {{"role_db", "2002", "prefab", "lacks the animation \"run\""}}},
        {"the burn effect's player comes first", "monster/Monster_2002.prefab",
         [](Json& t) {
             Json& ch = t["root"]["children"];
             // The checker judges the first player it finds. After the swap that is the burn
             // effect's, which has none of the three needed animations, so one change gives three
             // lines.
             std::swap(ch[0], ch[1]);
         },
         {{"role_db", "2002", "prefab", "lacks the animation \"run\""},
          {"role_db", "2002", "prefab", "lacks the animation \"idle\""},
          {"role_db", "2002", "prefab", "lacks the animation \"dead\""}}},
        {"no sprite-sheet player", "monster/Monster_2002.prefab",
         [](Json& t) {
             Json& ch = t["root"]["children"];
             // Removing index 0 twice takes out the first two children, since the second moves up
             // after the first erase. With no player left, a single line says so, and the three
             // animation lines do not appear.
             ch.erase(0);
             ch.erase(0);
         },
         {{"role_db", "2002", "prefab", "has no sprite-sheet player"}}},
        {"a frame the atlas lacks", "monster/Monster_2002.prefab",
         [&](Json& t) { animsOf(t)[1]["sprites"][1]["sprite"] = "m2002_run_7"; },
         {{"role_db", "2002", "prefab",
           key + "names the sprite \"m2002_run_7\" that the atlas \"monster\" lacks"}}},
        {"no template at all", "monster/Monster_2002.prefab", [](Json& t) { t = Json::array(); },
         {{"role_db", "2002", "prefab", key + "is not a template"}}},
        {"a breakable object without a body", "object/Object_3001.prefab",
         [&](Json& t) { without(components(t), "Body2D"); },
         {{"role_db", "3001", "prefab", "has no rigid body"}}},
        {"without the status-effect views", "monster/Monster_2002.prefab",
         [](Json& t) {
             Json& ch = t["root"]["children"];
             // Erases at index 2 until two children are left: the monster's own player and the
             // burn effect's. The views behind them are optional, so nothing is reported.
             while (ch.size() > 2)
                 ch.erase(2);
         },
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The parsed original serves both as the source of the changed copy and as what is written
        // back at the end of the pass.
        const Json shippedTpl = readTemplate(k.file);
        Json t = shippedTpl;
        k.plant(t);
        writeTemplate(k.file, t);
        const ContentReport r = check(cfg);
        // These stay EXPECTs so that a failing case still reaches the write that restores the
        // prefab for the next one.
        EXPECT_EQ(r.problems.size(), k.lines.size()) << list(r);
        for (const Want& w : k.lines)
            EXPECT_TRUE(has(r, {w.table.c_str(), w.row.c_str(), w.field.c_str(), w.message.c_str()}))
                << w.message << "\n" << list(r);
        writeTemplate(k.file, shippedTpl);
    }
}

TEST_F(ContentMonsterRules, AMissingTemplateFailsEvenWithoutItsFolder) {
    const std::string key = "Assets/Game/res/prefab/monster/Monster_2007.prefab";
    // Only the file goes at first, while its folder stays. The one expected line is on the role
    // row and names the full asset key.
    fs::remove(root / "Game/res/prefab/monster/Monster_2007.prefab");
    ContentReport r = check(cfg);
    ASSERT_EQ(r.problems.size(), 1u) << list(r);
    EXPECT_TRUE(has(r, {"role_db", "2007", "prefab", ("asset \"" + key + "\" has no file").c_str()})) << list(r);

    // Without the folder each monster row's template is missing; none is left for later.
    fs::remove_all(root / "Game/res/prefab/monster");
    r = check(cfg);
    // Counts the rows that ought to fail from the configuration itself, by the folder in their
    // prefab key.
    int rows = 0;
    for (const auto& [id, row] : cfg["role_db"].items())
        if (row.value("prefab", "").rfind("Assets/Game/res/prefab/monster/", 0) == 0) ++rows;
    // Pins the number. Without it a changed folder name could bring the count to 0, and the
    // comparison below would no longer show that missing templates are found.
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(static_cast<int>(r.problems.size()), rows) << list(r);
    EXPECT_TRUE(has(r, {"role_db", "2001", "prefab", "Monster_2001.prefab\" has no file"})) << list(r);
    // A missing folder must not be played down to a note, so no note may mention it; the problems
    // above are the place where it is reported.
    for (const std::string& n : r.notes)
        EXPECT_EQ(n.find("prefab/monster"), std::string::npos) << n;
}

} // namespace

namespace {

// The shipped first map brings every monster behaviour and every placement pattern.
TEST(ShippedMonsterContent, TheFirstMapBringsEveryKindAndPattern) {
    const Json cfg = Json::parse(nwtest::ContentCopyTest::readFile(nwtest::ContentCopyTest::shipped(
        "Game/cfg/allCfgDb.json")));
    const Json skills = Json::parse(nwtest::ContentCopyTest::readFile(nwtest::ContentCopyTest::shipped(
        "Game/cfg/skill_data.json")));
    const Json& roles = cfg["role_db"];
    // Gathered once so that the pick-up check below can ask whether a dropped skill really exists
    // in the skill file.
    std::set<std::string> skillIds;
    for (const Json& s : skills)
        skillIds.insert(s["id"].get<std::string>());

    // Every wave the first map runs, its levels' and its days', and the owned waves of their
    // monsters.
    std::set<std::string> waves, monsters;
    for (const Json& lv : cfg["level_db"]["1"])
        waves.insert(lv["waveId"].get<std::string>());
    for (const Json& d : cfg["day_night_db"]["1"])
        waves.insert(d["waveId"].get<std::string>());
    std::set<std::string> owners;
    std::set<int> patterns;
    bool followFree = false, followPlaced = false, edgeLine = false;
    std::set<std::string> seen;
    while (!waves.empty()) {
        // Copied and not bound by reference, because the next line erases the element it comes
        // from.
        const std::string w = *waves.begin();
        waves.erase(waves.begin());
        // Skips a wave that was already handled. Without it a monster whose own wave contains the
        // monster itself would keep the loop going for ever.
        if (!seen.insert(w).second) continue;
        for (const Json& row : cfg["monster_wave_db"][w]) {
            // A non-zero row type stands for a spawn along the edge. It counts only when the row
            // has a count above 0, since a type on an empty row brings nothing.
            edgeLine = edgeLine || (row["type"] != 0 && row["count"].get<int>() > 0);
            // Starts with the monsters the row names directly; the members of its groups are added
            // below, so both kinds pass through the same owner check.
            std::vector<std::string> ids = row["monsterIdList"];
            for (const std::string& g : row["groupIdList"])
                for (const Json& m : cfg["monster_group_db"][g]) {
                    ids.push_back(m["monsterId"]);
                    patterns.insert(m["monsterType"].get<int>());
                    // The conditional picks one of two flags to set: a follow row with an empty
                    // start sets `followFree`, one with a position sets `followPlaced`. The map
                    // has to contain both.
                    if (m["monsterType"] == 3) (m["startPos"].empty() ? followFree : followPlaced) = true;
                }
            for (const std::string& id : ids) {
                monsters.insert(id);
                // `value` returns a temporary, whose life the const reference extends to the end
                // of this pass. A role without the field yields an empty array and fails the size
                // check.
                const Json& own = roles[id].value("monsterWave", Json::array());
                if (own.size() == 2) {
                    owners.insert(id);
                    // Adding to the set here is fine, because the outer loop takes its first
                    // element afresh on each turn and holds no iterator in between.
                    waves.insert(own[1].get<std::string>());
                }
            }
        }
    }
    EXPECT_TRUE(edgeLine);
    EXPECT_TRUE(followFree);
    EXPECT_TRUE(followPlaced);
    // Patterns 0 and 6 are not asked for in group rows. The checker refuses 6 there, and the edge
    // line is covered by `edgeLine` through the wave rows.
    for (int p : {1, 2, 3, 4, 5})
        EXPECT_TRUE(patterns.count(p)) << "pattern " << p;

    std::set<int> classes;
    bool invisible = false, immune = false, pickUp = false;
    for (const std::string& id : monsters) {
        const Json& r = roles[id];
        classes.insert(r.value("classId", 0));
        invisible = invisible || r.value("bInvisible", false);
        // Immunity counts only on class 0, so the map must show it on an ordinary monster and not
        // just on one of a special class.
        immune = immune || (r.value("bImmunity", false) && r.value("classId", 0) == 0);
        // A class 4 monster satisfies this only if the skill it drops is listed in the skill file;
        // an empty or unknown id does not count.
        pickUp = pickUp || (r.value("classId", 0) == 4 && skillIds.count(r.value("dropSkillId", "")));
    }
    for (int c : {0, 1, 4, 6})
        EXPECT_TRUE(classes.count(c)) << "class " << c;
    EXPECT_TRUE(invisible);
    EXPECT_TRUE(immune);
    EXPECT_TRUE(pickUp);
    EXPECT_FALSE(owners.empty());

    // The breakable objects on the map use all four drop weights between them.
    std::set<std::string> weights;
    // Walks mapObj1, mapObj2 and so on until a number is missing, so a gap in the numbering would
    // hide the objects behind it.
    for (int n = 1; cfg["map_db"]["1"].contains("mapObj" + std::to_string(n)); ++n) {
        // The first entry of a map object is its role id; the two behind it are the position.
        const Json& r = roles[cfg["map_db"]["1"]["mapObj" + std::to_string(n)][0].get<std::string>()];
        EXPECT_EQ(r["type"], 1);
        for (const char* w : {"coinWeight", "hpWeight", "pickupWeight", "fireWeaponWeight"})
            if (r.value(w, 0) > 0) weights.insert(w);
    }
    // The set holds weight names and not objects, so 4 means that each of the four is above zero
    // on at least one object, however they are shared out.
    EXPECT_EQ(weights.size(), 4u);
}

} // namespace
