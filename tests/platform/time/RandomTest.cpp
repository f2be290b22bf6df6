/*
 * Checks the random generator at its extremes by setting states that force a chosen output, then
 * checks seeding, known outputs, and a scripted replacement that replays given values. Forced
 * states matter because ordinary draws would hardly ever reach the ends of a range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/time/Random.h"

namespace plat {
namespace {

// k must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined.
uint32_t rotr(uint32_t x, int k) {
    return (x >> k) | (x << (32 - k));
}

// A state whose next output is `out`: out = rotl(s1 * 5, 7) * 9, inverted.
std::array<uint32_t, 4> stateGiving(uint32_t out) {
    // Inverses modulo 2^32: 9 * 0x38E38E39 and 5 * 0xCCCCCCCD both wrap to 1, so multiplying by
    // them undoes the two products.
    const uint32_t inv9 = 0x38E38E39u, inv5 = 0xCCCCCCCDu;
    uint32_t s1 = rotr(out * inv9, 7) * inv5;
    // The next output depends on the second word alone; the other three are arbitrary.
    return {0x1234u, s1, 0x5678u, 0x9ABCu};
}

TEST(Random, ValueHitsBothEnds) {
    Random r;
    r.setState(stateGiving(0));
    EXPECT_EQ(r.value(), 0.0f);
    r.setState(stateGiving(0xFFFFFFFFu));
    EXPECT_EQ(r.value(), 1.0f);
    // The upper 24 bits are already all ones here, which is enough for 1.0. One less, 0xFFFFFEFF,
    // must stay below it.
    r.setState(stateGiving(0xFFFFFF00u));
    EXPECT_EQ(r.value(), 1.0f);
    r.setState(stateGiving(0xFFFFFEFFu));
    EXPECT_LT(r.value(), 1.0f);
    // floor(value() * 16) can therefore be 16.
    r.setState(stateGiving(0xFFFFFFFFu));
    EXPECT_EQ(static_cast<int>(std::floor(r.value() * 16.0f)), 16);
}

TEST(Random, RangesAtTheExtremes) {
    Random r;
    r.setState(stateGiving(0));
    EXPECT_EQ(r.range(3, 7), 3);
    // A draw moves the state on, so it is set again before each forced result.
    r.setState(stateGiving(0xFFFFFFFFu));
    EXPECT_EQ(r.range(3, 7), 6) << "the upper bound is excluded";
    r.setState(stateGiving(0xFFFFFFFFu));
    EXPECT_EQ(r.range(2.0f, 5.0f), 5.0f) << "float ranges include the upper bound";
    r.setState(stateGiving(0));
    EXPECT_EQ(r.range(2.0f, 5.0f), 2.0f);
    EXPECT_EQ(r.range(4, 4), 4);
    r.setState(stateGiving(0xFFFFFFFFu));
    EXPECT_EQ(r.range(7, 3), 7) << "reversed bounds give (b, a]";
    r.setState(stateGiving(0));
    EXPECT_EQ(r.range(7, 3), 4);
    r.setState(stateGiving(0xFFFFFFFFu));
    // The span of this range is 2^32 - 1, which does not fit in a signed 32-bit int.
    EXPECT_EQ(r.range(INT32_MIN, INT32_MAX), INT32_MAX - 1);
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    Random a(42), b(42), c(43);
    bool differs = false;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        uint32_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
        int v = a.range(0, 10);
        // b repeats each draw of a, or the two sequences would fall out of step at the next
        // comparison.
        b.range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        seen.insert(v);
        float f = a.value();
        b.value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(seen.size(), 10u);
}

TEST(Random, KnownFirstOutputsOfTheGenerator) {
    // xoshiro128** from the state {1, 2, 3, 4}.
    Random r;
    r.setState({1, 2, 3, 4});
    // The second word gives the output: 2 * 5 = 10, rotated left by 7 is 1280, times 9 is 11520.
    // The step then turns that word into 0, hence the 0 that follows.
    EXPECT_EQ(r.next(), 11520u);
    EXPECT_EQ(r.next(), 0u);
    EXPECT_EQ(r.next(), 5927040u);
}

TEST(ScriptedRandom, ReplaysValuesAndMapsRanges) {
    ScriptedRandom s({0.0f, 0.5f, 1.0f});
    IRandom& r = s;
    EXPECT_EQ(r.value(), 0.0f);
    EXPECT_EQ(r.value(), 0.5f);
    EXPECT_EQ(r.value(), 1.0f);
    EXPECT_EQ(r.value(), 0.0f) << "cycles";
    // This is the sixth draw, 0.5 again: 10 + 0.5 * 10 = 15.
    EXPECT_EQ(r.range(10.0f, 20.0f), 15.0f);
    EXPECT_EQ(r.range(0, 4), 3) << "1.0 stays below the upper bound";
    EXPECT_EQ(r.range(0, 4), 0);
    // Four value() calls and three range() calls share one script and one counter.
    EXPECT_EQ(s.valuesDrawn(), 7u);

    // Scripted ints are returned unchanged, even -1, which lies outside the requested range.
    s.setInts({5, -1});
    EXPECT_EQ(r.range(0, 100), 5);
    EXPECT_EQ(r.range(0, 100), -1);
    EXPECT_EQ(s.intsDrawn(), 2u);
}

} // namespace
} // namespace plat
