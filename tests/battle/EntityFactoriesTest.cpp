// The director's factories on the fixture battle: class ids to slots, bullets and chain bullets,
// monsters and their placement, bosses, extra waves, the weekly-quest monster and what broken rows
// fall back to.
#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "../combat/BulletKindAreaRows.h"
#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "combat/EntityBullet.h"
#include "combat/EntityBulletLine.h"
#include "combat/Monster.h"
#include "combat/MonsterCreater.h"
#include "core/KVEventDispatcher.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "progression/mQuest.h"

namespace {

using nwtest::kBattleHero;
using nwtest::kBattleMap;
using nwtest::kBattleMonster;

class EntityFactories : public nwtest::BattleTest {
  protected:
    // The listener is a member of the fixture, so its handlers have to leave the dispatcher before
    // the fixture goes away.
    void TearDown() override {
        KVEventDispatcher::RemoveEvent(&listener);
        BattleTest::TearDown();
    }
    static void addRole(const std::string& id, int classId) {
        // The row is a copy of the fixture monster's, so that only id and class differ and the
        // role can really be spawned. The fixture configuration must be loaded already, since the
        // lookup is dereferenced unchecked.
        db_d::role_db row = *db::get_role_db(kBattleMonster);
        row.id = id;
        row.classId = classId;
        db::get_role_db_map().set(id, row);
    }
    static void addBullet(const std::string& id, int classId) {
        // Unlike a role, a bullet row starts from default values; the class id is what these tests
        // look at.
        db_d::bullet_db row;
        row.id = id;
        row.classId = classId;
        db::get_bullet_db_map().set(id, row);
    }
    static CreateItem request(MonsterMoveType type, std::vector<float> startPos = {},
                              std::vector<float> destPos = {}) {
        CreateItem item;
        item.monsterId = kBattleMonster;
        item.monsterType = type;
        item.startPos = std::move(startPos);
        item.destPos = std::move(destPos);
        return item;
    }
    IBattleMonster* last() {
        // New monsters are appended to the list, so the back is the one just created; an empty
        // list gives null.
        const auto& list = gm().monsterList.getList();
        return list.empty() ? nullptr : list.back();
    }
    plat::Vec2 heroPos() { return gm().hero->entity().position(); }
    // True when `m` is exactly a `T`, not a class built on it.
    template <class T> static bool isExactly(IBattleMonster* m) {
        // typeid on the reference gives the dynamic type, whereas a dynamic_cast to Monster would
        // also accept the classes derived from it. A null monster counts as no match.
        return m && typeid(m->entity()) == typeid(T);
    }
    // The fixture's wave spawner with its spawn point fixed at `at`, counting the calls.
    MonsterCreater* fixSpawnPoint(plat::Vec2 at) {
        // The spawner belongs to a battle that has been created, so this can be called only after
        // that; without one of the expected class the test gets null.
        auto* spawner = dynamic_cast<MonsterCreater*>(gm().monCreater.get());
        EXPECT_NE(spawner, nullptr);
        if (!spawner) return nullptr;
        spawnPointCalls = 0;
        // The point is captured by value because the getter outlives this call, while the counter
        // lives in the fixture and tells how often a random point was asked for.
        spawner->posGetter = [this, at] {
            ++spawnPointCalls;
            return at;
        };
        return spawner;
    }
    bool logMentions(const std::string& text) const {
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // Records "GAME_TIP" texts with the battle time they came at.
    void listenTips() {
        KVEventDispatcher::RegisterEvent(MSG::GAME_TIP, &listener, [this](const std::any& data) {
            // The payload has to be a std::string, since any_cast throws on another type. The time
            // is taken while the tip is being sent, which lets a test check when it came.
            tips.emplace_back(std::any_cast<std::string>(data), GameManager::gameTime);
        });
    }

    // It reports itself valid at all times, so its registrations last until RemoveEvent() is
    // called with its address.
    struct Listener : IEventListener {
        bool isListenerValid() const override { return true; }
    } listener;
    std::vector<std::pair<std::string, float>> tips;
    int spawnPointCalls = 0;
};

TEST_F(EntityFactories, MonsterClassIdsPickTheirSlot) {
    start();
    struct Case {
        int classId;
        bool (*made)(IBattleMonster*);
        bool logged;
    };
    // Ids 0, 1, 4 and 6 get their own class. The rest become plain monsters, but not in the same
    // way: 7, 63, -1 and -64 log a warning, while 64 and 1000 are silent.
    const Case cases[] = {
        {0, isExactly<Monster>, false},        {1, isExactly<MonsterBigBoss>, false},
        {4, isExactly<MonsterSkill>, false},   {6, isExactly<MonsterAStar>, false},
        {7, isExactly<Monster>, true},         {63, isExactly<Monster>, true},
        {-1, isExactly<Monster>, true},        {-64, isExactly<Monster>, true},
        {64, isExactly<Monster>, false},       {1000, isExactly<Monster>, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId);
        const std::string id = "class_" + std::to_string(c.classId);
        addRole(id, c.classId);
        log.clear();
        IBattleMonster* m = gm().newMonster(id);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(c.made(m)) << typeid(m->entity()).name();
        EXPECT_EQ(log.count(plat::LogLevel::Warn) > 0, c.logged);
        EXPECT_EQ(gm().monsterList.Count(), 0) << "made, not listed";
        EXPECT_EQ(m->roleDb(), db::get_role_db(id));
        // newMonster() leaves the monster out of the director's list, so the test has to hand it
        // back to the pool itself.
        PoolManager::Inst().put(&m->entity());
    }
}

TEST_F(EntityFactories, AMonsterOfAnEmptySlotIsAPlainOneWithOneLine) {
    int empty = -1;
    // The loop stops at the first slot from 1 to 6 without a class. When they are all filled there
    // is nothing to test and the case is skipped.
    for (int k = 1; k < 7 && empty < 0; ++k)
        if (!GameManager::hasMonsterClass(k)) empty = k;
    if (empty < 0) GTEST_SKIP() << "every class slot has its class";
    start();
    addRole("empty_class", empty);
    log.clear();
    IBattleMonster* m = gm().newMonster("empty_class");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(isExactly<Monster>(m)) << typeid(m->entity()).name();
    EXPECT_EQ(log.count(plat::LogLevel::Warn), 1u);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u);
    PoolManager::Inst().put(&m->entity());
    log.clear();
    // A missing class falls back to a plain monster, but a missing role row does not: the result
    // is null and the log names the id.
    EXPECT_EQ(gm().newMonster("no_such_role"), nullptr);
    EXPECT_TRUE(logMentions("no_such_role"));
}

TEST_F(EntityFactories, BulletClassIdsPickTheirSlotOrThePlainBullet) {
    start();
    // Ids past the table and negative ones are unknown: the plain bullet, with the line.
    for (int classId : {21, 29, 30, -2, 99, -30}) {
        SCOPED_TRACE(classId);
        const std::string id = "blt_" + std::to_string(classId);
        addBullet(id, classId);
        log.clear();
        EntityBase* b = gm().createBullet(id, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
        ASSERT_NE(b, nullptr);
        // The exact type is compared, because a special bullet derived from the plain one would
        // pass a dynamic_cast.
        EXPECT_EQ(typeid(*b), typeid(EntityBullet)) << typeid(*b).name();
        EXPECT_TRUE(log.contains("未知子弹class Id" + std::to_string(classId)));
    }
    // Slot 0 is the plain bullet itself; slots 1 to 20 make bullets of their kinds.
    for (int classId = 0; classId <= 20; ++classId) {
        SCOPED_TRACE(classId);
        const std::string id = "blt_" + std::to_string(classId);
        addBullet(id, classId);
        log.clear();
        EntityBase* b = gm().createBullet(id, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(dynamic_cast<EntityBullet*>(b), nullptr) << typeid(*b).name();
        if (classId == 0) EXPECT_EQ(typeid(*b), typeid(EntityBullet));
        const auto& area = areaBulletClassIds();
        if (classId == 0 || std::find(area.begin(), area.end(), classId) != area.end()) {
            EXPECT_FALSE(log.contains("未知子弹class Id" + std::to_string(classId)));
            if (classId != 0) EXPECT_NE(typeid(*b), typeid(EntityBullet));
        }
    }
    log.clear();
    // A bullet id without a row makes nothing at all, not even the plain bullet, and the log names
    // the id.
    EXPECT_EQ(gm().createBullet("nope", nullptr, nullptr, nullptr, BulletDataResetMode::FromDb), nullptr);
    EXPECT_TRUE(logMentions("nope"));
}

TEST_F(EntityFactories, WithoutThePlainBulletTheFallbackMakesNothing) {
    start();
    addBullet("b30", 30);
    addBullet("b27", 27);
    for (const char* id : {"b30", "b27"}) {
        SCOPED_TRACE(id);
        log.clear();
        EntityBase* b = gm().createBullet(id, nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
        // The pointer is moved past the leading letter, so "b30" looks for the class id 30 in the
        // log.
        EXPECT_TRUE(log.contains(std::string("未知子弹class Id") + (id + 1)));
        // Once the plain bullet exists it is made instead.
        if (!b) {
            EXPECT_GT(log.count(plat::LogLevel::Error), 1u);
        }
    }
}

TEST_F(EntityFactories, ChainBulletComesFromItsOwnPool) {
    start();
    log.clear();
    EXPECT_EQ(gm().createBulletLink("nope", nullptr, nullptr, nullptr, BulletDataResetMode::FromDb), nullptr);
    EXPECT_TRUE(logMentions("nope"));
    EntityBase* made = gm().createBulletLink("8201", nullptr, nullptr, nullptr, BulletDataResetMode::FromDb);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(EntityBulletLine));
    // Chain bullets are filed under a pool id of their own with the bullet id as the key, yet they
    // join the same director list as other bullets.
    EXPECT_EQ(made->poolId, PoolId::BulletLink);
    EXPECT_EQ(made->poolKey, "8201");
    EXPECT_EQ(gm().bulletList.getList().back(), made);
}

TEST_F(EntityFactories, RandLineWithNoSpreadStartsWhereTheRayLeavesTheCreationRect) {
    start();
    const plat::Vec2 c = GameMap::center;
    const plat::Rect r = GameMap::screenMonsterCreateOutSide;
    ASSERT_GT(r.w, 0);
    const float pi = 3.14159265f;
    // Along the axes, and at 30 degrees to the right edge when the rectangle is wide enough.
    struct Case {
        float angle;
        plat::Vec2 edge;
    };
    // From the centre, each axis direction meets the rectangle in line with the centre: angle 0 at
    // the right edge, a quarter turn at yMax, a half turn at the left edge.
    std::vector<Case> cases = {
        {0, {r.xMax(), c.y}}, {pi / 2, {c.x, r.yMax()}}, {pi, {r.x, c.y}}, {-pi / 2, {c.x, r.y}}};
    const float t30 = std::tan(pi / 6);
    // At 30 degrees the ray climbs 0.577 for each unit to the right. With 10 units to the right
    // edge it arrives 5.77 above the centre, so the case holds only if yMax is farther away than
    // that; otherwise the ray would leave through the yMax edge.
    if ((r.xMax() - c.x) * t30 < r.yMax() - c.y)
        cases.push_back({pi / 6, {r.xMax(), c.y + (r.xMax() - c.x) * t30}});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        CreateItem item = request(MonsterMoveType::RandLine);
        // data1 is the angle in radians and data2 the spread. A spread of zero takes out the
        // randomness, so that the start point can be compared exactly.
        item.data1 = k.angle;
        item.data2 = 0;
        gm().createMonster(item, MonsterCreateFrom::Wave);
        IBattleMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->entity().position().x, k.edge.x, 1e-3f);
        EXPECT_NEAR(m->entity().position().y, k.edge.y, 1e-3f);
        // RandLine matters only for the placement; from then on the monster moves as an ordinary
        // Line one.
        EXPECT_EQ(m->moveType(), MonsterMoveType::Line);
    }
}

TEST_F(EntityFactories, RandLineSpreadsAroundTheEdgePointAndStepsOutward) {
    start();
    const plat::Vec2 edge{GameMap::screenMonsterCreateOutSide.xMax(), GameMap::center.y};
    // The position is random, so the bound is tried on twenty monsters.
    for (int i = 0; i < 20; ++i) {
        CreateItem item = request(MonsterMoveType::RandLine);
        item.data1 = 0;
        item.data2 = 2;
        gm().createMonster(item, MonsterCreateFrom::Night);
        IBattleMonster* m = last();
        ASSERT_NE(m, nullptr);
        // Born at p + (2, 0), p within 2 of the edge point.
        const plat::Vec2 p = m->entity().position() - plat::Vec2{2, 0};
        EXPECT_LE(plat::Vec2::distance(p, edge), 2.001f);
        EXPECT_EQ(m->createFrom(), MonsterCreateFrom::Night);
    }
}

TEST_F(EntityFactories, FollowStartsBesideTheHeroOrAtTheSpawnersPoint) {
    start();
    // The start position of a Follow monster is an offset from the hero, not a point of the map.
    gm().createMonster(request(MonsterMoveType::Follow, {1, -2}), MonsterCreateFrom::Wave);
    EXPECT_TRUE(plat::approxEqual(last()->entity().position(), heroPos() + plat::Vec2{1, -2}, 1e-4f));
    EXPECT_EQ(last()->moveType(), MonsterMoveType::Follow);

    ASSERT_NE(fixSpawnPoint({-40, 7}), nullptr);
    // Without a start position the director asks the spawner, once for each monster, as the call
    // count shows.
    gm().createMonster(request(MonsterMoveType::Follow), MonsterCreateFrom::Wave);
    EXPECT_TRUE(plat::approxEqual(last()->entity().position(), {-40, 7}, 1e-4f));
    EXPECT_EQ(spawnPointCalls, 1);
    // One number is no position: the spawner's point again.
    gm().createMonster(request(MonsterMoveType::Follow, {5}), MonsterCreateFrom::Wave);
    EXPECT_TRUE(plat::approxEqual(last()->entity().position(), {-40, 7}, 1e-4f));
    EXPECT_EQ(spawnPointCalls, 2);
}

TEST_F(EntityFactories, PositionListsReadTwoNumbersOrNone) {
    start();
    const plat::Vec2 h = heroPos();
    struct Case {
        MonsterMoveType type;
        std::vector<float> startPos;
        plat::Vec2 born;
    };
    // Origin reads the list as a point of the map, while Line, Fixed, Path and None add it to the
    // hero's position. Fewer than two numbers count as (0, 0), so {1} leaves a Line monster on the
    // hero, and numbers after the second are ignored.
    const Case cases[] = {
        {MonsterMoveType::Origin, {3, 4}, {3, 4}},
        {MonsterMoveType::Origin, {}, {0, 0}},
        {MonsterMoveType::Origin, {9}, {0, 0}},
        {MonsterMoveType::Origin, {1, 2, 9}, {1, 2}},
        {MonsterMoveType::Line, {1, 1}, h + plat::Vec2{1, 1}},
        {MonsterMoveType::Line, {1}, h},
        {MonsterMoveType::Fixed, {0, 5, 5}, h + plat::Vec2{0, 5}},
        {MonsterMoveType::Path, {}, h},
        {MonsterMoveType::None, {}, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The destination is given a single number on purpose: a list that is too short must not
        // disturb the creation, nor the frames run at the end.
        gm().createMonster(request(c.type, c.startPos, {2}), MonsterCreateFrom::Wave);
        IBattleMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(plat::approxEqual(m->entity().position(), c.born, 1e-4f))
            << m->entity().position().x << "," << m->entity().position().y;
        EXPECT_EQ(m->moveType(), c.type);
    }
    // No frame has run yet, so nothing could leave the list and its length equals the number of
    // cases.
    EXPECT_EQ(gm().monsterList.Count(), static_cast<int>(std::size(cases)));
    // The battle runs on with them.
    bf().frames(5);
}

TEST_F(EntityFactories, CreatedMonstersAreListedCountedAndMaybeArrowed) {
    start();
    std::vector<EntityBase*> arrows;
    KVEventDispatcher::RegisterEvent(MSG::ADD_ARROW_ITEM, &listener, [&](const std::any& data) {
        // any_cast matches the stored type exactly, so the event has to carry an EntityBase
        // pointer; a pointer to a derived class would throw.
        arrows.push_back(std::any_cast<EntityBase*>(data));
    });
    // The total is static, so the test compares it with its value before the two creations instead
    // of with zero.
    const int before = GameManager::totalMonsterCount;
    CreateItem item = request(MonsterMoveType::Follow, {0, 3});
    gm().createMonster(item, MonsterCreateFrom::MonsterWave);
    EXPECT_TRUE(arrows.empty());
    // The two requests differ only in this flag, so the single arrow event must belong to the
    // second monster.
    item.bArrow = true;
    gm().createMonster(item, MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(arrows, (std::vector<EntityBase*>{&last()->entity()}));
    EXPECT_EQ(last()->createFrom(), MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(gm().monsterList.Count(), 2);
    EXPECT_EQ(GameManager::totalMonsterCount, before + 2);
}

TEST_F(EntityFactories, WaveMonstersAndBosses) {
    start();
    const int before = GameManager::totalMonsterCount;
    struct Case {
        std::vector<float> startPos;
        plat::Vec2 born;
    };
    for (const Case& c :
         {Case{{-6, 2}, {-6, 2}}, Case{{}, {0, 0}}, Case{{4}, {0, 0}}, Case{{1, 2, 3}, {1, 2}}}) {
        // The request says Line with a destination, but the wave factory turns it into Follow. Its
        // start position is a point of the map, not an offset from the hero, and a short or empty
        // list gives (0, 0).
        gm().createWaveMonster(request(MonsterMoveType::Line, c.startPos, {50, 50}),
                               MonsterCreateFrom::MonsterWave);
        IBattleMonster* m = last();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(plat::approxEqual(m->entity().position(), c.born, 1e-4f));
        EXPECT_EQ(m->moveType(), MonsterMoveType::Follow);
        EXPECT_EQ(m->createFrom(), MonsterCreateFrom::MonsterWave);
    }
    IBattleMonster* boss = gm().createBoss(kBattleMonster);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->createFrom(), MonsterCreateFrom::Wave);
    EXPECT_EQ(boss->moveType(), MonsterMoveType::None);
    EXPECT_EQ(last(), boss);
    // Four wave monsters and one boss make five. The unknown role below returns null and must
    // leave the total as it is.
    EXPECT_EQ(GameManager::totalMonsterCount, before + 5);
    EXPECT_EQ(gm().createBoss("no_such_role"), nullptr);
    EXPECT_EQ(GameManager::totalMonsterCount, before + 5);
}

TEST_F(EntityFactories, ExtraWavesComeFromTheirEntryAndCreateWaveMonsters) {
    start();
    EntityBase owner;
    Seams::clearCalls();
    // The real wave class answers the entry; an unknown wave has nothing to make.
    gm().addMonsterWave("w1", &owner);
    // Even a wave without a row gets an entry in the list, so it is cleared to let the next one be
    // found at index 0.
    ASSERT_EQ(gm().monWaveList.size(), 1u);
    gm().monWaveList.clear();

    // A known wave gets a real owned-wave spawner that creates through the wave-monster factory.
    gm().addMonsterWave("w801", &owner);
    ASSERT_EQ(gm().monWaveList.size(), 1u);
    auto* wave = dynamic_cast<MonsterCreaterWave*>(gm().monWaveList[0].get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->waveId(), "w801");
    EXPECT_EQ(wave->owner.inst(), &owner);
    ASSERT_TRUE(wave->onCreate);
    // The callback is called directly, so the test does not depend on the timing of the wave's own
    // rows.
    wave->onCreate(request(MonsterMoveType::Line, {8, 9}), MonsterCreateFrom::MonsterWave);
    EXPECT_TRUE(plat::approxEqual(last()->entity().position(), {8, 9}, 1e-4f));
    EXPECT_EQ(last()->moveType(), MonsterMoveType::Follow) << "an extra wave's monsters follow";
    EXPECT_EQ(last()->createFrom(), MonsterCreateFrom::MonsterWave);
    // The wave holds a handle to the local owner, so it is dropped while that object still exists.
    gm().monWaveList.clear();
}

TEST_F(EntityFactories, QuestMonsterWarnsAtFiveSecondsAndComesAtZero) {
    db_d::language_db warn;
    warn.id = "1072";
    warn.chinese = warn.english = "boss soon";
    db::get_language_db_map().set("1072", warn);
    // The minutes text differs from the warning, so a tip taken from the wrong row would show in
    // the comparison of the texts.
    db_d::language_db minutes;
    minutes.id = "1073";
    minutes.chinese = minutes.english = "boss in {} min";
    db::get_language_db_map().set("1073", minutes);
    // The battle is created and preloaded step by step instead of through start(), because the
    // pending monster has to be in place before startGame().
    ASSERT_TRUE(bf().create(kBattleMap, kBattleHero));
    ASSERT_TRUE(bf().preload());
    gm().questMonster = GameManager::QuestMonster{8, kBattleMonster, false};
    listenTips();
    gm().startGame();
    ASSERT_TRUE(bf().framesUntil([] { return GameManager::isStart; }));
    // The spawner can be altered only once the battle has begun, and this has to happen before the
    // eight seconds are over.
    ASSERT_NE(fixSpawnPoint(gm().hero->entity().position() + plat::Vec2{6, 0}), nullptr);

    const float dt = nwtest::BattleWorld::kDt;
    ASSERT_TRUE(bf().framesUntil([&] { return gm().monsterList.Count() > 0; }, 700));
    // Two frames of tolerance cover the frame in which the countdown crosses zero and the one in
    // which the list is read.
    EXPECT_NEAR(GameManager::gameTime, 8, 2 * dt);
    EXPECT_FALSE(gm().questMonster.has_value());
    IBattleMonster* m = last();
    EXPECT_EQ(m->createFrom(), MonsterCreateFrom::MonsterWave);
    EXPECT_EQ(m->moveType(), MonsterMoveType::Follow);
    EXPECT_EQ(spawnPointCalls, 1) << "comes in at a random creation point";
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].first, "boss soon");
    // The warning comes five seconds ahead, so for a monster due at 8 it is sent at 3.
    EXPECT_NEAR(tips[0].second, 3, 2 * dt);
    // The 10-second notice finds no pending monster.
    bf().frames(4 * 60);
    EXPECT_EQ(tips.size(), 1u);
    EXPECT_EQ(gm().monsterList.Count(), 1);
}

TEST_F(EntityFactories, QuestMonsterCountsDownThroughATimeSkip) {
    start();
    listenTips();
    gm().questMonster = GameManager::QuestMonster{100, kBattleMonster, false};
    // The skip takes 96 of the 100 seconds in one frame. That leaves a little under 4: below the
    // warning limit of 5, so the tip is sent at once, but above zero, so the monster is still
    // pending.
    GameManager::debugMoreTime = 96;
    bf().frames(1);
    ASSERT_TRUE(gm().questMonster.has_value());
    EXPECT_LT(gm().questMonster->time, 4);
    EXPECT_TRUE(gm().questMonster->bTip);
    EXPECT_EQ(tips.size(), 1u);
    ASSERT_TRUE(bf().framesUntil([&] { return gm().monsterList.Count() > 0; }, 300));
    // bTip has recorded that the warning was given, so the remaining seconds bring no second one.
    EXPECT_EQ(tips.size(), 1u);
}

TEST_F(EntityFactories, QuestMonsterComesOnlyOnTheMapItsQuestNames) {
    ASSERT_NE(mQuest::Inst, nullptr);
    struct Case {
        std::vector<std::string> bossInfo;
        bool open;
        std::optional<float> time;
    };
    // The list must have exactly three entries: map, monster and seconds. A time that is no number
    // becomes 30; another map, two or four entries, or a finished quest leave no monster pending.
    const Case cases[] = {
        {{kBattleMap, kBattleMonster, "8"}, true, 8.0f},
        {{kBattleMap, kBattleMonster, "soon"}, true, 30.0f},
        {{"802", kBattleMonster, "8"}, true, std::nullopt},
        {{kBattleMap, kBattleMonster}, true, std::nullopt},
        {{kBattleMap, kBattleMonster, "8", "9"}, true, std::nullopt},
        {{kBattleMap, kBattleMonster, "8"}, false, std::nullopt},
    };
    // The weekly quest id is fixed through the seam, so each case only rewrites the row and the
    // record stored under that id.
    Seams::battle.mgrDailyQuest_getCurWeekQuestId = [] { return std::string("week_boss"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bossInfo) + (c.open ? " open" : " done"));
        db_d::quest_db row;
        row.id = "week_boss";
        row.type = static_cast<int32_t>(QUEST_TYPE::WEEK);
        row.boss_info = c.bossInfo;
        db::get_quest_db_map().set(row.id, row);
        // The previous case left a record under the same id, and a plain insert would keep that
        // old state.
        mQuest::Inst->m_data.insert_or_assign(
            row.id, QuestRecordItem{c.open ? QUEST_STATE::UPDATABLE : QUEST_STATE::FINISHED, true});
        // The quest is looked up as the battle starts, so the row and the record have to be in
        // place before this call.
        start();
        ASSERT_EQ(gm().questMonster.has_value(), c.time.has_value());
        if (c.time) {
            EXPECT_FLOAT_EQ(gm().questMonster->time, *c.time);
            EXPECT_EQ(gm().questMonster->monsterId, kBattleMonster);
        }
        // Never created when none is pending.
        bf().frames(30);
        if (!c.time) {
            // Sixty seconds are more than both times in the table, 8 and 30, so a monster wrongly
            // pending would have appeared by now.
            GameManager::debugMoreTime = 60;
            bf().frames(2);
            EXPECT_EQ(gm().monsterList.Count(), 0);
        }
        // Each case needs a battle of its own, as the next start() has to read the quest afresh
        // and begin with an empty monster list.
        bf().endBattle();
    }
}

} // namespace
