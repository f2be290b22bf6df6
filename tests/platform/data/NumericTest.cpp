/*
 * Pins how floating-point values become integers by rounding, truncation, floor and ceiling, along
 * with an integer division and a float-to-double conversion. Values beyond the target's range
 * clamp to its limits and NaN gives 0, where a plain cast would be undefined behaviour. The tables
 * lean on ties and type limits, where a slightly different rule gives a different number.
 */
#include "platform/core/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plat;

TEST(Numeric, RoundToIntHalvesToEven) {
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while rounding half away from
    // zero would turn 2.5 into 3.
    const std::pair<float, int32_t> cases[] = {
        {2.5f, 2},   {3.5f, 4},       {0.5f, 0}, {1.5f, 2},  {-2.5f, -2},
        {-3.5f, -4}, {2.4999998f, 2}, {2.6f, 3}, {-0.4f, 0},
    };
    for (const auto& [v, r] : cases)
        EXPECT_EQ(roundToInt(v), r) << v;
    EXPECT_EQ(roundToInt(-123.5f * -100.0f), 12350);
    EXPECT_EQ(roundToInt(3e9f), INT32_MAX);
    EXPECT_EQ(roundToInt(-3e9f), INT32_MIN);
    EXPECT_EQ(roundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(roundToInt64(6.5), 6);
}

TEST(Numeric, TruncToIntSaturates) {
    // Truncation goes towards zero, so -3.7 gives -3. INT32_MAX has no exact float: the next one
    // up is 2^31, which must already clamp, whereas -2^31 is exact and in range.
    const std::pair<float, int32_t> cases[] = {
        {3.7f, 3},
        {-3.7f, -3},
        {0.99999994f, 0},
        {1e10f, INT32_MAX},
        {-1e10f, INT32_MIN},
        {2147483520.0f, 2147483520}, // largest float below 2^31
        {2147483648.0f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [v, r] : cases)
        EXPECT_EQ(truncToInt(v), r) << v;
    // The 64-bit limits lie near 9.22e18, so 9.3e18 is just outside on either side.
    EXPECT_EQ(truncToInt64(9.3e18), INT64_MAX);
    EXPECT_EQ(truncToInt64(-9.3e18), INT64_MIN);
}

TEST(Numeric, SinglePrecisionResultsDifferFromDouble) {
    // The chest roll: (1.02f - 1) * 1000 floors to 19 in float.
    EXPECT_EQ(floorToInt((1.02f - 1.0f) * 1000.0f), 19);
    // The same sum in double comes out slightly above 20, so widening the operands would change
    // the result.
    EXPECT_EQ(static_cast<int>(std::floor((1.02 - 1.0) * 1000.0)), 20);
    EXPECT_EQ(ceilToInt(1.0001f), 2);
}

TEST(Numeric, DivRoundHalfEvenInIntegers) {
    struct Case {
        int64_t v, d, q;
    };
    // 25000 / 10000 is 2.5 and goes to the even 2, while 25001 is past the tie and gives 3. The
    // long values exceed 2^53, where doubles skip integers, so the tie has to be found in integer
    // arithmetic: 63840000000001.5 gives 63840000000002.
    const Case cases[] = {
        {15000, 10000, 2},
        {25000, 10000, 2},
        {25001, 10000, 3},
        {24999, 10000, 2},
        {5000, 10000, 0},
        {4999, 10000, 0},
        {5001, 10000, 1},
        {0, 10000, 0},
        {-15000, 10000, -2},
        {-25000, 10000, -2},
        {INT64_C(638400000000005000), 10000, INT64_C(63840000000000)},
        {INT64_C(638400000000015000), 10000, INT64_C(63840000000002)},
        {INT64_C(638400000000015001), 10000, INT64_C(63840000000002)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(divRoundHalfEven(c.v, c.d), c.q) << c.v;
}

TEST(Numeric, ShortestDoubleOfAFloat) {
    // Plain widening would give 0.10000000149011612; the result here is the double nearest to the
    // float's short decimal text.
    EXPECT_EQ(shortestDouble(0.1f), 0.1);
    EXPECT_EQ(shortestDouble(1.05f), 1.05);
    EXPECT_EQ(shortestDouble(16777216.0f), 16777216.0);
    // Narrowing the result must restore the float, from the largest finite one down to the
    // smallest subnormal.
    for (float f : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, -2.5e-7f, 123456.79f})
        EXPECT_EQ(static_cast<float>(shortestDouble(f)), f) << f;
    EXPECT_TRUE(std::isinf(shortestDouble(std::numeric_limits<float>::infinity())));
}
