// A queue of parameterless tasks of which at most `maxRunThreadNum` run at the same time on the
// runtime's thread pool, in the order they were added. A failing task is logged and frees its
// place. The queue waits for its tasks when it is destroyed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace KVSDK {

class KVAsyncQueue {
  public:
    static constexpr const char* TAG = "Tools/KVAsyncQueue";
    using KVAsyncQueueEventHandler = std::function<void()>;

    explicit KVAsyncQueue(int maxRunThreadNum);
    KVAsyncQueue(const KVAsyncQueue&) = delete;
    KVAsyncQueue& operator=(const KVAsyncQueue&) = delete;
    ~KVAsyncQueue();

    void addAsyncTask(KVAsyncQueueEventHandler hanler);
    // No task waits (running ones may still run).
    bool IsEmpty() const;
    int IsWorkingNum() const;

  private:
    // Under lockIsWorking.
    void startTasks();
    void run(const KVAsyncQueueEventHandler& task);

    std::deque<KVAsyncQueueEventHandler> queue;
    mutable std::mutex lockObj;
    const int maxRunThreadNum;
    int isWorkingNum = 0;
    mutable std::mutex lockIsWorking;
    std::condition_variable idle_;
};

} // namespace KVSDK
