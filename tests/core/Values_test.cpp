/*
 * Covers two adjustable numbers: ValueIterators replays a chain of operations over a base value,
 * and ValueFloat combines a base with a rate and a flat amount. Chain steps sit in numbered slots,
 * and value() recomputes only after a change has marked the chain dirty. The tests therefore check
 * when a recompute happens as well as its result, partly by counting log lines.
 */
#include <gtest/gtest.h>

#include "LogLines.h"
#include "core/ValueFloat.h"
#include "core/ValueIterators.h"
#include "support/EngineFixture.h"

using PF = SkillStruct::ParamFun;

TEST(ValueIterators, ChainsRunInInsertionOrder) {
    struct Case {
        float base;
        std::vector<std::pair<PF, float>> steps;
        float expected;
    };
    // Steps run strictly from left to right, without operator precedence: (10 + 5) * 2 is 30, but
    // 10 * 2 + 5 is 25. In the first row the replacement drops the 30 reached so far, and 7 + 1
    // gives 8. An operation outside the enum leaves the value alone.
    const Case cases[] = {
        {10, {{PF::加, 5}, {PF::乘, 2}, {PF::替换, 7}, {PF::加, 1}}, 8},
        {10, {{PF::加, 5}, {PF::乘, 2}}, 30},
        {10, {{PF::乘, 2}, {PF::加, 5}}, 25},
        {10, {{PF::减, 4}, {PF::除, 2}}, 3},
        {3, {}, 3},
        {10, {{PF::替换, 1}, {PF::乘, 0.5f}}, 0.5f},
        {10, {{static_cast<PF>(9), 100}}, 10},
    };
    for (const auto& c : cases) {
        ValueIterators v(c.base);
        for (auto [f, x] : c.steps)
            v.addFun(f, x);
        EXPECT_FLOAT_EQ(v.value(), c.expected);
    }
}

TEST(ValueIterators, DivideByZeroIsSkippedAndLoggedOncePerRecompute) {
    LogLines log;
    ValueIterators v(10);
    v.div(0);
    v.add(1);
    EXPECT_FLOAT_EQ(v.value(), 11);
    // The second read returns the stored result. A replay would log the zero divisor again and
    // break the count below.
    EXPECT_FLOAT_EQ(v.value(), 11);
    EXPECT_EQ(log.count("被除数不能为0"), 1);
    v.setBaseValue(20);
    EXPECT_FLOAT_EQ(v.value(), 21);
    EXPECT_EQ(log.count("被除数不能为0"), 2);
}

TEST(ValueIterators, SlotsAreRewrittenThroughTheirIndex) {
    LogLines log;
    ValueIterators speed(5);
    // Each added step returns its slot index. A factor of 1 changes nothing, so it can reserve a
    // slot that is rewritten later.
    const int tower = speed.mul(1);
    const int cold = speed.mul(1);
    EXPECT_EQ(tower, 0);
    EXPECT_EQ(cold, 1);
    EXPECT_FLOAT_EQ(speed.value(), 5);
    speed.set(cold, 0.5f);
    EXPECT_TRUE(speed.isDirty());
    EXPECT_FLOAT_EQ(speed.value(), 2.5f);
    speed.set(cold, 0.5f); // same operand: stays clean
    EXPECT_FALSE(speed.isDirty());
    // An index below zero or past the end is logged and ignored, and does not mark the chain
    // dirty.
    speed.set(-1, 3);
    speed.set(2, 3);
    EXPECT_TRUE(log.contains("找不到id:-1"));
    EXPECT_TRUE(log.contains("找不到id:2"));
    EXPECT_FALSE(speed.isDirty());
    EXPECT_TRUE(speed.contains(1));
    EXPECT_FALSE(speed.contains(2));
    EXPECT_FALSE(speed.contains(-1));
    // Removes the steps and keeps the base, so the value returns to 5.
    speed.clear();
    EXPECT_FLOAT_EQ(speed.value(), 5);
    EXPECT_FALSE(speed.contains(0));
}

TEST(ValueIterators, OperatorsUseTheCurrentValue) {
    ValueIterators a(4), b(2);
    a.add(1);
    EXPECT_FLOAT_EQ(a + 1.0f, 6);
    EXPECT_FLOAT_EQ(1.0f + a, 6);
    EXPECT_FLOAT_EQ(10.0f - a, 5);
    EXPECT_FLOAT_EQ(a - 1.0f, 4);
    EXPECT_FLOAT_EQ(a * b, 10);
    EXPECT_FLOAT_EQ(2.0f * a, 10);
    EXPECT_FLOAT_EQ(a * 2.0f, 10);
    EXPECT_FLOAT_EQ(10.0f / a, 2);
    EXPECT_FLOAT_EQ(a / 2.0f, 2.5f);
}

TEST(ValueFloat, ValueIsBaseTimesOnePlusRatePlusModify) {
    ValueFloat v(2);
    v.valueRate = 0.5f;
    v.valueModify = 1;
    // 2 * (1 + 0.5) + 1 = 4.
    EXPECT_FLOAT_EQ(v.value(), 4);
    ValueFloat w;
    w.copyFrom(v);
    EXPECT_FLOAT_EQ(w.value(), 4);
    // A reset clears the rate and the flat amount too. If they stayed, the result would be 3 * 1.5
    // + 1 = 5.5.
    w.reset(3);
    EXPECT_FLOAT_EQ(w.value(), 3);
    w.reset();
    EXPECT_FLOAT_EQ(w.value(), 0);
    EXPECT_FLOAT_EQ(v + 1.0f, 5);
    EXPECT_FLOAT_EQ(8.0f / v, 2);
    EXPECT_FLOAT_EQ(v - 1.0f, 3);
}

TEST(ValueFloat, IntValueRoundsHalvesToEven) {
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2},
                                           {2.4f, 2}, {2.6f, 3}, {0.5f, 0}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(ValueFloat(v).intValue(), expected) << v;
}

class ValueFloatRandom : public nwtest::EngineFixture {};

TEST_F(ValueFloatRandom, RateEnableOfZeroNeverAndOfOneAlways) {
    for (int i = 0; i < 2000; ++i) {
        EXPECT_FALSE(ValueFloat(0).rateEnable());
        EXPECT_FALSE(ValueFloat(-1).rateEnable());
        EXPECT_TRUE(ValueFloat(1).rateEnable());
        EXPECT_TRUE(ValueFloat(1.5f).rateEnable());
    }
}

TEST(ValueIterators, ToStringUsesTheNumberTexts) {
    ValueIterators v(1.25f);
    EXPECT_EQ(v.ToString(), "1.25");
    // Text formatting rounds the half away from zero, unlike intValue(): 1.25 becomes 1.3, not
    // 1.2.
    EXPECT_EQ(v.ToString("f1"), "1.3");
    EXPECT_EQ(v.ToString("p0"), "125 %");
    v.mul(0.1f);
    EXPECT_EQ(v.ToString(), "0.125");
}
