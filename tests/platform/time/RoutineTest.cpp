/*
 * Checks coroutine routines driven by a scheduler that is stepped by hand, one frame at a time.
 * Engine advances the time, runs its callbacks, steps the routines and then runs the end-of-frame
 * phase, and the tests record the frame number at which a routine goes on. Others follow the
 * lifetime of a routine: stopping by owner, exceptions, nesting and teardown, with Guard objects
 * showing when its locals are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sys/Log.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace plat {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The engine's frame as far as routines go: Time, Async completions, Routines, EndOfFrame.
struct Engine {
    Time time;
    // Built from time, so it must be declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    RoutineScheduler routines{time};
    std::vector<std::function<void()>> atF8;
    // The order matters for the expected frame numbers: callbacks run after the time moves and
    // before step(), so what they complete can resume a routine in the same frame.
    void frame(float dt = kFrame) {
        time.advance(dt);
        for (auto& f : atF8)
            f();
        routines.step();
        routines.endOfFrame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
};

// Sets a flag when destroyed: shows that a routine's locals were unwound.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

TEST(Routine, StartRunsUntilTheFirstSuspension) {
    Engine e;
    std::vector<std::string> steps;
    // The coroutine reads its captures through this lambda object and does not copy them, so the
    // lambda must outlive the routine.
    auto body = [&]() -> Routine {
        steps.push_back("before");
        co_await wait::nextFrame();
        steps.push_back("after");
    };
    // The body runs up to its first co_await inside this call, before any frame.
    e.routines.startRoutine(body());
    EXPECT_EQ(steps, (std::vector<std::string>{"before"}));
    e.frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(e.routines.count(), 0u);
}

TEST(Routine, SecondsOfATenthResumeOnFrameSix) {
    // 0.1f widened to double is slightly more than 0.1. Both must end at frame 6, since 6/60 =
    // 0.1, so the tiny excess must not cost a seventh frame.
    for (double s : {0.1, static_cast<double>(0.1f)}) {
        Engine e;
        int64_t resumedAt = -1;
        auto body = [&](double secs) -> Routine {
            co_await wait::seconds(secs);
            resumedAt = e.time.frameCount();
        };
        e.routines.startRoutine(body(s));
        e.frames(10);
        EXPECT_EQ(resumedAt, 6) << s;
    }
}

TEST(Routine, WaitsTable) {
    // Each wait is made during frame 2 (in onUpdate, before the Routines phase); the frame it resumes on.
    struct Case {
        const char* name;
        std::function<wait::Awaiter(Engine&)> make;
        float timeScale;
        // -1 means that the wait has not ended within the frames run below.
        int64_t frame;
    };
    // At 1/60 s a frame, 0.05 s takes 3 frames, so a wait made in frame 2 ends in frame 5. At
    // double speed it takes 1.5, rounded up to 2, and ends in frame 4. A zero, negative or NaN
    // time still costs one frame, as nextFrame does.
    const Case cases[] = {
        {"nextFrame", [](Engine&) { return wait::nextFrame(); }, 1.0f, 3},
        {"until already true", [](Engine&) { return wait::until([] { return true; }); }, 1.0f, 3},
        {"until frame 5", [](Engine& e) { return wait::until([&e] { return e.time.frameCount() >= 5; }); },
         1.0f, 5},
        {"seconds 0.05", [](Engine&) { return wait::seconds(0.05); }, 1.0f, 5},
        {"seconds 0.05 at x2", [](Engine&) { return wait::seconds(0.05); }, 2.0f, 4},
        {"seconds 0 at x0", [](Engine&) { return wait::seconds(0.0); }, 0.0f, 3},
        {"seconds 0.01 at x0", [](Engine&) { return wait::seconds(0.01); }, 0.0f, -1},
        {"realSeconds 0.05 at x0", [](Engine&) { return wait::realSeconds(0.05); }, 0.0f, 5},
        {"endOfFrame", [](Engine&) { return wait::endOfFrame(); }, 1.0f, 2},
        {"seconds NaN", [](Engine&) { return wait::seconds(std::nan("")); }, 1.0f, 3},
        {"seconds -1", [](Engine&) { return wait::seconds(-1.0); }, 1.0f, 3},
    };
    for (const Case& c : cases) {
        Engine e;
        e.time.setTimeScale(c.timeScale);
        e.frame();
        e.time.advance(kFrame); // frame 2 up to onUpdate
        int64_t resumedAt = -1;
        auto body = [&]() -> Routine {
            co_await c.make(e);
            resumedAt = e.time.frameCount();
        };
        // Started between advance() and step(), so the step of frame 2 already sees the wait but
        // must not end it, even if its condition is true.
        e.routines.startRoutine(body());
        e.routines.step();
        e.routines.endOfFrame();
        e.frames(20);
        EXPECT_EQ(resumedAt, c.frame) << c.name;
    }
}

TEST(Routine, WaitMadeDuringTheStepIsCheckedNextFrame) {
    Engine e;
    std::vector<int64_t> frames;
    auto body = [&]() -> Routine {
        // A condition that is already true still gives up the frame, so three rounds resume in
        // frames 1, 2 and 3 and do not spin inside one step.
        for (int i = 0; i < 3; ++i) {
            co_await wait::until([] { return true; });
            frames.push_back(e.time.frameCount());
        }
        co_await wait::endOfFrame();
        // Negative numbers mark a resume in the end-of-frame phase: the wait made during the step
        // of frame 3 ends in that same frame, hence 3 followed by -3.
        frames.push_back(-e.time.frameCount());
        co_await wait::endOfFrame(); // made at the EndOfFrame phase: the next frame's EndOfFrame phase
        frames.push_back(-e.time.frameCount());
    };
    e.routines.startRoutine(body());
    e.frames(6);
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3, -3, -4}));
}

TEST(Routine, ResumeInStartOrder) {
    Engine e;
    std::string order;
    auto body = [&](char c) -> Routine {
        for (;;) {
            co_await wait::nextFrame();
            order += c;
        }
    };
    // Just its address is used, as the key that groups routines; the value is not read.
    int owner;
    e.routines.startRoutine(&owner, body('a'));
    e.routines.startRoutine(&owner, body('b'));
    e.routines.startRoutine(&owner, body('c'));
    e.frames(2);
    EXPECT_EQ(order, "abcabc");
    // The bodies loop forever, so they end only by being stopped.
    e.routines.stopAll(&owner);
    EXPECT_EQ(e.routines.count(), 0u);
}

TEST(Routine, StopAllDestroysTheOwnersLocalsAtOnce) {
    Engine e;
    int ownerA, ownerB;
    bool destroyedA = false, destroyedB = false, childDestroyed = false;
    int ticksB = 0;
    bool afterWait = false;
    auto child = [&]() -> Routine {
        Guard g{&childDestroyed};
        co_await wait::seconds(100.0);
    };
    auto a = [&]() -> Routine {
        Guard g{&destroyedA};
        // The child waits for 100 seconds, so both frames are suspended here when the owner is
        // stopped.
        co_await child();
        afterWait = true;
    };
    auto b = [&]() -> Routine {
        Guard g{&destroyedB};
        for (;;) {
            co_await wait::nextFrame();
            ++ticksB;
        }
    };
    RoutineId idA = e.routines.startRoutine(&ownerA, a());
    e.routines.startRoutine(&ownerB, b());
    e.frames(2);
    EXPECT_TRUE(e.routines.isRunning(idA));
    // Destruction happens inside this call, not at the next frame, as the flags checked right
    // after it show.
    e.routines.stopAll(&ownerA);
    EXPECT_TRUE(destroyedA);
    EXPECT_TRUE(childDestroyed) << "a nested routine's frame goes with its caller";
    EXPECT_FALSE(destroyedB);
    EXPECT_FALSE(e.routines.isRunning(idA));
    e.frames(2);
    EXPECT_FALSE(afterWait);
    // Two frames before the stop and two after it: the other owner's routine missed none.
    EXPECT_EQ(ticksB, 4);
    EXPECT_EQ(e.routines.count(&ownerB), 1u);
}

TEST(Routine, StoppingItselfEndsAtTheNextSuspension) {
    Engine e;
    int owner;
    bool destroyed = false, reachedEnd = false;
    int afterStop = 0;
    auto body = [&]() -> Routine {
        Guard g{&destroyed};
        co_await wait::nextFrame();
        e.routines.stopAll(&owner);
        ++afterStop; // still runs: the frame cannot go while it is on the stack
        co_await wait::nextFrame();
        reachedEnd = true;
    };
    e.routines.startRoutine(&owner, body());
    // One frame does it all: the routine resumes, stops its own owner, runs on to its next
    // co_await and is destroyed there.
    e.frame();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(afterStop, 1);
    e.frames(3);
    EXPECT_FALSE(reachedEnd);
}

TEST(Routine, AnExceptionEndsOnlyThatRoutine) {
    LogCapture log;
    Engine e;
    bool destroyed = false;
    int ticks = 0;
    auto bad = [&]() -> Routine {
        Guard g{&destroyed};
        co_await wait::nextFrame();
        throw std::runtime_error("broken");
    };
    auto good = [&]() -> Routine {
        for (;;) {
            co_await wait::nextFrame();
            ++ticks;
        }
    };
    e.routines.startRoutine(bad());
    e.routines.startRoutine(good());
    e.frames(3);
    // The exception leaves the body, so its locals are unwound and the routine is dropped from the
    // count.
    EXPECT_TRUE(destroyed);
    // The good routine was started after the bad one, and it still ticks in the frame where the
    // other throws.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(e.routines.count(), 1u);
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"exception in routine: broken"}));
    // The good routine loops forever, so it is ended here by hand.
    e.routines.stopEverything();
}

TEST(Routine, NestedRoutinesRunInlineAndPassExceptionsUp) {
    LogCapture log;
    Engine e;
    std::vector<std::string> steps;
    auto inner = [&](int n) -> Routine {
        for (int i = 0; i < n; ++i)
            co_await wait::nextFrame();
        steps.push_back("inner " + std::to_string(n) + " at " + std::to_string(e.time.frameCount()));
    };
    auto failing = [&]() -> Routine {
        co_await wait::nextFrame();
        throw std::logic_error("deep");
    };
    auto outer = [&]() -> Routine {
        // A nested routine starts at once when awaited, during startRoutine() and so at frame 0.
        co_await inner(0); // ends without suspending: no frame passes
        steps.push_back("outer at " + std::to_string(e.time.frameCount()));
        // Two waits end in frames 1 and 2, and the outer routine goes on within that same step, so
        // both lines show 2.
        co_await inner(2);
        steps.push_back("outer at " + std::to_string(e.time.frameCount()));
        try {
            // The exception is thrown in frame 3 and comes out of this co_await, so the caller can
            // catch it like one from a plain call.
            co_await failing();
        } catch (const std::logic_error& ex) {
            steps.push_back(std::string("caught ") + ex.what());
        }
    };
    e.routines.startRoutine(outer());
    e.frames(4);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner 0 at 0", "outer at 0", "inner 2 at 2", "outer at 2",
                                               "caught deep"}));
    // The exception was caught on the way, so the scheduler had nothing to log.
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
    EXPECT_EQ(e.routines.count(), 0u);
}

TEST(Routine, AwaitsAsyncOperations) {
    Engine e;
    // Both forms can be awaited: an operation held by shared_ptr and one that is a plain local
    // object.
    auto op = std::make_shared<AsyncOpSource>();
    AsyncOpSource held;
    int64_t sharedAt = -1, heldAt = -1;
    e.atF8.push_back([&] {
        if (e.time.frameCount() == 3) op->complete();
        if (e.time.frameCount() == 4) held.complete();
    });
    auto a = [&]() -> Routine {
        co_await op;
        sharedAt = e.time.frameCount();
    };
    auto b = [&]() -> Routine {
        co_await held;
        heldAt = e.time.frameCount();
    };
    e.routines.startRoutine(a());
    e.routines.startRoutine(b());
    e.frames(5);
    EXPECT_EQ(sharedAt, 3) << "completed at Async, resumed at Routines of the same frame";
    EXPECT_EQ(heldAt, 4);
    EXPECT_EQ(op->progress(), 1.0f);
}

TEST(Routine, SchedulerTeardownUnwindsLiveRoutines) {
    // Lives outside the block, because the Guard writes to it while the engine is being destroyed.
    bool destroyed = false;
    {
        Engine e;
        auto body = [&]() -> Routine {
            Guard g{&destroyed};
            // The condition stays false, so the teardown of the scheduler is what ends this
            // routine.
            co_await wait::until([] { return false; });
        };
        e.routines.startRoutine(body());
        e.frames(2);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(Routine, RoutineOfKeepsTheLambdaInsideTheFrame) {
    Engine e;
    std::vector<int> got;
    bool destroyed = false;
    {
        auto shared = std::make_shared<int>(7);
        // The temporary lambda dies at the end of this statement while the routine is still
        // suspended. Its captures must survive in the routine, or reading shared in a later frame
        // would touch a dead object.
        e.routines.startRoutine(routineOf([shared, &got, &destroyed]() -> Routine {
            Guard g{&destroyed};
            co_await wait::nextFrame();
            got.push_back(*shared);
            co_await wait::nextFrame();
            got.push_back(*shared + 1);
        }));
    } // the caller's lambda object is gone; the copy in the frame lives on
    e.frames(3);
    // Frame 1 adds 7 and frame 2 adds 8; the body then ends and the Guard is destroyed.
    EXPECT_EQ(got, (std::vector<int>{7, 8}));
    EXPECT_TRUE(destroyed);
}

TEST(AsyncOp, CallbacksRunOnceInOrderAndLateOnesAtOnce) {
    LogCapture log;
    AsyncOpSource op;
    std::string order;
    op.onCompleted([&](AsyncOp&) { order += "a"; });
    // The throw is logged and does not keep the next callback from running.
    op.onCompleted([&](AsyncOp&) { throw std::runtime_error("cb"); });
    op.onCompleted([&](AsyncOp& o) { order += o.isDone() ? "b" : "?"; });
    op.setProgress(0.9f);
    EXPECT_EQ(op.progress(), 0.9f);
    EXPECT_EQ(order, "");
    op.complete();
    // A second completion does nothing, so the order stays "ab" and not "abab".
    op.complete();
    EXPECT_EQ(order, "ab");
    // The operation is already done, so the callback runs inside this call.
    op.onCompleted([&](AsyncOp&) { order += "c"; });
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"exception in async completion: cb"}));
}

} // namespace
} // namespace plat
