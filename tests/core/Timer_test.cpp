/*
 * Checks Timer by running engine frames of chosen lengths and noting in which frame each callback
 * ran. run() numbers the frames and recorder() makes a callback that appends the current number to
 * fires, so an expected list such as {3, 13} holds frame numbers, not times. The tests cover
 * one-shot, repeating and per-frame timers, stopping and restarting, and owners destroyed while a
 * timer is pending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Timer.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

namespace {

class TimerTest : public nwtest::EngineFixture {
  protected:
    // Frames in which a callback ran, counted from 1.
    std::vector<int> fires;
    int frame = 0;
    void run(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so a callback in the first frame records 1. One
            // called outside run() records the last finished frame, or 0 if there was none.
            ++frame;
            engine().frame(dt);
        }
    }
    Timer::Callback recorder() {
        return [this] { fires.push_back(frame); };
    }
};

struct Marker : plat::Component {};

} // namespace

TEST_F(TimerTest, CallLaterFiresOnceAfterItsTime) {
    auto t = Timer::callLater(0.05f, recorder());
    run(10);
    // 3 * (1/60 f) = 0.050000004 reaches 0.05 on the third frame.
    EXPECT_EQ(fires, (std::vector<int>{3}));
    EXPECT_FALSE(t->isRunning());
    t->start(); // a finished one-shot may start again
    run(3);
    // Started again after frame 10, it needs three frames once more and fires in frame 13.
    EXPECT_EQ(fires, (std::vector<int>{3, 13}));
}

TEST_F(TimerTest, AFiredTimerKeepsASmallRemainderAndDropsALargeOne) {
    struct Case {
        std::vector<double> frames;
        std::vector<int> fires;
    };
    const Case cases[] = {
        // 0.04 + 0.03 = 0.07 fires and keeps 0.02; + 0.035 = 0.055 fires again.
        {{0.04, 0.03, 0.035}, {2, 3}},
        // 0.04 + 0.09 = 0.13 fires and drops the 0.08 left; 0.04 then 0.02 more are needed.
        {{0.04, 0.09, 0.04, 0.02}, {2, 4}},
    };
    for (const auto& c : cases) {
        fires.clear();
        frame = 0;
        auto t = Timer::callLoop(0.05f, recorder());
        for (double dt : c.frames)
            run(1, dt);
        EXPECT_EQ(fires, c.fires);
        // A loop left running would also write into the next case's list.
        t->stop();
    }
}

TEST_F(TimerTest, AtMostOneFirePerFrameEvenAfterALongFrame) {
    auto loop = Timer::callLoop(0.05f, recorder());
    int everyFrame = 0;
    auto frameTimer = Timer::callLoopFrame([&] { ++everyFrame; });
    run(1, 1.0);
    EXPECT_EQ(fires, (std::vector<int>{1}));
    EXPECT_EQ(everyFrame, 1);
    run(1, 5.0);
    // The 5-second frame covers 100 intervals but fires once. The rest is dropped, so these two
    // short frames do not fire the loop, while the per-frame timer runs in both.
    run(2, 0.001);
    EXPECT_EQ(everyFrame, 4);
    EXPECT_EQ(fires, (std::vector<int>{1, 2}));
    loop->stop();
    frameTimer->stop();
}

TEST_F(TimerTest, TimersRunOnRealTimeWhateverTheTimeScale) {
    for (float scale : {0.0f, 2.0f}) {
        fires.clear();
        engine().time().setTimeScale(scale);
        auto t = Timer::callLater(0.1f, recorder());
        const int startFrame = frame;
        run(6);
        // Six frames of 1/60 s make 0.1 s at either scale. On scaled time, 0 would never fire and
        // 2 would fire after three frames.
        EXPECT_EQ(fires, (std::vector<int>{startFrame + 6})) << scale;
    }
    engine().time().setTimeScale(1);
}

TEST_F(TimerTest, RepeatCountsDownAndStartTwiceRegistersOnce) {
    // The last argument leaves the timer stopped until start() is called.
    auto t = Timer::create(0.001f, 3, recorder(), {}, false);
    EXPECT_FALSE(t->isRunning());
    t->start();
    t->start();
    EXPECT_EQ(engine().timers().count(), 1u);
    run(5);
    // A frame is longer than 0.001 s, so it fires in each frame until its three repeats are used
    // up.
    EXPECT_EQ(fires, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(t->isRunning());
}

TEST_F(TimerTest, ACallbackTakingTheTimerCanStopIt) {
    int polls = 0;
    bool ready = false;
    auto t = Timer::callLoopFrame([&](Timer& self) {
        ++polls;
        if (ready) self.stop();
    });
    run(3);
    ready = true;
    run(3);
    // Three polls while not ready, then a fourth that stops the timer from inside its own
    // callback.
    EXPECT_EQ(polls, 4);
    EXPECT_FALSE(t->isRunning());
}

TEST_F(TimerTest, AnUnreferencedTimerKeepsRunningAndIsFreedWhenDone) {
    // Watches the timer without keeping it alive. Once t is gone, the running timer must be held
    // elsewhere until its second and last fire.
    std::weak_ptr<Timer> weak;
    {
        auto t = Timer::callLoop(0.001f, 2, recorder());
        weak = t;
    }
    EXPECT_FALSE(weak.expired());
    run(3);
    EXPECT_EQ(fires, (std::vector<int>{1, 2}));
    EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, AnOwnerDestroyedBeforeTheTimeLapsesTheTimer) {
    plat::SceneObject* obj = world().createObject("owner");
    auto t = Timer::callLater(0.3f, recorder(), obj);
    run(6); // 0.1 s
    world().destroy(obj);
    // 0.5 s more takes the clock well past the 0.3 s at which the timer was due.
    run(30);
    EXPECT_TRUE(fires.empty());
    EXPECT_TRUE(t->isLapsed());
    log.clear();
    // A lapsed timer cannot be started again, unlike a finished one-shot: it warns and stays
    // stopped.
    t->start();
    EXPECT_TRUE(log.contains("Timer已失效"));
    EXPECT_FALSE(t->isRunning());
}

TEST_F(TimerTest, AComponentOwnerWorksTheSame) {
    plat::SceneObject* obj = world().createObject("holder");
    auto* comp = obj->addComponent<Marker>();
    auto t = Timer::callLoopFrame(recorder(), comp);
    run(2);
    world().destroy(comp); // alive until the end of the next frame
    run(3);
    EXPECT_EQ(fires, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(t->isLapsed());
}

TEST_F(TimerTest, FinishFiresNowAndStops) {
    auto t = Timer::callLoop(10.0f, recorder());
    t->finish();
    // 0 because finish() calls back at once, before any frame has run.
    EXPECT_EQ(fires, (std::vector<int>{0}));
    EXPECT_FALSE(t->isRunning());
    run(2);
    EXPECT_EQ(fires.size(), 1u);
}

TEST_F(TimerTest, FinishWithADestroyedOwnerLapsesWithoutCalling) {
    plat::SceneObject* obj = world().createObject("owner");
    auto t = Timer::callLoop(10.0f, recorder(), obj);
    world().destroyImmediate(obj);
    // finish() checks the owner too: with the owner gone it lapses and skips the callback.
    t->finish();
    EXPECT_TRUE(fires.empty());
    EXPECT_TRUE(t->isLapsed());
    EXPECT_FALSE(t->isRunning());
}

TEST_F(TimerTest, StopThenStartCountsAgainFromZero) {
    auto t = Timer::callLoop(0.05f, recorder());
    run(2);
    t->stop();
    run(2);
    t->start();
    run(3);
    // Frames 1 and 2 gather about 0.033 s, which stop and start discard. Three full frames from
    // frame 5 are needed, so it fires in 7; had the time been kept, it would have fired in 5.
    EXPECT_EQ(fires, (std::vector<int>{7}));
    t->stop();
}
