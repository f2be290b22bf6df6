/*
 * Checks how a skill parameter changes a float, an int32_t, a ValueIterators chain, a bool or a
 * string through modifyValue, and how skillWeightPairs joins two lists. The helpers build the
 * parameters, and most tests walk a table of cases, applying each to a fresh target. A refused
 * change must return false, leave the target as it was and put its message in the log, which
 * LogLines captures. Handing modifyValue a string for errors sends the message there instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "combat/ModifyValue.h"
#include "core/LogLines.h"

using PF = SkillStruct::ParamFun;
using PT = SkillStruct::ParamType;

namespace {

// The bool and text members keep their defaults, since a numeric change depends on the function
// and the float alone.
SkillStruct::sParam number(PF fun, float v) {
    SkillStruct::sParam p;
    p.type = PT::数值;
    p.paramFun = fun;
    p.floatValue = v;
    return p;
}

// Every value member is filled, so a refusal can come only from the kind. Taking an int lets a
// test pass kinds outside the enum, such as 3 or -1.
SkillStruct::sParam ofKind(int kind) {
    SkillStruct::sParam p;
    p.type = static_cast<PT>(kind);
    p.floatValue = 3;
    p.boolValue = true;
    p.strValue = "x";
    return p;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(ModifyValue, NumbersTakeEachFunction) {
    struct Case {
        float start;
        PF fun;
        float p;
        float expected;
    };
    // The last row multiplies -1 by 0, which gives -0.0 in float arithmetic; EXPECT_FLOAT_EQ
    // accepts that as 0.
    const Case cases[] = {
        {10, PF::加, 2.5f, 12.5f}, {10, PF::减, 2.5f, 7.5f}, {10, PF::乘, 1.5f, 15},
        {10, PF::除, 4, 2.5f},     {10, PF::替换, -3, -3},   {-1, PF::乘, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fun));
        float v = c.start;
        EXPECT_TRUE(modifyValue(v, number(c.fun, c.p)));
        EXPECT_FLOAT_EQ(v, c.expected);
    }
}

TEST(ModifyValue, WholeNumbersRoundHalvesToEvenAndTruncateDivision) {
    struct Case {
        int32_t start;
        PF fun;
        float p;
        int32_t expected;
    };
    // The parameter is rounded before the operation, not the result after it: 1 + 2.5 becomes 1 +
    // 2 = 3, while rounding the sum 3.5 would give 4. Likewise 3 * 2.5 is 3 * 2 = 6, and 7 / 1.6
    // is 7 / 2 = 3. Division drops the fraction toward zero, so -7 / 2 is -3, not -4.
    const Case cases[] = {
        {1, PF::加, 2.5f, 3}, {1, PF::加, 3.5f, 5}, {1, PF::加, 2.6f, 4},   {1, PF::加, -2.5f, -1},
        {5, PF::减, 1.4f, 4}, {3, PF::乘, 2.5f, 6}, {7, PF::除, 2, 3},      {-7, PF::除, 2, -3},
        {7, PF::除, -2, -3},  {7, PF::除, 1.6f, 3}, {7, PF::替换, 0.5f, 0}, {7, PF::替换, 1.5f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(static_cast<int>(c.fun)) + " " +
                     std::to_string(c.p));
        int32_t v = c.start;
        EXPECT_TRUE(modifyValue(v, number(c.fun, c.p)));
        EXPECT_EQ(v, c.expected);
    }
}

TEST(ModifyValue, ChainsGainAStepThatStays) {
    struct Case {
        PF fun;
        float p;
        float expected;
    };
    const Case cases[] = {
        {PF::加, 2, 12}, {PF::减, 2, 8}, {PF::乘, 1.5f, 15}, {PF::除, 4, 2.5f}, {PF::替换, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fun));
        ValueIterators chain(10);
        EXPECT_TRUE(modifyValue(chain, number(c.fun, c.p)));
        EXPECT_FLOAT_EQ(chain.value(), c.expected);
        ASSERT_EQ(chain.getOptList().size(), 1u);
        chain.setBaseValue(20); // the step applies to the new base too
        EXPECT_EQ(chain.getOptList().size(), 1u);
    }
    // The multiplication comes before the addition, as in the calls: 5 * 2 + 1 = 11, where the
    // other order would give 12.
    ValueIterators speed(5);
    EXPECT_TRUE(modifyValue(speed, number(PF::乘, 2)));
    EXPECT_TRUE(modifyValue(speed, number(PF::加, 1)));
    EXPECT_FLOAT_EQ(speed.value(), 11);
}

TEST(ModifyValue, BoolsAndTextsTakeTheirMemberWhateverTheFunction) {
    for (PF fun : {PF::加, PF::除, PF::替换}) {
        SkillStruct::sParam b;
        b.type = PT::布尔;
        b.paramFun = fun;
        b.boolValue = true;
        // With the divide function a zero here would be refused if the number were looked at, so
        // success shows that only the bool member counts.
        b.floatValue = 0;
        bool flag = false;
        EXPECT_TRUE(modifyValue(flag, b));
        EXPECT_TRUE(flag);
        // The flag is true by now, so the second pass proves that false is written too.
        b.boolValue = false;
        EXPECT_TRUE(modifyValue(flag, b));
        EXPECT_FALSE(flag);

        SkillStruct::sParam s;
        s.type = PT::字符串;
        s.paramFun = fun;
        s.strValue = "1002";
        std::string id = "1001";
        EXPECT_TRUE(modifyValue(id, s));
        EXPECT_EQ(id, "1002");
        s.strValue = "";
        EXPECT_TRUE(modifyValue(id, s));
        EXPECT_EQ(id, "");
    }
}

TEST(ModifyValue, WrongKindsAreLoggedAndLeaveTheValue) {
    struct Case {
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {0, "不能用数值赋值!"},
        {1, "不能用布尔赋值!"},
        {2, "不能用字符串赋值!"},
        {3, "未知值类型，请通知程序修改!"},
        {-1, "未知值类型，请通知程序修改!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const SkillStruct::sParam p = ofKind(c.kind);
        LogLines log;
        // Counts one message per refused target: 2 for a number (bool and text), 4 for a bool or a
        // text, and 5 for an unknown kind, which no target accepts.
        int expectedLogs = 0;
        if (c.kind != 0) {
            float f = 10;
            int32_t i = 10;
            ValueIterators chain(10);
            EXPECT_FALSE(modifyValue(f, p));
            EXPECT_FALSE(modifyValue(i, p));
            EXPECT_FALSE(modifyValue(chain, p));
            EXPECT_FLOAT_EQ(f, 10);
            EXPECT_EQ(i, 10);
            EXPECT_TRUE(chain.getOptList().empty());
            expectedLogs += 3;
        }
        if (c.kind != 1) {
            // Starts opposite to the parameter's true, so a value written despite the refusal
            // would show.
            bool b = false;
            EXPECT_FALSE(modifyValue(b, p));
            EXPECT_FALSE(b);
            ++expectedLogs;
        }
        if (c.kind != 2) {
            std::string s = "keep";
            EXPECT_FALSE(modifyValue(s, p));
            EXPECT_EQ(s, "keep");
            ++expectedLogs;
        }
        EXPECT_EQ(log.count(c.message), expectedLogs);
    }
}

TEST(ModifyValue, DivideByZeroIsLoggedAndLeavesTheValue) {
    struct Case {
        const char* name;
        float p;
    };
    // 0.4 rounds to 0 for whole numbers only.
    const Case cases[] = {{"zero", 0}, {"negative zero", -0.0f}, {"rounds to zero", 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        // Negative zero compares equal to 0, so both zeros take this path and all three numeric
        // targets refuse. With 0.4 the float and the chain divide normally, and only the int32_t
        // refuses, leaving one message instead of three.
        const bool exactZero = c.p == 0;
        float f = 10;
        EXPECT_EQ(modifyValue(f, number(PF::除, c.p)), !exactZero);
        if (exactZero) {
            EXPECT_FLOAT_EQ(f, 10);
        }
        int32_t i = 10;
        EXPECT_FALSE(modifyValue(i, number(PF::除, c.p)));
        EXPECT_EQ(i, 10);
        ValueIterators chain(10);
        EXPECT_EQ(modifyValue(chain, number(PF::除, c.p)), !exactZero);
        if (exactZero) {
            EXPECT_TRUE(chain.getOptList().empty());
        }
        EXPECT_EQ(log.count("被除数不能为0"), exactZero ? 3 : 1);
    }
}

TEST(ModifyValue, NoNaNOrOverflowReachesAValue) {
    struct Case {
        const char* name;
        float fStart;
        int32_t iStart;
        PF fun;
        float p;
        bool numberChanges;
    };
    // The flag tells whether the float changes; the int32_t refuses every row. Doubling 3e38
    // passes the float limit of about 3.4e38, and doubling 2000000000 passes 2147483647. In the
    // last row -1e30 is a valid float but far outside int32_t.
    const Case cases[] = {
        {"infinite parameter", 1, 1, PF::加, kInf, false},
        {"NaN parameter", 1, 1, PF::替换, kNaN, false},
        {"product overflows", 3e38f, 2000000000, PF::乘, 2, false},
        {"sum overflows", 3e38f, 2000000000, PF::加, 3e38f, false},
        {"tiny divisor", 3e38f, 7, PF::除, 1e-30f, false},
        {"parameter past the int range", 1e30f, 1, PF::替换, -1e30f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        float f = c.fStart;
        EXPECT_EQ(modifyValue(f, number(c.fun, c.p)), c.numberChanges);
        EXPECT_TRUE(std::isfinite(f));
        // The only row that changes the float is a replacement, so its expected value is the
        // parameter itself.
        EXPECT_FLOAT_EQ(f, c.numberChanges ? c.p : c.fStart);
        int32_t i = c.iStart;
        EXPECT_FALSE(modifyValue(i, number(c.fun, c.p)));
        EXPECT_EQ(i, c.iStart);
        // Starting from 1 keeps every finite row finite, even 1 / 1e-30 = 1e30, so the chain
        // refuses only the infinite and NaN parameters.
        ValueIterators chain(1);
        EXPECT_EQ(modifyValue(chain, number(c.fun, c.p)), static_cast<bool>(std::isfinite(c.p)));
        EXPECT_TRUE(std::isfinite(chain.value()));
        // Either message will do because the tiny divisor fails in two ways: the float quotient
        // overflows, while for the int32_t 1e-30 rounds to a zero divisor.
        EXPECT_TRUE(log.contains("数值无效") || log.contains("被除数不能为0"));
    }
}

TEST(ModifyValue, UnknownFunctionsLeaveTheValue) {
    // 9 matches no known function, and the message must carry that number; each of the three
    // numeric targets logs it once.
    const SkillStruct::sParam p = number(static_cast<PF>(9), 5);
    LogLines log;
    float f = 10;
    int32_t i = 10;
    ValueIterators chain(10);
    EXPECT_FALSE(modifyValue(f, p));
    EXPECT_FALSE(modifyValue(i, p));
    EXPECT_FALSE(modifyValue(chain, p));
    EXPECT_FLOAT_EQ(f, 10);
    EXPECT_EQ(i, 10);
    EXPECT_TRUE(chain.getOptList().empty());
    EXPECT_EQ(log.count("未知运算:9"), 3);
}

TEST(ModifyValue, AnErrorSlotTakesTheTextInsteadOfTheLog) {
    LogLines log;
    std::string error;
    float f = 10;
    EXPECT_FALSE(modifyValue(f, number(PF::除, 0), &error));
    EXPECT_EQ(error, "被除数不能为0");
    bool b = false;
    // Reuses the filled slot: the new message must replace the earlier one, not be appended to it.
    EXPECT_FALSE(modifyValue(b, number(PF::加, 1), &error));
    EXPECT_EQ(error, "不能用数值赋值!");
    EXPECT_TRUE(log.texts().empty());
}

TEST(ModifyValue, SkillWeightListsPairByPosition) {
    struct Case {
        std::vector<std::string> skills;
        std::vector<int32_t> weights;
        bool ok;
    };
    const Case cases[] = {
        {{"s1", "s2"}, {5, -3}, true},
        {{}, {}, true},
        {{"s1", "s2"}, {5}, false},
        {{"s1"}, {5, 6}, false},
    };
    for (const auto& c : cases) {
        LogLines log;
        SkillStruct::sSkillOperate op;
        op.skillList = c.skills;
        op.weightList = c.weights;
        // The old entry shows that the output is cleared in both outcomes: success leaves only the
        // new pairs, and a length mismatch leaves nothing.
        std::vector<std::pair<std::string, int32_t>> out{{"old", 1}};
        EXPECT_EQ(skillWeightPairs(op, out), c.ok);
        EXPECT_EQ(log.contains("修改技能加成: 技能数量和权重数量不一致!"), !c.ok);
        if (!c.ok) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        // Stops the test on a wrong size, since the loop below indexes both input lists by the
        // output's length.
        ASSERT_EQ(out.size(), c.skills.size());
        for (size_t k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k].first, c.skills[k]);
            EXPECT_EQ(out[k].second, c.weights[k]);
        }
    }
}
