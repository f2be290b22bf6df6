// The tower-climb records on the fixture battle: the run saved at a free time, its text, the best
// result, the resume, and records of the wrong shape.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "battle/BattleTest.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/TaskManager.h"
#include "progression/mgrMap.h"

namespace {

using Strings = std::vector<std::string>;

// Starts a tower climb in the fixture battle, plants a wave and a game time, and checks what is
// saved and how it is read back. Two records are kept apart: `pata_data`, the run written by
// onFreeTime, and `best_data`, the result written by trySaveBestData. The tests compare the saved
// texts as well as the copies held in mgrMap. GameManager and mgrMap hold this state statically,
// so a run planted before startClimb reaches the new battle, and cases in one loop can build on
// each other.
constexpr const char* kClimbMap = "805";

constexpr const char* kClimbSkills = R"([
  {"id": "10001", "group": 1001},
  {"id": "c_8880", "group": 8880},
  {"id": "c_8881", "group": 8881}
])";

class ClimbRecords : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be tested for
        // before going on.
        if (HasFatalFailure()) return;
        nwtest::BattleFixture::useSkills(kClimbSkills);
    }
    void startClimb(const char* weapon = "8201") {
        nwtest::RunParams p;
        p.weaponId = weapon;
        ASSERT_TRUE(bf().startBattle(kClimbMap, nwtest::kBattleHero, p))
            << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        ASSERT_TRUE(GameManager::isPaTaMode);
    }
    static std::optional<std::string> saved(const char* key) { return FileRecord::getData(key); }
    // The climb's wave spawner, moved to a wave as a resumed run is.
    void atWave(int idx) {
        ASSERT_NE(gm().monCreater, nullptr);
        gm().monCreater->resetToWave(idx);
        ASSERT_EQ(gm().monCreater->curWaveIdx(), idx);
    }
};

TEST_F(ClimbRecords, AFreeTimeSavesTheRunWithItsMembersInOrderAndTheTimeRounded) {
    struct Case {
        float time;
        const char* text;
    };
    // 0.125 and 0.375 are exact in binary, so they are true halves: 12.5 hundredths go to 12 and
    // 37.5 to 38. A whole number keeps one decimal.
    const Case cases[] = {
        {0.125f, "0.12"}, // an exact half goes to the even neighbour
        {0.375f, "0.38"},
        {61.239f, "61.24"},
        {7.0f, "7.0"},
    };
    startClimb();
    Hero& h = *bf().hero();
    ASSERT_TRUE(h.addSkill("c_8880"));
    ASSERT_TRUE(h.addSkill("c_8881"));
    h.setReviveValue(2);
    atWave(5);
    ASSERT_TRUE(gm().monCreater->canSaveWave());
    std::string skills;
    // The hero may hold skills besides the two added here, so the expected list is built from the
    // hero's own. The check after it proves that the two stand side by side in the order added.
    for (const auto& s : h.skillList)
        skills += (skills.empty() ? "\"" : ",\"") + s->getId() + "\"";
    ASSERT_NE(skills.find("\"c_8880\",\"c_8881\""), std::string::npos) << skills;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameManager::gameTime = c.time;
        gm().onFreeTime(true);
        const std::string expected = R"({"heroId":"8001","weaponId":"8201","skills":[)" + skills +
                                     R"(],"reviveCount":2,"curWave":5,"gameTime":)" + c.text + "}";
        EXPECT_EQ(saved("pata_data"), std::optional<std::string>(expected));
        ASSERT_TRUE(mgrMap::pata_data);
        EXPECT_EQ(mgrMap::pata_data->curWave, 5);
        EXPECT_EQ(mgrMap::pata_data->reviveCount, 2);
    }
    // A wave that may not be saved leaves the run as it was.
    const auto before = saved("pata_data");
    // Wave 6 is refused where wave 5 was accepted, so the text must still hold wave 5.
    atWave(6);
    ASSERT_FALSE(gm().monCreater->canSaveWave());
    gm().onFreeTime(true);
    EXPECT_EQ(saved("pata_data"), before);
}

TEST_F(ClimbRecords, TheBestResultKeepsTheHighestWaveInTheLeastTime) {
    struct Case {
        const char* name;
        int wave;
        float time;
        int bestWave, bestTime;
        bool saves;
    };
    // The rows run in order against the best left by the row before. The wave is compared first,
    // the time only when the waves are equal, and the time is cut to whole seconds: 95.9 is kept
    // as 95.
    const Case cases[] = {
        {"a first wave", 0, 40.7f, 0, 0, false}, // wave 0 in more time than the fresh record
        {"a higher wave", 3, 95.9f, 3, 95, true},
        {"the same wave in more time", 3, 120.0f, 3, 95, false},
        {"the same wave in less time", 3, 80.2f, 3, 80, true},
        {"a lower wave in less time", 2, 10.0f, 3, 80, false},
        {"a higher wave in more time", 4, 300.5f, 4, 300, true},
    };
    startClimb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = saved("best_data");
        atWave(c.wave);
        GameManager::gameTime = c.time;
        mgrMap::trySaveBestData();
        EXPECT_EQ(mgrMap::bestData.wave, c.bestWave);
        EXPECT_EQ(mgrMap::bestData.gameTime, c.bestTime);
        if (c.saves)
            EXPECT_EQ(saved("best_data"), "{\"wave\":" + std::to_string(c.bestWave) +
                                              ",\"gameTime\":" + std::to_string(c.bestTime) + "}");
        else
            EXPECT_EQ(saved("best_data"), before);
    }
}

TEST_F(ClimbRecords, ASavedRunIsResumedAtItsWaveTimeSkillsAndRevives) {
    // The run is planted in memory before the climb starts, because the start is what resumes it.
    mgrMap::pata_data = PaTaData{"8001", "8201", {"c_8881", "c_8880"}, 1, 10, 250.5f};
    startClimb();
    // The start may already have let some time pass, hence at least 250.5.
    EXPECT_GE(GameManager::gameTime, 250.5f);
    ASSERT_NE(gm().monCreater, nullptr);
    EXPECT_EQ(gm().monCreater->curWaveIdx(), 10);
    EXPECT_FALSE(gm().monCreater->isFreeTime());
    Hero& h = *bf().hero();
    EXPECT_TRUE(h.containsSkill("c_8880"));
    EXPECT_TRUE(h.containsSkill("c_8881"));
    EXPECT_EQ(h.reviveValue(), 1);
}

TEST_F(ClimbRecords, RecordsOfTheWrongShapeGiveNoRunAndTheFreshBest) {
    struct Case {
        const char* text;
        bool run;
    };
    // The rows between the valid one and the last two have one member of the wrong type each. The
    // game time may be a fraction, the revive count may not.
    const Case runs[] = {
        {R"({"heroId":"1","weaponId":"2","skills":["a"],"reviveCount":1,"curWave":5,"gameTime":3.5})", true},
        {R"({"heroId":1,"weaponId":"2","skills":[],"reviveCount":1,"curWave":5,"gameTime":3.5})", false},
        {R"({"heroId":"1","weaponId":"2","skills":"a","reviveCount":1,"curWave":5,"gameTime":3.5})", false},
        {R"({"heroId":"1","weaponId":"2","skills":[],"reviveCount":1.5,"curWave":5,"gameTime":3.5})", false},
        {R"({"heroId":"1","weaponId":"2","skills":[],"reviveCount":1,"curWave":5,"gameTime":"x"})", false},
        {"[1,2]", false},
        {"broken", false},
    };
    // The valid row comes first, so the row after it also shows that a bad record clears a run
    // loaded earlier.
    for (const Case& c : runs) {
        SCOPED_TRACE(c.text);
        FileRecord::setData("pata_data", c.text);
        mgrMap::loadRecord();
        EXPECT_EQ(mgrMap::pata_data.has_value(), c.run);
    }
    ASSERT_TRUE(mgrMap::decodePaTa(runs[0].text));
    EXPECT_EQ(mgrMap::decodePaTa(runs[0].text)->skills, Strings{"a"});
    for (const char* text : {R"({"wave":"3","gameTime":5})", R"({"wave":3,"gameTime":5.5})", "{", "4"}) {
        SCOPED_TRACE(text);
        FileRecord::setData("best_data", text);
        mgrMap::loadRecord();
        EXPECT_EQ(mgrMap::bestData.wave, 0);
        EXPECT_EQ(mgrMap::bestData.gameTime, 0);
    }
    // A good record at the end shows that the zeros above came from refusing the texts, not from a
    // key that isn't read.
    FileRecord::setData("best_data", R"({"wave":3,"gameTime":5})");
    mgrMap::loadRecord();
    EXPECT_EQ(mgrMap::bestData.wave, 3);
    EXPECT_EQ(mgrMap::bestData.gameTime, 5);
}

TEST_F(ClimbRecords, StartingAClimbOpensTheBattleHudWithItsLoadingTask) {
    // The climbing map is a shipped row.
    CfgLoader::reset();
    ASSERT_TRUE(CfgLoader::initFromFile(std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json"));
    // Values other than the expected ones are set first, so that the resets checked below can be
    // seen.
    GameManager::isSuper = true;
    GameManager::coinAdd = 3;
    mgrMap::startPaTaGame(nwtest::kBattleHero, "8201");
    ASSERT_TRUE(GameManager::Inst);
    EXPECT_EQ(GameManager::mapId(), "100");
    EXPECT_TRUE(GameManager::isPaTaMode);
    EXPECT_FALSE(GameManager::isSuper);
    EXPECT_FLOAT_EQ(GameManager::coinAdd, 1);
    EXPECT_FLOAT_EQ(GameManager::moveSpeedAdd, 1);
    EXPECT_FLOAT_EQ(GameManager::monHpAdd, 1);
    EXPECT_EQ(GameManager::heroId, nwtest::kBattleHero);
    EXPECT_EQ(GameManager::weaponId, "8201");
    const auto opened = Seams::callsOf("PanelGame");
    ASSERT_EQ(opened.size(), 1u);
    // The cast throws unless the argument is exactly this shared_ptr type, and a null pointer
    // fails the check.
    EXPECT_TRUE(std::any_cast<std::shared_ptr<TaskManager>>(opened[0].args.at(0)));
}

} // namespace
