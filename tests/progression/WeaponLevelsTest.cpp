// Permanent weapon levels: the rows of weapon_up_db, strengthening, the record and its faults.
#include <gtest/gtest.h>

#include "core/FileRecord.h"
#include "core/db.h"
#include "progression/MapsFixture.h"
#include "progression/mgrWeapon.h"

namespace {

constexpr const char* kFive = "1001"; // five rows
constexpr const char* kBare = "8850"; // a weapon without rows

// Runs mgrWeapon against the weapon_up_db rows. Levels count from 1 and rows from 0, so level n
// belongs to row n - 1.
class WeaponLevels : public nwtest::MapsFixture {
  protected:
    // Returns the table's own row, so the tests compare by address. The id must have rows, because
    // the lookup result is used unchecked.
    static const db_d::weapon_up_db* row(const char* id, int i) {
        return db::get_weapon_up_db_map().get(id)->get(i);
    }
    size_t warnings() const { return log.count(plat::LogLevel::Warn); }
    // Planted in the record of the next relaunch.
    std::string saved;
    // With saved empty nothing is planted, so a relaunch keeps the record the test itself
    // produced. A test that plants a text must set it before relaunchAll().
    void beforeModules() override {
        if (!saved.empty()) FileRecord::setData("weapon_level_data", saved);
    }
};

TEST_F(WeaponLevels, ANeverStrengthenedWeaponIsLevelOneOnItsFirstRow) {
    ASSERT_EQ(db::get_weapon_up_db_map().get(kFive)->size(), 5u);
    EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 1);
    EXPECT_FALSE(mgrWeapon::isMaxLevel(kFive));
    // The argument -1 asks for the row of the current level; a positive number names a level
    // directly.
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kFive, -1), row(kFive, 0));
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kFive, 2), row(kFive, 1));
    // Reading a level must not write one: the record stays absent until a weapon is strengthened.
    EXPECT_FALSE(FileRecord::getData("weapon_level_data"));
}

TEST_F(WeaponLevels, LevelsGrowToTheLastRowAndStopThere) {
    // Four steps from level 1 reach level 5, the last row. The fifth call below changes nothing.
    for (int i = 0; i < 4; ++i)
        mgrWeapon::lvup(kFive);
    EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 5);
    EXPECT_TRUE(mgrWeapon::isMaxLevel(kFive));
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kFive, -1), row(kFive, 4));
    mgrWeapon::lvup(kFive);
    EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 5);
    mgrWeapon::lvup("1002");
    EXPECT_EQ(FileRecord::getData("weapon_level_data"), std::optional<std::string>(R"({"1001":5,"1002":2})"));
    relaunchAll();
    EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 5);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1002"), 2);
}

TEST_F(WeaponLevels, AWeaponWithoutRowsIsNeverAtItsMaximumAndHasNoRow) {
    ASSERT_FALSE(db::get_weapon_up_db_map().get(kBare));
    // With no rows there is no last level to reach, so the answer is false, and row lookups give
    // null instead of clamping.
    EXPECT_FALSE(mgrWeapon::isMaxLevel(kBare));
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kBare, -1), nullptr);
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kBare, 1), nullptr);
    EXPECT_EQ(mgrWeapon::getWeaponUpDb("no_such_weapon", -1), nullptr);
}

TEST_F(WeaponLevels, ALevelOutsideTheRowsIsClampedToThemWithOneLine) {
    struct Case {
        int level;
        int rowIndex;
        size_t lines;
    };
    // Levels 9 and 6 fall back to index 4, and 0 and -5 to index 0, with one warning each; 5 is in
    // range and silent. -1 is left out because it means the current level.
    for (const Case& c : {Case{9, 4, 1}, Case{6, 4, 1}, Case{5, 4, 0}, Case{0, 0, 1}, Case{-5, 0, 1}}) {
        SCOPED_TRACE(c.level);
        log.clear();
        EXPECT_EQ(mgrWeapon::getWeaponUpDb(kFive, c.level), row(kFive, c.rowIndex));
        EXPECT_EQ(warnings(), c.lines);
    }
}

// The saved 9 is kept as the level and clamped just for the row lookup. The string "3" and the
// fraction 2.5 are dropped, so those weapons read as level 1, while the valid entry beside them
// survives.
TEST_F(WeaponLevels, ASavedLevelPastTheRowsUsesTheLastRowAndBadEntriesAreDropped) {
    saved = R"({"1001":9,"1002":"3","1003":2.5,"1005":2})";
    log.clear();
    relaunchAll();
    EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 9);
    EXPECT_TRUE(mgrWeapon::isMaxLevel(kFive));
    EXPECT_EQ(mgrWeapon::getWeaponUpDb(kFive, -1), row(kFive, 4));
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1002"), 1);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1003"), 1);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1005"), 2);
    size_t dropped = 0;
    // Filters by the loader's tag, since other warnings, such as one for clamping level 9 above,
    // may be in the log too.
    for (const std::string& t : log.texts(plat::LogLevel::Warn))
        if (t.find("mgrWeapon.loadRecord") != std::string::npos) ++dropped;
    EXPECT_EQ(dropped, 2u);
}

TEST_F(WeaponLevels, AnUnreadableRecordGivesNoLevelsWithoutALog) {
    // One text that is not JSON and three that are JSON but not an object: all end in an empty
    // level map.
    for (const char* text : {"not json", "[1,2]", "7", "\"x\""}) {
        SCOPED_TRACE(text);
        saved = text;
        log.clear();
        relaunchAll();
        EXPECT_EQ(mgrWeapon::getWeaponLevel(kFive), 1);
        EXPECT_TRUE(mgrWeapon::weapon_level_data.empty());
        for (const std::string& t : log.texts())
            EXPECT_EQ(t.find("mgrWeapon"), std::string::npos) << t;
    }
}

} // namespace
