// Faults planted one at a time in a copy of the shipped levels' content: each is reported with its
// table, row and field, and the configuration still loads with every other row in place.
#include <gtest/gtest.h>

#include "cfg/ContentCopy.h"

#include "core/CfgLoader.h"
#include "core/db.h"

#include <filesystem>
#include <string>

namespace {

using Line = nwtest::ProblemLine;

class ContentFaults : public nwtest::ContentCopyTest {
  protected:
    ContentFaults() : ContentCopyTest("nw_content_faults_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        std::filesystem::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
    }
    void TearDown() override {
        CfgLoader::reset();
        ContentCopyTest::TearDown();
    }
};

TEST_F(ContentFaults, EachPlantedFaultIsReportedWhereItStands) {
    const CfgFault faults[] = {
        {"a wave naming a missing monster",
         [](Json& c) { c["monster_wave_db"]["m11_2"][0]["monsterIdList"] = Json::array({"2001", "9999"}); },
         {{"monster_wave_db", "m11_2[0]", "monsterIdList", "\"9999\" is not a row of role_db"}}},
        {"a skill list naming a missing skill",
         [](Json& c) { c["exp_db"]["5"]["skillList1"] = Json::array({"99999"}); },
         {{"exp_db", "5", "skillList1", "\"99999\" is not a skill of skill_data.json"}}},
        {"a monster naming a missing template",
         [](Json& c) { c["role_db"]["2007"]["prefab"] = "Assets/Game/res/prefab/monster/Monster_gone.prefab"; },
         {{"role_db", "2007", "prefab", "Monster_gone.prefab"}}},
        {"a drop row naming a missing item",
         [](Json& c) { c["map_drop_item_db"]["12"][1]["itemId"] = "999"; },
         {{"map_drop_item_db", "12[1]", "itemId", "\"999\" is not a row of item_db"}}},
    };
    expectCfgFaults(std::vector<CfgFault>(std::begin(faults), std::end(faults)));
}

// The faulty copy still boots: the loader takes it whole, and the rows beside the faults are there.
TEST_F(ContentFaults, TheFaultyCopyStillLoadsWithTheRestIntact) {
    Json c = cfg;
    c["monster_wave_db"]["m11_2"][0]["monsterIdList"] = Json::array({"9999"});
    c["exp_db"]["5"]["skillList1"] = Json::array({"99999"});
    c["role_db"]["2007"]["prefab"] = "Assets/Game/res/prefab/monster/Monster_gone.prefab";
    c["map_drop_item_db"]["12"][1]["itemId"] = "999";
    writeFile(root / "Game/cfg/allCfgDb.json", c.dump(1));
    ASSERT_TRUE(CfgLoader::initFromFile((root / "Game/cfg/allCfgDb.json").string()));
    for (const char* map : {"11", "12", "13"}) {
        EXPECT_TRUE(db::get_map_db(map)) << map;
        EXPECT_TRUE(db::get_level_db_map().get(map)) << map;
        EXPECT_TRUE(db::get_day_night_db_map().get(map)) << map;
    }
    EXPECT_TRUE(db::get_role_db("2001"));
    EXPECT_TRUE(db::get_role_db("1001"));
    EXPECT_EQ(db::get_map_drop_item_db_map().get("12")->count(), 3);
}

} // namespace
