// Every record of the skill, role, map and weapon-level managers written through the managers on
// one launch is read back by the next: the start-up plan's own creators make the managers, and the
// engine reset between launches leaves nothing of the first launch in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/StartupPlan.h"
#include "battle/GameManager.h"
#include "combat/MonsterCreater.h"
#include "core/FileRecord.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "progression/mgrWeapon.h"
#include "support/progression/ProgressionFixture.h"

namespace {

const char* const kKeys[] = {"skill_lock_state", "skill_use_state",  "role_get_state",    "role_lock_state",
                             "map_lock_state",   "up_unlock_state",  "finish_anim_state", "pata_data",
                             "best_data",        "weapon_level_data"};

class RosterRelaunch : public nwtest::ProgressionFixture {
  protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        startManagers();
    }
    // The start-up plan's managers on this launch's Main, then their first frame.
    void startManagers() {
        const std::vector<std::string> made = StartupPlan::run(StartupPlan::managers(), *root);
        for (const char* name : {"mgrSkill", "mgrRole", "mgrMap", "mgrWeapon"})
            ASSERT_NE(std::find(made.begin(), made.end(), name), made.end()) << name;
        step();
    }
    // A skill that a quest unlocks, else any catalogue id (the lock is stored either way).
    static std::string questSkill() {
        for (const auto& e : db::get_quest_db_map())
            if (!e.value.skillId.empty()) return e.value.skillId;
        return "12001";
    }
    // A tower-climb director at a wave and a time, as the climb saves its run.
    void climbAt(int wave, float time) {
        GameManager::heroId = "1001";
        GameManager::weaponId = "1002";
        GameManager::setMapId(mgrMap::PATA_MAP_ID);
        GameManager::create();
        ASSERT_NE(GameManager::Inst, nullptr);
        // The climb's own wave spawner, resumed at the wave.
        auto spawner = std::make_shared<MonsterCreater>(nullptr, mgrMap::PATA_MAP_ID, nullptr);
        spawner->resetToWave(wave);
        ASSERT_EQ(spawner->curWaveIdx(), wave);
        GameManager::Inst->monCreater = spawner;
        GameManager::gameTime = time;
    }
    void endClimb() {
        if (GameManager::Inst) GameManager::Inst->monCreater = nullptr;
        GameManager::destroy();
        step();
    }
};

TEST_F(RosterRelaunch, EveryRecordWrittenThroughTheManagersIsReadBack) {
    const std::string skill = questSkill();
    mgrSkill::unlockSkill(skill);
    mgrSkill::useSkill(101);
    mgrSkill::useSkill(204);
    mgrRole::getRole("1002", true);
    mgrRole::unlockRole("1003");
    mgrRole::unlockMap("1");
    mgrRole::lvup("1");
    mgrRole::lvup("1");
    mgrRole::lvup("4");
    mgrMap::playFninshAnim("1");
    mgrWeapon::lvup("1001");
    mgrWeapon::lvup("1001");
    mgrWeapon::lvup("1003");
    climbAt(5, 200.25f);
    mgrMap::trySaveBestData();
    mgrMap::savePaTaData();
    endClimb();

    std::vector<std::string> written;
    for (const char* key : kKeys) {
        const auto text = FileRecord::getData(key);
        ASSERT_TRUE(text && !text->empty()) << key;
        written.push_back(*text);
    }
    EXPECT_EQ(written[1], "[101,204]");
    EXPECT_EQ(written[5], "{\"1\":2,\"4\":1}");
    EXPECT_EQ(written[6], "{\"1\":1}");
    EXPECT_EQ(written[7], "{\"heroId\":\"1001\",\"weaponId\":\"1002\",\"skills\":[],\"reviveCount\":0,"
                          "\"curWave\":5,\"gameTime\":200.25}");
    EXPECT_EQ(written[8], "{\"wave\":5,\"gameTime\":200}");
    EXPECT_EQ(written[9], "{\"1001\":3,\"1003\":2}");

    relaunch(0, 0);
    // Nothing of the first launch is left in memory before the managers start.
    EXPECT_TRUE(mgrSkill::skillUseState.empty());
    EXPECT_TRUE(mgrRole::upUnlockState.empty());
    EXPECT_TRUE(mgrRole::roleGetState.empty());
    EXPECT_TRUE(mgrMap::finish_anim_state.empty());
    EXPECT_FALSE(mgrMap::pata_data.has_value());
    EXPECT_EQ(mgrMap::bestData.wave, 0);
    EXPECT_TRUE(mgrWeapon::weapon_level_data.empty());
    startManagers();

    auto lock = mgrSkill::skillLockState.find(skill);
    ASSERT_NE(lock, mgrSkill::skillLockState.end());
    EXPECT_FALSE(lock->second);
    EXPECT_EQ(mgrSkill::skillUseState, (std::vector<int>{101, 204}));
    EXPECT_TRUE(mgrRole::isRoleGetted("1002"));
    EXPECT_TRUE(mgrRole::isRoleUnlock("1003"));
    auto map = mgrRole::mapLockState.find("1");
    ASSERT_NE(map, mgrRole::mapLockState.end());
    EXPECT_FALSE(map->second);
    EXPECT_EQ(mgrRole::getUpLevel("1"), 2);
    EXPECT_EQ(mgrRole::getUpLevel("4"), 1);
    EXPECT_TRUE(mgrMap::isFinishAnimPlayed("1"));
    EXPECT_FALSE(mgrMap::isFinishAnimPlayed("100"));
    ASSERT_TRUE(mgrMap::pata_data.has_value());
    EXPECT_EQ(mgrMap::pata_data->heroId, "1001");
    EXPECT_EQ(mgrMap::pata_data->weaponId, "1002");
    EXPECT_EQ(mgrMap::pata_data->curWave, 5);
    EXPECT_FLOAT_EQ(mgrMap::pata_data->gameTime, 200.25f);
    EXPECT_EQ(mgrMap::bestData.wave, 5);
    EXPECT_EQ(mgrMap::bestData.gameTime, 200);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1001"), 3);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1003"), 2);
    EXPECT_EQ(mgrWeapon::getWeaponLevel("1002"), 1);

    // Reading back rewrote nothing.
    for (size_t i = 0; i < std::size(kKeys); ++i)
        EXPECT_EQ(FileRecord::getData(kKeys[i]).value_or(""), written[i]) << kKeys[i];
}

} // namespace
