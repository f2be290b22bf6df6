// The three spawners on the fixture's spawner maps: when their items come due, the live limit,
// wave and day boundaries, owned waves and the spawn-point rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "combat/EntityRole.h"
#include "combat/MonsterCreater.h"
#include "core/Seams.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Random.h"
#include "progression/mGoal.h"

namespace {

// Spawner maps of the fixture: waves and groups of every shape, days and nights, tower defence.
constexpr const char* kWaveMap = "895";
constexpr const char* kDayMap = "896";
constexpr const char* kTowerMap = "897";
constexpr const char* kNoLevelMap = "899";
constexpr const char* kQuiet = "8950";
constexpr const char* kByDay = "8951";
constexpr float kStep = 1.0f / 256.0f;

// What a spawner asked for, and when.
struct Made {
    std::string id;
    MonsterMoveType type;
    float due;  // the item's createTime at the call
    float time; // the spawner's wave time at the call
    std::vector<float> startPos, destPos;
    float data1, data2;
    bool bArrow;
    MonsterCreateFrom from;
};

class SpawnerTest : public nwtest::BattleTest {
  protected:
    void TearDown() override {
        if (GameManager::Inst) gm().wall = nullptr;
        BattleTest::TearDown();
    }
    void startOn(const char* map) {
        ASSERT_TRUE(bf().startBattle(map, nwtest::kBattleHero))
            << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    }
    // Keeps each creation; with `count`, the live count rises as the factory's does.
    void record(MonsterCreaterBase& s, bool count = false) {
        s.onCreate = [this, &s, count](const CreateItem& it, MonsterCreateFrom from) {
            made.push_back({it.monsterId, it.monsterType, it.createTime, s.curWaveTime(), it.startPos,
                            it.destPos, it.data1, it.data2, it.bArrow, from});
            if (count) GameManager::totalMonsterCount += 1;
        };
    }
    static void run(IBattleSpawner& s, float seconds, float dt = kStep) {
        const int n = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            s.update(dt);
    }
    plat::Camera* camera() {
        plat::SceneObject* o = gm().gameCameraGo.get();
        return o ? o->getComponent<plat::Camera>() : nullptr;
    }
    MonsterCreater* director() { return dynamic_cast<MonsterCreater*>(gm().monCreater.get()); }
    MonsterCreaterDayNight* directorDays() {
        return dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get());
    }
    std::vector<Made> made;
};

// ---- when items come due ----

using SpawnerTimeline = SpawnerTest;

TEST_F(SpawnerTimeline, EachRowAndGroupRowComesDueAtItsTimeAndOnlyThen) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    record(s);
    log.clear();
    run(s, 9);
    struct Want {
        MonsterMoveType type;
        float due;
    };
    using T = MonsterMoveType;
    // The negative start row never comes; the row with an unknown monster and the row with an
    // unknown group make nothing.
    const std::vector<Want> want = {
        {T::Follow, 1.00f},  {T::Line, 1.01f},    {T::RandLine, 1.02f}, {T::Origin, 1.03f},
        {T::Origin, 1.04f},  {T::Follow, 2.0f},   {T::Follow, 2.5f},    {T::Follow, 3.0f},
        {T::Follow, 5.0f},   {T::Follow, 5.0f},   {T::RandLine, 7.0f},  {T::RandLine, 7.5f},
        {T::RandLine, 8.0f}, {T::RandLine, 8.5f},
    };
    ASSERT_EQ(made.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i].id, kQuiet);
        EXPECT_EQ(made[i].type, want[i].type);
        EXPECT_FLOAT_EQ(made[i].due, want[i].due);
        EXPECT_EQ(made[i].from, MonsterCreateFrom::Wave);
    }
    // Made at the first step each was due, except the second of the row without an interval,
    // which comes one step after the first.
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const float late = made[i].time - made[i].due;
        EXPECT_GE(late, 0.0f);
        EXPECT_LT(late, i == 9 ? 2.5f * kStep : kStep);
    }
    EXPECT_GT(made[9].time, made[8].time);
    // Group rows as written; a one-number position is empty, extra numbers are kept but unread.
    EXPECT_EQ(made[0].startPos, (std::vector<float>{1, 0}));
    EXPECT_EQ(made[1].startPos, (std::vector<float>{0, 2}));
    EXPECT_EQ(made[1].destPos, (std::vector<float>{5, 2}));
    EXPECT_TRUE(made[1].bArrow);
    EXPECT_FLOAT_EQ(made[2].data1, 0);
    EXPECT_FLOAT_EQ(made[2].data2, 0);
    EXPECT_TRUE(made[3].startPos.empty());
    EXPECT_EQ(made[4].startPos, (std::vector<float>{2, 3, 9}));
    EXPECT_TRUE(made[5].startPos.empty());
    // An edge-line row: one entry angle for all its monsters, spread 0.6 * sqrt(count).
    for (size_t i = 10; i < 14; ++i) {
        EXPECT_FLOAT_EQ(made[i].data1, made[10].data1);
        EXPECT_FLOAT_EQ(made[i].data2, 0.6f * std::sqrt(4.0f));
    }
    EXPECT_GE(made[10].data1, 0.0f);
    EXPECT_LE(made[10].data1, 360.0f);
    EXPECT_TRUE(s.createList().empty());
    // One error line for the unknown monster: wave, row and id.
    const std::vector<std::string> errors = log.texts(plat::LogLevel::Error);
    int unknown = 0;
    for (const std::string& e : errors)
        if (e.find("8998") != std::string::npos && e.find("w8950") != std::string::npos &&
            e.find("row 3") != std::string::npos)
            ++unknown;
    EXPECT_EQ(unknown, 1) << ::testing::PrintToString(errors);
}

TEST_F(SpawnerTimeline, AtTheLiveLimitDueItemsWaitInPlaceThenComeOnePerItemPerStep) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    record(s, true);
    GameManager::max_random_mon_count = GameManager::totalMonsterCount;
    run(s, 3.5f);
    EXPECT_TRUE(made.empty());
    const size_t pending = s.createList().size();
    // Room for two: the visit runs from the last item and stops at the limit.
    GameManager::max_random_mon_count += 2;
    s.update(kStep);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0].due, 1.04f);
    EXPECT_FLOAT_EQ(made[1].due, 1.03f);
    // Room for all: one monster per due item, however far behind its row is.
    made.clear();
    GameManager::max_random_mon_count += 100;
    s.update(kStep);
    EXPECT_EQ(made.size(), 4u); // three group rows and one of the three-monster row
    s.update(kStep);
    s.update(kStep);
    EXPECT_EQ(made.size(), 6u);
    EXPECT_EQ(s.createList().size(), pending - 6);
}

TEST_F(SpawnerTimeline, ATimeSkipUsesUpTheDueCountsWithoutCreating) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    record(s);
    s.bSkipCreate = true;
    s.update(4.5f);
    s.bSkipCreate = false;
    EXPECT_TRUE(made.empty());
    // One visit consumed every item due by then; the rest are still to come.
    EXPECT_EQ(s.createList().size(), 2u);
    run(s, 5);
    EXPECT_EQ(made.size(), 6u); // 2 of the row without an interval, 4 edge-line monsters
}

// ---- wave spawner ----

using WaveSpawner = SpawnerTest;

TEST_F(WaveSpawner, KillTargetsFreeTimesAndTheLastWave) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    record(s);
    struct Step {
        const char* what;
        int kills;     // written before the step
        float seconds; // stepped
        int wave;
        bool free;
        float left;
        int lastExp; // -1: no last row
        bool stopped;
    };
    const Step steps[] = {
        {"first wave starts without free time", 0, 0, 0, false, 0, -1, false},
        {"kills short of the target", 1, 0.5f, 0, false, 0, -1, false},
        {"target met: free time of the finished row", 2, kStep, 1, true, 3, 5, false},
        {"free time counts down", 0, 2, 1, true, 1, 5, false},
        {"free time over", 0, 1, 1, false, 0, 5, false},
        {"kill target 0 ends the wave at the next step", 0, kStep, 2, true, 4, 6, false},
        {"next free time", 0, 4, 2, false, 0, 6, false},
        {"negative kill target acts as 0", 0, kStep, 3, true, 2, 7, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.kills) s.setWaveKillCount(st.kills);
        if (st.seconds > 0) run(s, st.seconds, std::fmin(st.seconds, 0.25f));
        EXPECT_EQ(s.curWaveIdx(), st.wave);
        EXPECT_EQ(s.isFreeTime(), st.free);
        EXPECT_NEAR(s.leftNextWaveTime, st.left, 1e-4f);
        const db_d::level_db* last = s.lastWaveDb();
        EXPECT_EQ(last ? last->exp : -1, st.lastExp);
        EXPECT_EQ(s.isStop(), st.stopped);
    }
    EXPECT_EQ(s.waveKillCount(), 0);
    // The wave with kill target 0 still made its monster before it ended.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back().id, kQuiet);
}

TEST_F(WaveSpawner, ResetToWaveStartsThatWaveWithoutFreeTimeAndSavesEveryFifth) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    for (int idx : {5, 3, 0}) {
        SCOPED_TRACE(idx);
        s.resetToWave(idx);
        EXPECT_EQ(s.curWaveIdx(), idx);
        EXPECT_FALSE(s.isFreeTime());
        EXPECT_EQ(s.canSaveWave(), idx == 5);
        EXPECT_FLOAT_EQ(s.curWaveTime(), 0);
    }
    // A wave below 0 (a broken saved run) starts the first one.
    log.clear();
    s.resetToWave(-2);
    EXPECT_EQ(s.curWaveIdx(), 0);
    EXPECT_FALSE(s.isStop());
    EXPECT_TRUE(log.contains("MonsterCreater.resetToWave: wave -2 is below 0; the first wave starts"));
    s.resetToWave(5);
    s.setWaveKillCount(1000);
    s.update(kStep);
    EXPECT_TRUE(s.isStop());
    EXPECT_TRUE(s.createList().empty());
}

TEST_F(WaveSpawner, ALevelWithoutRowsStopsAtOnce) {
    startOn(kNoLevelMap);
    MonsterCreater* s = director();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isStop());
    EXPECT_EQ(s->curWaveIdx(), 0);
    bf().frames(10);
    EXPECT_EQ(s->curWaveTime(), 0);
}

TEST_F(WaveSpawner, TheDirectorPlacesEachPatternAndTheClearAllRebuildsTheRest) {
    startOn(kWaveMap);
    MonsterCreater* s = director();
    ASSERT_NE(s, nullptr);
    const int live0 = GameManager::totalMonsterCount;
    const plat::Vec2 hero = gm().hero->entity().position();
    ASSERT_TRUE(bf().framesUntil([&] { return s->curWaveTime() >= 1.1f; }));
    ASSERT_EQ(GameManager::totalMonsterCount, live0 + 5);
    const std::vector<IBattleMonster*>& list = gm().monsterList.getList();
    ASSERT_EQ(list.size(), 5u);
    // A group edge line has no angle or spread: it enters on the edge right of the centre.
    const plat::Vec2 edge{GameMap::screenMonsterCreateOutSide.xMax(), GameMap::center.y};
    struct Want {
        MonsterMoveType type;
        plat::Vec2 at;
    };
    const Want want[] = {
        {MonsterMoveType::Follow, hero + plat::Vec2{1, 0}},
        {MonsterMoveType::Line, hero + plat::Vec2{0, 2}},
        {MonsterMoveType::Line, edge},
        {MonsterMoveType::Origin, {0, 0}}, // a one-number position is empty
        {MonsterMoveType::Origin, {2, 3}},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(::testing::PrintToString(w.at));
        int found = 0;
        for (IBattleMonster* m : list) {
            const plat::Vec2 p = m->entity().bornPosition();
            if (m->moveType() == w.type && std::fabs(p.x - w.at.x) < 1e-3f &&
                std::fabs(p.y - w.at.y) < 1e-3f) {
                EXPECT_EQ(m->createFrom(), MonsterCreateFrom::Wave);
                ++found;
            }
        }
        EXPECT_EQ(found, 1);
    }
    // The clear-all drops the rows already started; the later ones still come.
    gm().clearAllTime = s->curWaveTime();
    bf().frames(1);
    EXPECT_TRUE(gm().isClearAll);
    for (const auto& it : s->createList())
        EXPECT_GT(it->createTime, 1.1f);
}

TEST_F(WaveSpawner, ACreationThatThrowsIsLoggedAndTheWaveGoesOn) {
    startOn(kWaveMap);
    MonsterCreater s(camera(), kWaveMap, nullptr);
    int calls = 0;
    s.onCreate = [&calls](const CreateItem&, MonsterCreateFrom) {
        ++calls;
        throw std::runtime_error("broken factory");
    };
    log.clear();
    run(s, 9);
    EXPECT_EQ(calls, 14);
    EXPECT_TRUE(s.createList().empty());
    size_t failed = 0;
    for (const std::string& e : log.texts(plat::LogLevel::Error))
        failed += e.find("broken factory") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failed, 14u);
}

TEST_F(WaveSpawner, AStepThatThrowsIsLoggedAndTheBattleGoesOn) {
    startOn(kWaveMap);
    struct Building : EntityBase {
        void Update(float) override {}
    } building;
    gm().buildingList.push_back(&building);
    Seams::battle.EntityBuilding_onFreeTime = [](EntityBase*, bool) {
        throw std::runtime_error("broken building");
    };
    log.clear();
    // The kill target met: the wave's end calls into the buildings, which throw.
    gm().monCreater->setWaveKillCount(2);
    const float t0 = GameManager::gameTime;
    bf().frames(3);
    EXPECT_TRUE(log.contains("GameManager: wave spawner step failed: broken building"))
        << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    EXPECT_GT(GameManager::gameTime, t0);
    EXPECT_EQ(gm().monCreater->curWaveIdx(), 1);
    gm().buildingList.clear();
}

TEST_F(WaveSpawner, TheDebugMonsterComesOnceItsTemplateHasArrived) {
    startOn(kWaveMap);
    MonsterCreater* s = director();
    ASSERT_NE(s, nullptr);
    const int live = GameManager::totalMonsterCount;
    s->debug_AddOne(kQuiet);
    ASSERT_TRUE(bf().framesUntil([&] { return GameManager::totalMonsterCount > live; }, 60));
    IBattleMonster* m = gm().monsterList.getList().back();
    EXPECT_EQ(m->roleDb()->id, kQuiet);
    EXPECT_EQ(m->createFrom(), MonsterCreateFrom::Wave);
    EXPECT_EQ(m->moveType(), MonsterMoveType::Follow);
    log.clear();
    s->debug_AddOne("8998");
    EXPECT_TRUE(log.contains("MonsterCreater.debug_AddOne: no role_db row [8998]"));
}

// ---- day/night spawner ----

using DayNightSpawner = SpawnerTest;

TEST_F(DayNightSpawner, DaysAndNightsAlternateAndOnlyNightsSpawn) {
    startOn(kWaveMap);
    mGoal::registerGoal("g8950_day", nullptr);
    MonsterCreaterDayNight s(kDayMap, nullptr);
    record(s);
    struct Step {
        const char* what;
        float seconds;
        int day;
        bool isDay;
        float total, left;
        size_t made;
        int goal;
    };
    const Step steps[] = {
        {"first day", 0, 0, true, 2, 2, 0, 1},
        {"a day spawns nothing", 1.75f, 0, true, 2, 0.25f, 0, 1},
        {"night", 0.25f, 0, false, 3, 3, 0, 1},
        {"night rows: two at 0 and 1, the group row at 1", 1.25f, 0, false, 3, 1.75f, 3, 1},
        {"next day", 1.75f, 1, true, 1, 1, 3, 2},
        {"second night", 3.75f, 1, false, 3, 0.25f, 6, 2},
        {"its end drops the rest; the goal gets the number of rows + 1", 0.25f, 0, false, 0, 0, 7, 3},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.seconds > 0) run(s, st.seconds, 0.25f);
        if (s.isStop()) {
            EXPECT_EQ(st.goal, 3);
        } else {
            EXPECT_EQ(s.curWaveIdx(), st.day);
            EXPECT_EQ(s.isDay, st.isDay);
            EXPECT_FLOAT_EQ(s.totalTime, st.total);
            EXPECT_FLOAT_EQ(s.leftTime, st.left);
        }
        EXPECT_EQ(made.size(), st.made);
        EXPECT_EQ(mGoal::getCurValue("g8950_day"), st.goal);
    }
    EXPECT_TRUE(s.isStop());
    // Night monsters follow whatever the row's type says; the unspawned rest was dropped.
    for (const Made& m : made)
        EXPECT_EQ(m.from, MonsterCreateFrom::Night);
    EXPECT_EQ(made[0].type, MonsterMoveType::Follow);
    EXPECT_TRUE(s.createList().empty());
}

TEST_F(DayNightSpawner, TowerDefenceHealthAndAttackFollowTheClampedDay) {
    startOn(kTowerMap);
    MonsterCreaterDayNight* days = directorDays();
    ASSERT_NE(days, nullptr);
    // No spawner steps before the first tower.
    const float left0 = days->leftTime;
    bf().frames(10);
    EXPECT_FLOAT_EQ(days->leftTime, left0);
    struct Case {
        int day;
        float maxHp, atk;
    };
    const Case cases[] = {{0, 10, 1}, {1, 20, 2}, {2, 30, 3}, {6, 30, 3}};
    GameManager::monHpAdd = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        while (days->curWaveIdx() < c.day)
            days->nextWave();
        IBattleMonster* m = bf().spawnMonster(kByDay, {3, 3});
        ASSERT_NE(m, nullptr);
        auto* role = dynamic_cast<EntityRole*>(&m->entity());
        ASSERT_NE(role, nullptr);
        role->fullHp(1);
        role->resetAtk();
        EXPECT_FLOAT_EQ(role->roleData->maxHp, 2 * c.maxHp);
        EXPECT_FLOAT_EQ(role->atk, c.atk);
    }
    GameManager::monHpAdd = 1;
}

// ---- monster-owned waves ----

using OwnedWave = SpawnerTest;

TEST_F(OwnedWave, SpawnsAtTheOwnersSpawnPointUntilTheOwnerDies) {
    startOn(kWaveMap);
    IBattleMonster* owner = bf().spawnMonster(kQuiet, {5, 5});
    ASSERT_NE(owner, nullptr);
    const int live0 = GameManager::totalMonsterCount;
    gm().addMonsterWave("w8960", &owner->entity());
    ASSERT_EQ(gm().monWaveList.size(), 1u);
    auto* wave = dynamic_cast<MonsterCreaterWave*>(gm().monWaveList[0].get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->startPos, (std::vector<float>{5, 5}));
    bf().frames(1);
    // The row's first monster and both group rows, the one without a position at the owner's.
    ASSERT_EQ(GameManager::totalMonsterCount, live0 + 3);
    const std::vector<IBattleMonster*>& list = gm().monsterList.getList();
    std::vector<plat::Vec2> at;
    for (size_t i = list.size() - 3; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->createFrom(), MonsterCreateFrom::MonsterWave);
        EXPECT_EQ(list[i]->moveType(), MonsterMoveType::Follow);
        at.push_back(list[i]->entity().bornPosition());
    }
    EXPECT_EQ(at, (std::vector<plat::Vec2>{{6, 6}, {5, 5}, {5, 5}}));
    // The owner dies with its second monster still due: the wave stops and leaves the list.
    owner->dead();
    bf().frames(60);
    EXPECT_TRUE(gm().monWaveList.empty());
    int owned = 0;
    for (IBattleMonster* m : gm().monsterList.getList())
        owned += m->createFrom() == MonsterCreateFrom::MonsterWave ? 1 : 0;
    EXPECT_EQ(owned, 3);
}

TEST_F(OwnedWave, AnUnknownWaveStopsAtItsFirstStep) {
    startOn(kWaveMap);
    IBattleMonster* owner = bf().spawnMonster(kQuiet, {1, 1});
    ASSERT_NE(owner, nullptr);
    log.clear();
    gm().addMonsterWave("w8999", &owner->entity());
    EXPECT_TRUE(log.contains("MonsterCreater: monster_wave_db has no wave [w8999]"));
    ASSERT_EQ(gm().monWaveList.size(), 1u);
    bf().frames(1);
    EXPECT_TRUE(gm().monWaveList.empty());
}

// ---- spawn-point rules ----

using SpawnPointRules = SpawnerTest;

TEST_F(SpawnPointRules, TheWallPushEnds) {
    struct Case {
        plat::Vec2 center, point, wall, want;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},     // no direction: stays
        {{0, 0}, {1, 0}, {0, 0}, {5, 0}},     // 1 unit off: pushed out to 5
        {{0, 0}, {0, -2}, {0, 0}, {0, -5}},   // along its own direction
        {{-3, 0}, {0, 0}, {0, 0}, {5, 0}},    // on the wall, pushed away from the centre
        {{0, 0}, {10, 0}, {0, 0}, {10, 0}},   // far enough already
        {{0, 0}, {4, 3}, {100, 100}, {4, 3}}, // wall elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.point));
        const plat::Vec2 p = MonsterCreater::pushFromWall(c.point, c.center, c.wall);
        EXPECT_NEAR(p.x, c.want.x, 1e-4f);
        EXPECT_NEAR(p.y, c.want.y, 1e-4f);
    }
}

TEST_F(SpawnPointRules, TheForestRuleTurnsTheHerosDirectionOntoTheSpawnEdge) {
    const plat::Rect rect{-5, -4, 10, 8};
    struct Case {
        plat::Vec2 avg;
        float angle;
        plat::Vec2 want;
    };
    const Case cases[] = {
        {{1, 0}, 0, {5, 0}},   {{1, 0}, 90, {0, 4}}, {{1, 0}, -90, {0, -4}},
        {{0, 1}, 90, {-5, 0}}, {{0, 0}, 30, {0, 0}}, // no direction: no crossing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const plat::Vec2 p = MonsterCreater::shenlinPoint({0, 0}, rect, c.avg, c.angle);
        EXPECT_NEAR(p.x, c.want.x, 1e-4f);
        EXPECT_NEAR(p.y, c.want.y, 1e-4f);
    }
}

TEST_F(SpawnPointRules, EachMapsRuleWithAFixedSeed) {
    startOn(kWaveMap);
    Hero* hero = bf().hero();
    ASSERT_NE(hero, nullptr);
    hero->avgDir = {0, 1};
    const plat::Rect r = GameMap::screenMonsterCreateOutSide;
    const plat::Vec2 c = GameMap::center;
    auto onEdge = [&r](plat::Vec2 p) {
        const float e = 1e-3f;
        return std::fabs(p.x - r.x) < e || std::fabs(p.x - r.xMax()) < e || std::fabs(p.y - r.y) < e ||
               std::fabs(p.y - r.yMax()) < e;
    };
    auto points = [this](const char* level, uint64_t seed) {
        engine().setRandom(std::make_unique<plat::Random>(seed));
        MonsterCreater s(camera(), level, nullptr);
        std::vector<plat::Vec2> out;
        for (int i = 0; i < 40; ++i)
            out.push_back(s.getRandomCreataPoint());
        return out;
    };
    for (const char* level : {"1", "895"}) {
        SCOPED_TRACE(level);
        const std::vector<plat::Vec2> ps = points(level, 7);
        EXPECT_EQ(ps, points(level, 7));
        EXPECT_NE(ps, points(level, 8));
        for (plat::Vec2 p : ps) {
            EXPECT_TRUE(onEdge(p)) << ::testing::PrintToString(p);
            // Within 100 degrees of the hero's way.
            const plat::Vec2 d = (p - c).normalized();
            EXPECT_GE(d.y, std::cos(100.0f * plat::Deg2Rad) - 1e-4f);
        }
    }
    {
        SCOPED_TRACE("library");
        MonsterCreater lib(camera(), "2", nullptr);
        ASSERT_GT(lib.max.x, 0.0f);
        EXPECT_EQ(lib.min, (plat::Vec2{0, 0} - lib.max));
        const std::vector<plat::Vec2> ps = points("2", 7);
        EXPECT_EQ(ps, points("2", 7));
        bool left = false, right = false;
        for (plat::Vec2 p : ps) {
            left |= std::fabs(p.x - (c.x + lib.min.x)) < 1e-4f;
            right |= std::fabs(p.x - (c.x + lib.max.x)) < 1e-4f;
            EXPECT_TRUE(std::fabs(p.x - (c.x + lib.min.x)) < 1e-4f ||
                        std::fabs(p.x - (c.x + lib.max.x)) < 1e-4f);
            EXPECT_GE(p.y, -5.12f);
            EXPECT_LE(p.y, 5.12f);
        }
        EXPECT_TRUE(left && right);
    }
    {
        SCOPED_TRACE("tower defence");
        const std::vector<plat::Vec2> ps = points("3", 7);
        EXPECT_EQ(ps, points("3", 7));
        for (plat::Vec2 p : ps)
            EXPECT_TRUE(onEdge(p)) << ::testing::PrintToString(p);
        // With a wall, no point is left within 5 of it.
        struct Wall : EntityBase {
            void Update(float) override {}
        } wall;
        wall.setBornPosition(ps[0]);
        gm().wall = &wall;
        for (plat::Vec2 p : points("3", 7))
            EXPECT_GE((p - ps[0]).magnitude(), 5.0f - 1e-3f);
        gm().wall = nullptr;
    }
}

} // namespace
