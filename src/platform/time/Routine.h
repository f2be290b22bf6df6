// Routines: C++20 coroutines stepped once per frame by a RoutineScheduler.
//
//   Routine blink(Light* l) {
//       for (;;) { l->toggle(); co_await wait::seconds(0.5); }
//   }
//   scheduler.startRoutine(ownerComponent, blink(this));
//
// startRoutine runs the body until its first suspension. Every wait made in frame N is first
// checked in frame N+1 (Routines phase); endOfFrame waits resume at the EndOfFrame phase of the same frame.
// Routines resume in start order. stopAll(owner) destroys the frames of the owner's routines at once, so
// their locals are unwound (a routine stopping itself is destroyed at its next suspension). An exception ends
// only the routine it escapes from, and is logged. A routine may capture its owner's `this`, never a caller's
// stack.
//
// The captures of a lambda written as a coroutine live in the lambda object, not in the routine's
// frame: wrap such a lambda in routineOf(...), which keeps it inside the frame.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/time/AsyncOp.h"

namespace plat {

class Time;
class RoutineScheduler;

using RoutineOwner = const void*;
using RoutineId = uint64_t;

namespace detail {

struct RoutineTask;

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, Until, EndOfFrame, Async };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double duration = 0.0;
    std::function<bool()> until;
    std::shared_ptr<AsyncOp> op; // keeps the operation alive when awaited through a shared_ptr
    const AsyncOp* rawOp = nullptr;
};

// Records the wait on the task of `h`; false (go on at once) when `h` runs outside a scheduler.
bool suspendOn(RoutineTask* task, std::coroutine_handle<> h, WaitSpec&& desc);

} // namespace detail

class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };

    // Awaiting a nested routine runs it at once and resumes the caller when it ends; its
    // exception is passed on to the caller.
    struct NestedAwaiter;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }
    // Destroys the frame (locals unwound).
    void reset();

    NestedAwaiter operator co_await() && noexcept;

  private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

struct Routine::NestedAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.h_ || child.h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();
};

inline Routine::NestedAwaiter Routine::operator co_await() && noexcept {
    return NestedAwaiter{std::move(*this)};
}

namespace wait {

struct Awaiter {
    detail::WaitSpec desc;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) { return detail::suspendOn(h.promise().task, h, std::move(desc)); }
    void await_resume() const noexcept {}
};

inline Awaiter make(detail::WaitKind kind, double duration = 0.0, std::function<bool()> pred = {},
                    std::shared_ptr<AsyncOp> op = {}, const AsyncOp* raw = nullptr) {
    Awaiter a;
    a.desc.kind = kind;
    a.desc.duration = duration;
    a.desc.until = std::move(pred);
    a.desc.op = std::move(op);
    a.desc.rawOp = raw;
    return a;
}

// The next frame's Routines phase.
inline Awaiter nextFrame() {
    return make(detail::WaitKind::NextFrame);
}
// Scaled time: resumes once timeD() - start >= s (in double).
inline Awaiter seconds(double s) {
    return make(detail::WaitKind::Seconds, s);
}
// Unscaled time, the same way on realtimeSinceStartupD().
inline Awaiter realSeconds(double s) {
    return make(detail::WaitKind::RealSeconds, s);
}
// Checked at the Routines phase from the next frame on; resumes when it returns true.
inline Awaiter until(std::function<bool()> pred) {
    return make(detail::WaitKind::Until, 0.0, std::move(pred));
}
// EndOfFrame phase of this frame (of the next one when made at the EndOfFrame phase).
inline Awaiter endOfFrame() {
    return make(detail::WaitKind::EndOfFrame);
}
// Resumes once the operation is done (from the next frame's Routines phase on).
inline Awaiter done(std::shared_ptr<AsyncOp> op) {
    const AsyncOp* raw = op.get();
    return make(detail::WaitKind::Async, 0.0, {}, std::move(op), raw);
}
// The caller keeps the operation alive while waiting.
inline Awaiter done(const AsyncOp& op) {
    return make(detail::WaitKind::Async, 0.0, {}, {}, &op);
}

} // namespace wait

// co_await op; for a shared operation or an operation the routine holds.
template <class T>
requires std::is_base_of_v<AsyncOp, T> wait::Awaiter operator co_await(std::shared_ptr<T> op) {
    return wait::done(std::shared_ptr<AsyncOp>(std::move(op)));
}
inline wait::Awaiter operator co_await(const AsyncOp& op) {
    return wait::done(op);
}

// Runs a lambda (or any callable returning Routine) kept alive inside the routine's own frame:
//   scheduler.startRoutine(this, routineOf([this, n]() -> Routine { co_await wait::seconds(n); }));
template <class F> Routine routineOf(F f) {
    co_await f();
}

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const Time& time);
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine until its first suspension; returns its id (also when it already ended).
    RoutineId startRoutine(RoutineOwner owner, Routine routine);
    RoutineId startRoutine(Routine routine) { return startRoutine(nullptr, std::move(routine)); }

    bool isRunning(RoutineId id) const;
    void stopRoutine(RoutineId id);
    void stopAll(RoutineOwner owner);
    void stopEverything();

    std::size_t count() const;
    std::size_t count(RoutineOwner owner) const;

    // Routines phase: resumes the routines whose waits are over, in start order.
    void step();
    // EndOfFrame phase: resumes the routines waiting for the end of the frame.
    void endOfFrame();

  private:
    friend bool detail::suspendOn(detail::RoutineTask*, std::coroutine_handle<>, detail::WaitSpec&&);

    void resume(detail::RoutineTask& t);
    void finish(detail::RoutineTask& t);
    void stopTask(detail::RoutineTask& t);
    bool ready(detail::RoutineTask& t);
    void compact();

    const Time& time_;
    std::vector<std::unique_ptr<detail::RoutineTask>> tasks_;
    RoutineId nextId_ = 1;
    uint64_t eofSerial_ = 1;
    int busy_ = 0;
};

} // namespace plat
