/*
 * Runs TimerService frame by frame on the unscaled delta and checks on which frames callbacks
 * fire. Timers are identified by the address passed as their key, so each test uses local
 * variables as keys and reads nothing from them but the address. Adding, removing and restarting
 * are tried both between ticks and from inside a callback, because a callback may change the list
 * that the tick is walking. In each frame Frames advances the clock before it ticks the timers, so
 * a callback reads the number of the current frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sys/Log.h"
#include "platform/time/Time.h"
#include "platform/time/TimerService.h"

namespace plat {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Drives the service the way the engine does: time at the Time phase, timers at the Timers phase with the
// unscaled delta.
struct Frames {
    Time time;
    TimerService timers;
    void run(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            time.advance(dt);
            timers.tick(time.unscaledDeltaTime());
        }
    }
};

// Records the frame numbers at which a timer fired.
struct Recorder {
    explicit Recorder(const Time* t) : time(t) {}
    const Time* time = nullptr;
    std::vector<int64_t> frames;
    TimerCallback cb() {
        // The callback keeps a pointer to this Recorder, so the object must stay in place and
        // outlive the run. The frame number is read when the timer fires, not when the callback is
        // made.
        return [this](const std::any&) { frames.push_back(time->frameCount()); };
    }
};

TEST(TimerService, FrameIntervalFiresEveryFrameWhateverTheFrameTime) {
    for (float dt : {kFrame, 1.0f / 240.0f, 0.5f, 1.0f}) {
        Frames f;
        int fires = 0;
        // The interval is shorter than each tested frame time, yet a frame gives one call at most.
        // A repeat count of 0 means no limit.
        f.timers.add(0.001f, 0, &fires, [&](const std::any&) { ++fires; });
        f.run(100, dt);
        EXPECT_EQ(fires, 100) << dt;
    }
}

TEST(TimerService, LongFrameFiresOnceAndDoesNotCatchUp) {
    Frames f;
    Recorder r{&f.time};
    f.timers.add(0.05f, 0, &r, r.cb());
    // One second covers twenty intervals, but only one call is made. The 0.95 s left over is
    // discarded, so counting restarts from zero with frame 2.
    f.run(1, 1.0f);
    EXPECT_EQ(r.frames, (std::vector<int64_t>{1}));
    // The rest beyond 0.03 s was dropped: the next fire is a full interval later (frame 4).
    f.run(3);
    EXPECT_EQ(r.frames, (std::vector<int64_t>{1, 4}));
}

TEST(TimerService, FloatSumFiresA50msTimerOnFrameThree) {
    // 3 * (1/60f) summed in float is 0.050000004f >= 0.05f.
    Frames f;
    Recorder r{&f.time};
    f.timers.add(0.05f, 0, &r, r.cb());
    f.run(9);
    EXPECT_EQ(r.frames, (std::vector<int64_t>{3, 6, 9}));
}

TEST(TimerService, IgnoresTheTimeScale) {
    for (float scale : {0.0f, 1.0f, 2.0f, 5.0f}) {
        Frames f;
        f.time.setTimeScale(scale);
        Recorder r{&f.time};
        f.timers.add(0.05f, 0, &r, r.cb());
        f.run(6);
        EXPECT_EQ(r.frames, (std::vector<int64_t>{3, 6})) << scale;
    }
}

TEST(TimerService, RepeatCountsDownThenLeaves) {
    for (int n : {1, 2, 5}) {
        Frames f;
        int fires = 0;
        // Starts as true so that the test can't pass unless a callback has run. Each call
        // overwrites it, which leaves the answer from the last one.
        bool existsAtLastCall = true;
        f.timers.add(0.001f, n, &fires, [&](const std::any&) {
            ++fires;
            existsAtLastCall = f.timers.exists(&fires);
        });
        f.run(10);
        EXPECT_EQ(fires, n);
        EXPECT_FALSE(f.timers.exists(&fires));
        EXPECT_FALSE(existsAtLastCall) << "the last call runs after the timer left";
        EXPECT_EQ(f.timers.count(), 0u);
    }
}

TEST(TimerService, FiresInInsertionOrderAndReAddingResetsInPlace) {
    Frames f;
    std::string order;
    int a, b, c;
    auto add = [&](int* key, char name, float interval) {
        // The name is copied into the callback because add's parameters are gone by the time the
        // timer fires.
        f.timers.add(interval, 0, key, [&order, name](const std::any&) { order += name; });
    };
    add(&a, 'a', 0.001f);
    add(&b, 'b', 0.001f);
    add(&c, 'c', 0.001f);
    f.run(1);
    EXPECT_EQ(order, "abc");

    // b again: same place in the order, elapsed back to 0 with the new interval.
    add(&b, 'B', 0.05f);
    order.clear();
    f.run(3);
    // Over three frames a and c fire each time, while B needs all three to reach 0.05 s: "ac",
    // "ac", then "aBc". B still fires between the other two, so re-adding a key neither moves it
    // to the end nor makes a second timer.
    EXPECT_EQ(order, "acacaBc");
    EXPECT_EQ(f.timers.count(), 3u);
}

TEST(TimerService, AddedOutsideCountsFromNextTickInsideFromNextFrame) {
    Frames f;
    Recorder outside{&f.time}, inside{&f.time};
    int spawner;
    f.run(2);
    // Two frames have already run, so this timer counts frames 3, 4 and 5 and first fires on 5.
    f.timers.add(0.05f, 0, &outside, outside.cb()); // e.g. during onUpdate of frame 3
    f.timers.add(0.001f, 1, &spawner, [&](const std::any&) { f.timers.add(0.05f, 0, &inside, inside.cb()); });
    f.run(7);
    EXPECT_EQ(outside.frames, (std::vector<int64_t>{5, 8}));
    // Added during frame 3's tick: counts frames 4, 5, 6.
    EXPECT_EQ(inside.frames, (std::vector<int64_t>{6, 9}));
}

TEST(TimerService, RemoveActsAtOnceEvenInsideTheTick) {
    Frames f;
    int first, second;
    int secondFires = 0;
    // The first timer runs ahead of the second in the same tick, so the second is gone before its
    // turn and never fires, not even on frame 1.
    f.timers.add(0.001f, 0, &first, [&](const std::any&) { f.timers.remove(&second); });
    f.timers.add(0.001f, 0, &second, [&](const std::any&) { ++secondFires; });
    EXPECT_TRUE(f.timers.exists(&second));
    f.run(3);
    EXPECT_EQ(secondFires, 0);
    EXPECT_FALSE(f.timers.exists(&second));

    // A timer removing itself from its own callback.
    int self, selfFires = 0;
    // The earlier timer is still running here and goes on removing a key that is no longer
    // present, which must have no effect.
    f.timers.add(0.001f, 0, &self, [&](const std::any&) {
        ++selfFires;
        f.timers.remove(&self);
    });
    f.run(3);
    EXPECT_EQ(selfFires, 1);
}

TEST(TimerService, OneShotCanBeStartedAgainFromItsOwnCallback) {
    Frames f;
    int key, fires = 0;
    // Held in a named std::function so that the callback can pass itself to add. It is captured by
    // reference and must outlive the run.
    std::function<void(const std::any&)> cb = [&](const std::any&) {
        // A one-shot has left the service before its callback runs, so this adds a new timer under
        // the same key. It fires on frames 1, 2 and 3, and the two remaining frames show that it
        // then stops.
        if (++fires < 3) f.timers.add(0.001f, 1, &key, cb);
    };
    f.timers.add(0.001f, 1, &key, cb);
    f.run(5);
    EXPECT_EQ(fires, 3);
}

TEST(TimerService, PassesTheParameter) {
    Frames f;
    int key;
    std::string got;
    f.timers.add(
        0.001f, 1, &key, [&](const std::any& p) { got = std::any_cast<std::string>(p); },
        std::string("hello"));
    f.run(1);
    EXPECT_EQ(got, "hello");
}

TEST(TimerService, OwnerGoneMeansTheTimerLapsesWithoutFiring) {
    Frames f;
    bool ownerAlive = true;
    int key, fires = 0;
    // The last argument is asked whether the owner still lives. The owner goes at 0.1 s and the
    // following 60 frames run well past 0.3 s, so the timer would have fired if that answer were
    // ignored.
    f.timers.add(
        0.3f, 1, &key, [&](const std::any&) { ++fires; }, {}, [&] { return ownerAlive; });
    f.run(6); // 0.1 s
    ownerAlive = false;
    f.run(60);
    EXPECT_EQ(fires, 0);
    EXPECT_FALSE(f.timers.exists(&key));
}

TEST(TimerService, ThrowingCallbackIsLoggedAndOthersRun) {
    LogCapture log;
    Frames f;
    int bad, good, goodFires = 0;
    // The throwing timer is added first, so the exception must be caught per callback for the next
    // timer to run in the same tick. It is logged and the timer stays, hence one message for each
    // of the two frames.
    f.timers.add(0.001f, 0, &bad, [](const std::any&) { throw std::runtime_error("boom"); });
    f.timers.add(0.001f, 0, &good, [&](const std::any&) { ++goodFires; });
    f.run(2);
    EXPECT_EQ(goodFires, 2);
    EXPECT_TRUE(f.timers.exists(&bad));
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"exception in timer callback: boom",
                                                                    "exception in timer callback: boom"}));
}

TEST(TimerService, UpdateAndCallLater) {
    Frames f;
    int upd, later, updFires = 0, laterFires = 0;
    f.timers.addUpdate(&upd, [&](const std::any&) { ++updFires; });
    f.timers.callLater(&later, [&](const std::any&) { ++laterFires; });
    f.run(4);
    EXPECT_EQ(updFires, 4);
    EXPECT_EQ(laterFires, 1);
    f.timers.clear();
    EXPECT_EQ(f.timers.count(), 0u);
}

TEST(TimerService, ManyRemovalsKeepTheOthersInOrder) {
    Frames f;
    // Sized once and never grown, because the address of each element serves as a timer key.
    std::vector<int> keys(200);
    std::vector<int> fired;
    for (int i = 0; i < 200; ++i)
        f.timers.add(0.001f, 0, &keys[i], [&fired, i](const std::any&) { fired.push_back(i); });
    for (int i = 0; i < 200; ++i)
        if (i % 3 != 0) f.timers.remove(&keys[i]);
    f.run(1);
    // Multiples of 3 from 0 to 198 remain, which makes 67. The k-th one to fire must be 3k, so
    // taking out 133 entries may not reorder the rest.
    ASSERT_EQ(fired.size(), 67u);
    for (std::size_t k = 0; k < fired.size(); ++k)
        EXPECT_EQ(fired[k], static_cast<int>(k * 3));
    EXPECT_TRUE(f.timers.exists(&keys[198]));
    EXPECT_FALSE(f.timers.exists(&keys[199]));
}

} // namespace
} // namespace plat
