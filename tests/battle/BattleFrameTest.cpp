// One battle step: its fixed order, the time skip, the tower-defence gate of the spawners, the
// entity lists' removal and a step that throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/Seams.h"

namespace {

using nwtest::ScriptedSpawner;
using nwtest::StandInLog;

// An entity that notes its step; it throws when asked to.
class Noter : public EntityBase {
  public:
    explicit Noter(std::string n, bool fail = false) : name(std::move(n)), fail(fail) {
        poolId = "bullet";
        poolKey = name;
        init();
    }
    void Update(float) override {
        StandInLog::note(name.c_str());
        if (fail) throw std::runtime_error("broken step");
    }
    std::string name;
    bool fail;
};

class NoterDrop : public EntityDropItem {
  public:
    void Update(float) override { StandInLog::note("drop"); }
};

class BattleFrame : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        nwtest::scriptSpawners(wave);
        Seams::battle.JoyStick_updateKeyDown = [] { StandInLog::note("keys"); };
    }
    // The hero's running state notes its step instead of steering the hero.
    bool noteHeroStep() {
        Hero* h = bf().hero();
        if (!h) return false;
        nwtest::noteMonsterPass(gm());
        h->fsm.registerState(Hero::HeroState::Alive, nullptr, [](float) { StandInLog::note("hero"); });
        return true;
    }
    // The next frame's steps, in order.
    std::vector<std::string> oneFrame() {
        steps.clear();
        StandInLog::steps = &steps;
        bf().frames(1);
        StandInLog::steps = nullptr;
        return steps;
    }
    std::shared_ptr<ScriptedSpawner> wave = std::make_shared<ScriptedSpawner>("wave");
    std::vector<std::string> steps;
    std::vector<std::unique_ptr<Noter>> buildings;
};

TEST_F(BattleFrame, StepsRunInTheirFixedOrderAndListsFromTheLastItem) {
    start();
    ASSERT_TRUE(noteHeroStep());
    auto w1 = std::make_shared<ScriptedSpawner>("extra1");
    auto w2 = std::make_shared<ScriptedSpawner>("extra2");
    gm().monWaveList = {w1, w2};
    ASSERT_NE(bf().spawnMonster(nwtest::kBattleMonster, {2, 0}), nullptr);
    ASSERT_NE(bf().spawnMonster(nwtest::kGameOverMonster, {-2, 0}), nullptr);
    gm().bulletList.Add(new Noter("bullet"));
    gm().dropItemList.Add(new NoterDrop());
    buildings.push_back(std::make_unique<Noter>("building1"));
    buildings.push_back(std::make_unique<Noter>("building2"));
    for (auto& b : buildings)
        gm().buildingList.push_back(b.get());
    const std::vector<std::string> expected = {
        "hero",   "spawner wave", "spawner extra2", "spawner extra1", "monster 8102", "monster 8101",
        "bullet", "drop",         "building2",      "building1",      "keys",
    };
    EXPECT_EQ(oneFrame(), expected);
    // Nothing runs before the battle has started or while it is paused.
    GameManager::pause(PauseFlag::sheng_ji);
    EXPECT_TRUE(oneFrame().empty());
    GameManager::resume(PauseFlag::sheng_ji);
    GameManager::isStart = false;
    EXPECT_TRUE(oneFrame().empty());
}

TEST_F(BattleFrame, AnExtraWaveThatStopsInItsUpdateLeavesTheListInTheSameFrame) {
    start();
    auto a = std::make_shared<ScriptedSpawner>("a");
    auto b = std::make_shared<ScriptedSpawner>("b");
    auto c = std::make_shared<ScriptedSpawner>("c");
    b->stopOnUpdate = true;
    gm().monWaveList = {a, b, c};
    bf().frames(1);
    EXPECT_EQ(gm().monWaveList, (std::vector<std::shared_ptr<IBattleSpawner>>{a, c}));
    EXPECT_EQ(b->count("update"), 1);
}

TEST_F(BattleFrame, ATimeSkipAdvancesTheClocksWithoutCreating) {
    start();
    auto extra = std::make_shared<ScriptedSpawner>("extra");
    gm().monWaveList = {extra};
    bf().frames(1);
    wave->calls.clear();
    extra->calls.clear();
    const float t0 = GameManager::gameTime;
    GameManager::debugMoreTime = 300;
    bf().frames(1);
    const float dt = GameManager::deltaTime;
    EXPECT_NEAR(GameManager::gameTime, t0 + 300 + dt, 1e-3f);
    EXPECT_EQ(GameManager::debugMoreTime, 0);
    char update[32];
    std::snprintf(update, sizeof update, "update %.4f", static_cast<double>(dt));
    EXPECT_EQ(wave->calls, (std::vector<std::string>{update, "skip 300.0000"}));
    EXPECT_EQ(extra->calls, (std::vector<std::string>{update, "skip 300.0000"}));
    EXPECT_FALSE(wave->bSkipCreate);
    EXPECT_NEAR(wave->time, 300 + 2 * dt, 1e-3f);
}

TEST_F(BattleFrame, TowerDefenceSpawnsAndGathersBuildResourceOnlyOnceItsWavesStart) {
    auto night = std::make_shared<ScriptedSpawner>("night");
    nwtest::scriptSpawners(wave, night);
    ASSERT_TRUE(bf().startBattle(nwtest::kTaFangMap, nwtest::kBattleHero));
    ASSERT_TRUE(noteHeroStep());
    // Both spawners were stepped once with 0 s at the start.
    EXPECT_EQ(wave->calls.front(), "update 0.0000");
    EXPECT_EQ(night->calls.front(), "update 0.0000");
    ASSERT_NE(bf().spawnMonster(nwtest::kBattleMonster, {2, 0}), nullptr);
    const size_t w0 = wave->calls.size(), n0 = night->calls.size();
    const float d0 = GameManager::curDiamond;
    std::vector<std::string> s = oneFrame();
    EXPECT_EQ(s, (std::vector<std::string>{"hero", "monster 8101", "keys"}));
    EXPECT_EQ(wave->calls.size(), w0);
    EXPECT_EQ(night->calls.size(), n0);
    EXPECT_FLOAT_EQ(GameManager::curDiamond, d0);
    GameManager::isTaFangStart = true;
    s = oneFrame();
    EXPECT_EQ(s, (std::vector<std::string>{"hero", "spawner wave", "spawner night", "monster 8101", "keys"}));
    EXPECT_NEAR(GameManager::curDiamond, d0 + GameManager::deltaTime * 1.0f, 1e-5f); // 60 a minute
}

TEST_F(BattleFrame, RemovalThroughTheListLowersTheMonsterCount) {
    start();
    IBattleMonster* a = bf().spawnMonster(nwtest::kBattleMonster, {2, 0});
    IBattleMonster* b = bf().spawnMonster(nwtest::kBattleMonster, {-2, 0});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GameManager::totalMonsterCount, 2);
    a->dead();
    ASSERT_TRUE(bf().framesUntil([] { return GameManager::totalMonsterCount == 1; }));
    EXPECT_EQ(gm().monsterList.getList(), (std::vector<IBattleMonster*>{b}));
    // Back in its pool, the monster comes out again for the next spawn.
    EXPECT_EQ(bf().spawnMonster(nwtest::kBattleMonster, {0, 2}), a);
    EXPECT_FALSE(a->entity().isDead);
}

TEST_F(BattleFrame, AStepThatThrowsIsLoggedWithItsKeyAndIdAndThePassGoesOn) {
    start();
    auto* good = new Noter("good");
    auto* bad = new Noter("bad", true);
    gm().bulletList.Add(good);
    gm().bulletList.Add(bad);
    const std::vector<std::string> s = oneFrame();
    EXPECT_NE(std::find(s.begin(), s.end(), "good"), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), "keys"), s.end());
    const std::string line =
        "GameManager: bullet step failed [bad] object " + std::to_string(bad->objectId) + ": broken step";
    EXPECT_TRUE(log.contains(line)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    EXPECT_EQ(gm().bulletList.Count(), 2);
}

} // namespace
