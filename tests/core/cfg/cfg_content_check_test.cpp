// The content validator finds one planted fault of each kind in a copy of the shipped content.
#include "CfgTestUtil.h"
#include "ContentCopy.h"

#include "core/ContentCheck.h"
#include "platform/sys/FileSys.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// An unreadable file turns into an empty text. Json::parse throws on that, so a shipped file that
// is absent stops SetUp instead of passing for an empty configuration.
std::string readFile(const fs::path& p) {
    return plat::FileSys::readAllText(p).value_or("");
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// validator reads a complete file.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Tests edit cfg and skills in memory, or put files under root, and then call check. The folder
// name has a random suffix to keep runs at the same time apart.
class ContentCheckTest : public ::testing::Test {
  protected:
    fs::path root;
    // The ordered Json type keeps the keys in the order of the file, so a dump has the rows where
    // the shipped file has them.
    Json cfg, skills;

    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("nw_cfg_check_" + std::to_string(rd()));
        fs::create_directories(root);
        nwtest::copyMonsterTemplates(root);
        cfg = Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "Game/cfg/allCfgDb.json"));
        skills = Json::parse(readFile(fs::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json"));
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes both members out anew, so edits made since the last call take effect and a text
    // written by hand to these two files is lost. Other files under root stay as the test left
    // them.
    ContentReport check() {
        writeFile(root / "Game/cfg/allCfgDb.json", cfg.dump(1));
        writeFile(root / "Game/cfg/skill_data.json", skills.dump(1));
        return checkContent(root.string());
    }

    static std::string list(const ContentReport& r) {
        std::string s;
        for (const CfgProblem& p : r.problems)
            s += p.table + " | " + p.row + " | " + p.field + " | " + p.message + "\n";
        return s;
    }
    // Table, row and field must be equal, and only the message is matched as a part. An empty row
    // or field therefore matches just a problem that leaves it empty.
    static bool has(const ContentReport& r, const std::string& table, const std::string& row,
                    const std::string& field, const std::string& part) {
        for (const CfgProblem& p : r.problems)
            if (p.table == table && p.row == row && p.field == field &&
                p.message.find(part) != std::string::npos)
                return true;
        return false;
    }
};

struct Fault {
    const char* name;
    std::function<void(Json& cfg, Json& skills)> plant;
    const char* table;
    const char* row;
    const char* field;
    const char* message;
};

} // namespace

TEST_F(ContentCheckTest, ShippedContentIsCleanAndMeetsTheMinimums) {
    ContentReport r = check();
    EXPECT_TRUE(r.ok()) << list(r);
    std::string summary;
    for (const std::string& s : r.summary)
        summary += s + "\n";
    EXPECT_NE(summary.find("items of ITEM_ID: 6/6"), std::string::npos) << summary;
    EXPECT_NE(summary.find("advert points: 23/23"), std::string::npos) << summary;
    std::ostringstream out;
    // The first check went over the copy, which has just the two JSON files and the monster
    // templates. This one goes over the shipped assets folder itself.
    EXPECT_EQ(runContentCheck(NW_ASSETS_DIR, out), 0) << out.str();
    EXPECT_NE(out.str().find("content ok"), std::string::npos);
}

TEST_F(ContentCheckTest, EachPlantedFaultIsReportedWithTableRowAndField) {
    // Rows inside a group are written with their position from 0, so "ring_rats[2]" is the third
    // entry. A broken reference is reported at the row that holds it, not under the id that is
    // lacking. A gap in the levels is reported at the first row after it: with 7 erased, the
    // problem stands at 8. A clash between two tables names one as the table and the other in the
    // message.
    const Fault faults[] = {
        {"key field differs", [](Json& c, Json&) { c["role_db"]["1001"]["id"] = "1009"; }, "role_db", "1001",
         "id", "key field"},
        {"wrong table shape", [](Json& c, Json&) { c["map_db"] = Json::array(); }, "map_db", "", "",
         "expected an object of rows"},
        {"wrong row shape", [](Json& c, Json&) { c["level_db"]["1"] = 3; }, "level_db", "1", "",
         "expected an array of rows"},
        {"wrong value type", [](Json& c, Json&) { c["role_db"]["2001"]["hp"] = "lots"; }, "role_db", "2001",
         "hp", "expected int"},
        {"exp levels not contiguous", [](Json& c, Json&) { c["exp_db"].erase("7"); }, "exp_db", "8", "level",
         "without gaps"},
        {"floor id shared with a level",
         [](Json& c, Json&) { c["level_tower_db"]["1"] = c["level_db"]["1"]; }, "level_db", "1", "id",
         "level_tower_db"},
        {"wave id shared by both wave tables",
         [](Json& c, Json&) { c["monster_wave2_db"]["1_1"] = c["monster_wave_db"]["1_1"]; },
         "monster_wave_db", "1_1", "id", "monster_wave2_db"},
        {"advert key in both tables",
         [](Json& c, Json&) {
             // Starts from a complete banner row so that the clash with adv_db is what is new.
             // advName is changed along with the key, since a row whose key field differs from its
             // key is a fault of another kind.
             Json row = c["adv_banner_int_db"]["map_item"];
             row["advName"] = "revieve";
             c["adv_banner_int_db"]["revieve"] = row;
         },
         "adv_banner_int_db", "revieve", "advName", "adv_db"},
        {"missing bullet in a chain",
         [](Json& c, Json&) { c["bullet_db"]["1006"]["fenLieBulletId"] = "9999"; }, "bullet_db", "1006",
         "fenLieBulletId", "not a row of bullet_db"},
        {"bullet chain cycle", [](Json& c, Json&) { c["bullet_db"]["1007"]["nextBulletId"] = "1006"; },
         "bullet_db", "1007", "nextBulletId", "leads back"},
        {"weapon without its bullet", [](Json& c, Json&) { c["weapon_db"]["1002"]["bulletId"] = "7777"; },
         "weapon_db", "1002", "bulletId", "not a row of bullet_db"},
        {"map wave missing", [](Json& c, Json&) { c["level_db"]["1"][0]["waveId"] = "nowave"; }, "level_db",
         "1[0]", "waveId", "not a wave"},
        {"climb map without floors", [](Json& c, Json&) { c["level_tower_db"].erase("100"); }, "map_db",
         "100", "id", "no level_tower_db floors"},
        {"wave monster missing",
         [](Json& c, Json&) { c["monster_wave_db"]["1_1"][0]["monsterIdList"] = {"2999"}; },
         "monster_wave_db", "1_1[0]", "monsterIdList", "not a row of role_db"},
        {"group monster missing",
         [](Json& c, Json&) { c["monster_group_db"]["ring_rats"][2]["monsterId"] = "2888"; },
         "monster_group_db", "ring_rats[2]", "monsterId", "not a row of role_db"},
        {"role skill missing", [](Json& c, Json&) { c["role_db"]["1002"]["skillId"] = "s404"; }, "role_db",
         "1002", "skillId", "not a skill"},
        {"level skill missing", [](Json& c, Json&) { c["exp_db"]["5"]["skillList2"] = {"s405"}; }, "exp_db",
         "5", "skillList2", "not a skill"},
        {"item names a missing role", [](Json& c, Json&) { c["item_db"]["20"]["unlcokRoleId"] = "4040"; },
         "item_db", "20", "unlcokRoleId", "not a row of role_db"},
        {"skill adds a missing weapon",
         [](Json&, Json& s) { s[0]["operateList"][0]["param"]["strValue"] = "6060"; }, "skill_data.json",
         "10001", "operateList", "weapon_db lacks"},
        {"starter item missing", [](Json& c, Json&) { c["item_db"].erase("13"); }, "item_db", "", "",
         "item \"13\""},
        {"advert point missing", [](Json& c, Json&) { c["adv_db"].erase("speed_x2"); }, "adv_db", "speed_x2",
         "", "missing"},
        {"table missing", [](Json& c, Json&) { c.erase("sub_tessel"); }, "sub_tessel", "", "",
         "table missing"},
    };
    // The plants change the members in place, so each case has to start from these copies or the
    // faults would pile up.
    const Json cleanCfg = cfg, cleanSkills = skills;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        cfg = cleanCfg;
        skills = cleanSkills;
        f.plant(cfg, skills);
        ContentReport r = check();
        EXPECT_FALSE(r.ok());
        // The count is left open here, because one change can break more than one rule. It is
        // enough that the named problem is in the list.
        EXPECT_TRUE(has(r, f.table, f.row, f.field, f.message)) << list(r);
    }
}

TEST_F(ContentCheckTest, DuplicateRowsAndDamagedFiles) {
    writeFile(root / "Game/cfg/skill_data.json", skills.dump());
    // A Json object holds one value per key, so a duplicate can't be planted through cfg. It has
    // to go into the text.
    std::string text = cfg.dump(1);
    size_t at = text.find("\"signin_db\": {");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 14 characters long, so the new row lands right behind the opening
    // brace, ahead of the shipped row "1". The search relies on the space after the colon, which
    // dump(1) writes and dump() without an indent does not.
    text.insert(at + 14, R"("1": {"id": "1", "item_id": "2", "count": 1},)");
    writeFile(root / "Game/cfg/allCfgDb.json", text);
    ContentReport r = checkContent(root.string());
    EXPECT_TRUE(has(r, "signin_db", "1", "", "duplicate key")) << list(r);

    // The text breaks off after a colon. With no table to name, the problem carries the file name
    // in the table place and leaves row and field empty.
    writeFile(root / "Game/cfg/allCfgDb.json", "{\"role_db\": ");
    r = checkContent(root.string());
    EXPECT_TRUE(has(r, "allCfgDb.json", "", "", "not JSON")) << list(r);
    std::ostringstream out;
    EXPECT_EQ(runContentCheck(root.string(), out), 1);
}

TEST_F(ContentCheckTest, AssetKeysWithoutAFileOnceTheirFolderExists) {
    // Only the hero templates' folder exists, with every template but one.
    for (const char* id : {"1002", "1003", "300"})
        writeFile(root / "Game/res/prefab/role" / (std::string("Hero_") + id + ".prefab"), "{}");
    ContentReport r = check();
    // Keys in the configuration begin with "Assets/", while the files stand directly under root.
    // Assets/Game/res/prefab/role/Hero_1001.prefab is thus looked for at
    // Game/res/prefab/role/Hero_1001.prefab in the copy.
    EXPECT_TRUE(has(r, "role_db", "1001", "prefab", "Assets/Game/res/prefab/role/Hero_1001.prefab"))
        << list(r);
    // Exactly one problem also means that the three "{}" templates raise none of their own.
    EXPECT_EQ(r.problems.size(), 1u) << list(r);
    ASSERT_FALSE(r.notes.empty()); // the other folders are still to come
}

TEST_F(ContentCheckTest, MapTemplatesNeedACompletePathLayerAndPathWavesWarnWithoutOne) {
    const fs::path shipped = fs::path(NW_ASSETS_DIR) / "Game/res/prefab/map/Map_1.prefab";
    const fs::path copy = root / "Game/res/prefab/map/Map_1.prefab";
    Json map1 = Json::parse(readFile(shipped));
    // The shipped template as it is: no problem, no warning.
    writeFile(copy, map1.dump(1));
    ContentReport clean = check();
    // The map folder now exists with Map_1 alone, so rows that name other templates may be
    // reported. For that reason the check asks about the path layer of row 1 and not for a report
    // without problems.
    EXPECT_FALSE(has(clean, "map_db", "1", "mapRes", "Layer_Phy")) << list(clean);
    EXPECT_TRUE(clean.warnings.empty());

    // A path layer without its collider.
    Json broken = map1;
    // A std::function, because the lambda has to call itself by name to go down the tree.
    std::function<void(Json&)> strip = [&](Json& node) {
        if (node.value("name", std::string()) == "Layer_Phy") {
            // The remaining components are gathered in a new array, as erasing from the list
            // during the loop would upset its iterators. The Tilemap stays, so the layer is there
            // but incomplete.
            Json kept = Json::array();
            for (Json& c : node["components"])
                if (c["type"] != "TilemapCollider") kept.push_back(c);
            node["components"] = kept;
        }
        if (node.contains("children"))
            for (Json& c : node["children"])
                strip(c);
    };
    strip(broken["root"]);
    writeFile(copy, broken.dump(1));
    ContentReport r = check();
    EXPECT_TRUE(has(r, "map_db", "1", "mapRes", "needs a Tilemap and a TilemapCollider")) << list(r);

    // No path layer at all, while a wave of the map sends Path monsters.
    Json open = map1;
    // Filters the children of a node and never the node it is called with, so the root itself
    // always stays.
    std::function<void(Json&)> drop = [&](Json& node) {
        if (!node.contains("children")) return;
        Json kept = Json::array();
        for (Json& c : node["children"])
            if (c.value("name", std::string()) != "Layer_Phy") {
                // Must come before push_back, which stores a copy. Done afterwards, it would clean
                // the original and leave a nested Layer_Phy in the kept one.
                drop(c);
                kept.push_back(c);
            }
        node["children"] = kept;
    };
    drop(open["root"]);
    writeFile(copy, open.dump(1));
    // The shipped path walkers, then none: no wave sends Path monsters.
    const Json walkers = cfg["monster_group_db"]["crawler_pocket"];
    for (Json& m : cfg["monster_group_db"]["crawler_pocket"])
        m["monsterType"] = 3;
    ContentReport quiet = check();
    // The message after << is evaluated only when the expectation fails, that is, when there is a
    // first warning to print.
    EXPECT_TRUE(quiet.warnings.empty()) << quiet.warnings[0];
    cfg["monster_group_db"]["crawler_pocket"] = walkers;
    ContentReport w = check();
    // A map without the layer is allowed, so it must not appear among the problems. The walkers
    // make it a warning, and exactly one.
    EXPECT_FALSE(has(w, "map_db", "1", "mapRes", "Layer_Phy")) << list(w);
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_NE(w.warnings[0].find("map_db row 1"), std::string::npos) << w.warnings[0];
    EXPECT_NE(w.warnings[0].find("no path layer"), std::string::npos) << w.warnings[0];
}

TEST_F(ContentCheckTest, OnceTheMapFoldersExistAMissingMapKeyIsItsOwnError) {
    // Both map folders as shipped.
    for (const char* dir : {"Game/res/prefab/map", "Game/res/sprite/map"}) {
        // fs::copy makes the last folder of a path but not its parents, so the whole path is
        // created first.
        fs::create_directories(root / dir);
        fs::copy(fs::path(NW_ASSETS_DIR) / dir, root / dir, fs::copy_options::recursive);
    }
    ContentReport clean = check();
    // With both folders copied whole, the entire report can be required to be clean, which the
    // test with a single template could not do.
    EXPECT_TRUE(clean.ok()) << list(clean);
    const struct {
        const char* field;
        const char* key;
    } cases[] = {
        {"mapRes", "Assets/Game/res/prefab/map/Map_404.prefab"},
        {"bgName", "Assets/Game/res/sprite/map/bg_gone.png"},
    };
    const Json row = cfg["map_db"]["1"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Puts the shipped row back first. Otherwise the broken mapRes of the first case would
        // still be there in the second and give two problems.
        cfg["map_db"]["1"] = row;
        cfg["map_db"]["1"][c.field] = c.key;
        ContentReport r = check();
        ASSERT_EQ(r.problems.size(), 1u) << list(r);
        EXPECT_TRUE(has(r, "map_db", "1", c.field, std::string("asset \"") + c.key + "\" has no file"))
            << list(r);
        std::ostringstream out;
        EXPECT_EQ(runContentCheck(root.string(), out), 1);
        // The expected text ends with a line break, so nothing may follow the message on its line.
        EXPECT_NE(out.str().find(std::string("table map_db, row 1, field ") + c.field + ": asset \"" + c.key +
                                 "\" has no file\n"),
                  std::string::npos)
            << out.str();
    }
}
