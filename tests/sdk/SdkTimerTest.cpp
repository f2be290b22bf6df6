/*
 * Checks that a one-shot timer fires once and stops, and that a looping timer bound to a scene
 * object falls silent once that object is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/scene/SceneObject.h"
#include "sdk/KVLog.h"
#include "sdk/KVTimer.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVTimer;

namespace {

class SdkTimer : public nwtest::SdkFixture {};

TEST_F(SdkTimer, CallLaterRunsOnceAndLeavesTheService) {
    int calls = 0;
    auto t = KVTimer::callLater(0.05f, [&] { ++calls; });
    step(2); // 0.033 s
    EXPECT_EQ(calls, 0);
    step(2); // 0.067 s
    EXPECT_EQ(calls, 1);
    step(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t->isRunning());
}

TEST_F(SdkTimer, ALapsedTimerWarnsEvenWithTheRuntimeLogOff) {
    KVSDK::KVLog::setDebug(false);
    plat::SceneObject* caller = world().createObject("caller");
    int calls = 0;
    auto t = KVTimer::callLoop(
        0.02f, [&] { ++calls; }, caller);
    step(2);
    EXPECT_EQ(calls, 1);
    world().destroyImmediate(caller);
    step(3);
    EXPECT_EQ(calls, 1);
    // Starting the timer after its caller is gone must warn even with setDebug(false), and must
    // not run the callback again.
    t->start();
    EXPECT_TRUE(log.contains("Timer已失效"));
    EXPECT_EQ(calls, 1);
}

} // namespace
