/*
 * Checks frame pacing: beginFrame() returns the time since the previous frame, remaining() tells
 * how much of the target is left, and waitUntilDue() blocks until nothing is. Two tests pass in
 * their own time source to control each reading, and the last uses the real clock.
 */
#include <gtest/gtest.h>

#include "platform/time/FrameClock.h"

namespace plat {
namespace {

TEST(FrameClock, FirstFrameUsesTheTargetThenMeasures) {
    double now = 100.0;
    FrameClock clock([&] { return now; });
    EXPECT_EQ(clock.remaining(60), 0.0);
    // There is no earlier frame to measure from, so the target itself is returned.
    EXPECT_DOUBLE_EQ(clock.beginFrame(60), 1.0 / 60.0);
    now += 0.004;
    EXPECT_NEAR(clock.remaining(60), 1.0 / 60.0 - 0.004, 1e-12);
    EXPECT_EQ(clock.remaining(0), 0.0) << "uncapped";
    now += 0.5;
    EXPECT_EQ(clock.remaining(60), 0.0) << "late";
    // Measured from the previous beginFrame(): 0.004 + 0.5. The next call sees no time pass and
    // returns 0.
    EXPECT_NEAR(clock.beginFrame(60), 0.504, 1e-12);
    EXPECT_EQ(clock.beginFrame(60), 0.0);
    EXPECT_EQ(clock.frames(), 3);
    FrameClock other([&] { return now; });
    // With no target rate the first frame falls back to 1/60 s.
    EXPECT_DOUBLE_EQ(other.beginFrame(0), 1.0 / 60.0);
}

TEST(FrameClock, WaitingMakesEveryFrameAtLeastTheTargetLong) {
    // A clock that moves on by a jittery amount each time it is read.
    double now = 0;
    int reads = 0;
    // Every third read jumps by 0.0031, the others by 0.0007, so a wait can overshoot, and the
    // upper limit below allows for that.
    FrameClock clock([&] { return now += (++reads % 3 == 0 ? 0.0031 : 0.0007); });
    clock.beginFrame(60);
    float total = 0;
    for (int i = 0; i < 6; ++i) {
        clock.waitUntilDue(60);
        double dt = clock.beginFrame(60);
        EXPECT_GE(dt, 1.0 / 60.0);
        EXPECT_LT(dt, 1.0 / 60.0 + 0.0032);
        total += static_cast<float>(dt);
        // Three frames of at least 1/60 s must reach 0.05 even when summed as floats; one slightly
        // short frame could cost a fourth.
        if (i == 2) {
            EXPECT_GE(total, 0.05f) << "three frames reach a 0.05 s wait";
        }
    }
    clock.waitUntilDue(0); // uncapped: returns at once
}

TEST(FrameClock, OnTheRealClockAPacedFrameLastsAtLeastTheTarget) {
    FrameClock clock;
    clock.beginFrame(60);
    for (int i = 0; i < 3; ++i) {
        clock.waitUntilDue(60);
        EXPECT_EQ(clock.remaining(60), 0.0) << "due once the wait returns";
        EXPECT_GE(clock.beginFrame(60), 1.0 / 60.0);
    }
}

} // namespace
} // namespace plat
