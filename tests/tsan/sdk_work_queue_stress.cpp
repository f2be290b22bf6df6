// Threads enqueue into work queues (sequential and parallel) and an async queue while handlers
// are added and removed; every item must be handled exactly once and nothing left queued.
// Built with -fsanitize=thread by scripts/tsan_work_queue.sh; exit 0 when every check held.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sdk/KVAsyncQueue.h"
#include "sdk/KVWorkQueue.h"

using KVSDK::KVAsyncQueue;
using KVSDK::KVWorkQueue;

namespace {

constexpr int kThreads = 6;
constexpr int kItemsPerThread = 2000;

// Polls about every millisecond for up to 20000 rounds, so at least 20 seconds before giving up.
// The test is for equality: a count that has overshot the target also fails.
bool waitFor(const std::atomic<long>& value, long target) {
    for (int i = 0; i < 20000 && value.load() != target; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() == target;
}

bool runWorkQueue(bool sequential) {
    KVWorkQueue<int> queue;
    queue.setWorkSequential(sequential);
    std::atomic<long> handled{0}, sum{0};
    // Added before any producer starts, so no item can pass before this handler is in place.
    queue.UserWork.add([&](KVWorkQueue<int>&, const KVWorkQueue<int>::KVEnqueueEventArgs& e) {
        // The sum first: the waiter reads it once the count is complete.
        sum += e.Item;
        ++handled;
    });
    std::atomic<bool> stop{false};
    // A handler that comes and goes while items flow.
    std::thread churn([&] {
        while (!stop) {
            // The empty handler counts nothing; it only changes the handler list while items are
            // being dispatched.
            const int id = queue.UserWork.add([](auto&, const auto&) {});
            queue.UserWork.remove(id);
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&queue, t] {
            for (int i = 1; i <= kItemsPerThread; ++i) {
                // Gives each item its own number: thread 0 sends 1 to 2000 and thread 5 sends
                // 10001 to 12000.
                queue.EnqueueItem(t * kItemsPerThread + i);
                if (i % 97 == 0) std::this_thread::yield();
            }
        });
    for (auto& p : producers)
        p.join();
    const long n = long{kThreads} * kItemsPerThread;
    const bool ok = waitFor(handled, n);
    // The churn thread runs until the items are drained and is joined before any return, since it
    // uses the queue and a joinable thread must not be destroyed.
    stop = true;
    churn.join();
    // The count alone would miss one item lost and another handled twice. For n = 12000 the sum
    // must be 72006000.
    const bool sumOk = sum.load() == n * (n + 1) / 2;
    if (!ok || !sumOk || !queue.IsEmpty()) {
        std::printf("work queue (sequential %d): handled %ld of %ld, sum ok %d, empty %d\n", sequential,
                    handled.load(), n, sumOk, queue.IsEmpty());
        return false;
    }
    return true;
}

bool runAsyncQueue() {
    std::atomic<long> done{0};
    // Declared outside the block below, so the counters outlive the queue whose tasks refer to
    // them.
    std::atomic<int> running{0}, most{0};
    {
        KVAsyncQueue queue(3);
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&] {
                for (int i = 0; i < 300; ++i)
                    queue.addAsyncTask([&] {
                        const int now = ++running;
                        int seen = most.load();
                        // Raises the recorded peak without a lock. A failed exchange reloads seen,
                        // so if another thread has already stored 3, a task with now = 3 stops
                        // trying.
                        while (now > seen && !most.compare_exchange_weak(seen, now)) {
                        }
                        --running;
                        ++done;
                    });
            });
        for (auto& p : producers)
            p.join();
        if (!waitFor(done, long{kThreads} * 300)) {
            std::printf("async queue: %ld tasks done\n", done.load());
            return false;
        }
    }
    if (most.load() > 3) {
        std::printf("async queue: %d tasks ran at once\n", most.load());
        return false;
    }
    return true;
}

} // namespace

int main() {
    bool ok = true;
    for (int round = 0; round < 3; ++round) {
        // The run stands before "&& ok", so a failed round does not short-circuit the later ones.
        ok = runWorkQueue(true) && ok;
        ok = runWorkQueue(false) && ok;
    }
    ok = runAsyncQueue() && ok;
    // Both functions have returned by now, so their queues are destroyed before the pool is reset.
    KVSDK::KVWorkPool::reset();
    std::printf("sdk work queue stress: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
