/*
 * Feeds known frame times into Time and checks the clocks it derives from them: a scaled delta
 * that is capped and then multiplied by the time scale, and a raw delta that is neither. Both are
 * accumulated in double and read back as float or double, and a reset clears the totals but keeps
 * the settings.
 */
#include <gtest/gtest.h>

#include "platform/time/Time.h"

namespace plat {
namespace {

TEST(Time, AdvanceScalesAndClampsOnlyTheScaledDelta) {
    struct Case {
        double dt;
        float scale;
        float delta;
        float unscaled;
    };
    const Case cases[] = {
        {1.0 / 60.0, 1.0f, 1.0f / 60.0f, 1.0f / 60.0f},
        {1.0 / 60.0, 2.0f, (1.0f / 60.0f) * 2.0f, 1.0f / 60.0f},
        {1.0 / 60.0, 0.0f, 0.0f, 1.0f / 60.0f},
        {1.0, 1.0f, 1.0f / 3.0f, 1.0f},          // a long frame: scaled delta clamped
        {1.0, 5.0f, (1.0f / 3.0f) * 5.0f, 1.0f}, // clamp before the scale
    };
    for (const Case& c : cases) {
        Time t;
        t.setTimeScale(c.scale);
        t.advance(c.dt);
        EXPECT_EQ(t.deltaTime(), c.delta) << c.dt << " x" << c.scale;
        EXPECT_EQ(t.unscaledDeltaTime(), c.unscaled) << c.dt << " x" << c.scale;
        EXPECT_EQ(t.timeD(), static_cast<double>(c.delta));
        EXPECT_EQ(t.realtimeSinceStartupD(), static_cast<double>(c.unscaled));
    }
}

TEST(Time, SumsInDoubleAndCountsFrames) {
    Time t;
    EXPECT_EQ(t.frameCount(), 0);
    EXPECT_EQ(t.targetFrameRate(), 60);
    // Kept as a float so that the running sum below adds the very values Time adds, which lets the
    // totals be compared for exact equality.
    const float dt = 1.0f / 60.0f;
    double sum = 0.0;
    for (int i = 0; i < 600; ++i) {
        t.advance(dt);
        sum += static_cast<double>(dt);
    }
    EXPECT_EQ(t.frameCount(), 600);
    EXPECT_EQ(t.timeD(), sum);
    EXPECT_EQ(t.time(), static_cast<float>(sum));
    EXPECT_EQ(t.unscaledTimeD(), sum);

    t.setTimeScale(0.0f);
    t.advance(dt);
    EXPECT_EQ(t.timeD(), sum);
    EXPECT_GT(t.realtimeSinceStartupD(), sum);

    t.reset();
    EXPECT_EQ(t.frameCount(), 0);
    EXPECT_EQ(t.timeD(), 0.0);
    EXPECT_EQ(t.timeScale(), 0.0f); // settings survive a reset
}

TEST(Time, FloatTimeLosesResolutionLateButDoubleDoesNot) {
    Time t;
    // Without a raised cap the next call would add about a third of a second instead of 2^20.
    t.setMaximumDeltaTime(1e9f);
    t.advance(1048576.0); // 2^20 s
    t.advance(0.05);
    EXPECT_EQ(t.time(), 1048576.0f); // float steps are 0.125 s here
    EXPECT_NEAR(t.timeD(), 1048576.05, 1e-6);
}

} // namespace
} // namespace plat
