// The hero's potions: how long they run, a second drink, the reveal and the stat potions on their
// chains and slots.
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleTest.h"
#include "battle/EntityCycle.h"
#include "core/db.h"

namespace {

// Frames of an exact binary length, so durations add up without rounding.
constexpr float kFrame = 1.0f / 64.0f;

class Potions : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        if (HasFatalFailure()) return;
        start();
        if (HasFatalFailure()) return;
        for (const char* id : {"1", "2", "3", "4", "5"})
            setRow(id, 10, 0);
    }
    static void setRow(const std::string& id, int time, float param) {
        db_d::water_db row;
        row.id = id;
        row.time = time;
        row.param = param;
        db::allDbs().water_db.set(id, row);
    }
    EntityWater* running(const std::string& id) {
        for (auto& w : gm().waterList)
            if (w && w->waterId() == id) return dynamic_cast<EntityWater*>(w.get());
        return nullptr;
    }
    // Runs the potions in exact frames for `seconds`.
    void potionTime(float seconds) {
        for (float t = 0; t < seconds; t += kFrame)
            gm().updateWater(kFrame);
    }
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
    potionTime(5);
    EXPECT_FLOAT_EQ(speed->percent(), 0.75f);
}

TEST_F(Potions, APotionRunsItsTimeAndADrinkAgainStartsItAgain) {
    struct Case {
        const char* name;
        float drinkAgainAt; // < 0: once
        float endsAt;
    };
    for (const Case& c :
         {Case{"once", -1, 10}, Case{"again at 8 s", 8, 18}, Case{"again at 9.5 s", 9.5f, 19.5f}}) {
        SCOPED_TRACE(c.name);
        gm().waterList.clear();
        gm().addWater("4");
        float t = 0, endedAt = -1;
        bool again = c.drinkAgainAt < 0;
        while (t < 30 && endedAt < 0) {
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
    db::allDbs().water_db.clear();
    gm().addWater("2");
    EXPECT_TRUE(logHas("water_db has no row [2]"));
    EXPECT_TRUE(gm().waterList.empty());
}

TEST_F(Potions, ANoTimePotionEndsOnTheNextStep) {
    setRow("1", 0, 0);
    gm().addWater("1");
    ASSERT_TRUE(running("1"));
    gm().updateWater(kFrame);
    EXPECT_FALSE(running("1"));
}

} // namespace
