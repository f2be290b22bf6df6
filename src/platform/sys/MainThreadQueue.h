// Work posted from any thread and run on the main thread at the Focus phase.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace plat {

class MainThreadQueue {
  public:
    using Task = std::function<void()>;

    // Thread-safe.
    void post(Task task);
    // Main thread, Focus phase: runs what was posted before the call, in order; tasks posted meanwhile
    // wait for the next drain. A throwing task is logged and the rest still run.
    std::size_t drain();
    std::size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
};

} // namespace plat
