// A small pool of worker threads. Work runs off the main thread; its completion, when given,
// is posted to a MainThreadQueue and so runs at a later Focus phase.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class MainThreadQueue;

class WorkerPool {
  public:
    using Task = std::function<void()>;

    explicit WorkerPool(std::size_t threads = 2, MainThreadQueue* mainQueue = nullptr);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Finishes the queued work, then joins.
    ~WorkerPool();

    // Runs `work` on a worker; then posts `onDone` to the main-thread queue (run at once on the
    // worker when there is no queue). A throwing work item is logged; onDone still follows.
    void submit(Task work, Task onDone = {});
    // Blocks until every submitted item has run (shutdown and tests only).
    void waitIdle();
    std::size_t threadCount() const { return threads_.size(); }

  private:
    struct Item {
        Task work, onDone;
    };
    void run();

    MainThreadQueue* mainQueue_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Item> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace plat
