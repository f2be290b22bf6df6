/*
 * Checks random draws, segment geometry, rounding and easing curves. The random tests draw from
 * the engine's generator, so their fixture provides an engine and each test installs a seeded or
 * scripted generator before its first draw, which makes the results repeatable. The other tests
 * call plain functions of their arguments and need no engine.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "core/KVMath.h"
#include "platform/time/Random.h"
#include "support/EngineFixture.h"

namespace {
// Draws from the engine's generator with a fixed seed.
class KVMathRandom : public nwtest::EngineFixture {
  protected:
    void seed(uint64_t s) { engine().setRandom(std::make_unique<plat::Random>(s)); }
};
} // namespace

TEST_F(KVMathRandom, IntegerRangesAreInclusiveAtBothEnds) {
    seed(12345);
    struct Case {
        int min, max;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{1, 5}, Case{-2, 2}, Case{0, 1}}) {
        std::map<int, int> hits;
        for (int i = 0; i < 20000; ++i) {
            const int r = KVMath::random(c.min, c.max);
            ASSERT_GE(r, c.min);
            ASSERT_LE(r, c.max);
            ++hits[r];
        }
        // For {-2, 2} this is 5 values, so each is expected 4000 times, give or take 500. As no
        // draw leaves the range, finding n distinct values proves that both ends are reached.
        const int n = c.max - c.min + 1;
        EXPECT_EQ(static_cast<int>(hits.size()), n);
        for (auto [v, count] : hits)
            EXPECT_NEAR(count, 20000 / n, 20000 / n / 8) << v;
    }
    std::map<int, int> hits;
    // With one argument the range starts at 1 and not at 0, so random(5) gives 1 to 5.
    for (int i = 0; i < 10000; ++i)
        ++hits[KVMath::random(5)];
    EXPECT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits.begin()->first, 1);
    EXPECT_EQ(hits.rbegin()->first, 5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(KVMath::random(1), 1);
}

TEST_F(KVMathRandom, RangeExtremesDoNotOverflow) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    seed(1);
    std::set<int> top;
    // The whole int range: every quarter of it is reached, both signs included.
    std::map<int, int> quarters;
    for (int i = 0; i < 400; ++i) {
        // This range holds 8 values and ends at the largest int, so computing max + 1 in int would
        // overflow.
        const int r = KVMath::random(2147483640, kMax);
        EXPECT_GE(r, 2147483640);
        top.insert(r);
        // Widening to 64 bits keeps s - kMin from overflowing. The difference runs from 0 to 2^32
        // - 1, and shifting it by 30 leaves the quarter, 0 to 3; for example, 0 falls into quarter
        // 2.
        const int64_t s = KVMath::random(kMin, kMax);
        ++quarters[static_cast<int>((s - kMin) >> 30)];
    }
    EXPECT_EQ(top.size(), 8u);
    EXPECT_EQ(*top.rbegin(), kMax);
    EXPECT_EQ(quarters.size(), 4u);
    for (auto [q, count] : quarters)
        EXPECT_NEAR(count, 100, 40) << "quarter " << q;
    // The ends of the full range map onto its ends.
    struct Case {
        float value;
        int expected;
    };
    for (Case c : {Case{0.0f, kMin}, Case{0.5f, 0}, Case{1.0f, kMax}}) {
        // The scripted generator hands out the given value. Over 2^32 values, 0.5 lies at kMin +
        // 2^31 = 0, while 1.0 would lie one above kMax and has to be held to it.
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{c.value}));
        EXPECT_EQ(KVMath::random(kMin, kMax), c.expected) << c.value;
    }
    seed(1);
    EXPECT_EQ(KVMath::random(7, 7), 7);
    // Reversed bounds follow the engine's range: (max + 1, min].
    for (int i = 0; i < 200; ++i) {
        // Here max + 1 is 3, which is itself left out, so 4 and 5 remain. random(0) has the bounds
        // 1 and 0, where max + 1 equals min, and gives 1.
        const int r = KVMath::random(5, 2);
        EXPECT_TRUE(r == 4 || r == 5) << r;
        EXPECT_EQ(KVMath::random(0), 1);
    }
}

TEST_F(KVMathRandom, FloatDrawsStayInTheirRange) {
    seed(99);
    bool low = false, high = false;
    for (int i = 0; i < 20000; ++i) {
        const float u = KVMath::random();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        const float r = KVMath::random(-3.0f, 2.0f);
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 2.0f);
        // The flags show that draws come close to both ends. Each margin is 0.1 of a width of 5,
        // so about 400 of the 20000 draws should fall into it.
        low |= r < -2.9f;
        high |= r > 1.9f;
        const int pm = KVMath::randomPlusOrMinus();
        ASSERT_TRUE(pm == -1 || pm == 1);
        const plat::Vec2 p = KVMath::randomOnUnitCircle();
        ASSERT_NEAR(p.magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(KVMath, SegmentsCrossOnlyStrictly) {
    plat::Vec2 p{-7, -7};
    EXPECT_TRUE(KVMath::segment_segment({0, 0}, {2, 2}, {0, 2}, {2, 0}, p));
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 1);
    // A miss must leave the out parameter alone, so that a caller can keep an earlier value in it.
    // None of the segments touches (-7, -7), so a write would show.
    const plat::Vec2 untouched{-7, -7};
    struct Case {
        plat::Vec2 a1, a2, b1, b2;
    };
    const Case misses[] = {
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}},  // meet at an end point
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}},  // collinear overlap
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}},  // parallel
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}}, // would cross beyond the end
    };
    for (const auto& c : misses) {
        plat::Vec2 q = untouched;
        EXPECT_FALSE(KVMath::segment_segment(c.a1, c.a2, c.b1, c.b2, q));
        EXPECT_EQ(q, untouched);
    }
}

TEST(KVMath, SegmentRectReportsTheFirstEdgeInOrderLeftTopRightBottom) {
    const plat::Rect r{0, 0, 10, 10};
    plat::Vec2 p;
    // Enters through the top (nearer to a1), leaves through the left: the left edge is reported.
    ASSERT_TRUE(KVMath::segment_rect({4, 12}, {-4, 4}, r, p));
    // The segment follows y = x + 8, so it meets the top at (2, 10) and the left edge at (0, 8).
    // Callers must not take the reported point for the nearest one.
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 8);
    // The y axis points up: the top edge is y = 10 and the bottom edge is y = 0.
    ASSERT_TRUE(KVMath::segment_rect({5, 5}, {5, 15}, r, p));
    EXPECT_FLOAT_EQ(p.y, 10); // top
    ASSERT_TRUE(KVMath::segment_rect({5, 5}, {5, -5}, r, p));
    EXPECT_FLOAT_EQ(p.y, 0); // bottom
    ASSERT_TRUE(KVMath::segment_rect({5, 5}, {15, 5}, r, p));
    EXPECT_FLOAT_EQ(p.x, 10); // right
    // Only the edges count, so a segment lying wholly inside the rectangle is a miss.
    EXPECT_FALSE(KVMath::segment_rect({2, 2}, {8, 8}, r, p));
}

TEST(KVMath, RoundHalvesToEven) {
    struct Case {
        float v;
        int digits;
        float expected;
    };
    // On a tie the even neighbour wins: 2.5 goes down to 2 and 3.5 up to 4. 1.25 is exact in
    // binary, so with one digit it is a true tie between 1.2 and 1.3 and gives 1.2.
    const Case cases[] = {{2.5f, 0, 2},           {3.5f, 0, 4},     {-2.5f, 0, -2}, {-3.5f, 0, -4},
                          {1.25f, 1, 1.2f},       {1.35f, 1, 1.4f}, {2.4f, 0, 2},   {-2.6f, 0, -3},
                          {123.456f, 2, 123.46f}, {0.0f, 3, 0.0f},  {7.0f, 0, 7.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(KVMath::round(c.v, c.digits), c.expected) << c.v << " " << c.digits;
}

TEST(KVMath, EasingCurves) {
    EXPECT_FLOAT_EQ(KVMath::sineInOut(0), 0);
    EXPECT_FLOAT_EQ(KVMath::sineInOut(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(KVMath::sineInOut(1), 1);
    // The first half is 16 * t^5, here 16 / 1024 = 0.015625. The second half mirrors it, so 0.75
    // gives 1 - 0.015625 = 0.984375.
    EXPECT_FLOAT_EQ(KVMath::quintInOut(0.25f), 0.015625f);
    EXPECT_FLOAT_EQ(KVMath::quintInOut(0.75f), 0.984375f);
    EXPECT_FLOAT_EQ(KVMath::sineOut(1), 1);
    // The cosine of a float half pi is not exactly zero, hence the tolerance here.
    EXPECT_NEAR(KVMath::sineIn(1), 1, 1e-6f);
    EXPECT_FLOAT_EQ(KVMath::quadIn(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(KVMath::cubicIn(0.5f), 0.125f);
    EXPECT_FLOAT_EQ(KVMath::quintIn(0.5f), 0.03125f);
    // The sign carries the turn: it is positive when the second vector lies counter-clockwise from
    // the first.
    EXPECT_FLOAT_EQ(KVMath::cross_vec2({1, 0}, {0, 1}), 1);
}
