/*
 * Drives DamageCalculator through its step list: addFun stores steps, getDamage runs them over a
 * base value for one asked damage type, and optList shows what was stored. A table covers the
 * operators, their order and the type matching; a second test lets the list grow between calls.
 * The last one checks DataDamage, the record of attack stats, for its reset and its crit product.
 * Each table row has its own calculator and log capture, so neither steps nor messages carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "combat/DamageCalculator.h"
#include "core/LogLines.h"

using PF = SkillStruct::ParamFun;
using DT = SkillStruct::DamageType;

TEST(DamageCalculator, StepsRunInOrderOverTheirTypeAndAllDamage) {
    struct Case {
        const char* name;
        std::vector<DamageCalculator::Opt> steps;
        DT asked;
        float base;
        float expected;
        int divideByZeroLogs;
    };
    // A step applies when its type equals the asked one or is 所有伤害. Order counts: 10 * 1.2 + 5 =
    // 17, but (10 + 5) * 1.2 = 18. Asking for 所有伤害 itself does not gather the typed steps, so 10 +
    // 2 = 12 there. With a zero divisor the 10 + 2 passes the division unchanged and is then
    // doubled to 24.
    const Case cases[] = {
        {"empty", {}, DT::火焰, 10, 10, 0},
        {"all then fire, fire bullet",
         {{PF::乘, DT::所有伤害, 1.2f}, {PF::加, DT::火焰, 5}},
         DT::火焰,
         10,
         17,
         0},
        {"all then fire, cold bullet",
         {{PF::乘, DT::所有伤害, 1.2f}, {PF::加, DT::火焰, 5}},
         DT::寒冷,
         10,
         12,
         0},
        {"fire then all", {{PF::加, DT::火焰, 5}, {PF::乘, DT::所有伤害, 1.2f}}, DT::火焰, 10, 18, 0},
        {"replace then multiply", {{PF::替换, DT::普通, 4}, {PF::乘, DT::普通, 3}}, DT::普通, 10, 12, 0},
        {"multiply then replace", {{PF::乘, DT::普通, 3}, {PF::替换, DT::普通, 4}}, DT::普通, 10, 4, 0},
        {"subtract", {{PF::减, DT::电流, 3}}, DT::电流, 10, 7, 0},
        {"divide", {{PF::除, DT::冻结, 4}}, DT::冻结, 10, 2.5f, 0},
        {"other types skipped", {{PF::加, DT::电流, 3}, {PF::替换, DT::冻结, 1}}, DT::普通, 10, 10, 0},
        {"no type matches itself and all",
         {{PF::加, DT::伤害类型, 1}, {PF::乘, DT::所有伤害, 2}, {PF::加, DT::普通, 9}},
         DT::伤害类型,
         10,
         22,
         0},
        {"all damage asked meets only all",
         {{PF::加, DT::火焰, 1}, {PF::加, DT::所有伤害, 2}},
         DT::所有伤害,
         10,
         12,
         0},
        {"divide by 0 leaves the value",
         {{PF::加, DT::火焰, 2}, {PF::除, DT::火焰, 0}, {PF::乘, DT::火焰, 2}},
         DT::火焰,
         10,
         24,
         1},
        {"divide by 0 of another type is not run", {{PF::除, DT::寒冷, 0}}, DT::火焰, 10, 10, 0},
        {"unknown step skipped", {{static_cast<PF>(9), DT::火焰, 100}}, DT::火焰, 10, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        DamageCalculator calc;
        EXPECT_TRUE(calc.optList.empty());
        for (const auto& s : c.steps)
            calc.addFun(s.fun, s.damageType, s.value);
        // Steps are stored whatever they hold; the zero divisor and the unknown operator are dealt
        // with only when getDamage runs.
        ASSERT_EQ(calc.optList.size(), c.steps.size());
        EXPECT_FLOAT_EQ(calc.getDamage(c.asked, c.base), c.expected);
        EXPECT_EQ(log.count("被除数不能为0"), c.divideByZeroLogs);
    }
}

TEST(DamageCalculator, StepsAccumulateAndKeepTheirFields) {
    DamageCalculator calc;
    calc.addFun(PF::乘, DT::所有伤害, 1.2f);
    EXPECT_FLOAT_EQ(calc.getDamage(DT::火焰, 10), 12);
    calc.addFun(PF::加, DT::火焰, 5);
    EXPECT_FLOAT_EQ(calc.getDamage(DT::火焰, 10), 17);
    // Every call starts from the base it is given, not from the last result: 20 * 1.2 + 5 = 29.
    EXPECT_FLOAT_EQ(calc.getDamage(DT::火焰, 20), 29);
    ASSERT_EQ(calc.optList.size(), 2u);
    EXPECT_EQ(calc.optList[1].fun, PF::加);
    EXPECT_EQ(calc.optList[1].damageType, DT::火焰);
    EXPECT_FLOAT_EQ(calc.optList[1].value, 5);
}

TEST(DamageCalculator, DataDamageResetClearsTheTenStatsAndCritIsAttackTimesRate) {
    DataDamage d;
    ValueFloat* stats[] = {&d.atkNormal, &d.atkCritRate,        &d.atkCritDamageRate, &d.secKillRate,
                           &d.atkAttr1,  &d.atkAttr1DamageRate, &d.atkAttr2,          &d.atkAttr2DamageRate,
                           &d.atkAttr3,  &d.atkAttr3DamageRate};
    for (ValueFloat* s : stats) {
        s->baseValue = 3;
        s->valueRate = 1;
        s->valueModify = 2;
    }
    d.atkNormal.reset(10);
    d.atkNormal.valueModify = 2; // 12
    d.atkCritDamageRate.reset(1.5f);
    EXPECT_FLOAT_EQ(d.damageCrit(), 18);
    d.isCrit = true;
    d.damageNormal = 7;
    d.reset();
    for (ValueFloat* s : stats)
        EXPECT_FLOAT_EQ(s->value(), 0);
    EXPECT_FLOAT_EQ(d.damageCrit(), 0);
    // The reset covers the stats only, so the crit flag and the damage already worked out outlive
    // it.
    EXPECT_TRUE(d.isCrit);
    EXPECT_FLOAT_EQ(d.damageNormal, 7);
}
