/*
 * Keeps the started coroutines in a list, each with its innermost suspended frame and the wait it
 * made last. A co_await ends in suspendOn, which records the wait; step() and endOfFrame() test
 * these records and resume() continues the frame. Any of this code may start or stop routines
 * again. While busy_ is above 0, ended tasks are therefore only marked finished, and compact()
 * removes them once the outermost call is done, which keeps indexes and task references valid.
 */
#include "platform/time/Routine.h"

#include <algorithm>
#include <utility>

#include "platform/sys/Log.h"
#include "platform/time/Time.h"

namespace plat {

namespace detail {

// Held through a unique_ptr, so its address stays the same when tasks_ grows; the promises and
// resume() rely on that.
struct RoutineTask {
    RoutineScheduler* scheduler = nullptr;
    RoutineId id = 0;
    RoutineOwner owner = nullptr;
    Routine root;
    std::coroutine_handle<> leaf; // the innermost suspended frame
    WaitSpec wait;
    int64_t waitFrame = 0;  // frame in which the wait was made
    uint64_t waitEof = 0;   // end-of-frame pass in which the wait was made
    double waitStart = 0.0; // clock reading when the wait was made
    int running = 0;        // > 0 while its code is on the stack
    bool stopRequested = false;
    bool finished = false;
};

bool suspendOn(RoutineTask* task, std::coroutine_handle<> h, WaitSpec&& desc) {
    if (!task || !task->scheduler) {
        Log::warn("routine wait outside a scheduler: going on at once");
        return false;
    }
    RoutineScheduler& s = *task->scheduler;
    // Inside nested routines this is the child's frame, so resuming goes straight to it and not to
    // the root.
    task->leaf = h;
    task->waitFrame = s.time_.frameCount();
    task->waitEof = s.eofSerial_;
    if (desc.kind == WaitKind::Seconds)
        task->waitStart = s.time_.timeD();
    else if (desc.kind == WaitKind::RealSeconds)
        task->waitStart = s.time_.realtimeSinceStartupD();
    if (!(desc.duration >= 0.0)) desc.duration = 0.0; // negative or NaN: the next frame
    task->wait = std::move(desc);
    return true;
}

} // namespace detail

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    // Returning the handle passes control straight to the waiting parent. With no parent, the
    // no-op handle leads back to resume(), and the frame stays suspended at its end so that done()
    // and the exception can still be read.
    if (auto c = h.promise().continuation) return c;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.h_.promise();
    cp.continuation = parent;
    // The child takes over the parent's task, so its waits are recorded on the same one.
    cp.task = parent.promise().task;
    return child.h_;
}

void Routine::NestedAwaiter::await_resume() {
    if (child.h_ && child.h_.promise().exception) {
        // The exception lives in the child's promise and must be taken out before reset() destroys
        // the frame.
        auto e = std::move(child.h_.promise().exception);
        child.reset();
        std::rethrow_exception(e);
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        reset();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

void Routine::reset() {
    if (h_) {
        auto h = h_;
        // Cleared before the destroy, so a local's destructor that gets back to this object finds
        // it empty.
        h_ = {};
        h.destroy();
    }
}

RoutineScheduler::RoutineScheduler(const Time& time) : time_(time) {}

RoutineScheduler::~RoutineScheduler() {
    // Holds off compact() in case a destructed local starts or stops a routine during the loop.
    ++busy_;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        auto& t = *tasks_[i];
        if (!t.finished) {
            t.finished = true;
            t.root.reset();
        }
    }
    tasks_.clear();
}

RoutineId RoutineScheduler::startRoutine(RoutineOwner owner, Routine routine) {
    // Ids count from 1, so 0 names no routine.
    if (!routine.valid() || routine.done()) return 0;
    auto task = std::make_unique<detail::RoutineTask>();
    task->scheduler = this;
    task->id = nextId_++;
    task->owner = owner;
    task->root = std::move(routine);
    // Must be set before the first resume, or the first wait would find no task and not suspend.
    task->root.handle().promise().task = task.get();
    task->leaf = task->root.handle();
    detail::RoutineTask& t = *task;
    const RoutineId id = t.id;
    // Listed before it runs, so that stopAll() called from its own body finds it.
    tasks_.push_back(std::move(task));
    resume(t);
    if (busy_ == 0) compact();
    return id;
}

void RoutineScheduler::resume(detail::RoutineTask& t) {
    ++busy_;
    ++t.running;
    // Cleared before the code runs, since suspendOn fills in the next wait during the call.
    t.wait = {};
    t.leaf.resume();
    --t.running;
    if (t.root.done())
        finish(t);
    else if (t.stopRequested && t.running == 0)
        stopTask(t);
    --busy_;
}

void RoutineScheduler::finish(detail::RoutineTask& t) {
    t.finished = true;
    t.wait = {};
    // Copied out because the promise goes with the frame.
    auto exception = t.root.handle().promise().exception;
    t.root.reset();
    if (exception) logException("routine", exception);
}

void RoutineScheduler::stopTask(detail::RoutineTask& t) {
    if (t.finished) return;
    if (t.running > 0) {
        // Its code is on the stack: the frame goes when it next suspends.
        t.stopRequested = true;
        return;
    }
    ++busy_;
    // Set before the frame is destroyed, so a stop of the same routine from a local's destructor
    // returns at once.
    t.finished = true;
    t.wait = {};
    t.root.reset();
    --busy_;
}

bool RoutineScheduler::isRunning(RoutineId id) const {
    for (auto& t : tasks_)
        if (t->id == id) return !t->finished && !t->stopRequested;
    return false;
}

void RoutineScheduler::stopRoutine(RoutineId id) {
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->id == id) {
            stopTask(*tasks_[i]);
            break;
        }
    if (busy_ == 0) compact();
}

void RoutineScheduler::stopAll(RoutineOwner owner) {
    // Index loop: destructors of the stopped frames may start or stop routines.
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->owner == owner) stopTask(*tasks_[i]);
    if (busy_ == 0) compact();
}

void RoutineScheduler::stopEverything() {
    // The size is read again on each turn, so routines started by those destructors are stopped
    // too.
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        stopTask(*tasks_[i]);
    if (busy_ == 0) compact();
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(),
                                                  [](auto& t) { return !t->finished && !t->stopRequested; }));
}

std::size_t RoutineScheduler::count(RoutineOwner owner) const {
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [&](auto& t) {
        return t->owner == owner && !t->finished && !t->stopRequested;
    }));
}

bool RoutineScheduler::ready(detail::RoutineTask& t) {
    using detail::WaitKind;
    switch (t.wait.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
        return true;
    case WaitKind::Seconds:
        // A wait of 0.5 made at 10.0 ends at the first step where timeD() has reached 10.5.
        return time_.timeD() - t.waitStart >= t.wait.duration;
    case WaitKind::RealSeconds:
        return time_.realtimeSinceStartupD() - t.waitStart >= t.wait.duration;
    case WaitKind::Until: {
        // An empty predicate, like a null operation below, counts as fulfilled.
        if (!t.wait.until) return true;
        try {
            return t.wait.until();
        } catch (...) {
            // The predicate belongs to the routine: its failure ends the routine.
            logException("routine wait condition", std::current_exception());
            stopTask(t);
            return false;
        }
    }
    case WaitKind::EndOfFrame:
        return false;
    case WaitKind::Async:
        return !t.wait.rawOp || t.wait.rawOp->isDone();
    }
    return true;
}

void RoutineScheduler::step() {
    ++busy_;
    const int64_t frame = time_.frameCount();
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        detail::RoutineTask& t = *tasks_[i];
        if (t.finished || t.stopRequested || t.running > 0) continue;
        // Routines started during this loop are appended and reached in the same pass, but their
        // waits carry the current frame number. A wait made in frame 7 is first tested in frame 8.
        if (t.wait.kind == detail::WaitKind::EndOfFrame || t.waitFrame >= frame) continue;
        // finished is read again because evaluating the wait can end the routine.
        if (!ready(t) || t.finished) continue;
        resume(t);
    }
    --busy_;
    if (busy_ == 0) compact();
}

void RoutineScheduler::endOfFrame() {
    ++busy_;
    // Raised before the loop, so a wait made during pass 1 records 2 and is left for the next pass
    // instead of being resumed again in this one.
    const uint64_t pass = eofSerial_++;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        detail::RoutineTask& t = *tasks_[i];
        if (t.finished || t.stopRequested || t.running > 0) continue;
        if (t.wait.kind != detail::WaitKind::EndOfFrame || t.waitEof > pass) continue;
        resume(t);
    }
    --busy_;
    if (busy_ == 0) compact();
}

void RoutineScheduler::compact() {
    // remove_if keeps the order of the remaining tasks, and with it the start order in which they
    // resume.
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](auto& t) { return t->finished; }),
                 tasks_.end());
}

} // namespace plat
