// The hero's potions: how long they run, a second drink, the reveal and the stat potions on their
// chains and slots.
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleTest.h"
#include "battle/DataRole.h"
#include "battle/EntityCycle.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "core/db.h"

namespace {

// Frames of an exact binary length, so durations add up without rounding.
constexpr float kFrame = 1.0f / 64.0f;
// The hero a role switch brings in.
constexpr const char* kOtherHero = "8303";
// A plain weapon and its bullet, made for the power potion.
constexpr const char* kWeapon = "8390";

// A running battle with a 10 s row and param 0 for the ids 1 to 5, so that a test rewrites just
// the rows it cares about. Potion time is driven by calling updateWater directly instead of
// playing battle frames, which gives the tests exact control over the step length.
class Potions : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        // A fatal assertion inside a called function only leaves that function, so the failure has
        // to be asked for here before going on with a half-built fixture.
        if (HasFatalFailure()) return;
        start();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bf().hero());
        for (const char* id : {"1", "2", "3", "4", "5"})
            setRow(id, 10, 0);
    }
    // Replaces the whole row in the shared table. The tests call it before the drink, because the
    // potion takes its time and param from the row when it is added.
    static void setRow(const std::string& id, int time, float param) {
        db_d::water_db row;
        row.id = id;
        row.time = time;
        row.param = param;
        db::allDbs().water_db.set(id, row);
    }
    // Null once the potion has left the list, which is how the tests see its end. The pointer is
    // borrowed from waterList and must not be used after the potion is removed.
    EntityWater* running(const std::string& id) {
        for (auto& w : gm().waterList)
            if (w && w->waterId() == id) return dynamic_cast<EntityWater*>(w.get());
        return nullptr;
    }
    // Runs the potions in exact frames for `seconds`.
    void potionTime(float seconds) {
        // The step of 1/64 s is exact in binary, so 10 s is 640 steps and t lands on 10 without
        // drift. A length that is no multiple of 1/64 would run up to one step longer.
        for (float t = 0; t < seconds; t += kFrame)
            gm().updateWater(kFrame);
    }
    Hero& hero() { return *bf().hero(); }
    bool logHas(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Potions, EachIdMakesItsKindFromItsRow) {
    setRow("3", 20, 2.5f);
    struct Case {
        const char* id;
        bool heroProp;
    };
    // Only id 1 is the reveal kind; the others are stat potions. Both casts are checked, so a
    // potion that is neither kind or both fails.
    for (const Case& c :
         {Case{"1", false}, Case{"2", true}, Case{"3", true}, Case{"4", true}, Case{"5", true}}) {
        SCOPED_TRACE(c.id);
        gm().addWater(c.id);
        EntityWater* w = running(c.id);
        ASSERT_TRUE(w);
        EXPECT_EQ(dynamic_cast<EntityWaterHeroProp*>(w) != nullptr, c.heroProp);
        EXPECT_EQ(dynamic_cast<EntityWaterShowInvisible*>(w) != nullptr, !c.heroProp);
        EXPECT_TRUE(w->isStart);
        EXPECT_EQ(w->lifeCount, 1);
    }
    EntityWater* speed = running("3");
    EXPECT_FLOAT_EQ(speed->param, 2.5f);
    EXPECT_FLOAT_EQ(speed->totalTime(), 20);
    EXPECT_FLOAT_EQ(speed->percent(), 1);
    // 5 of the 20 s are gone, so 15 / 20 = 0.75 is left.
    potionTime(5);
    EXPECT_FLOAT_EQ(speed->percent(), 0.75f);
}

TEST_F(Potions, APotionRunsItsTimeAndADrinkAgainStartsItAgain) {
    struct Case {
        const char* name;
        float drinkAgainAt; // < 0: once
        float endsAt;
    };
    // A second drink restarts the full 10 s and does not add to the rest: drunk again at 8 s the
    // potion ends at 8 + 10 = 18 s, not at 20 s.
    for (const Case& c :
         {Case{"once", -1, 10}, Case{"again at 8 s", 8, 18}, Case{"again at 9.5 s", 9.5f, 19.5f}}) {
        SCOPED_TRACE(c.name);
        gm().waterList.clear();
        gm().addWater("4");
        // The -1 stands for still running. The loop gives up at 30 s, so a potion that never ends
        // fails the comparison instead of hanging the test.
        float t = 0, endedAt = -1;
        bool again = c.drinkAgainAt < 0;
        while (t < 30 && endedAt < 0) {
            // Checked before the step, so the drink falls exactly on its time: 8 s is 512 steps of
            // 1/64 s.
            if (!again && t >= c.drinkAgainAt) {
                gm().addWater("4");
                again = true;
                EXPECT_EQ(gm().waterList.size(), 1u);
            }
            gm().updateWater(kFrame);
            t += kFrame;
            if (!running("4")) endedAt = t;
        }
        EXPECT_FLOAT_EQ(endedAt, c.endsAt);
    }
}

TEST_F(Potions, APotionWithoutARowIsNotMade) {
    // Empties the table that the fixture has filled, so the id is valid but its row is gone.
    db::allDbs().water_db.clear();
    gm().addWater("2");
    EXPECT_TRUE(logHas("water_db has no row [2]"));
    EXPECT_TRUE(gm().waterList.empty());
}

TEST_F(Potions, ANoTimePotionEndsOnTheNextStep) {
    setRow("1", 0, 0);
    gm().addWater("1");
    // A time of 0 does not stop the potion from being made; it is in the list until the first
    // update removes it.
    ASSERT_TRUE(running("1"));
    gm().updateWater(kFrame);
    EXPECT_FALSE(running("1"));
}

// A stat chain of the hero and its potion slot.
struct StatCase {
    const char* id;
    // Plain function pointers, which the captureless lambdas convert to. The hero is a parameter
    // so that the chain is looked up on the hero of the running battle, not fixed when the table
    // is built.
    ValueIterators& (*chain)(Hero&);
    // Read at call time, because the slot ids are variables: a test below reassigns one of them.
    int (*slot)();
};
const StatCase kStats[] = {
    {"2", [](Hero& h) -> ValueIterators& { return h.powerValue; }, [] { return PowerValueId::Water; }},
    {"3", [](Hero& h) -> ValueIterators& { return h.moveSpeed; }, [] { return SpeedValueId::Water; }},
    {"4", [](Hero& h) -> ValueIterators& { return h.expValue; }, [] { return ExpValueId::Water; }},
    {"5", [](Hero& h) -> ValueIterators& { return h.roleData->jianShangValue; },
     [] { return JianShangValueId::Water; }},
};

// Reads one slot alone, so a change in another slot of the same chain cannot hide a wrong potion
// value. The checked access fails the test on a slot the chain lacks.
float slotValue(ValueIterators& chain, int slot) {
    return chain.getOptList().at(static_cast<size_t>(slot)).value;
}

TEST_F(Potions, EachStatPotionSetsItsSlotWhileItRuns) {
    for (const StatCase& c : kStats) {
        SCOPED_TRACE(c.id);
        setRow(c.id, 10, 0.5f);
        ValueIterators& chain = c.chain(hero());
        // Taken before the drink, so that the sum and the return to the old value hold for
        // whatever the hero starts with.
        const float before = chain.value();
        gm().addWater(c.id);
        EXPECT_FLOAT_EQ(slotValue(chain, c.slot()), 0.5f);
        EXPECT_FLOAT_EQ(chain.value(), before + 0.5f);
        // The other chains keep their slots.
        for (const StatCase& o : kStats)
            if (&o != &c) EXPECT_FLOAT_EQ(slotValue(o.chain(hero()), o.slot()), 0) << o.id;
        potionTime(10);
        EXPECT_FALSE(running(c.id));
        EXPECT_FLOAT_EQ(slotValue(chain, c.slot()), 0);
        EXPECT_FLOAT_EQ(chain.value(), before);
    }
}

// The potion has to reach the weapon through the hero's power chain: the test changes nothing on
// the weapon and reads its cache directly. The bullet and the weapon share one id in separate
// tables, tied together by bulletId.
TEST_F(Potions, ThePowerPotionRecomputesTheWeaponDamage) {
    db_d::bullet_db bullet;
    bullet.id = kWeapon;
    bullet.atk = 10;
    db::allDbs().bullet_db.set(kWeapon, bullet);
    db_d::weapon_db weapon;
    weapon.id = kWeapon;
    weapon.bulletId = kWeapon;
    weapon.damageType = 1;
    weapon.bulletCount = 1;
    weapon.shotDelta = 1;
    db::allDbs().weapon_db.set(kWeapon, weapon);
    EntityWeapon* w = hero().addWeapon(kWeapon);
    ASSERT_TRUE(w);
    const float before = w->getBulletDamage(kWeapon);
    // With a damage of 0 both sides of the ratio check below would be 0 and prove nothing.
    ASSERT_GT(before, 0);
    // Read before the drink, as the divisor of the expected ratio. With a power of 1, adding 0.5
    // would make the damage 1.5 times as large.
    const float power = hero().powerValue.value();

    setRow("2", 10, 0.5f);
    gm().addWater("2");
    // The cached damage follows the power chain without being asked again.
    EXPECT_FLOAT_EQ(w->bulletDamageCache.at(kWeapon), before * (power + 0.5f) / power);
    potionTime(10);
    EXPECT_FLOAT_EQ(w->bulletDamageCache.at(kWeapon), before);
}

TEST_F(Potions, TheRevealPotionRevealsWhileItRuns) {
    setRow("1", 10, 0);
    gm().addWater("1");
    EXPECT_TRUE(hero().bShowInvisible);
    potionTime(5);
    EXPECT_TRUE(hero().bShowInvisible);
    potionTime(5);
    EXPECT_FALSE(hero().bShowInvisible);
}

TEST_F(Potions, ARoleSwitchMovesRunningPotionsToTheNewHero) {
    setRow("3", 10, 2);
    setRow("1", 10, 0);
    // Kept for the last two checks, which read the replaced hero's chain and reveal mark after the
    // switch.
    Hero* old = &hero();
    gm().addWater("3");
    gm().addWater("1");
    // Uses 4 of the 10 s. The potions end 6 s after the switch, so the remaining time moves over
    // and does not start again.
    potionTime(4);
    old->switchRole(kOtherHero);
    Hero* next = bf().hero();
    ASSERT_TRUE(next);
    ASSERT_NE(next, old);
    // The new hero runs faster by the potion and reveals.
    EXPECT_FLOAT_EQ(slotValue(next->moveSpeed, SpeedValueId::Water), 2);
    // The potion is the only change on the new chain: its value is the base plus 2, with nothing
    // carried over twice.
    EXPECT_FLOAT_EQ(next->moveSpeed.value(), next->moveSpeed.baseValue() + 2);
    EXPECT_TRUE(next->bShowInvisible);
    potionTime(6);
    EXPECT_FALSE(running("3"));
    EXPECT_FLOAT_EQ(slotValue(next->moveSpeed, SpeedValueId::Water), 0);
    EXPECT_FLOAT_EQ(next->moveSpeed.value(), next->moveSpeed.baseValue());
    EXPECT_FALSE(next->bShowInvisible);
    // The end of the potion leaves the replaced hero alone.
    EXPECT_FLOAT_EQ(slotValue(old->moveSpeed, SpeedValueId::Water), 2);
    EXPECT_TRUE(old->bShowInvisible);
}

TEST_F(Potions, AHeroWithoutTheSlotIsLeftAlone) {
    // A slot id that the hero's chain does not have: logged, nothing changed, the potion runs.
    setRow("4", 10, 0.5f);
    // The slot id is shared by the whole program, so it has to be put back for the tests that
    // follow. The checks in between are EXPECT, which do not leave the test, so a failed one still
    // reaches the restoring line.
    const int saved = ExpValueId::Water;
    ExpValueId::Water = 99;
    const float before = hero().expValue.value();
    gm().addWater("4");
    EXPECT_TRUE(logHas("找不到属性槽:99"));
    EXPECT_FLOAT_EQ(hero().expValue.value(), before);
    EXPECT_TRUE(running("4"));
    ExpValueId::Water = saved;
}

} // namespace
