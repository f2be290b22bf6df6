#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace plat {
namespace {

constexpr float kTenDeg = 0.17453294f;

struct RotateCase {
    const char* name;
    Vec3 from, to;
    float maxRad, maxLen;
    Vec3 expect;
};

TEST(Math, RotateTowardsTurnsAndStretchesWithinLimits) {
    const RotateCase cases[] = {
        {"turns by the limit", {1, 0, 0}, {0, 1, 0}, kTenDeg, 1, {fcos(kTenDeg), fsin(kTenDeg), 0}},
        {"reaches a near target", {1, 0, 0}, {0, 1, 0}, PI, 1, {0, 1, 0}},
        {"length moves by the limit", {2, 0, 0}, {0, 5, 0}, PI, 1, {0, 3, 0}},
        {"length shrinks by the limit", {4, 0, 0}, {0, 1, 0}, PI, 0.5f, {0, 3.5f, 0}},
        {"zero start takes the target", {0, 0, 0}, {0, 1, 0}, kTenDeg, 1, {0, 1, 0}},
        {"zero start moves by the length limit", {0, 0, 0}, {0, 3, 0}, kTenDeg, 1, {0, 1, 0}},
        {"same direction only stretches", {1, 0, 0}, {3, 0, 0}, kTenDeg, 1, {2, 0, 0}},
        {"turns clockwise too", {0, 1, 0}, {1, 0, 0}, kTenDeg, 0, {fsin(kTenDeg), fcos(kTenDeg), 0}},
        // Exactly opposite: turns about a fixed perpendicular axis (here out of the plane).
        {"opposite", {1, 0, 0}, {-1, 0, 0}, PI / 2, 0, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(approxEqual(rotateTowards(c.from, c.to, c.maxRad, c.maxLen), c.expect, 1e-5f)) << c.name;
    }
    Vec2 v = rotateTowards(Vec2{1, 0}, Vec2{0, 1}, kTenDeg, 1);
    EXPECT_TRUE(approxEqual(v, Vec2{fcos(kTenDeg), fsin(kTenDeg)}));
    // Opposite in the plane: turns counter-clockwise and stays in the plane.
    Vec2 back = rotateTowards(Vec2{0, -1}, Vec2{0, 1}, kTenDeg, 1);
    EXPECT_TRUE(approxEqual(back, Vec2{fsin(kTenDeg), -fcos(kTenDeg)}));
}

TEST(Math, SlerpInterpolatesAngleAndLength) {
    EXPECT_TRUE(approxEqual(slerp({1, 0, 0}, {0, 1, 0}, 0.5f), Vec3{0.70710678f, 0.70710678f, 0}));
    EXPECT_TRUE(approxEqual(slerp({2, 0, 0}, {0, 4, 0}, 0.5f), Vec3{2.1213203f, 2.1213203f, 0}, 1e-5f));
    EXPECT_TRUE(approxEqual(slerp({1, 0, 0}, {0, 1, 0}, 2.0f), Vec3{0, 1, 0})); // t is clamped
    EXPECT_TRUE(approxEqual(slerp({1, 0, 0}, {-1, 0, 0}, 0.5f), Vec3{0, 0, -1}));
    EXPECT_TRUE(approxEqual(slerp({0, 0, 0}, {0, 2, 0}, 0.25f), Vec3{0, 0.5f, 0})); // zero: plain lerp
}

TEST(Math, SmoothDampFirstStepAndConvergence) {
    // One 60 fps step with a smoothing time of 0.05 s from rest.
    float v = 0;
    float x = smoothDamp(0.0f, 1.0f, v, 0.05f, 1.0f / 60.0f);
    EXPECT_NEAR(x, 0.14513678f, 1e-5f);
    EXPECT_NEAR(v, 13.677812f, 1e-3f);

    Vec2 vel{};
    Vec2 p{};
    Vec2 first = smoothDamp(p, Vec2{2, 0}, vel, 0.05f, 1.0f / 60.0f);
    EXPECT_NEAR(first.x, 2 * 0.14513678f, 1e-5f);
    EXPECT_FLOAT_EQ(first.y, 0);
    for (int i = 0; i < 120; ++i) {
        p = smoothDamp(p, Vec2{2, 0}, vel, 0.05f, 1.0f / 60.0f);
        ASSERT_LE(p.x, 2.0f) << "overshoot at step " << i;
    }
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    EXPECT_NEAR(vel.x, 0.0f, 1e-2f);
}

TEST(Math, SmoothDampHonoursMaxSpeedAndNeverOvershoots) {
    float v = 0;
    // Capped: the spring only sees maxSpeed * smoothTime of the distance.
    float capped = smoothDamp(0.0f, 100.0f, v, 0.05f, 1.0f / 60.0f, 10.0f);
    EXPECT_NEAR(capped, 0.0725684f, 1e-5f);
    // A step far longer than the smoothing time ends next to the target, never beyond it.
    Vec2 vel{};
    Vec2 p = smoothDamp(Vec2{0, 0}, Vec2{0, -3}, vel, 0.05f, 10.0f);
    EXPECT_NEAR(p.y, -3.0f, 1e-3f);
    EXPECT_GE(p.y, -3.0f);
    float fv = 0;
    float x = smoothDamp(5.0f, -1.0f, fv, 0.05f, 10.0f);
    EXPECT_NEAR(x, -1.0f, 1e-3f);
    EXPECT_GE(x, -1.0f);
    // Arriving too fast: stops on the target, at rest.
    float fast = 200;
    EXPECT_EQ(smoothDamp(0.0f, 1.0f, fast, 0.05f, 1.0f / 60.0f), 1.0f);
    EXPECT_EQ(fast, 0.0f);
    Vec2 fastV{200, 0};
    EXPECT_EQ(smoothDamp(Vec2{}, Vec2{1, 0}, fastV, 0.05f, 1.0f / 60.0f), (Vec2{1, 0}));
    EXPECT_EQ(fastV, (Vec2{}));
}

} // namespace
} // namespace plat
