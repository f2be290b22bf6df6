// The director's factories: the class tables by class id, bullets and chain bullets, monsters and
// their placement, bosses, extra waves and what broken rows fall back to.
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleWorldTest.h"
#include "battle/FactoryProbes.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/db.h"

namespace {

using nwtest::ProbeMonster;

class EntityFactories : public nwtest::BattleWorldTest {
  protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        classes = std::make_unique<nwtest::ProbeClasses>();
        classes->monsterSlot(0);
        savedCenter = GameMap::center;
        savedCreateRect = GameMap::screenMonsterCreateOutSide;
        gm = std::make_unique<GameManager>();
        gm->hero = &hero;
        hero.body.setBornPosition({10, 20});
    }
    void TearDown() override {
        GameMap::center = savedCenter;
        GameMap::screenMonsterCreateOutSide = savedCreateRect;
        KVEventDispatcher::RemoveEvent(&listener);
        gm.reset();
        classes.reset();
        BattleWorldTest::TearDown();
    }
    // A role row of class `classId`.
    static void addRole(const std::string& id, int classId) {
        db_d::role_db row;
        row.id = id;
        row.classId = classId;
        db::get_role_db_map().set(id, row);
    }
    static void addBullet(const std::string& id, int classId) {
        db_d::bullet_db row;
        row.id = id;
        row.classId = classId;
        db::get_bullet_db_map().set(id, row);
    }
    static CreateItem request(MonsterMoveType type, std::vector<float> startPos = {},
                              std::vector<float> destPos = {}) {
        CreateItem item;
        item.monsterId = "8101";
        item.monsterType = type;
        item.startPos = std::move(startPos);
        item.destPos = std::move(destPos);
        return item;
    }
    // Whether a logged line mentions `text`.
    bool logMentions(const std::string& text) const {
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    ProbeMonster* last() { return classes->made.empty() ? nullptr : classes->made.back().get(); }

    struct Listener : IEventListener {
        bool isListenerValid() const override { return true; }
    } listener;
    nwtest::ProbeHero hero;
    std::unique_ptr<nwtest::ProbeClasses> classes;
    std::unique_ptr<GameManager> gm;
    plat::Vec2 savedCenter;
    plat::Rect savedCreateRect;
};

TEST_F(EntityFactories, MonsterClassIdsPickTheirSlot) {
    classes->monsterSlot(3);
    struct Case {
        int classId;
        bool made;
        int slot;
        bool logged;
    };
    const Case cases[] = {
        {0, true, 0, false}, {3, true, 3, false},  {2, false, 0, true},
        {6, false, 0, true}, {7, true, 0, true},   {63, true, 0, true},
        {-1, true, 0, true}, {64, true, 0, false}, {1000, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId);
        const std::string id = "class_" + std::to_string(c.classId);
        addRole(id, c.classId);
        log.clear();
        classes->madeSlots.clear();
        IBattleMonster* m = gm->newMonster(id);
        EXPECT_EQ(m != nullptr, c.made);
        if (c.made) {
            ASSERT_EQ(classes->madeSlots.size(), 1u);
            EXPECT_EQ(classes->madeSlots[0], c.slot);
            EXPECT_EQ(static_cast<ProbeMonster*>(m)->id, id);
        }
        EXPECT_EQ(log.count(plat::LogLevel::Warn) + log.count(plat::LogLevel::Error) > 0, c.logged);
        EXPECT_EQ(gm->monsterList.Count(), 0) << "made, not listed";
    }
    log.clear();
    EXPECT_EQ(gm->newMonster("no_such_role"), nullptr);
    EXPECT_TRUE(logMentions("no_such_role"));
}

TEST_F(EntityFactories, BulletClassIdsPickTheirSlotOrThePlainBullet) {
    classes->bulletSlot(0);
    classes->bulletSlot(5);
    struct Case {
        int classId;
        int slot;
        bool unknown;
    };
    const Case cases[] = {{5, 5, false}, {0, 0, false}, {4, 0, true},  {21, 0, true},
                          {29, 0, true}, {30, 0, true}, {-2, 0, true}, {99, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId);
        const std::string id = "blt_" + std::to_string(c.classId);
        addBullet(id, c.classId);
        log.clear();
        classes->bulletSlots.clear();
        EntityBase* b = gm->createBullet(id, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(classes->bulletSlots.size(), 1u);
        EXPECT_EQ(classes->bulletSlots[0], c.slot);
        EXPECT_EQ(classes->bulletIds.back(), id) << "the pool key is the bullet id";
        EXPECT_EQ(log.contains("未知子弹class Id" + std::to_string(c.classId)), c.unknown);
    }
}

TEST_F(EntityFactories, WithoutThePlainBulletTheFallbackMakesNothing) {
    addBullet("b30", 30);
    addBullet("b1", 1);
    for (const char* id : {"b30", "b1"}) {
        log.clear();
        EXPECT_EQ(gm->createBullet(id, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb), nullptr);
        EXPECT_EQ(log.count(plat::LogLevel::Error), 1u) << id;
    }
    log.clear();
    EXPECT_EQ(gm->createBullet("nope", nullptr, nullptr, nullptr, BulletDataResetMode::FromDb), nullptr);
    EXPECT_TRUE(logMentions("nope"));
}

TEST_F(EntityFactories, ChainBulletGoesThroughItsEntry) {
    EntityBase shooter, attacker, made;
    Seams::clearCalls();
    Seams::battle.createBulletLink = nullptr;
    EXPECT_EQ(gm->createBulletLink("7001", &shooter, nullptr, &attacker, BulletDataResetMode::FromTemplate),
              nullptr);
    const auto calls = Seams::callsOf("createBulletLink");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(calls[0].args.at(0)), "7001");

    Seams::battle.createBulletLink = [&](const std::string& id, EntityBase* s, EntityBase* a, int mode) {
        EXPECT_EQ(id, "7002");
        EXPECT_EQ(s, &shooter);
        EXPECT_EQ(a, &attacker);
        EXPECT_EQ(mode, static_cast<int>(BulletDataResetMode::FromDb));
        return &made;
    };
    EXPECT_EQ(gm->createBulletLink("7002", &shooter, nullptr, &attacker, BulletDataResetMode::FromDb), &made);
}

TEST_F(EntityFactories, RandLineWithNoSpreadStartsOnTheCreationEdge) {
    GameMap::center = {2, 1};
    GameMap::screenMonsterCreateOutSide = plat::Rect{-8, -4, 20, 10}; // x -8..12, y -4..6
    struct Case {
        float angle;
        plat::Vec2 edge;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0, {12, 1}}, {pi / 2, {2, 6}}, {pi, {-8, 1}}, {-pi / 2, {2, -4}}, {pi / 4, {7, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CreateItem item = request(MonsterMoveType::RandLine);
        item.data1 = c.angle;
        item.data2 = 0;
        gm->createMonster(item, MonsterCreateFrom::Wave);
        ProbeMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->body.position().x, c.edge.x, 1e-4f);
        EXPECT_NEAR(m->body.position().y, c.edge.y, 1e-4f);
        EXPECT_EQ(m->move, MonsterMoveType::Line);
        const plat::Vec2 dir{std::cos(c.angle), std::sin(c.angle)};
        EXPECT_NEAR(m->moveParam.x, c.edge.x - dir.x, 1e-4f);
        EXPECT_NEAR(m->moveParam.y, c.edge.y - dir.y, 1e-4f);
    }
}

TEST_F(EntityFactories, RandLineSpreadsAroundTheEdgeAndStepsOutward) {
    GameMap::center = {0, 0};
    GameMap::screenMonsterCreateOutSide = plat::Rect{-10, -6, 20, 12};
    for (int i = 0; i < 20; ++i) {
        CreateItem item = request(MonsterMoveType::RandLine);
        item.data1 = 0;
        item.data2 = 2;
        gm->createMonster(item, MonsterCreateFrom::Night);
        ProbeMonster* m = last();
        ASSERT_NE(m, nullptr);
        // Born at p + dir * 2, moving towards p - dir, p within 2 of the edge point (10, 0).
        const plat::Vec2 p = m->body.position() - plat::Vec2{2, 0};
        EXPECT_LE(plat::Vec2::distance(p, {10, 0}), 2.0001f);
        EXPECT_NEAR(m->moveParam.x, p.x - 1, 1e-4f);
        EXPECT_NEAR(m->moveParam.y, p.y, 1e-4f);
        EXPECT_EQ(m->from, MonsterCreateFrom::Night);
    }
}

TEST_F(EntityFactories, FollowStartsBesideTheHeroOrAtTheSpawnersPoint) {
    gm->createMonster(request(MonsterMoveType::Follow, {1, -2}), MonsterCreateFrom::Wave);
    EXPECT_EQ(last()->body.position(), (plat::Vec2{11, 18}));
    EXPECT_EQ(last()->move, MonsterMoveType::Follow);

    auto spawner = std::make_shared<nwtest::ProbeSpawner>();
    spawner->randomPoint = {-40, 7};
    gm->monCreater = spawner;
    gm->createMonster(request(MonsterMoveType::Follow), MonsterCreateFrom::Wave);
    EXPECT_EQ(last()->body.position(), (plat::Vec2{-40, 7}));
    EXPECT_EQ(spawner->randomPointCalls, 1);
    // One number is no position: the spawner's point again.
    gm->createMonster(request(MonsterMoveType::Follow, {5}), MonsterCreateFrom::Wave);
    EXPECT_EQ(last()->body.position(), (plat::Vec2{-40, 7}));
    EXPECT_EQ(spawner->randomPointCalls, 2);
}

TEST_F(EntityFactories, PositionListsReadTwoNumbersOrNone) {
    struct Case {
        MonsterMoveType type;
        std::vector<float> startPos, destPos;
        plat::Vec2 born, param;
    };
    const Case cases[] = {
        {MonsterMoveType::Origin, {3, 4}, {}, {3, 4}, {0, 0}},
        {MonsterMoveType::Origin, {}, {}, {0, 0}, {0, 0}},
        {MonsterMoveType::Origin, {9}, {}, {0, 0}, {0, 0}},
        {MonsterMoveType::Origin, {1, 2, 9}, {}, {1, 2}, {0, 0}},
        {MonsterMoveType::Line, {1, 1}, {-3, 0}, {11, 21}, {7, 20}},
        {MonsterMoveType::Line, {1}, {2}, {10, 20}, {10, 20}},
        {MonsterMoveType::Fixed, {0, 5, 5}, {1, 1, 1}, {10, 25}, {11, 21}},
        {MonsterMoveType::Path, {}, {4, 4}, {10, 20}, {14, 24}},
        {MonsterMoveType::None, {}, {}, {10, 20}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        gm->createMonster(request(c.type, c.startPos, c.destPos), MonsterCreateFrom::Wave);
        ProbeMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->body.position(), c.born);
        EXPECT_EQ(m->move, c.type);
        if (c.type != MonsterMoveType::Origin) EXPECT_EQ(m->moveParam, c.param);
    }
    EXPECT_EQ(gm->monsterList.Count(), static_cast<int>(std::size(cases)));
}

TEST_F(EntityFactories, CreatedMonstersAreListedCountedAndMaybeArrowed) {
    std::vector<EntityBase*> arrows;
    KVEventDispatcher::RegisterEvent(MSG::ADD_ARROW_ITEM, &listener, [&](const std::any& data) {
        arrows.push_back(std::any_cast<EntityBase*>(data));
    });
    GameManager::totalMonsterCount = 5;
    CreateItem item = request(MonsterMoveType::Follow, {0, 0});
    gm->createMonster(item, MonsterCreateFrom::MonsterWave);
    EXPECT_TRUE(arrows.empty());
    EXPECT_TRUE(last()->waveDays.empty()) << "no day/night spawner";
    item.bArrow = true;
    auto dayNight = std::make_shared<nwtest::ProbeSpawner>();
    dayNight->wave = 2;
    gm->monCreaterDayNight = dayNight;
    gm->createMonster(item, MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(arrows, (std::vector<EntityBase*>{&last()->body}));
    EXPECT_EQ(last()->waveDays, (std::vector<int>{3}));
    EXPECT_EQ(last()->from, MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(gm->monsterList.Count(), 2);
    EXPECT_EQ(GameManager::totalMonsterCount, 7);

    // A row whose class is not built yet makes nothing and counts nothing.
    classes->made.clear();
    GameManager::monCreateFuns[0] = nullptr;
    gm->createMonster(item, MonsterCreateFrom::Wave);
    EXPECT_EQ(gm->monsterList.Count(), 2);
    EXPECT_EQ(GameManager::totalMonsterCount, 7);
}

TEST_F(EntityFactories, WaveMonstersAndBosses) {
    GameManager::totalMonsterCount = 0;
    struct Case {
        std::vector<float> startPos;
        plat::Vec2 born;
    };
    for (const Case& c :
         {Case{{-6, 2}, {-6, 2}}, Case{{}, {0, 0}}, Case{{4}, {0, 0}}, Case{{1, 2, 3}, {1, 2}}}) {
        CreateItem item = request(MonsterMoveType::Line, c.startPos, {50, 50});
        gm->createWaveMonster(item, MonsterCreateFrom::MonsterWave);
        ProbeMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->body.position(), c.born);
        EXPECT_EQ(m->move, MonsterMoveType::Follow);
        EXPECT_EQ(m->from, MonsterCreateFrom::MonsterWave);
    }
    IBattleMonster* boss = gm->createBoss("8101");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->createFrom(), MonsterCreateFrom::Wave);
    EXPECT_EQ(boss->moveType(), MonsterMoveType::None);
    EXPECT_EQ(gm->monsterList.getList().back(), boss);
    EXPECT_EQ(GameManager::totalMonsterCount, 5);
    EXPECT_EQ(gm->createBoss("no_such_role"), nullptr);
    EXPECT_EQ(GameManager::totalMonsterCount, 5);
}

TEST_F(EntityFactories, ExtraWavesComeFromTheirEntryAndCreateWaveMonsters) {
    EntityBase owner;
    Seams::clearCalls();
    Seams::battle.MonsterCreaterWave = nullptr;
    gm->addMonsterWave("w1", &owner);
    EXPECT_TRUE(gm->monWaveList.empty());
    EXPECT_EQ(Seams::callsOf("MonsterCreaterWave").size(), 1u);

    std::shared_ptr<nwtest::ProbeSpawner> wave;
    Seams::battle.MonsterCreaterWave = [&](const std::string& waveId, EntityBase* o,
                                           Seams::BattleEntries::CreateFn onCreate) {
        EXPECT_EQ(waveId, "w2");
        EXPECT_EQ(o, &owner);
        wave = std::make_shared<nwtest::ProbeSpawner>();
        wave->onCreate = std::move(onCreate);
        return wave;
    };
    gm->addMonsterWave("w2", &owner);
    ASSERT_EQ(gm->monWaveList.size(), 1u);
    EXPECT_EQ(gm->monWaveList[0], wave);
    wave->onCreate(request(MonsterMoveType::Line, {8, 9}), MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(last()->body.position(), (plat::Vec2{8, 9}));
    EXPECT_EQ(last()->move, MonsterMoveType::Follow) << "an extra wave's monsters follow";
}

} // namespace
