/*
 * Feeds queued tasks to the shared thread pool while keeping the number in flight under a limit.
 * Adding a task and finishing one both call startTasks, which fills the free places. One mutex
 * guards the deque and another the running count; where both are held, lockIsWorking is taken
 * first.
 */
#include "sdk/KVAsyncQueue.h"

#include <exception>
#include <string>

#include "sdk/KVLog.h"
#include "sdk/KVWorkQueue.h"

namespace KVSDK {

KVAsyncQueue::KVAsyncQueue(int maxRunThreadNum_) : maxRunThreadNum(maxRunThreadNum_) {}

KVAsyncQueue::~KVAsyncQueue() {
    // The tasks submitted to the pool hold a plain this, so the object must outlive them. Both
    // conditions are needed, since a waiting task will still be started.
    std::unique_lock lock(lockIsWorking);
    idle_.wait(lock, [this] { return isWorkingNum == 0 && IsEmpty(); });
}

void KVAsyncQueue::addAsyncTask(KVAsyncQueueEventHandler hanler) {
    {
        // lockObj is released before lockIsWorking is taken. Nesting them in this order would be
        // the reverse of startTasks and could deadlock.
        std::lock_guard lock(lockObj);
        queue.push_back(std::move(hanler));
    }
    std::lock_guard lock(lockIsWorking);
    if (isWorkingNum < maxRunThreadNum) startTasks();
}

bool KVAsyncQueue::IsEmpty() const {
    std::lock_guard lock(lockObj);
    return queue.empty();
}

int KVAsyncQueue::IsWorkingNum() const {
    std::lock_guard lock(lockIsWorking);
    return isWorkingNum;
}

// With a limit of 2 and tasks A, B and C, A and B start and C waits; when A ends the count drops
// to 1 and C is taken.
void KVAsyncQueue::startTasks() {
    while (isWorkingNum < maxRunThreadNum) {
        KVAsyncQueueEventHandler task;
        {
            std::lock_guard lock(lockObj);
            if (queue.empty()) return;
            task = std::move(queue.front());
            queue.pop_front();
        }
        // Counted before the submit, so a place is taken from the moment the task is handed over.
        ++isWorkingNum;
        KVWorkPool::get().submit([this, task = std::move(task)] { run(task); });
    }
}

void KVAsyncQueue::run(const KVAsyncQueueEventHandler& task) {
    // An exception is caught here so that the code below still runs and gives the place back.
    try {
        if (task) task();
    } catch (const std::exception& e) {
        KVLog::logError(TAG, std::string("hanler run 发生错误") + e.what());
    } catch (...) {
        KVLog::logError(TAG, "hanler run 发生错误unknown exception");
    }
    std::lock_guard lock(lockIsWorking);
    --isWorkingNum;
    startTasks();
    // Notified while the lock is held, so the destructor cannot finish before this call is done.
    idle_.notify_all();
}

} // namespace KVSDK
