// The battle director's life: creation, the preload list, the build-up, the stage statistics and
// the deferred tear-down, on the fixture's rows and stand-ins.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/StartupPlan.h"
#include "battle/BattleSeams.h"
#include "battle/BattleTest.h"
#include "battle/CameraController.h"
#include "battle/EntityTower.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/MonsterCreater.h"
#include "combat/Movers.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"

namespace {

using nwtest::kBattleHero;
using nwtest::kBattleMap;
using nwtest::kTaFangMap;

constexpr const char* kWalker = "Assets/Game/res/prefab/role/Walker.prefab";
constexpr const char* kDead = "Assets/Game/res/prefab/effect/StandInDead.prefab";

class BattleDirector : public nwtest::BattleTest {
  protected:
    // Prefixes each key with its kind, so one vector comparison checks kind, key and order
    // together.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& item : gm().preloadList())
            out.push_back(std::string(item.sprite ? "sprite " : "template ") + item.key);
        return out;
    }
    // Looks for a part of a line, so the tests need not spell out the whole message.
    bool logged(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(BattleDirector, StartsTheFixtureBattleWithItsHero) {
    start();
    ASSERT_NE(GameManager::Inst, nullptr);
    EXPECT_TRUE(GameManager::isStart);
    ASSERT_NE(bf().hero(), nullptr);
    EXPECT_EQ(MoveBase::hero(), &gm().hero->entity());
    EXPECT_TRUE(plat::Physics2D::get().autoSimulation());
    // The camera follows the hero and stood on it at once.
    CameraController* ctrl = gm().cameraCtrl.get();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->currentHero.inst(), &gm().hero->entity());
    EXPECT_EQ(ctrl->curMaskAlpha, 0.0f);
    const float t0 = GameManager::gameTime;
    bf().frames(30);
    // Thirty frames make 0.5 s, so the fixture steps at 60 frames a second. The frame counts in
    // the tests below rest on that.
    EXPECT_NEAR(GameManager::gameTime - t0, 0.5f, 1e-3f);
}

TEST_F(BattleDirector, PreloadsTheFixtureMapsAssetsInOrderAndMissingOnesDoNotStopTheLoad) {
    ASSERT_TRUE(bf().create(kBattleMap, kBattleHero));
    // Repeats are part of the expected list: Walker appears four times, because the list names an
    // asset again for each row that uses it instead of merging equal keys.
    std::vector<std::string> expected = {
        "template Assets/Game/res/prefab/role/HeroContainer.prefab",
        "template Assets/Game/res/prefab/Arrow.prefab",
        "template Assets/Game/res/prefab/Tile.prefab",
        "template Assets/Game/res/prefab/ItemSkill.prefab",
        "sprite Assets/Game/res/sprite/map/bg_belltower.png",
        "template Assets/Game/res/prefab/map/Open.prefab",
        std::string("template ") + kWalker,                   // the hero
        "template Assets/Game/res/prefab/effect/Fire.prefab", // the effect views roles nest
        "template Assets/Game/res/prefab/effect/Ele.prefab",
        "template Assets/Game/res/prefab/effect/Cold.prefab",
        "template Assets/Game/res/prefab/effect/hudun.prefab",
        std::string("template ") + kWalker, // 8101 of the wave
        std::string("template ") + kDead,
        std::string("template ") + kWalker, // 8102 of the group, which names a wave of its own
        "template Assets/Game/res/prefab/role/Broken.prefab",
        std::string("template ") + kWalker,
        std::string("template ") + kDead,
    };
    // Then the templates of every bullet row and every weapon row, in table order.
    for (const auto& e : db::get_bullet_db_map())
        if (!e.value.prefab.empty()) expected.push_back("template " + e.value.prefab);
    for (const auto& e : db::get_weapon_db_map())
        if (!e.value.prefab.empty()) expected.push_back("template " + e.value.prefab);
    // Compared before anything is loaded, so this checks the plan itself. The load and its missing
    // file follow separately.
    EXPECT_EQ(keys(), expected);
    // The dead effect is not shipped with the fixture: the load goes on.
    ASSERT_TRUE(bf().preload());
    gm().startGame();
    // The battle does not have to be running when startGame returns, so the test steps frames
    // until the flag is set.
    EXPECT_TRUE(bf().framesUntil([] { return GameManager::isStart; }));
    EXPECT_TRUE(logged("StandInDead.prefab"));
}

TEST_F(BattleDirector, OnlyTheLibraryMapAddsTheLibraryAssets) {
    struct Case {
        const char* map;
        bool library;
    };
    for (const Case& c : {Case{"2", true}, Case{kBattleMap, false}, Case{"3", false}}) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(bf().create(c.map, kBattleHero));
        int found = 0;
        // Both spellings are searched because the asset paths differ in case; a key that held both
        // would still count once.
        for (const std::string& k : keys())
            if (k.find("tushuguan") != std::string::npos || k.find("TuShuGuan") != std::string::npos) ++found;
        EXPECT_EQ(found, c.library ? 4 : 0);
        // The director has to be gone before the next row, since a create while one exists is
        // refused.
        bf().endBattle();
        ASSERT_EQ(GameManager::Inst, nullptr);
    }
}

TEST_F(BattleDirector, StageStartAndEndReachTheSdkWithTheStatisticsIdOfTheMode) {
    struct Case {
        bool isSuper;
        const char* id;
    };
    // The super mode reports the same stage under an id 1000 higher, 801 against 1801. The vector
    // comparison also fixes the order, start before completion, and allows no repeated report.
    for (const Case& c : {Case{false, "801"}, Case{true, "1801"}}) {
        SCOPED_TRACE(c.id);
        // Statistics are cleared per row, otherwise the second mode would also see the reports of
        // the first.
        bf().clearStatistics();
        nwtest::RunParams params;
        params.isSuper = c.isSuper;
        start(params);
        bf().endBattle();
        bf().frames(2);
        std::vector<std::string> seen;
        // The size check comes first because shorter records exist or may be added, and the three
        // fields are indexed right after it.
        for (const auto& s : bf().statistics())
            if (s.size() >= 3 && (s[0] == "levelStart" || s[0] == "levelComplete"))
                seen.push_back(s[0] + " " + s[1] + " " + s[2]);
        EXPECT_EQ(seen, (std::vector<std::string>{std::string("levelStart ") + c.id + " 0",
                                                  std::string("levelComplete ") + c.id + " 0"}));
    }
}

TEST_F(BattleDirector, DestructionWaitsForTheEndOfTheFrame) {
    start();
    GameManager::killCount = 7;
    bf().frames(10);
    const float played = GameManager::gameTime;
    // A listener of the same frame still sees the director.
    bool sawDirector = false;
    KVEventDispatcher::CommonLisener owner;
    KVEventDispatcher::RegisterEvent(MSG::GAME_FINISH, &owner,
                                     [&](const std::any&) { sawDirector = GameManager::Inst != nullptr; });
    GameManager* first = GameManager::Inst;
    // This call marks the director for removal. Inst stays set until the frame ends, which the
    // immediate dispatch below relies on.
    GameManager::destroy();
    // The immediate form runs the listener inside this call, so the flag can be checked before a
    // frame passes.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_FINISH);
    EXPECT_TRUE(sawDirector);
    // A create while the object is still there does nothing.
    GameManager::create();
    EXPECT_EQ(GameManager::Inst, first);
    EXPECT_TRUE(logged("GameManager.create: a director exists already"));
    // One frame is enough to finish the removal: the director, the hero reference, the weapon id
    // and the scene object all go together.
    bf().frames(1);
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_EQ(MoveBase::hero(), nullptr);
    EXPECT_TRUE(GameManager::weaponId.empty());
    // The finished run's numbers stay for the result screens.
    EXPECT_EQ(GameManager::killCount, 7);
    EXPECT_FLOAT_EQ(GameManager::gameTime, played);
    EXPECT_EQ(plat::Engine::get().world().find("GameManager"), nullptr);
    // A new battle can start.
    start();
    EXPECT_NE(GameManager::Inst, nullptr);
    // The counters that survived the tear-down are cleared by the next creation, not by the
    // destruction.
    EXPECT_EQ(GameManager::killCount, 0);
}

TEST_F(BattleDirector, ASecondCreateKeepsTheRunningBattle) {
    start();
    GameManager* first = GameManager::Inst;
    // A value that a real creation would reset to 0, so finding 3 afterwards shows that the second
    // call stopped before touching the run.
    GameManager::killCount = 3;
    GameManager::create();
    EXPECT_EQ(GameManager::Inst, first);
    EXPECT_EQ(GameManager::killCount, 3);
    EXPECT_TRUE(GameManager::isStart);
}

TEST_F(BattleDirector, AMapWithoutARowMakesNoDirectorAndTheLaterCallsDoNothing) {
    EXPECT_FALSE(bf().create("no_such_map", kBattleHero));
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_TRUE(logged("map_db has no row [no_such_map]"));
    EXPECT_EQ(GameManager::mapDb, nullptr);
    EXPECT_FALSE(GameManager::isTaFangMode);
    // With no director, these calls must return quietly. The frames after them would expose a
    // removal or a pause that had been queued all the same.
    GameManager::destroy();
    GameManager::pause(PauseFlag::zan_ting);
    GameManager::resume(PauseFlag::zan_ting);
    bf().frames(3);
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_EQ(plat::Engine::get().world().find("GameManager"), nullptr);
}

TEST_F(BattleDirector, AHeroIdWithoutARowStartsNoBattle) {
    // Creation succeeds because the map row exists. The unknown hero is reported by the time the
    // preload has run, and the start is then refused.
    ASSERT_TRUE(bf().create(kBattleMap, "no_such_hero"));
    ASSERT_TRUE(bf().preload());
    EXPECT_TRUE(logged("role_db has no row [no_such_hero]"));
    gm().startGame();
    // Half a second of frames, so a start that was merely delayed would also be noticed.
    bf().frames(30);
    EXPECT_FALSE(GameManager::isStart);
    EXPECT_EQ(gm().hero, nullptr);
    // The refusal comes before the build-up, so neither a map nor a hero is left half made.
    EXPECT_EQ(gm().map, nullptr);
    EXPECT_TRUE(Seams::callsOf("Hero").empty());
    EXPECT_TRUE(logged("the battle does not start"));
}

TEST_F(BattleDirector, CreationResetsTheRunFromTheMapRow) {
    // Leftovers of an earlier run are planted in the static fields first. Without them the zero
    // checks below could pass on a creation that resets nothing.
    GameManager::totalCoin = 50;
    GameManager::pauseFlag = PauseFlag::zan_ting;
    GameManager::isStart = true;
    // Read back below as adRevieveCount, so creation is expected to copy this limit into the
    // revives left instead of clearing it.
    GameManager::maxRevieveCount = 3;
    ASSERT_TRUE(bf().create(kBattleMap, kBattleHero));
    EXPECT_EQ(GameManager::totalCoin, 0);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_FALSE(GameManager::isStart);
    // Starting experience comes from the map row, so it is 3 and not 0, while the level begins at
    // 1.
    EXPECT_FLOAT_EQ(GameManager::curExp, 3); // initExp
    EXPECT_EQ(GameManager::curExpLevel, 1);
    EXPECT_FLOAT_EQ(GameManager::maxExp, 12); // the curve's entry 1
    EXPECT_EQ(GameManager::adRevieveCount, 3);
    EXPECT_EQ(GameManager::max_random_mon_count, 200);
    EXPECT_FALSE(gm().gameOverRequested);
    EXPECT_EQ(callCount("Panel_guanxingdianji.startGameTime"), 1u);
    EXPECT_TRUE(TowerPower::towerList.empty());
    // The run's recruitable heroes are drawn.
    EXPECT_TRUE(mgrRole::zhaomuRoleList.has_value());
}

TEST_F(BattleDirector, TheExperienceCurveFollowsTheMapsColumnUntilTheLastRow) {
    struct Case {
        const char* map;
        int level;
        float need;
    };
    // The first map has entries for levels 0 to 2. Level 3 lies past the end and level -1 before
    // the start, and both answer -1, as does a map whose column is missing.
    const std::vector<Case> cases = {
        {kBattleMap, 0, 5},  {kBattleMap, 1, 12},  {kBattleMap, 2, 20},
        {kBattleMap, 3, -1}, {kBattleMap, -1, -1}, {kTaFangMap, 1, 15}, // the second column
        {"803", 1, -1},                                                 // a column that is not there
    };
    for (const Case& c : cases) {
        // The map id goes first, because the reset picks the experience column that belongs to the
        // current map.
        GameManager::setMapId(c.map);
        mgrSkill::resetGameState();
        EXPECT_FLOAT_EQ(mgrSkill::getExpValue(c.level), c.need) << c.map << " " << c.level;
    }
    // The missing column leaves a log line that names its key, value9, besides the -1.
    EXPECT_TRUE(logged("找不到经验表的key:value9"));
}

TEST_F(BattleDirector, TowerDefenceBuildsTheBaseAndTheGiftAddsExperienceAndASkill) {
    // Pretends that goods "3" were bought once and nothing else was, which is what switches the
    // gift on.
    Seams::battle.mgrStore_getBuyCount = [](const std::string& goods) { return goods == "3" ? 1 : 0; };
    // The skill rows are in place before the battle starts, since the gift looks for its skill
    // during the start.
    nwtest::BattleFixture::useSkills(R"([{"id": "930_0", "group": 930}])");
    ASSERT_TRUE(bf().startBattle(kTaFangMap, kBattleHero));
    EXPECT_TRUE(GameManager::isTaFangMode);
    EXPECT_FLOAT_EQ(GameManager::curExp, 303);
    EXPECT_FLOAT_EQ(GameManager::curDiamond, 10);
    ASSERT_NE(bf().hero(), nullptr);
    EXPECT_TRUE(bf().hero()->containsSkill("930_0"));
    // The fixture's map names no wall: no base and no shop.
    EXPECT_EQ(gm().wall, nullptr);
    EXPECT_EQ(gm().shop, nullptr);
    EXPECT_NE(gm().monCreaterDayNight, nullptr);
}

TEST_F(BattleDirector, ThePendingQuestMonsterGetsItsNoticeTenSecondsIn) {
    ASSERT_TRUE(bf().create(kBattleMap, kBattleHero));
    ASSERT_TRUE(bf().preload());
    GameManager::QuestMonster qm;
    // The time is in seconds: 600 is what the notice text turns into 10 minutes.
    qm.time = 600;
    qm.monsterId = nwtest::kBattleMonster;
    // Set between the preload and the start, so the director already holds it when the battle
    // begins.
    gm().questMonster = qm;
    std::vector<std::string> tips;
    KVEventDispatcher::CommonLisener owner;
    KVEventDispatcher::RegisterEvent(MSG::GAME_TIP, &owner, [&](const std::any& a) {
        if (const auto* s = std::any_cast<std::string>(&a)) tips.push_back(*s);
    });
    gm().startGame();
    // Nine seconds pass without a notice. Two more reach eleven, past the tenth second, and the
    // exact vector shows that it came once.
    bf().frames(60 * 9);
    EXPECT_TRUE(tips.empty());
    bf().frames(60 * 2);
    EXPECT_EQ(tips, (std::vector<std::string>{"首领将在10分钟后出现"}));
}

TEST_F(BattleDirector, SettingsAreOnUntilStoredOffAndTheStartUpCallReadsThem) {
    struct Case {
        const char* key;
        bool (*get)();
        void (*set)(bool);
    };
    // Pairs each storage key with its getter and setter, so one loop covers the four settings in
    // the same way.
    const std::vector<Case> cases = {
        {"game_effect", &GameManager::bEffect, &GameManager::setBEffect},
        {"joystick", &GameManager::bJoyStick, &GameManager::setBJoyStick},
        {"damagenumber", &GameManager::bDamageNumber, &GameManager::setBDamageNumber},
        {"firstgame", &GameManager::isFirstGame, &GameManager::setIsFirstGame},
    };
    ASSERT_TRUE(StartupPlan::call("GameManager.initSetting", bf().root));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(c.get());
        // Switching off must change the live value and also store "0"; both are checked because
        // the start-up call reads the stored one.
        c.set(false);
        EXPECT_FALSE(c.get());
        EXPECT_EQ(FileRecord::getData(c.key).value_or(""), "0");
    }
    // Anything but "0" reads as on.
    FileRecord::setData("joystick", "yes");
    // Reads the stored values again: "yes" turns the joystick on, while the settings stored as "0"
    // stay off.
    GameManager::initSetting();
    EXPECT_TRUE(GameManager::bJoyStick());
    EXPECT_FALSE(GameManager::bEffect());
    EXPECT_FALSE(GameManager::isFirstGame());
}

TEST_F(BattleDirector, TearDownEmptiesTheListsAndDisposesTheSpawners) {
    start();
    // Without day/night rows there is no second spawner.
    EXPECT_EQ(gm().monCreaterDayNight, nullptr);
    // A shared copy keeps the spawner alive after the director is gone, so its disposed state can
    // still be examined.
    std::shared_ptr<IBattleSpawner> wave = gm().monCreater;
    ASSERT_NE(wave, nullptr);
    ASSERT_FALSE(wave->isStop());
    IBattleMonster* m = bf().spawnMonster(nwtest::kBattleMonster, {2, 0});
    ASSERT_NE(m, nullptr);
    // One living monster makes the later 0 meaningful: the tear-down has to count it out.
    EXPECT_EQ(GameManager::totalMonsterCount, 1);
    bf().endBattle();
    EXPECT_EQ(GameManager::totalMonsterCount, 0);
    // Disposed: stopped with its pending items back in their pool.
    EXPECT_TRUE(wave->isStop());
    // The reference cast throws if the spawner is of another type, so a wrong type fails the test
    // instead of being read as an empty list.
    EXPECT_TRUE(dynamic_cast<MonsterCreater&>(*wave).createList().empty());
    EXPECT_EQ(GameManager::Inst, nullptr);
}

TEST_F(BattleDirector, AShakeStartsFromTheCamerasRestAlsoOverARunningOne) {
    start();
    plat::SceneObject* cam = gm().gameCameraGo.get();
    ASSERT_NE(cam, nullptr);
    // The camera is moved off its rest first. A shake that took its current place as the origin
    // would end here instead of at zero.
    cam->transform().setLocalPosition({0.3f, -0.2f, 0});
    gm().shake(1.0f, 0.5f, 10);
    bf().frames(10);
    EXPECT_NE(cam->transform().localPosition(), plat::Vec3(0, 0, 0));
    // Starts after about 0.17 s, while the first shake is still running. The 40 frames in all make
    // about 0.67 s, less than the 1.0 given to the first shake, so a first shake left alive would
    // still move the camera at the end.
    gm().shake(0.2f, 0.5f, 10);
    bf().frames(30);
    // The second shake killed the first and ended where both started.
    EXPECT_EQ(cam->transform().localPosition(), plat::Vec3(0, 0, 0));
}

TEST_F(BattleDirector, APhotoIsTakenAtTheEndOfTheFrameWithOrWithoutACallback) {
    start();
    int answers = 0;
    gm().takePhoto([&answers](std::shared_ptr<plat::Texture>) { ++answers; });
    // A null callback still takes its photo: two captures are expected in the end but one answer.
    gm().takePhoto(nullptr);
    // Checked before a frame passes, to show that the request is put off and not carried out
    // inside the call.
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(callCount("captureScreen"), 0u);
    bf().frames(1);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(callCount("captureScreen"), 2u);
}

} // namespace
