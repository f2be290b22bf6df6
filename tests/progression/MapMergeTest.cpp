// The tower-defence level and wave tables merged into the normal ones when the map manager is made.
#include <gtest/gtest.h>

#include "core/db.h"
#include "platform/scene/World.h"
#include "progression/MapsFixture.h"
#include "progression/mgrMap.h"

namespace {

// Checks that creating an mgrMap copies the tower-level rows and the second wave table's rows into
// the normal level and wave tables, under the same ids and in the same row order. The fixture has
// already made one manager when a test body starts, so the merged tables are ready to compare with
// their sources. The tables are reached through the global db accessors, so rows a test adds are
// what the next manager merges. Tests then create another manager over the same tables, or
// relaunch to get fresh ones.
class MapMerge : public nwtest::MapsFixture {
  protected:
    // A second manager in the same process, over the same configuration.
    void createAgain() {
        world().createObject("Again")->addComponent<mgrMap>();
        step(1);
    }
    // Counts log lines, not occurrences. The brackets are part of the search, so "883" does not
    // match a line about "[8830]".
    static size_t errorsNaming(const plat::LogCapture& log, const std::string& id) {
        size_t n = 0;
        for (const std::string& t : log.texts(plat::LogLevel::Error))
            if (t.find("[" + id + "]") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(MapMerge, TowerLevelsAndWavesAreFoundInTheNormalTablesInTheirOrder) {
    const auto& towers = db::get_level_tower_db_map();
    ASSERT_FALSE(towers.empty());
    for (const auto& e : towers) {
        SCOPED_TRACE(e.key);
        const db_d::level_db_id_arr* rows = db::get_level_db_map().get(e.key);
        ASSERT_TRUE(rows);
        // The loop is bounded by the merged list alone; equal sizes keep index i valid in the
        // tower list too.
        ASSERT_EQ(rows->size(), e.value.size());
        for (int i = 0; i < rows->count(); ++i) {
            const db_d::level_db& r = *rows->get(i);
            const db_d::level_tower_db& t = *e.value.get(i);
            EXPECT_EQ(r.id, t.id);
            EXPECT_EQ(r.idx, t.idx);
            EXPECT_EQ(r.finishCount, t.finishCount);
            EXPECT_EQ(r.waveId, t.waveId);
            EXPECT_EQ(r.deltaTime, t.deltaTime);
            EXPECT_EQ(r.exp, t.exp);
            // Compares addresses: the lookup by id and index must lead to the merged row itself,
            // not to an equal one elsewhere.
            EXPECT_EQ(db::get_level_db(e.key, i), &r);
        }
    }
    const auto& waves = db::get_monster_wave2_db_map();
    ASSERT_FALSE(waves.empty());
    for (const auto& e : waves) {
        SCOPED_TRACE(e.key);
        const db_d::monster_wave_db_id_arr* rows = db::get_monster_wave_db_map().get(e.key);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), e.value.size());
        for (int i = 0; i < rows->count(); ++i) {
            const db_d::monster_wave_db& r = *rows->get(i);
            const db_d::monster_wave2_db& t = *e.value.get(i);
            EXPECT_EQ(r.idx, t.idx);
            EXPECT_FLOAT_EQ(r.startTime, t.startTime);
            EXPECT_EQ(r.monsterIdList, t.monsterIdList);
            EXPECT_EQ(r.count, t.count);
            EXPECT_FLOAT_EQ(r.deltaTime, t.deltaTime);
            EXPECT_EQ(r.groupIdList, t.groupIdList);
            EXPECT_EQ(r.type, t.type);
        }
    }
}

TEST_F(MapMerge, ASecondCreationMergesNothingAgainAndAnExistingIdKeepsItsRows) {
    const std::string climb = db::get_level_tower_db_map().begin()->key;
    const size_t climbRows = db::get_level_db_map().get(climb)->size();
    // A level id in both tables, and a new tower level.
    db_d::level_db mine;
    mine.id = "8830";
    // The two rows for "8830" differ in idx, 7 here and 1 in the tower table, so the surviving row
    // shows which table won.
    mine.idx = 7;
    db::get_level_db_map().add("8830", {})->add(mine);
    db_d::level_tower_db tower;
    tower.id = "8830";
    tower.idx = 1;
    db::get_level_tower_db_map().add("8830", {})->add(tower);
    // The same row object is reused with a new id; "8831" exists in the tower table alone and so
    // must be merged.
    tower.id = "8831";
    db::get_level_tower_db_map().add("8831", {})->add(tower);
    log.clear();
    createAgain();
    EXPECT_EQ(db::get_level_db_map().get(climb)->size(), climbRows);
    // This id is also in both tables by now, but through the first merge, so it must not be
    // reported as a clash.
    EXPECT_EQ(errorsNaming(log, climb), 0u);
    ASSERT_EQ(db::get_level_db_map().get("8830")->size(), 1u);
    EXPECT_EQ(db::get_level_db_map().get("8830")->get(0)->idx, 7);
    EXPECT_EQ(errorsNaming(log, "8830"), 1u);
    ASSERT_TRUE(db::get_level_db_map().get("8831"));
    EXPECT_EQ(db::get_level_db_map().get("8831")->size(), 1u);
    // Over the same configuration again: nothing more, and no error for the lists already merged.
    log.clear();
    createAgain();
    EXPECT_EQ(db::get_level_db_map().get("8831")->size(), 1u);
    EXPECT_EQ(errorsNaming(log, "8831"), 0u);
    // The log was cleared before this creation, so the clash is reported again by each manager
    // made.
    EXPECT_EQ(errorsNaming(log, "8830"), 1u);
}

TEST_F(MapMerge, ARelaunchMergesItsFreshConfigurationOnce) {
    relaunchAll();
    for (const auto& e : db::get_level_tower_db_map()) {
        ASSERT_TRUE(db::get_level_db_map().get(e.key));
        // A repeated merge would append: a level with 3 tower rows would show 6 here.
        EXPECT_EQ(db::get_level_db_map().get(e.key)->size(), e.value.size()) << e.key;
    }
    for (const auto& e : db::get_monster_wave2_db_map()) {
        ASSERT_TRUE(db::get_monster_wave_db_map().get(e.key));
        EXPECT_EQ(db::get_monster_wave_db_map().get(e.key)->size(), e.value.size()) << e.key;
    }
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u)
        << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
}

} // namespace
