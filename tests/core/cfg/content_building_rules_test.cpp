// The validator's tower-defence rules: walls, days, the slot, building classes and groups, upgrade
// rows and their costs, building templates, the shop and the day-start light. One planted fault each
// in a copy of the shipped content gives exactly its own line.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Line = nwtest::ProblemLine;
using Json = nlohmann::ordered_json;

// Brings the complete prefab folders into the copy, since walls, towers, the shop and the
// day-start light are all checked as files. Configuration cases change the JSON; template cases
// change or delete files under `root`.
class ContentBuildingRules : public nwtest::ContentCopyTest {
  protected:
    ContentBuildingRules() : ContentCopyTest("nw_building_rules_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
        for (const char* dir : {"Game/res/prefab", "Artist/Effect/Prefab"}) {
            fs::create_directories(root / dir);
            // The base fixture may have placed some of these templates already, and overwriting
            // lets the full copy run over them.
            fs::copy(shipped(dir), root / dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    // Edits a copied building template.
    void editTemplate(const std::string& rel, const std::function<void(Json&)>& fn) {
        // The callback gets the template's `root` node and not the whole document, so the format
        // fields around it stay as shipped.
        const fs::path p = root / rel;
        Json t = Json::parse(readFile(p));
        fn(t["root"]);
        writeFile(p, t.dump(1));
    }
    static void dropChild(Json& node, const std::string& name) {
        // Looks through the direct children first and goes deeper only when none matches, so one
        // call can remove a match from several branches. A node without children gets a null entry
        // from `operator[]`, over which both loops run zero times.
        Json& ch = node["children"];
        for (auto it = ch.begin(); it != ch.end(); ++it)
            if ((*it)["name"] == name) {
                ch.erase(it);
                return;
            }
        for (Json& c : ch)
            dropChild(c, name);
    }
};

TEST_F(ContentBuildingRules, ShippedContentIsClean) {
    const ContentReport r = check(cfg);
    EXPECT_TRUE(r.ok()) << list(r);
}

TEST_F(ContentBuildingRules, EachConfigurationFaultGivesExactlyItsLine) {
    // Cost fields are pairs of strings, [item id, count], so both the id and the number can be
    // wrong. Upgrade rows are reported by role and level: the element at index 1 of 4001 appears
    // as "4001/2".
    expectCfgFaults({
        {"a tower-defence map without a wall", [](Json& c) { c["map_db"]["3"]["wallId"] = ""; },
         {{"map_db", "3", "wallId", "needs a wall role"}}},
        {"a wall that is no building", [](Json& c) { c["map_db"]["3"]["wallId"] = "2001"; },
         {{"map_db", "3", "wallId", "needs a wall role"}}},
        {"a tower-defence map without days", [](Json& c) { c["day_night_db"].erase("4"); },
         {{"map_db", "4", "mode", "needs day_night_db rows"}}},
        {"a slot of another class", [](Json& c) { c["role_db"]["921"]["classId"] = 0; },
         {{"role_db", "921", "classId", "slot \"921\" of class 1"}}},
        {"a slot buildable on a slot", [](Json& c) { c["role_db"]["921"]["gid"] = 1; },
         {{"role_db", "921", "gid", "cannot be built on a slot"}}},
        {"a building class past 15", [](Json& c) { c["role_db"]["4001"]["classId"] = 16; },
         {{"role_db", "4001", "classId", "outside 0 to 15"}}},
        {"class 14 off a wall", [](Json& c) { c["role_db"]["4005"]["classId"] = 14; },
         {{"role_db", "4005", "classId", "no map's wallId"}}},
        {"a gid past 3", [](Json& c) { c["role_db"]["4002"]["gid"] = 4; },
         {{"role_db", "4002", "gid", "outside 0 to 3"}}},
        {"upgrade rows of a monster",
         [](Json& c) {
             // Copies valid rows and changes their `id` to match the new key, so that the one
             // thing wrong is the owner: 2001 is a monster and not a building.
             Json rows = c["building_up_db"]["4001"];
             for (Json& r : rows)
                 r["id"] = "2001";
             c["building_up_db"]["2001"] = rows;
         },
         {{"building_up_db", "2001", "id", "is not a building role"}}},
        {"an unknown cost item", [](Json& c) { c["building_up_db"]["4001"][1]["costItem1"] = {"nope", "1"}; },
         {{"building_up_db", "4001/2", "costItem1", "is not a row of item_db"}}},
        {"a count that is not a whole number",
         [](Json& c) { c["building_up_db"]["4001"][1]["costItem2"] = {"1", "1.5"}; },
         {{"building_up_db", "4001/2", "costItem2", "is not a whole number"}}},
    });
}

TEST_F(ContentBuildingRules, EachTemplateFaultGivesExactlyItsLine) {
    struct Case {
        const char* name;
        // Takes no argument because these cases work on files: the lambdas reach `root` through
        // the fixture and the two path strings by reference.
        std::function<void()> plant;
        Line line;
    };
    const std::string tower = "Game/res/prefab/building/Building_4001.prefab";
    const std::string wall2 = "Game/res/prefab/building/Building_4102.prefab";
    const Case cases[] = {
        {"a tower without its bar", [&] { editTemplate(tower, [](Json& r) { dropChild(r, "bar"); }); },
         {"role_db", "4001", "prefab", "lacks the child \"bar\""}},
        {"a tower without its tap collider", [&] { editTemplate(tower, [](Json& r) { dropChild(r, "click"); }); },
         {"role_db", "4001", "prefab", "no tap collider on the layer \"Shop\""}},
        {"a tower on the monsters' layer", [&] { editTemplate(tower, [](Json& r) { r["layer"] = "Body"; }); },
         {"role_db", "4001", "prefab", "no collider on the layer \"Tower\""}},
        {"an underwater wall without its area", [&] { editTemplate(wall2, [](Json& r) { dropChild(r, "o2Area"); }); },
         {"role_db", "4102", "prefab", "lacks the child \"o2Area\""}},
        {"a wall without its hint", [&] { editTemplate(wall2, [](Json& r) { dropChild(r, "finger"); }); },
         {"role_db", "4102", "prefab", "lacks the child \"finger\""}},
        {"the shop missing", [&] { fs::remove(root / "Game/res/prefab/map/Shop.prefab"); },
         {"map_db", "", "mode", "Shop.prefab"}},
        {"the day-start light missing", [&] { fs::remove(root / "Artist/Effect/Prefab/fx_rayshine01.prefab"); },
         {"map_db", "", "mode", "fx_rayshine01.prefab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the copied tree before each case, as the plants edit or delete files in place.
        // The framework has already run `SetUp` once, so the first `TearDown` pairs with that, and
        // the framework's final one pairs with the last `SetUp`. The order matters: `copy_file`
        // would throw if the old skill file were still there.
        TearDown();
        SetUp();
        c.plant();
        const ContentReport r = check(cfg);
        // Together with the next check this means the expected line is there and nothing else is,
        // so a plant that also upsets a second rule fails.
        EXPECT_EQ(r.problems.size(), 1u) << list(r);
        EXPECT_TRUE(has(r, c.line)) << list(r);
    }
}

} // namespace
