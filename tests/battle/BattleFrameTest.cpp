// One battle step: its fixed order, the time skip, the tower-defence gate of the spawners, the
// entity lists' removal and a step that throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/MonsterCreater.h"
#include "core/Seams.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace {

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
    // A fresh wave spawner of `level` bound to the director's factory, as the battle start binds it.
    void newWaveSpawner(const char* level) {
        GameManager* g = &gm();
        plat::SceneObject* cam = g->gameCameraGo.get();
        g->monCreater = std::make_shared<MonsterCreater>(
            cam ? cam->getComponent<plat::Camera>() : nullptr, level,
            [g](const CreateItem& item, MonsterCreateFrom from) { g->createMonster(item, from); });
    }
    IBattleSpawner& ownedWave(const char* waveId, IBattleMonster* owner) {
        gm().addMonsterWave(waveId, &owner->entity());
        return *gm().monWaveList.back();
    }
    std::vector<std::string> steps;
    std::vector<std::unique_ptr<Noter>> buildings;
};

TEST_F(BattleFrame, StepsRunInTheirFixedOrderAndListsFromTheLastItem) {
    start();
    ASSERT_TRUE(noteHeroStep());
    IBattleMonster* a = bf().spawnMonster(nwtest::kBattleMonster, {2, 0});
    IBattleMonster* b = bf().spawnMonster(nwtest::kGameOverMonster, {-2, 0});
    ASSERT_TRUE(a && b);
    // Each spawner makes one monster of its own in the frame: the wave spawner 8952, the extra
    // waves 8953 (first in the list) and 8954; new monsters are stepped in the same frame.
    newWaveSpawner("898");
    ownedWave("w8961", a);
    ownedWave("w8962", b);
    gm().bulletList.Add(new Noter("bullet"));
    gm().dropItemList.Add(new NoterDrop());
    buildings.push_back(std::make_unique<Noter>("building1"));
    buildings.push_back(std::make_unique<Noter>("building2"));
    for (auto& b : buildings)
        gm().buildingList.push_back(b.get());
    const std::vector<std::string> expected = {
        "hero",   "monster 8953", "monster 8954", "monster 8952", "monster 8102", "monster 8101",
        "bullet", "drop",         "building2",    "building1",    "keys",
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
    IBattleMonster* ownerA = bf().spawnMonster(nwtest::kBattleMonster, {2, 0});
    IBattleMonster* ownerB = bf().spawnMonster(nwtest::kBattleMonster, {-2, 0});
    ASSERT_TRUE(ownerA && ownerB);
    // Waves with a row still to come; the middle one's owner dies before the frame.
    IBattleSpawner* a = &ownedWave("w8964", ownerA);
    ownedWave("w8964", ownerB);
    const std::shared_ptr<IBattleSpawner> b = gm().monWaveList.back();
    IBattleSpawner* c = &ownedWave("w8964", ownerA);
    ownerB->dead();
    const float t0 = a->curWaveTime();
    bf().frames(1);
    ASSERT_EQ(gm().monWaveList.size(), 2u);
    EXPECT_EQ(gm().monWaveList[0].get(), a);
    EXPECT_EQ(gm().monWaveList[1].get(), c);
    EXPECT_GT(a->curWaveTime(), t0);
    EXPECT_GT(c->curWaveTime(), t0);
    EXPECT_TRUE(b->isStop());
}

TEST_F(BattleFrame, ATimeSkipAdvancesTheClocksWithoutCreating) {
    start();
    IBattleMonster* owner = bf().spawnMonster(nwtest::kBattleMonster, {2, 0});
    ASSERT_NE(owner, nullptr);
    IBattleSpawner& extra = ownedWave("w8964", owner);
    bf().frames(1);
    IBattleSpawner& wave = *gm().monCreater;
    const float t0 = GameManager::gameTime, w0 = wave.curWaveTime(), e0 = extra.curWaveTime();
    const int live = GameManager::totalMonsterCount;
    GameManager::debugMoreTime = 950;
    bf().frames(1);
    const float dt = GameManager::deltaTime;
    EXPECT_NEAR(GameManager::gameTime, t0 + 950 + dt, 1e-3f);
    EXPECT_EQ(GameManager::debugMoreTime, 0);
    // Each spawner was stepped by the frame and by the skip; what came due in the skip is used
    // up without a monster.
    EXPECT_NEAR(wave.curWaveTime(), w0 + 950 + dt, 1e-2f);
    EXPECT_NEAR(extra.curWaveTime(), e0 + 950 + dt, 1e-2f);
    EXPECT_FALSE(wave.bSkipCreate);
    EXPECT_FALSE(extra.bSkipCreate);
    EXPECT_EQ(GameManager::totalMonsterCount, live);
    auto* w = dynamic_cast<MonsterCreater*>(&wave);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->createList().empty());
    EXPECT_TRUE(dynamic_cast<MonsterCreaterWave&>(extra).createList().empty());
}

TEST_F(BattleFrame, TowerDefenceSpawnsAndGathersBuildResourceOnlyOnceItsWavesStart) {
    // A tower-defence map whose first wave has a monster due at 0 s.
    ASSERT_TRUE(bf().startBattle("897", nwtest::kBattleHero));
    ASSERT_TRUE(noteHeroStep());
    auto* wave = dynamic_cast<MonsterCreater*>(gm().monCreater.get());
    auto* night = dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get());
    ASSERT_TRUE(wave && night);
    // Both spawners were stepped once with 0 s at the start: the monster due at 0 s is there.
    ASSERT_EQ(gm().monsterList.getList().size(), 1u);
    EXPECT_EQ(gm().monsterList.getList()[0]->roleDb()->id, "8952");
    EXPECT_EQ(wave->curWaveTime(), 0);
    const float left0 = night->leftTime;
    const float d0 = GameManager::curDiamond;
    std::vector<std::string> s = oneFrame();
    EXPECT_EQ(s, (std::vector<std::string>{"hero", "monster 8952", "keys"}));
    EXPECT_EQ(wave->curWaveTime(), 0);
    EXPECT_EQ(night->leftTime, left0);
    EXPECT_FLOAT_EQ(GameManager::curDiamond, d0);
    GameManager::isTaFangStart = true;
    s = oneFrame();
    EXPECT_EQ(s, (std::vector<std::string>{"hero", "monster 8952", "keys"}));
    EXPECT_FLOAT_EQ(wave->curWaveTime(), GameManager::deltaTime);
    EXPECT_FLOAT_EQ(night->leftTime, left0 - GameManager::deltaTime);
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
