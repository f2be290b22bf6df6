/*
 * Collects tasks under a mutex and runs them in batches on the thread that drains.
 */
#include "platform/sys/MainThreadQueue.h"

#include <exception>

#include "platform/sys/Log.h"

namespace plat {

void MainThreadQueue::post(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainThreadQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue and lets the tasks run unlocked, so a task may itself call
        // post() without deadlock.
        batch.swap(tasks_);
    }
    for (auto& t : batch) {
        try {
            t();
        } catch (const std::exception& e) {
            logException("main-thread task", e);
        } catch (...) {
            logException("main-thread task", std::current_exception());
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace plat
