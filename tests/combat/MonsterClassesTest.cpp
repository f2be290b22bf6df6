// The class slots of the monster table, the fallback for ids without a class, the subclasses'
// own patterns and a monster whose template never arrives.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "combat/Movers.h"
#include "platform/sys/Log.h"

namespace {

// Build monsters through the game manager or the fixture's spawn and compare what comes out with
// tables of cases: the exact C++ type, the movement pattern kept, the pooled mover behind it and
// the lines left in the log. The tests call begin() first, since the battle and its managers are
// used right after it. They share the static GameManager::totalMonsterCount, which has to stay in
// step with the monsters made and removed. Removal takes frames to finish, so the tests run some
// after asking for it.
class MonsterClasses : public nwtest::MonsterTest {};

TEST_F(MonsterClasses, EachClassIdMakesItsClassAndEmptySlotsAPlainMonsterWithOneLine) {
    struct Case {
        const char* row;
        const std::type_info& kind;
        // Log mentions expected for the row. Class nine and the negative class give one, while the
        // id past the table also ends as a plain Monster but without a line.
        size_t lines;
    };
    const Case cases[] = {
        {nwtest::kWalker, typeid(Monster), 0},      {nwtest::kBigBoss, typeid(MonsterBigBoss), 0},
        {nwtest::kPickup, typeid(MonsterSkill), 0}, {nwtest::kPathWalker, typeid(MonsterAStar), 0},
        {nwtest::kClassNine, typeid(Monster), 1},   {nwtest::kNegativeClass, typeid(Monster), 1},
        {nwtest::kPastTable, typeid(Monster), 0},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared per row, so the counts below belong to this monster alone.
        log.clear();
        IBattleMonster* m = gm().newMonster(c.row);
        ASSERT_TRUE(m);
        // typeid on the entity reference gives its dynamic type and must match exactly; a
        // dynamic_cast to Monster would accept the subclasses too.
        EXPECT_EQ(typeid(m->entity()), c.kind);
        EXPECT_EQ(mentions(std::string("role_db ") + c.row), c.lines);
        EXPECT_TRUE(log.texts(plat::LogLevel::Error).empty());
        // newMonster is called directly here, so the test itself enters the monster in the list
        // and raises the total before it asks for the removal.
        gm().monsterList.Add(m);
        GameManager::totalMonsterCount += 1;
        m->remove(0);
    }
    bf().frames(3);
}

// Takes the route through createMonster with a filled CreateItem instead of calling newMonster, so
// the fallback is shown to give a monster that comes alive and keeps the pattern it was asked for.
TEST_F(MonsterClasses, AWaveRowOfClassNineSpawnsAPlainMonster) {
    begin();
    CreateItem item;
    item.monsterId = nwtest::kClassNine;
    item.monsterType = MonsterMoveType::Follow;
    item.startPos = {3, 0};
    gm().createMonster(item, MonsterCreateFrom::Wave);
    ASSERT_FALSE(gm().monsterList.getList().empty());
    // The new monster is read from the back of the list, which must not be empty for back() to be
    // valid.
    auto* m = dynamic_cast<Monster*>(&gm().monsterList.getList().back()->entity());
    ASSERT_TRUE(m);
    EXPECT_EQ(typeid(*m), typeid(Monster));
    bf().frames(2);
    EXPECT_EQ(m->fsm.getState(), Monster::MonsterState::Alive);
    EXPECT_EQ(m->moveType(), MonsterMoveType::Follow);
}

TEST_F(MonsterClasses, PatternsMapToTheirPooledMoversAndTheSubclassesForceTheirOwn) {
    struct Case {
        const char* row;
        // The pattern handed to spawn and the one the monster ends up with. They differ just for
        // the pick-up, where Follow becomes Origin, and the path walker, where Line becomes Path.
        MonsterMoveType asked, got;
        const char* mover; // null: none
    };
    const Case cases[] = {
        {nwtest::kWalker, MonsterMoveType::Line, MonsterMoveType::Line, MoveLine::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::Fixed, MonsterMoveType::Fixed, MoveLine::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::Follow, MonsterMoveType::Follow, MoveRbFollow::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::Path, MonsterMoveType::Path, MovePath::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::None, MonsterMoveType::None, MoveNone::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::Origin, MonsterMoveType::Origin, MoveNone::kPoolKey},
        {nwtest::kWalker, MonsterMoveType::RandLine, MonsterMoveType::RandLine, nullptr},
        {nwtest::kPickup, MonsterMoveType::Follow, MonsterMoveType::Origin, MoveNone::kPoolKey},
        {nwtest::kPathWalker, MonsterMoveType::Line, MonsterMoveType::Path, MovePath::kPoolKey},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(static_cast<int>(c.asked)));
        Monster* m = spawn(c.row, {3, 3}, c.asked, MonsterCreateFrom::Wave, {6, 3});
        ASSERT_TRUE(m);
        EXPECT_EQ(m->moveType(), c.got);
        if (c.mover) {
            ASSERT_TRUE(m->mover);
            // Compares the text of the keys, not their addresses. Line and Fixed share one mover,
            // as do None and Origin, so the key alone does not tell the pattern.
            EXPECT_STREQ(m->mover->poolKey(), c.mover);
        } else {
            EXPECT_FALSE(m->mover);
        }
        // Without a mover the alive step does nothing: no animation, no time out.
        m->leftLifeTime = 100;
        const float life = m->leftLifeTime;
        bf().frames(2);
        // Both sides are bools: the life time must have dropped exactly when a mover is expected.
        // For RandLine it must still read 100 after the two frames.
        EXPECT_EQ(m->leftLifeTime < life, c.mover != nullptr);
        m->remove(0);
        bf().frames(3);
    }
    // A Boss made directly, outside the battle's lists, turns even an explicit Follow into None.
    // It was never spawned, so it is disposed by hand.
    Boss boss;
    boss.setMoveType(MonsterMoveType::Follow, {});
    EXPECT_EQ(boss.moveType(), MonsterMoveType::None);
    boss.dispose();
}

TEST_F(MonsterClasses, AMonsterWithoutItsTemplateLeavesWithOneErrorAndFreesItsPlace) {
    struct Case {
        const char* row;
        const char* key;
    };
    const Case cases[] = {{nwtest::kNoTemplate, "Nowhere.prefab"}, {"8104", "Broken.prefab"}};
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The second round shows that a failed template fails the same way again: one new error,
        // and the total back where it was.
        for (int twice = 0; twice < 2; ++twice) {
            log.clear();
            const int live = GameManager::totalMonsterCount;
            CreateItem item;
            item.monsterId = c.row;
            item.startPos = {3, 0};
            gm().createMonster(item, MonsterCreateFrom::Wave);
            // The total taken before the spawn is the target: once it is reached again, the
            // monster's place is free.
            ASSERT_TRUE(bf().framesUntil([live] { return GameManager::totalMonsterCount == live; }, 30));
            const auto errors = log.texts(plat::LogLevel::Error);
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
            EXPECT_NE(errors[0].find(c.row), std::string::npos);
            EXPECT_NE(errors[0].find(c.key), std::string::npos);
        }
    }
    // Four failed spawns later the kill count is still 0, so leaving for want of a template is not
    // a kill.
    EXPECT_EQ(GameManager::killCount, 0);
}

TEST_F(MonsterClasses, TheBigBossTurnsAlongItsWayAndFlashesEveryPart) {
    begin();
    auto* m = dynamic_cast<MonsterBigBoss*>(
        spawn(nwtest::kBigBoss, {3, 3}, MonsterMoveType::Line, MonsterCreateFrom::Wave, {3, 8}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->parts.size(), 2u); // the body and the hidden burn effect
    bf().frames(3);
    const plat::Vec3 right = m->view()->transform().right();
    // The way from (3, 3) to (3, 8) points straight up, so the view's right axis must have turned
    // to about (0, 1).
    EXPECT_NEAR(right.y, 1, 1e-3f);
    m->hurt(1, 0);
    // No frame runs between the hit and this loop, so the flash has to be set by hurt itself;
    // twelve frames later the original colour must be back.
    for (auto& p : m->parts)
        EXPECT_EQ(p->render->color, plat::Color::white());
    bf().frames(12);
    for (auto& p : m->parts)
        EXPECT_EQ(p->render->color, m->originColor);
}

} // namespace
