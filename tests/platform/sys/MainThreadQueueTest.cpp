/*
 * Covers the two halves of handing work back to one thread: a queue whose tasks run inside
 * drain(), and a pool that runs work on its own threads and posts the completions to that queue.
 * Nothing posted runs until drain() is called, so the tests can check the state before and after
 * it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/sys/Log.h"
#include "platform/sys/MainThreadQueue.h"
#include "platform/sys/WorkerPool.h"

namespace plat {
namespace {

TEST(MainThreadQueue, DrainsInOrderAndLeavesLatePostsForNextTime) {
    LogCapture log;
    MainThreadQueue q;
    std::string order;
    q.post([&] { order += "a"; });
    q.post([&] {
        order += "b";
        q.post([&] { order += "d"; });
    });
    q.post([] { throw std::runtime_error("oops"); });
    q.post([&] { order += "c"; });
    // The throwing task counts too: a, b, the throw and c make four. The task that b posts during
    // the drain stays pending until the next one.
    EXPECT_EQ(q.drain(), 4u);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(q.pending(), 1u);
    q.drain();
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"exception in main-thread task: oops"}));
}

TEST(MainThreadQueue, PostsFromManyThreads) {
    MainThreadQueue q;
    std::vector<std::thread> threads;
    // A plain int is enough, because the increments run inside drain() on this thread, after the
    // joins.
    int sum = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                q.post([&] { ++sum; });
        });
    for (auto& t : threads)
        t.join();
    q.drain();
    EXPECT_EQ(sum, 1000);
}

TEST(WorkerPool, WorkRunsOffThreadAndCompletionsOnTheQueue) {
    LogCapture log;
    MainThreadQueue q;
    std::atomic<int> worked{0};
    int done = 0;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> offThread{true};
    {
        WorkerPool pool(3, &q);
        EXPECT_EQ(pool.threadCount(), 3u);
        for (int i = 0; i < 20; ++i)
            pool.submit(
                [&] {
                    if (std::this_thread::get_id() == mainId) offThread = false;
                    ++worked;
                },
                [&] { ++done; });
        pool.submit([] { throw std::runtime_error("worker"); }, [&] { ++done; });
        // Waits for the work, not for the completions, so worked is 20 while done is still 0.
        pool.waitIdle();
        EXPECT_EQ(worked.load(), 20);
        EXPECT_EQ(done, 0) << "completions wait for the main thread";
    }
    EXPECT_TRUE(offThread.load());
    q.drain();
    // Twenty completions plus the one whose work threw: a failed task still gets its completion.
    EXPECT_EQ(done, 21);
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"exception in worker task: worker"}));
}

} // namespace
} // namespace plat
