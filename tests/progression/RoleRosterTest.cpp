// Heroes and maps: the start-up ownership and lock rules, unlocks by quests and items, the
// whole-roster unlocks, the usable-hero list and the three records.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/db.h"
#include "progression/RoleFixture.h"
#include "progression/mItem.h"
#include "progression/mQuest.h"

namespace {

using nwtest::RoleFixture;
using Strings = std::vector<std::string>;

// Checks which heroes and maps are obtained or unlocked after start-up, how quests, items,
// purchases and the whole-roster calls change that, and which changes reach the save record. SetUp
// lays its own heroes, goal and quest over the shipped tables before the launch, and the role
// manager works out ownership and locks from them in its first frame. Obtained and unlocked are
// separate facts kept in separate maps, so a hero can have one without the other. Tests act
// through mgrRole, mItem and mQuest, then compare the live state with the saved text.
class RoleRoster : public RoleFixture {
  protected:
    void SetUp() override {
        rows["role_db"]["8700"] = hero(50, 0, true);    // free but flagged locked
        rows["role_db"]["8701"] = hero(51, 900, false); // unlocked by the quest below
        rows["role_db"]["8702"] = hero(52, 900, true, {"m8700"});
        // The map list limits this hero to m8700; a hero with an empty list is usable on every
        // map.
        rows["goal_db"]["g8700"] = Json{{"actionId", "T_KILL"}, {"targetId", ""},  {"type", "min"},
                                        {"value", 5},           {"bReset", false}, {"name", "goal_g8700"}};
        // Type 0 is accepted at start-up. The quest names hero 8701 and map m8701, which locks
        // both until it is commitable, although the hero's own row is not flagged as locked.
        rows["quest_db"]["q8700"] =
            Json{{"type", 0},        {"gid", 7},         {"order", 80},     {"goals", {"g8700"}},
                 {"roleId", "8701"}, {"mapId", "m8701"}, {"coinCount", 50}, {"quest_reward", {"2", "7"}}};
        // Has to run before the base SetUp, which writes the configuration and plants the save
        // texts.
        customise();
        RoleFixture::SetUp();
    }
    virtual void customise() {}
    int coins() { return mItem::Inst->getItemAmount("2"); }
};

TEST_F(RoleRoster, StartOwnsFreeHeroesAndLocksFlaggedAndQuestNamedOnes) {
    struct Case {
        const char* id;
        bool got;
        bool unlocked;
    };
    const std::vector<Case> cases = {
        {"1001", true, true},   // free
        {"1002", false, true},  // bought with coins
        {"1003", false, false}, // locked until its quest or item
        {"300", true, true},    // hidden, free
        {"8700", true, true},   // free wins over the lock flag
        {"8701", false, false}, // named by a quest
        {"8702", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(mgrRole::isRoleGetted(c.id), c.got);
        EXPECT_EQ(mgrRole::isRoleUnlock(c.id), c.unlocked);
    }
    EXPECT_FALSE(mgrRole::isMapUnlock("m8701"));
    // A map without a lock entry counts as unlocked.
    EXPECT_TRUE(mgrRole::isMapUnlock("m_unknown"));
    // Start's own changes are not saved.
    EXPECT_EQ(saved(mgrRole::ROLE_GET_KEY), "<none>");
    EXPECT_EQ(saved(mgrRole::ROLE_LOCK_KEY), "<none>");
    EXPECT_EQ(saved(mgrRole::MAP_LOCK_KEY), "<none>");
}

TEST_F(RoleRoster, UsableHeroesAreUnlockedShownHeroesOfTheMapByOrder) {
    // 1002 is listed without being obtained, since being unlocked is enough. 300 is obtained but
    // hidden, so it is left out.
    EXPECT_EQ(mgrRole::getAllRole(""), (Strings{"1001", "1002", "8700"}));
    mgrRole::unlockRole("8702");
    mgrRole::unlockRole("1003");
    EXPECT_EQ(mgrRole::getAllRole("m8700"), (Strings{"1001", "1002", "1003", "8700", "8702"}));
    // 8702 is unlocked by now but tied to m8700, so m1 does not offer it.
    EXPECT_EQ(mgrRole::getAllRole("m1"), (Strings{"1001", "1002", "1003", "8700"}));
    db::tessel_db::hide_role = {"1002"};
    EXPECT_EQ(mgrRole::getAllRole("m1"), (Strings{"1001", "1003", "8700"}));
    // The hide list is a global, so it is emptied again to keep it from reaching later tests.
    db::tessel_db::hide_role.clear();
}

TEST_F(RoleRoster, ACommitableQuestUnlocksHeroAndMapAndPaysCoinsBeforeItsReward) {
    const int before = coins();
    // Brings g8700 to its threshold of 5, which makes the quest commitable without committing it.
    mQuest::Inst->finishQuest("q8700");
    ASSERT_TRUE(mQuest::Inst->isCommitable("q8700"));
    EXPECT_TRUE(mgrRole::isRoleUnlock("8701"));
    EXPECT_TRUE(mgrRole::isMapUnlock("m8701"));
    // The quest's coinCount is paid at this point; the reward proper waits for the commit.
    EXPECT_EQ(coins(), before + 50);
    EXPECT_NE(saved(mgrRole::ROLE_LOCK_KEY).find("\"8701\":false"), std::string::npos);
    // The shipped levels "12" and "13" start locked behind their quests.
    EXPECT_EQ(saved(mgrRole::MAP_LOCK_KEY), R"({"12":true,"13":true,"m8701":false})");
    // Not obtained: unlocked only.
    EXPECT_FALSE(mgrRole::isRoleGetted("8701"));
    mQuest::Inst->commit("q8700", true);
    // 50 from the commitable step plus 7 from the reward. The commit must not pay the 50 again.
    EXPECT_EQ(coins(), before + 57);
}

TEST_F(RoleRoster, AnUnlockItemChangeInEitherDirectionGivesItsHeroWithoutStatistics) {
    clearStatistics();
    // Item "20" is the one that unlocks hero 1003.
    mItem::Inst->addItem("20", 1, -1);
    EXPECT_TRUE(mgrRole::isRoleGetted("1003"));
    EXPECT_TRUE(mgrRole::isRoleUnlock("1003"));
    for (const Strings& s : statistics())
        EXPECT_FALSE(s.size() > 1 && s[1] == "10021");
    // A spend triggers it as well.
    mgrRole::roleGetState.insert_or_assign("1003", false);
    mItem::Inst->subItem("20", 1, -1);
    EXPECT_TRUE(mgrRole::isRoleGetted("1003"));
    // Other kinds do nothing.
    mItem::Inst->addItem("2", 5, -1);
    // Entries are written in the order they were first added. Setting 1003 again kept its place at
    // the end, so the text can be compared whole.
    EXPECT_EQ(saved(mgrRole::ROLE_GET_KEY),
              R"({"1001":true,"300":true,"3001":true,"3002":true,"3003":true,"2012":true,"8700":true,"1003":true})");
}

TEST_F(RoleRoster, BuyingAHeroSavesBothMapsAndReportsIt) {
    clearStatistics();
    // With false the gain is reported as event 10021; with true, as for 8701 below, it stays
    // silent.
    mgrRole::getRole("1002", false);
    EXPECT_TRUE(mgrRole::isRoleGetted("1002"));
    EXPECT_EQ(saved(mgrRole::ROLE_GET_KEY),
              R"({"1001":true,"300":true,"3001":true,"3002":true,"3003":true,"2012":true,"8700":true,"1002":true})");
    // The lock record stores true for locked, so false here means that obtaining the hero also
    // unlocked it.
    EXPECT_NE(saved(mgrRole::ROLE_LOCK_KEY).find("\"1002\":false"), std::string::npos);
    bool reported = false;
    for (const Strings& s : statistics())
        if (s.size() >= 4 && s[0] == "commonEvent" && s[1] == "10021")
            reported = s[2] == "1002" && s[3] == "0";
    EXPECT_TRUE(reported);
    clearStatistics();
    mgrRole::getRole("8701", true);
    for (const Strings& s : statistics())
        EXPECT_FALSE(s.size() > 1 && s[1] == "10021");
}

TEST_F(RoleRoster, UnlockAllRoleOnlyChangesEntriesThatExist) {
    // Gives 1002 an entry that says "not obtained". Without it the call would pass the hero over,
    // as it does 1003.
    mgrRole::roleGetState.insert_or_assign("1002", false);
    mgrRole::unlockAllRole();
    for (const char* id : {"1003", "8701", "8702"})
        EXPECT_TRUE(mgrRole::isRoleUnlock(id)) << id;
    EXPECT_TRUE(mgrRole::isRoleGetted("1002"));
    // Heroes without a get entry stay not obtained.
    EXPECT_FALSE(mgrRole::isRoleGetted("1003"));
    EXPECT_FALSE(mgrRole::isRoleGetted("8702"));
    EXPECT_EQ(saved(mgrRole::ROLE_GET_KEY),
              R"({"1001":true,"300":true,"3001":true,"3002":true,"3003":true,"2012":true,"8700":true,"1002":true})");
}

TEST_F(RoleRoster, UnlockAllMapIsLostOnRestartUnlessAMapUnlockSavedIt) {
    for (bool unlockOne : {false, true}) {
        SCOPED_TRACE(unlockOne);
        mgrRole::unlockAllMap();
        EXPECT_TRUE(mgrRole::isMapUnlock("m8701"));
        // Saving one map writes the whole lock map, so the earlier unlock of all maps, until then
        // held in memory only, is stored with it.
        if (unlockOne) mgrRole::unlockMap("m_other");
        relaunchRoles();
        // In the first pass nothing was saved, and the start-up rules lock m8701 again behind its
        // quest.
        EXPECT_EQ(mgrRole::isMapUnlock("m8701"), unlockOne);
    }
    EXPECT_EQ(saved(mgrRole::MAP_LOCK_KEY), R"({"12":false,"13":false,"m8701":false,"m_other":false})");
}

TEST_F(RoleRoster, TheRecordsComeBackAfterARelaunch) {
    mgrRole::getRole("1002", false);
    mgrRole::unlockRole("8702");
    mgrRole::unlockMap("m8701");
    const std::string got = saved(mgrRole::ROLE_GET_KEY), lock = saved(mgrRole::ROLE_LOCK_KEY);
    relaunchRoles();
    EXPECT_TRUE(mgrRole::isRoleGetted("1002"));
    EXPECT_TRUE(mgrRole::isRoleUnlock("8702"));
    EXPECT_FALSE(mgrRole::isRoleUnlock("8701"));
    EXPECT_TRUE(mgrRole::isMapUnlock("m8701"));
    // Comparing the encoded maps with the texts from before the relaunch checks the order of the
    // entries as well as their values.
    EXPECT_EQ(mgrRole::encodeBoolMap(mgrRole::roleGetState), got);
    EXPECT_EQ(mgrRole::encodeBoolMap(mgrRole::roleLockState), lock);
}

// Plants one kind of damage per record: broken JSON, a number in place of a boolean, and an array
// in place of an object.
class RoleRosterBadSave : public RoleRoster {
    void customise() override {
        planted = {{mgrRole::ROLE_GET_KEY, "{not json"},
                   {mgrRole::ROLE_LOCK_KEY, R"({"1003":1})"},
                   {mgrRole::MAP_LOCK_KEY, "[true]"}};
    }
};

TEST_F(RoleRosterBadSave, UnreadableValuesGiveTheDefaultsWithoutALog) {
    EXPECT_TRUE(mgrRole::isRoleGetted("1001"));
    EXPECT_FALSE(mgrRole::isRoleGetted("1003"));
    EXPECT_FALSE(mgrRole::isRoleUnlock("1003"));
    EXPECT_FALSE(mgrRole::isMapUnlock("m8701"));
    EXPECT_EQ(logged(plat::LogLevel::Warn, "mgrRole"), 0);
    EXPECT_EQ(logged(plat::LogLevel::Error, "mgrRole"), 0);
}

// An empty prerequisite is met at once. A named one depends on the hero in play, and outside a
// battle there is none, so the answer is false.
TEST_F(RoleRoster, TowerPrerequisiteIsFreeWhenEmptyAndNeedsAHeroOutsideABattle) {
    EXPECT_TRUE(mgrRole::isTowerUnlock(""));
    EXPECT_FALSE(mgrRole::isTowerUnlock("10001"));
}

TEST_F(RoleRoster, EveryShippedHeroGetsFixedSkillsThatExistAtSomeLevels) {
    // The skill file is read straight from the assets, so the ids are checked against the data
    // itself.
    std::ifstream in(std::string(NW_ASSETS_DIR) + "/Game/cfg/skill_data.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::set<std::string> skills;
    for (const Json& s : Json::parse(text.str()))
        skills.insert(s.at("id").get<std::string>());
    for (const char* heroId : {"1001", "1002", "1003", "300"}) {
        SCOPED_TRACE(heroId);
        const db_d::role_db* row = db::get_role_db_map().get(heroId);
        ASSERT_NE(row, nullptr);
        int levels = 0;
        for (const auto& e : db::get_exp_db_map()) {
            // The hero's listId is the name of a column in the level table; the lookup by name
            // fetches that hero's skills for each level.
            const auto fixed = db_d::getField<std::vector<std::string>>(e.value, row->listId);
            if (!fixed.empty()) ++levels;
            for (const std::string& id : fixed)
                EXPECT_TRUE(skills.count(id)) << id << " at level " << e.key;
        }
        // Levels without fixed skills are allowed, but if all lists were empty the id check above
        // would never run.
        EXPECT_GE(levels, 2);
    }
}

TEST_F(RoleRoster, TowerClimbWeaponLists) {
    Strings climb;
    for (const auto& e : db::get_weapon_db_map())
        if (e.value.gid == 1) climb.push_back(e.key);
    // The expected list is collected in table order, so the call must return the weapons with gid
    // 1 in that same order.
    EXPECT_EQ(mgrRole::getPaTaWeapons(), climb);
    const Strings strong = mgrRole::getPaTaQiangHuaWeapons();
    ASSERT_FALSE(strong.empty());
    for (size_t i = 0; i < strong.size(); ++i) {
        EXPECT_TRUE(db::get_weapon_up_db_map().contains(strong[i])) << strong[i];
        // Comparing neighbours is enough to prove the whole list sorted; weapons with equal order
        // may stand either way round.
        if (i > 0) {
            EXPECT_LE(db::get_weapon_db_map().get(strong[i - 1])->order,
                      db::get_weapon_db_map().get(strong[i])->order);
        }
    }
}

} // namespace
