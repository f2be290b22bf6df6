// The map manager's lists: the level selection, super-mode locks, finishing animations, the run's
// buildable towers with their unlock notice, and the map's recipes.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/GameManager.h"
#include "core/FileRecord.h"
#include "core/Seams.h"
#include "core/db.h"
#include "progression/MapsFixture.h"
#include "progression/mQuest.h"
#include "progression/mgrMap.h"
#include "progression/mgrWeapon.h"

namespace {

using Strings = std::vector<std::string>;

// Adds its own rows next to the shipped ones. Their ids start with 88, which lets ours() pick them
// out of a result.
class MapLists : public nwtest::MapsFixture {
  protected:
    // hide_map is static and would carry over into later tests. Clearing it here works even when a
    // failed assertion ends the test early.
    void TearDown() override {
        db::tessel_db::hide_map.clear();
        MapsFixture::TearDown();
    }
    static void addMap(const char* id, int mode, int order, const char* quest = "") {
        db_d::map_db r;
        r.id = id;
        r.mode = mode;
        r.order = order;
        r.unlockQuestId = quest;
        db::get_map_db_map().add(id, r);
    }
    // An empty list of maps lets the tower be built on any map; otherwise the current map has to
    // be in it.
    static void addTower(const char* id, int gid, int order, const char* preSkill, Strings maps = {}) {
        db_d::role_db r;
        r.id = id;
        r.type = 2;
        r.gid = gid;
        r.order = order;
        r.preSkillId = preSkill;
        r.includeMap = std::move(maps);
        db::get_role_db_map().add(id, r);
    }
    // Only the ids this test added (the shipped tables have their own).
    static Strings ours(const Strings& ids) {
        Strings out;
        // Keeps the order of the input, so sorting can still be checked on the result.
        for (const std::string& id : ids)
            if (id.rfind("88", 0) == 0) out.push_back(id);
        return out;
    }
    // Collects the first argument of each recorded call to the notice panel, in the order of the
    // calls.
    static Strings noticeSkills() {
        Strings out;
        for (const SeamCall& c : Seams::callsOf("Panel_gongxijiesuo"))
            out.push_back(std::any_cast<std::string>(c.args.at(0)));
        return out;
    }
};

TEST_F(MapLists, TheStartUpPlanMakesBothManagers) {
    EXPECT_TRUE(mgrMap::Inst);
    EXPECT_TRUE(mgrWeapon::Inst);
    // Looks through the start-up log as well, since neither manager may be reported as not built.
    for (const std::string& line : log.texts())
        for (const char* name : {"mgrMap", "mgrWeapon"})
            EXPECT_EQ(line.find(std::string(name) + " is not built yet"), std::string::npos) << line;
}

TEST_F(MapLists, AModesMapsComeByOrderWithTiesInTableOrderAndHiddenOnesLeftOut) {
    addMap("8801", 0, 5);
    addMap("8802", 0, 2);
    addMap("8803", 0, 5);
    addMap("8804", 1, 1);
    addMap("8805", 0, 3);
    db::tessel_db::hide_map = {"8805"};
    const Strings normal = mgrMap::getMapList(0);
    // Order 2 comes first, then the two maps with order 5 as they stand in the table. 8805 is
    // hidden and 8804 belongs to the other mode.
    EXPECT_EQ(ours(normal), (Strings{"8802", "8801", "8803"}));
    // ours() drops shipped maps, so this checks separately that map 1 is in the list too.
    EXPECT_NE(std::find(normal.begin(), normal.end(), "1"), normal.end());
    EXPECT_EQ(ours(mgrMap::getMapList(1)), (Strings{"8804"}));
    EXPECT_TRUE(mgrMap::getMapList(7).empty());
}

// A collected unlock quest keeps super mode open.
TEST_F(MapLists, SuperModeOpensOnceTheUnlockQuestIsCompletedAndStaysOpenAfterCollecting) {
    // The tip expected when super mode is refused.
    const std::string toast = "完成熬过长夜后解锁";
    struct Case {
        const char* name;
        const char* map;
        int state; // -1: the quest was never accepted
        bool open;
    };
    const Case cases[] = {
        {"committable", "1", 3, true},       {"collected", "1", 4, true},
        {"in progress", "1", 1, false},      {"never accepted", "1", -1, false},
        {"no unlock quest", "100", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tips.clear();
        // Removes what the previous case left, without which "never accepted" would still find a
        // state for the quest.
        mQuest::Inst->m_data.erase("q2");
        if (c.state >= 0)
            mQuest::Inst->m_data.insert_or_assign("q2", QuestRecordItem{QUEST_STATE(c.state), true});
        EXPECT_EQ(mgrMap::checkSuperModeState(c.map), c.open);
        // A refusal gives exactly one tip and an open mode gives none. Map 100 has no unlock
        // quest, so it is open although q2 is still in progress.
        EXPECT_EQ(tips, c.open ? Strings{} : Strings{toast});
    }
}

TEST_F(MapLists, AFinishingAnimationIsRecordedOnceAndReadBackAfterARelaunch) {
    EXPECT_FALSE(mgrMap::isFinishAnimPlayed("5"));
    mgrMap::playFninshAnim("5");
    mgrMap::playFninshAnim("1");
    mgrMap::playFninshAnim("5");
    // The entries stand in the order of first play, 5 before 1, and playing 5 again adds nothing.
    EXPECT_EQ(FileRecord::getData("finish_anim_state"), std::optional<std::string>(R"({"5":1,"1":1})"));
    relaunchAll();
    EXPECT_TRUE(mgrMap::isFinishAnimPlayed("5"));
    EXPECT_TRUE(mgrMap::isFinishAnimPlayed("1"));
    EXPECT_FALSE(mgrMap::isFinishAnimPlayed("100"));
}

TEST_F(MapLists, BuildableTowersAreTheMapsBuildingsOfTheGroupByOrderCachedForTheRun) {
    GameManager::setMapId("1");
    addTower("8810", 1, 2, "s_a");
    addTower("8811", 1, 1, "s_a", {"8899"});
    addTower("8812", 1, 3, "s_b", {"1"});
    addTower("8813", 2, 1, "s_c");
    addTower("8814", 1, 2, "");
    // 8811 is limited to map 8899 and drops out. 8810 and 8814 share order 2 and keep their table
    // order, followed by 8812 with order 3.
    EXPECT_EQ(ours(mgrMap::getAllBuildTower(1)), (Strings{"8810", "8814", "8812"}));
    EXPECT_EQ(ours(mgrMap::getAllBuildTower(2)), (Strings{"8813"}));
    // Order 0 would put this tower first, but the list for the group is already cached, so it
    // appears only after resetGameState().
    addTower("8815", 1, 0, "");
    EXPECT_EQ(ours(mgrMap::getAllBuildTower(1)), (Strings{"8810", "8814", "8812"}));
    mgrMap::resetGameState();
    EXPECT_EQ(ours(mgrMap::getAllBuildTower(1)), (Strings{"8815", "8810", "8814", "8812"}));
}

TEST_F(MapLists, TheTowerUnlockNoticeShowsOncePerSkillInARun) {
    GameManager::setMapId("1");
    addTower("8810", 1, 2, "s_a");
    addTower("8811", 1, 1, "s_b", {"8899"}); // not on this map
    addTower("8812", 1, 3, "s_c");
    addTower("8813", 2, 1, "s_d"); // another site group
    Seams::clearCalls();
    // s_a and s_c are named twice but shown once each. s_b belongs to a tower of another map, s_d
    // to another group, and s_none to no tower.
    for (const char* skill : {"s_a", "s_a", "s_b", "s_c", "s_d", "s_none", "s_c"})
        mgrMap::tryAlertTowerUnlockTip(skill);
    EXPECT_EQ(noticeSkills(), (Strings{"s_a", "s_c"}));
    // Also forgets which notices were shown, so s_a can appear again in the next run.
    mgrMap::resetGameState();
    mgrMap::tryAlertTowerUnlockTip("s_a");
    EXPECT_EQ(noticeSkills(), (Strings{"s_a", "s_c", "s_a"}));
}

TEST_F(MapLists, RecipesAreTheSuperGroupsOfTheMapInTableOrder) {
    GameManager::setMapId("1");
    auto add = [](const char* id, Strings maps) {
        db_d::super_group_db r;
        r.id = id;
        r.includeMap = std::move(maps);
        db::get_super_group_db_map().add(id, r);
    };
    // Added in descending id order, so the result shows that the table's order counts and not the
    // id.
    add("8822", {"1", "5"});
    add("8821", {"8899"});
    add("8820", {});
    EXPECT_EQ(ours(mgrMap::getMiJiIds()), (Strings{"8822", "8820"}));
    // The list follows the current map: 8822 is limited to maps 1 and 5 and drops out, while 8820
    // has no limit and stays.
    GameManager::setMapId("100");
    EXPECT_EQ(ours(mgrMap::getMiJiIds()), (Strings{"8820"}));
}

} // namespace

namespace {

TEST_F(MapLists, EveryRecordIsReadBackAfterARelaunchAndAnAbandonedClimbComesBack) {
    mgrMap::playFninshAnim("1");
    GameManager::heroId = "1001";
    GameManager::weaponId = "1002";
    GameManager::gameTime = 12.5f;
    // Takes the hero, the weapon and the time set just above into the saved run.
    mgrMap::savePaTaData();
    // Emptied in memory while the record is written directly, so the 4 and 321 checked below can
    // come only from the record.
    mgrMap::bestData = {};
    FileRecord::setData("best_data", mgrMap::encodeBest({4, 321}));
    mgrWeapon::lvup("1001");
    // A new climb forgets the run in memory only.
    mgrMap::pata_data.reset();
    // Each value checked after this has to come from its record: the animation, the saved run, the
    // best result and the weapon level.
    relaunchAll();
    EXPECT_TRUE(mgrMap::isFinishAnimPlayed("1"));
    ASSERT_TRUE(mgrMap::pata_data);
    EXPECT_EQ(mgrMap::pata_data->heroId, "1001");
    EXPECT_EQ(mgrMap::pata_data->weaponId, "1002");
    EXPECT_FLOAT_EQ(mgrMap::pata_data->gameTime, 12.5f);
    EXPECT_EQ(mgrMap::bestData.wave, 4);
    EXPECT_EQ(mgrMap::bestData.gameTime, 321);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1001"), 2);
}

} // namespace
