/*
 * Runs queued work on a fixed set of threads that share one mutex-guarded queue. Each worker takes
 * the oldest item, runs it unlocked, then hands its completion to the main-thread queue or runs it
 * itself. The busy count covers both steps, so idle means that nothing is queued or in progress.
 */
#include "platform/sys/WorkerPool.h"

#include <exception>

#include "platform/sys/Log.h"
#include "platform/sys/MainThreadQueue.h"

namespace plat {

WorkerPool::WorkerPool(std::size_t threads, MainThreadQueue* mainQueue) : mainQueue_(mainQueue) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerPool::submit(Task work, Task onDone) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(onDone)});
    }
    wake_.notify_one();
}

void WorkerPool::waitIdle() {
    std::unique_lock lock(mutex_);
    // A work item must not call this: it counts as busy itself, so the wait would never end.
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void WorkerPool::run() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping, and the queue is finished
            item = std::move(queue_.front());
            queue_.pop_front();
            // Raised under the same lock as the pop, so waitIdle never sees an empty queue while
            // an item is in hand.
            ++busy_;
        }
        try {
            if (item.work) item.work();
        } catch (const std::exception& e) {
            logException("worker task", e);
        } catch (...) {
            logException("worker task", std::current_exception());
        }
        if (item.onDone) {
            if (mainQueue_) {
                // Posted before the busy count drops, so after waitIdle the completions are
                // already queued, though not necessarily run.
                mainQueue_->post(std::move(item.onDone));
            } else {
                try {
                    item.onDone();
                } catch (const std::exception& e) {
                    logException("worker completion", e);
                }
            }
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

} // namespace plat
