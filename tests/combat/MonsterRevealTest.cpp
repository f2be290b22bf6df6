// The hero's reveal: every 0.1 s while it is on, live invisible monsters within 5 units carry the
// Potion bit and the others lose it; turning it off clears the bit everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonsterTest.h"
#include "battle/GameManager.h"

namespace {

// Set monsters at chosen distances, switch the hero's reveal on and off and read the flag bits and
// isFindable(). The Potion bit belongs to the reveal and the Tower bit to another source, so the
// scan and the switching off may touch the first and must leave the second. Bodies are taken out
// of the simulation so that the distances hold.
class MonsterReveal : public nwtest::MonsterTest {};

TEST_F(MonsterReveal, InvisibleMonstersNearTheHeroAreMarkedAndTheOthersCleared) {
    struct Case {
        const char* name;
        const char* row;
        float distance;
        int flagBefore;
        bool dead;
        int flagOn;  // while the reveal is on
        int flagOff; // after it is turned off
    };
    // Separate bits in one flag, so a monster can carry both and lose one without the other.
    constexpr int P = ShowInvisibleFlag::Potion, T = ShowInvisibleFlag::Tower;
    const Case cases[] = {
        {"invisible, near", nwtest::kInvisible, 3, 0, false, P, 0},
        {"invisible, on the radius", nwtest::kInvisible, 4.99f, 0, false, P, 0},
        {"invisible, far", nwtest::kInvisible, 6, 0, false, 0, 0},
        {"invisible, far, marked before", nwtest::kInvisible, 6, P, false, 0, 0},
        {"invisible, near, under a tower", nwtest::kInvisible, 3, T, false, T | P, T},
        {"invisible, far, under a tower", nwtest::kInvisible, 6, T | P, false, T, T},
        {"visible, near", nwtest::kWalker, 3, 0, false, 0, 0},
        {"invisible, near, dead", nwtest::kInvisible, 3, 0, true, 0, 0},
    };
    begin();
    Hero* h = bf().hero();
    const plat::Vec2 at = h->position();
    std::vector<Monster*> made;
    for (const Case& c : cases) {
        Monster* m = spawn(c.row, {at.x + c.distance, at.y});
        ASSERT_TRUE(m) << c.name;
        // All cases live at once and four of them share the point 3 units away; simulated bodies
        // could push each other off it.
        m->rigidBody->setSimulated(false);
        m->setShowInvisibleFlag(c.flagBefore);
        // Killed before the reveal goes on, so the scan meets a monster that is already dead.
        if (c.dead) m->burn(100);
        made.push_back(m);
    }
    h->setShowInvisible(true);
    // A single frame is enough: the first scan runs right after the switch, not a tenth of a
    // second later.
    bf().frames(1);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(made[i]->showInvisibleFlag(), cases[i].flagOn);
        // A live monster can be found when it is visible by its row or carries some bit. The far
        // one under a tower keeps T and stays findable, while the far one marked before loses P
        // and is hidden again.
        EXPECT_EQ(made[i]->isFindable(),
                  !cases[i].dead && (std::string(cases[i].row) == nwtest::kWalker || cases[i].flagOn != 0));
    }
    // No frame runs before the flags are read, so switching off has to clear the bit at once. T |
    // P becomes T.
    h->setShowInvisible(false);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(made[i]->showInvisibleFlag(), cases[i].flagOff);
    }
}

TEST_F(MonsterReveal, TheScanRunsEveryTenthOfASecond) {
    begin();
    Hero* h = bf().hero();
    const plat::Vec2 at = h->position();
    Monster* m = spawn(nwtest::kInvisible, {at.x + 8, at.y});
    ASSERT_TRUE(m);
    m->rigidBody->setSimulated(false);
    h->setShowInvisible(true);
    // The first scan finds the monster 8 units away and leaves it unmarked; the wait for the next
    // scan starts here.
    bf().frames(1);
    EXPECT_EQ(m->showInvisibleFlag(), 0);
    EXPECT_FALSE(m->isFindable());
    m->setPosition({at.x + 2, at.y});
    // Now well within reach, it stays unmarked for three frames because no scan has run. The four
    // frames after them contain the next one.
    bf().frames(3);
    EXPECT_EQ(m->showInvisibleFlag(), 0);
    bf().frames(4);
    EXPECT_EQ(m->showInvisibleFlag(), ShowInvisibleFlag::Potion);
    EXPECT_TRUE(m->isFindable());
}

} // namespace
