// Wave boundaries, kills, goal commits and the end of a run: which screen a game over asks for,
// that a run ends once, and the timers the director owns.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/Monster.h"
#include "combat/MonsterCreater.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "progression/mGoal.h"
#include "progression/mgrMap.h"

namespace {

// Plays battles up to their end and checks what they leave behind: the screens asked for, goal
// values, spawners and surviving monsters. Screens are not opened; Seams records the requests, and
// the tests count those since the last clearCalls. The mark that a run is over belongs to the
// director, so endBattle followed by a new start gives a fresh run, while kills, coins and game
// time are static members of GameManager. Delays are played out in frames, 60 to the second. Some
// tests replace a Seams entry to decide an answer or to catch a call.
constexpr const char* kDayNightMap = "804";
constexpr const char* kClimbMap = "805";

class RunEnd : public nwtest::BattleTest {
  protected:
    // The boxed values of the game-over requests, in order.
    static std::vector<bool> gameOvers() {
        // The value is true for a win. The cast demands a boxed bool exactly and throws on any
        // other type, so a changed argument fails the test instead of being converted.
        std::vector<bool> out;
        for (const SeamCall& c : Seams::callsOf("Panel_gameover"))
            out.push_back(std::any_cast<bool>(c.args.at(0)));
        return out;
    }
    static size_t revives() { return Seams::callsOf("Panel_fuhuo").size(); }
    Hero& hero() { return *bf().hero(); }
    IBattleMonster* spawn(const char* id, MonsterCreateFrom from,
                          MonsterMoveType move = MonsterMoveType::Follow) {
        // A failed spawn is passed on as null with nothing set, so callers check the pointer
        // before using it.
        IBattleMonster* m = bf().spawnMonster(id, {2, 1});
        if (m) {
            m->setCreateFrom(from);
            m->setMoveType(move, {});
        }
        return m;
    }
    static bool heroSimulated(Hero& h) { return h.view()->getComponent<plat::Body2D>()->simulated(); }
    // The day/night spawner moved on to day `idx`; the calls of its boundaries are forgotten.
    void toDay(int idx) {
        // The cast is null when the map has no day/night spawner, so this works only on the maps
        // that have one.
        auto* days = dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get());
        ASSERT_NE(days, nullptr);
        // Days are passed one at a time, so each boundary takes effect on the way. The loop only
        // goes forward: a day that is already behind leaves it at once and fails the comparison
        // after it.
        while (days->curWaveIdx() < idx)
            days->nextWave();
        ASSERT_EQ(days->curWaveIdx(), idx);
        Seams::clearCalls();
    }
};

TEST_F(RunEnd, GameOverAsksForTheReviveScreenOnlyWhileARevivesLeft) {
    struct Case {
        const char* name;
        bool suc;
        int freeRevives;
        int advertRevives;
        bool advertActive;
        size_t reviveScreens;
        std::vector<bool> gameOver;
    };
    // A loss uses the free revive first; an advert revive needs both a count above 0 and a ready
    // advert. When a revive screen is asked for, no game over follows, hence the empty lists. A
    // win ignores revives altogether, even with both kinds left.
    const std::vector<Case> cases = {
        {"win", true, 1, 2, true, 0, {true}},
        {"free revive", false, 1, 0, false, 1, {}},
        {"advert revive", false, 0, 2, true, 1, {}},
        {"advert not ready", false, 0, 2, false, 0, {false}},
        {"no advert revive left", false, 0, 0, true, 0, {false}},
        {"neither", false, 0, 0, false, 0, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        Seams::clearCalls();
        // Answers for the one point the revive uses, spelled as the code asks for it; every other
        // point reads as not ready.
        Seams::battle.mgrAdv_getActive = [&c](const std::string& point) {
            return point == "revieve" && c.advertActive;
        };
        hero().setReviveValue(c.freeRevives);
        GameManager::adRevieveCount = c.advertRevives;
        gm().gameOver(c.suc);
        EXPECT_EQ(revives(), c.reviveScreens);
        EXPECT_EQ(gameOvers(), c.gameOver);
        // Ends the director together with its mark that the run is over, which would otherwise
        // silence the next case.
        bf().endBattle();
    }
}

TEST_F(RunEnd, GameOverWritesTheRunEndLine) {
    start();
    GameManager::killCount = 4;
    GameManager::totalCoin = 25;
    GameManager::gameTime = 12.5f;
    gm().gameOver(true);
    // Only the kills, coins and game time are set above; map, hero, experience and health are what
    // the fixture's battle starts with. Fractions are written with four decimals, so 12.5 becomes
    // 12.5000.
    EXPECT_TRUE(
        log.contains("run end: map=801 hero=8001 gameTime=12.5000 killCount=4 totalCoin=25 curExp=3.0000 "
                     "curExpLevel=1 curHp=100.0000"))
        << ::testing::PrintToString(log.texts());
}

TEST_F(RunEnd, ARunEndsOnceAfterAWinButTheRevivePathStays) {
    start();
    // A revive is left on purpose: without the mark of the win, the later death would ask for the
    // revive screen, and the count of 0 would fail.
    hero().setReviveValue(1);
    gm().gameOver(true);
    bf().frames(120);
    gm().gameOver(false); // the hero dies 2 s after the win
    EXPECT_EQ(gameOvers(), (std::vector<bool>{true}));
    EXPECT_EQ(revives(), 0u);
    bf().endBattle();

    // A new director starts without the mark; revives do not set it.
    start();
    Seams::clearCalls();
    hero().setReviveValue(2);
    // Asking for a revive does not end the run, so the second loss may ask again.
    gm().gameOver(false);
    gm().gameOver(false);
    EXPECT_EQ(revives(), 2u);
    // With no revive left the next loss ends the run, and the win after it is dropped: only the
    // first result is reported.
    hero().setReviveValue(0);
    gm().gameOver(false);
    gm().gameOver(true);
    EXPECT_EQ(gameOvers(), (std::vector<bool>{false}));
}

TEST_F(RunEnd, TwoGameEndingMonstersOpenOneScreen) {
    start();
    IBattleMonster* a = spawn(nwtest::kGameOverMonster, MonsterCreateFrom::Wave);
    ASSERT_NE(a, nullptr);
    // Two kills in the same frame, before the delayed end has come, which is the case where a
    // second screen could slip through.
    gm().killOneMonster(*a->roleDb(), MonsterCreateFrom::Wave);
    gm().killOneMonster(*a->roleDb(), MonsterCreateFrom::Night);
    // The kill protects the hero for 1 s, so that he cannot die between the winning kill and the
    // end of the run.
    EXPECT_FLOAT_EQ(hero().leftInvincibleTime(), 1);
    // The end comes with a delay: nothing after 30 frames, one win after 70, a little over a
    // second.
    bf().frames(30);
    EXPECT_TRUE(gameOvers().empty());
    bf().frames(40);
    EXPECT_EQ(gameOvers(), (std::vector<bool>{true}));
}

TEST_F(RunEnd, KillsCountTowardTheWaveOnlyFromTheWaveSpawner) {
    start();
    IBattleMonster* m = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave);
    ASSERT_NE(m, nullptr);
    // killOneMonster takes the role row and not the monster, so one spawned monster serves for
    // three kills. All three raise the total and the statistics, but only the Wave one raises the
    // spawner's count.
    for (MonsterCreateFrom from :
         {MonsterCreateFrom::Wave, MonsterCreateFrom::Night, MonsterCreateFrom::MonsterWave})
        gm().killOneMonster(*m->roleDb(), from);
    EXPECT_EQ(gm().monCreater->waveKillCount(), 1);
    EXPECT_EQ(GameManager::killCount, 3);
    EXPECT_EQ(gm().monsterStatis.at(nwtest::kBattleMonster), 3);
}

TEST_F(RunEnd, TearDownCommitsEachKillOncePerGoal) {
    // Registered before the first kill, so that the goals are there to receive every commit.
    for (const char* goal : {"g_kill_all", "g_kill_8101", "g_time_8001"})
        mGoal::registerGoal(goal, nullptr);
    start();
    IBattleMonster* m = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) {
        gm().killOneMonster(*m->roleDb(), MonsterCreateFrom::Wave);
        // Three rounds of 50 frames make 2.5 s, long enough for the statistics to be handed over
        // and emptied during the run. The totals stay at 3 only if tear-down commits just what is
        // still waiting.
        bf().frames(50);
    }
    // Read before the tear-down and cut to whole seconds, as the goal counts them.
    const int played = static_cast<int>(GameManager::gameTime);
    bf().endBattle();
    EXPECT_EQ(mGoal::getCurValue("g_kill_all"), 3);
    EXPECT_EQ(mGoal::getCurValue("g_kill_8101"), 3);
    EXPECT_EQ(mGoal::getCurValue("g_time_8001"), played);
}

TEST_F(RunEnd, FreeTimeKillsTheWavesOrdinaryMonstersAndTellsTheBuildings) {
    start();
    // Each of the other three differs from this one in a single point: its move type, its origin
    // or its kind. A survivor therefore shows which condition spared it.
    IBattleMonster* wavesOwn = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave);
    IBattleMonster* onPath = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave, MonsterMoveType::Origin);
    IBattleMonster* nightOne = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Night);
    IBattleMonster* object = spawn(nwtest::kObjectMonster, MonsterCreateFrom::Wave);
    ASSERT_TRUE(wavesOwn && onPath && nightOne && object);
    EntityBase building;
    gm().buildingList.push_back(&building);
    gm().onFreeTime(true);
    EXPECT_TRUE(wavesOwn->entity().isDead);
    EXPECT_FALSE(onPath->entity().isDead);
    EXPECT_FALSE(nightOne->entity().isDead);
    EXPECT_FALSE(object->entity().isDead);
    // The buildings' own entry runs: an entity that is no building is left alone.
    EXPECT_FALSE(building.isDead);
    // The list holds a bare pointer to a local object, so it is taken out before that object goes
    // out of scope.
    gm().buildingList.clear();
    // Nothing happens before the battle has started.
    GameManager::isStart = false;
    gm().onFreeTime(true);
    EXPECT_FALSE(onPath->entity().isDead);
}

TEST_F(RunEnd, WavesRunningOutOnANormalMapStopSpawningAndFreezeTheHeroWithoutAnEndScreen) {
    start();
    IBattleMonster* owner = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave);
    ASSERT_NE(owner, nullptr);
    gm().addMonsterWave("w8964", &owner->entity());
    ASSERT_EQ(gm().monWaveList.size(), 1u);
    // A shared reference of its own, so that the spawner can still be asked after the manager has
    // let go of it.
    std::shared_ptr<IBattleSpawner> extra = gm().monWaveList[0];
    ASSERT_TRUE(heroSimulated(hero()));
    gm().onFreeTimeOver();
    EXPECT_TRUE(gm().monCreater->isStop());
    EXPECT_TRUE(extra->isStop());
    EXPECT_FALSE(heroSimulated(hero()));
    EXPECT_TRUE(bf().framesUntil([this] { return gm().monsterList.getList().empty(); }, 5));
    // Ten seconds, twice the climb's delay before its win, so a late end screen would show up
    // here. The battle stays started and its director stays alive.
    bf().frames(60 * 10);
    EXPECT_TRUE(gameOvers().empty());
    EXPECT_EQ(revives(), 0u);
    EXPECT_TRUE(GameManager::isStart);
    EXPECT_NE(GameManager::Inst, nullptr);
}

TEST_F(RunEnd, TheClimbIsWonFiveSecondsAfterItsWavesRunOutWhileTheDirectorLasts) {
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left within the 5 s" : "stayed");
        ASSERT_TRUE(bf().startBattle(kClimbMap, nwtest::kBattleHero));
        Seams::clearCalls();
        std::vector<bool> hidden;
        KVEventDispatcher::CommonLisener owner;
        // The handler writes to the local list by reference, so it has to be removed before the
        // round ends.
        KVEventDispatcher::RegisterEvent(
            MSG::HIDE_GAME_UI, &owner, [&](const std::any& a) { hidden.push_back(std::any_cast<bool>(a)); });
        gm().onFreeTimeOver();
        EXPECT_EQ(hidden, (std::vector<bool>{true}));
        // The win is due after 5 s: at 4 s there is none, and two seconds later it has come.
        bf().frames(60 * 4);
        EXPECT_TRUE(gameOvers().empty());
        // Leaves at 4 s with the win still pending. The timer belongs to the director and goes
        // with it, so the two seconds after bring no win.
        if (leave) bf().endBattle();
        bf().frames(60 * 2);
        EXPECT_EQ(gameOvers(), leave ? std::vector<bool>{} : std::vector<bool>{true});
        KVEventDispatcher::RemoveEvent(&owner);
        bf().endBattle();
    }
}

TEST_F(RunEnd, TheLastDayEndsWithTheFinishAnimationTheFirstTime) {
    ASSERT_TRUE(bf().startBattle(kDayNightMap, nwtest::kBattleHero));
    gm().onDayNightOver();
    EXPECT_TRUE(gm().monCreater->isStop());
    EXPECT_TRUE(gm().monCreaterDayNight->isStop());
    // The mark is set as soon as the last day ends, before the animation has appeared.
    EXPECT_TRUE(mgrMap::isFinishAnimPlayed(kDayNightMap));
    // The animation's object arrives some frames later, so the test waits for it, up to 120
    // frames. Its arrival does not yet ask for the end screen.
    EXPECT_TRUE(
        bf().framesUntil([] { return plat::Engine::get().world().find("EmptyPhy") != nullptr; }, 120));
    EXPECT_TRUE(gameOvers().empty());
    bf().endBattle();

    // Once played, the run ends at once.
    const auto saved = FileRecord::getData("finish_anim_state");
    ASSERT_TRUE(bf().startBattle(kDayNightMap, nwtest::kBattleHero));
    Seams::clearCalls();
    gm().onDayNightOver();
    EXPECT_EQ(gameOvers(), (std::vector<bool>{true}));
    EXPECT_EQ(FileRecord::getData("finish_anim_state"), saved);
}

TEST_F(RunEnd, AFinishAnimationArrivingAfterTheDirectorIsDroppedUnseen) {
    ASSERT_TRUE(bf().startBattle(kDayNightMap, nwtest::kBattleHero));
    gm().onDayNightOver();
    // The director goes before a single frame is played, so the requested animation is still on
    // its way and finds no one to receive it.
    bf().endBattle();
    bf().frames(60);
    EXPECT_EQ(plat::Engine::get().world().find("EmptyPhy"), nullptr);
    EXPECT_TRUE(gameOvers().empty());
}

TEST_F(RunEnd, TowerDefenceCoinsComeFromTheDayReached) {
    ASSERT_TRUE(bf().startBattle(nwtest::kTaFangMap, nwtest::kBattleHero));
    // The day has to be reached before the end, because the coins are worked out in gameOver. They
    // are checked as a range, not as a fixed sum.
    toDay(3);
    gm().gameOver(true);
    EXPECT_GE(GameManager::totalCoin, 240);
    EXPECT_LE(GameManager::totalCoin, 360);
}

TEST_F(RunEnd, MorningBurnsTheNightMonstersAndAsksTheOthersForTheirWave) {
    ASSERT_TRUE(bf().startBattle(nwtest::kTaFangMap, nwtest::kBattleHero));
    std::vector<EntityBase*> owners;
    // Notes who asks for a wave and returns an empty spawner, so no further monsters join the
    // battle.
    Seams::battle.MonsterCreaterWave = [&owners](const std::string&, EntityBase* owner,
                                                 Seams::BattleEntries::CreateFn) {
        owners.push_back(owner);
        return Seams::BattleEntries::SpawnerPtr();
    };
    toDay(1);
    // The cast passes null through, so the assertion below covers a failed spawn as well as a
    // monster of another class.
    auto* burnt = dynamic_cast<Monster*>(spawn(nwtest::kSecondDayMonster, MonsterCreateFrom::Night));
    auto* onPath = dynamic_cast<Monster*>(
        spawn(nwtest::kSecondDayMonster, MonsterCreateFrom::Night, MonsterMoveType::Origin));
    auto* wavesOwn = dynamic_cast<Monster*>(spawn(nwtest::kSecondDayMonster, MonsterCreateFrom::Wave));
    ASSERT_TRUE(burnt && onPath && wavesOwn);
    // Monsters load over several frames, and the states checked below need them fully loaded.
    ASSERT_TRUE(bf().framesUntil([&] { return burnt->bLoaded && onPath->bLoaded && wavesOwn->bLoaded; }));
    // The call with false marks no morning and has to leave the night monster alive.
    gm().onDayTime(false);
    EXPECT_EQ(burnt->fsm.getState(), Monster::MonsterState::Alive);
    gm().onDayTime(true);
    EXPECT_EQ(burnt->fsm.getState(), Monster::MonsterState::Burn);
    EXPECT_GE(burnt->burnTime, 0);
    EXPECT_LE(burnt->burnTime, 1);
    // Only the night monster that walks freely burns. The one on the path and the wave's own ask
    // for their wave instead, and not in the order they were spawned: the wave's own comes first.
    EXPECT_EQ(owners, (std::vector<EntityBase*>{wavesOwn, onPath}));
    // The burn time is at most 1 s, so 70 frames are enough for any value. An objectId of -1 also
    // counts as gone.
    bf().frames(70);
    EXPECT_TRUE(burnt->isDead || burnt->objectId == -1);
}

TEST_F(RunEnd, TheClearAllHappensOnceAtItsWaveTime) {
    start();
    auto* wave = dynamic_cast<MonsterCreater*>(gm().monCreater.get());
    ASSERT_NE(wave, nullptr);
    IBattleMonster* m = spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave);
    ASSERT_NE(m, nullptr);
    gm().clearAllTime = 30;
    // The time skip moves the wave's clock on to 0.5 s before the clearance.
    GameManager::debugMoreTime = 29.4f - wave->curWaveTime();
    bf().frames(1);
    // One frame after the skip the clock stands near 29.4 + 1/60 = 29.42 s, still short of 29.5.
    EXPECT_LT(wave->curWaveTime(), 29.5f);
    EXPECT_FALSE(gm().isClearAll);
    // Another 0.1 s and a frame bring it to about 29.53 s, past the 0.5 s lead before the
    // clearance at 30.
    GameManager::debugMoreTime = 0.1f;
    bf().frames(1);
    EXPECT_TRUE(gm().isClearAll);
    // The monsters leave silently, and the wave's rows not yet started wait again.
    EXPECT_TRUE(bf().framesUntil([this] { return gm().monsterList.getList().empty(); }, 5));
    const size_t pending = wave->createList().size();
    EXPECT_EQ(pending, 3u);
    // Rows that have not started are pushed far back instead of being removed, so the list keeps
    // its three entries.
    for (const auto& item : wave->createList())
        EXPECT_GE(item->createTime, 900.0f);
    // Once: a monster that comes later stays.
    ASSERT_NE(spawn(nwtest::kBattleMonster, MonsterCreateFrom::Wave), nullptr);
    bf().frames(5);
    EXPECT_EQ(gm().monsterList.getList().size(), 1u);
}

} // namespace
