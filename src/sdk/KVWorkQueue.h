// A queue of items that one worker of the runtime's thread pool drains, handing each item to the
// queue's handlers: one after another on the worker (WorkSequential) or each in a task of its own.
// Handlers run off the main thread and must not touch engine objects. Items equal to T's default
// value are skipped. The queue waits for its worker and tasks when it is destroyed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sys/WorkerPool.h"

namespace KVSDK {

// The runtime's thread pool, made on first use.
class KVWorkPool {
  public:
    static constexpr std::size_t kThreads = 4;

    static plat::WorkerPool& get() {
        std::lock_guard lock(mutex());
        if (!pool()) pool() = std::make_unique<plat::WorkerPool>(kThreads);
        return *pool();
    }
    // Finishes the pool's work and ends its threads (engine reset).
    static void reset() {
        std::unique_ptr<plat::WorkerPool> old;
        {
            std::lock_guard lock(mutex());
            old = std::move(pool());
        }
    }

  private:
    static std::unique_ptr<plat::WorkerPool>& pool() {
        static std::unique_ptr<plat::WorkerPool> p;
        return p;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

template <class T> class KVWorkQueue {
  public:
    struct KVEnqueueEventArgs {
        T Item;
    };
    using KVUserWorkEventHandler = std::function<void(KVWorkQueue& sender, const KVEnqueueEventArgs& e)>;

    // The handlers: added with an id, removed by it; the list is replaced whole, so a worker
    // calls the list as it stood when it took it.
    class Handlers {
      public:
        using List = std::vector<std::pair<int, KVUserWorkEventHandler>>;

        int add(KVUserWorkEventHandler handler) {
            std::lock_guard lock(mutex_);
            auto next = std::make_shared<List>(*list_);
            next->emplace_back(++lastId_, std::move(handler));
            list_ = std::move(next);
            return lastId_;
        }
        bool remove(int id) {
            std::lock_guard lock(mutex_);
            auto next = std::make_shared<List>();
            for (auto& h : *list_)
                if (h.first != id) next->push_back(h);
            const bool found = next->size() != list_->size();
            list_ = std::move(next);
            return found;
        }
        std::shared_ptr<const List> snapshot() const {
            std::lock_guard lock(mutex_);
            return list_;
        }

      private:
        mutable std::mutex mutex_;
        std::shared_ptr<const List> list_ = std::make_shared<List>();
        int lastId_ = 0;
    };

    KVWorkQueue() = default;
    explicit KVWorkQueue(std::size_t /*capacity*/) {}
    KVWorkQueue(const KVWorkQueue&) = delete;
    KVWorkQueue& operator=(const KVWorkQueue&) = delete;
    ~KVWorkQueue() {
        std::unique_lock lock(doneMutex_);
        done_.wait(lock, [this] { return inFlight_ == 0; });
    }

    void EnqueueItem(T item) {
        {
            std::lock_guard lock(lockObj);
            queue.push_back(std::move(item));
        }
        bool start = false;
        {
            std::lock_guard lock(lockIsWorking);
            if (!IsWorking) start = IsWorking = true;
        }
        if (start) submit([this] { work(); });
    }

    bool IsEmpty() const {
        std::lock_guard lock(lockObj);
        return queue.empty();
    }

    bool WorkSequential() const {
        std::lock_guard lock(lockIsWorking);
        return isOneThread;
    }
    void setWorkSequential(bool value) {
        std::lock_guard lock(lockIsWorking);
        isOneThread = value;
    }

    Handlers UserWork;

  private:
    void submit(std::function<void()> fn) {
        {
            std::lock_guard lock(doneMutex_);
            ++inFlight_;
        }
        KVWorkPool::get().submit([this, fn = std::move(fn)] {
            struct Done {
                KVWorkQueue* q;
                ~Done() {
                    std::lock_guard lock(q->doneMutex_);
                    if (--q->inFlight_ == 0) q->done_.notify_all();
                }
            } done{this};
            fn();
        });
    }

    void call(const std::shared_ptr<const typename Handlers::List>& handlers, const T& item) {
        const KVEnqueueEventArgs args{item};
        for (auto& h : *handlers)
            if (h.second) h.second(*this, args);
    }

    void work() {
        try {
            for (;;) {
                std::optional<T> item;
                {
                    std::lock_guard lock(lockObj);
                    if (!queue.empty()) {
                        item = std::move(queue.front());
                        queue.pop_front();
                    }
                }
                if (!item) {
                    {
                        std::lock_guard lock(lockIsWorking);
                        IsWorking = false;
                    }
                    // An item that came while this worker was stopping is taken here, unless a
                    // new worker has started for it.
                    {
                        std::lock_guard lock(lockObj);
                        if (queue.empty()) return;
                    }
                    std::lock_guard lock(lockIsWorking);
                    if (IsWorking) return;
                    IsWorking = true;
                    continue;
                }
                if (*item == T{}) continue;
                auto handlers = UserWork.snapshot();
                if (WorkSequential()) {
                    call(handlers, *item);
                } else {
                    submit([this, handlers, it = std::move(*item)] { call(handlers, it); });
                }
            }
        } catch (...) {
            {
                std::lock_guard lock(lockIsWorking);
                IsWorking = false;
            }
            // An item that came while the failing worker was ending gets a worker of its own.
            bool waiting = false;
            {
                std::lock_guard lock(lockObj);
                waiting = !queue.empty();
            }
            bool start = false;
            if (waiting) {
                std::lock_guard lock(lockIsWorking);
                if (!IsWorking) start = IsWorking = true;
            }
            if (start) submit([this] { work(); });
            throw;
        }
    }

    std::deque<T> queue;
    mutable std::mutex lockObj;
    bool IsWorking = false;
    bool isOneThread = false;
    mutable std::mutex lockIsWorking;

    std::mutex doneMutex_;
    std::condition_variable done_;
    int inFlight_ = 0;
};

} // namespace KVSDK
