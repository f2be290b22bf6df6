// The off-screen check: first 10 s after a monster is placed, then every 3 s; what each
// movement pattern does outside the monster rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"

namespace {

using MS = Monster::MonsterState;

// Leave monsters outside the rectangle, run the clock to just before a check and then step frame
// by frame to the check itself. Its moment is read from leftUpdateMapBoundTime, which counts down
// and jumps up again when the check re-arms it. The state, the position, the kill count and the
// drops then tell whether the monster left, was moved or stayed.
class MonsterOffScreen : public nwtest::MonsterTest {
  protected:
    // A point outside the monster rectangle.
    static plat::Vec2 outside() {
        const plat::Rect& r = GameMap::screenMonsterOutSide;
        // Three units past the right edge at half height, so x alone puts the point outside.
        return {r.x + r.w + 3, r.y + r.h * 0.5f};
    }
};

TEST_F(MonsterOffScreen, OutsideTheRectangleEachPatternLeavesMovesOrStays) {
    struct Case {
        const char* name;
        MonsterMoveType move;
        // Line gets a goal 20 units further out, while Fixed gets its own position and so has no
        // way to go.
        plat::Vec2 dest; // relative to the monster
        const char* state;
        bool jumped;
    };
    const Case cases[] = {
        {"Line leaves silently", MonsterMoveType::Line, {20, 0}, MS::Remove, false},
        {"a stopped Fixed leaves silently", MonsterMoveType::Fixed, {0, 0}, MS::Remove, false},
        {"Follow jumps to a fresh spawn point", MonsterMoveType::Follow, {}, MS::Alive, true},
        {"Origin stays", MonsterMoveType::Origin, {}, MS::Alive, false},
    };
    begin();
    auto spawner = std::make_shared<nwtest::ScriptedSpawner>("wave");
    // The scripted spawner makes the fresh spawn point predictable: a jump is recognised by the
    // monster standing near (3, 0).
    gm().monCreater = spawner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::Vec2 at = outside();
        Monster* m = spawn(nwtest::kWalker, at, c.move, MonsterCreateFrom::Wave, at + c.dest);
        ASSERT_TRUE(m);
        // Other speed modifiers go first, then a tiny base speed keeps the monster about where it
        // was put, so Follow cannot simply walk back inside.
        m->moveSpeed.clear();
        m->moveSpeed.setBaseValue(0.01f);
        const int kills = GameManager::killCount;
        const size_t mark = dropMark();
        const float born = GameManager::gameTime;
        // Nothing happens before the first check.
        run(9.8f);
        EXPECT_EQ(m->fsm.getState(), MS::Alive);
        EXPECT_FALSE(plat::approxEqual(m->position(), {3, 0}, 0.5f));
        // The frame of the check.
        ASSERT_TRUE(bf().framesUntil([m] { return m->leftUpdateMapBoundTime > 1; }, 30));
        EXPECT_NEAR(GameManager::gameTime - born, 10, 0.02f);
        EXPECT_EQ(m->fsm.getState(), c.state);
        EXPECT_EQ(plat::approxEqual(m->position(), {3, 0}, 0.5f), c.jumped);
        // Leaving this way is silent: it counts as no kill and drops nothing.
        EXPECT_EQ(GameManager::killCount, kills);
        EXPECT_TRUE(dropsSince(mark).empty());
        // The patterns that survive the check are removed by hand, so each case starts without the
        // last one's monster.
        if (m->fsm.getState() == MS::Alive) m->remove(0);
        bf().frames(3);
        EXPECT_EQ(m->objectId, -1);
    }
}

TEST_F(MonsterOffScreen, AfterTheFirstCheckTheNextComesThreeSecondsLater) {
    begin();
    Monster* m = spawn(nwtest::kWalker, {0, 3}, MonsterMoveType::Line, MonsterCreateFrom::Wave, {0, 3});
    ASSERT_TRUE(m);
    m->moveSpeed.clear();
    m->moveSpeed.setBaseValue(0);
    run(10.2f);
    EXPECT_EQ(m->fsm.getState(), MS::Alive);
    // The check came at 10 s and the clock stands at 10.2 s, so 3 - 0.2 = 2.8 s remain.
    EXPECT_NEAR(m->leftUpdateMapBoundTime, 2.8f, 0.05f);
    // Carried outside, it is found at the next check only.
    m->rigidBody->setSimulated(false);
    m->setPosition(outside());
    // Uses up 2.6 of the 2.8 s: the monster is already outside but must still be alive.
    run(2.6f);
    EXPECT_EQ(m->fsm.getState(), MS::Alive);
    ASSERT_TRUE(bf().framesUntil([m] { return m->leftUpdateMapBoundTime > 1; }, 30));
    EXPECT_EQ(m->fsm.getState(), MS::Remove);
}

} // namespace
