/*
 * Exercises two queues that run work on background threads: one passes items to registered
 * handlers, the other runs whole tasks up to a limit. Handlers and tasks record what they see
 * under a mutex or in atomics, and the test thread polls those records until they reach the
 * expected state. Order, the number running at once, removal of handlers and recovery after an
 * exception are covered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "sdk/KVAsyncQueue.h"
#include "sdk/KVWorkQueue.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVAsyncQueue;
using KVSDK::KVWorkQueue;

namespace {

class SdkWorkQueue : public nwtest::SdkFixture {};

// Waits (bounded) until pred holds.
template <class P> bool eventually(P pred) {
    for (int i = 0; i < 5000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

TEST_F(SdkWorkQueue, SequentialItemsArriveInOrderOneAtATime) {
    KVWorkQueue<int> queue;
    queue.setWorkSequential(true);
    std::mutex m;
    std::vector<int> seen;
    std::atomic<int> inside{0}, most{0};
    queue.UserWork.add([&](KVWorkQueue<int>& sender, const KVWorkQueue<int>::KVEnqueueEventArgs& e) {
        EXPECT_EQ(&sender, &queue);
        // ++inside counts this call as well, so most goes above 1 as soon as two handlers overlap.
        most = std::max(most.load(), ++inside);
        {
            std::lock_guard lock(m);
            seen.push_back(e.Item);
        }
        --inside;
    });
    std::vector<int> expected;
    for (int i = 1; i <= 200; ++i) {
        queue.EnqueueItem(i);
        expected.push_back(i);
        // Four zeros go in, after 50, 100, 150 and 200, and none may reach the handler. Zero is
        // what an int holds by default and counts as no item.
        if (i % 50 == 0) queue.EnqueueItem(0); // the default value is skipped
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return seen.size() == expected.size();
    }));
    std::lock_guard lock(m);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(SdkWorkQueue, ParallelItemsAreEachHandledOnce) {
    KVWorkQueue<int> queue;
    std::atomic<int> sum{0}, count{0};
    queue.UserWork.add([&](KVWorkQueue<int>&, const KVWorkQueue<int>::KVEnqueueEventArgs& e) {
        sum += e.Item;
        // Raised after the sum, so once count reaches 100 every item has already been added.
        ++count;
    });
    for (int i = 1; i <= 100; ++i)
        queue.EnqueueItem(i);
    ASSERT_TRUE(eventually([&] { return count == 100; }));
    // 1 + 2 + ... + 100 is 5050. Together with the count this shows up a lost item made good by a
    // repeated one.
    EXPECT_EQ(sum, 5050);
}

TEST_F(SdkWorkQueue, HandlersAreRemovedByTheirId) {
    KVWorkQueue<std::string> queue;
    queue.setWorkSequential(true);
    std::mutex m;
    std::vector<std::string> seen;
    const int a = queue.UserWork.add([&](auto&, const auto& e) {
        std::lock_guard lock(m);
        seen.push_back("a:" + e.Item);
    });
    queue.UserWork.add([&](auto&, const auto& e) {
        std::lock_guard lock(m);
        seen.push_back("b:" + e.Item);
    });
    queue.EnqueueItem("1");
    // Both handlers must have run for "1" before a is removed, or "a:1" could go missing.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return seen.size() == 2;
    }));
    EXPECT_TRUE(queue.UserWork.remove(a));
    EXPECT_FALSE(queue.UserWork.remove(a));
    // The empty string is the default value of this item type and is skipped like the zero above,
    // so three entries remain in total.
    queue.EnqueueItem("");
    queue.EnqueueItem("2");
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return seen.size() == 3;
    }));
    std::lock_guard lock(m);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
}

TEST_F(SdkWorkQueue, AFailingHandlerEndsTheWorkerAndTheNextItemStartsANewOne) {
    KVWorkQueue<int> queue;
    queue.setWorkSequential(true);
    std::atomic<int> handled{0};
    queue.UserWork.add([&](auto&, const auto& e) {
        if (e.Item == 1) throw std::runtime_error("bad item");
        ++handled;
    });
    queue.EnqueueItem(1);
    // An empty queue shows that item 1 has been taken. Item 2 may then meet a worker that has
    // ended or one that is still failing, and must be handled either way.
    ASSERT_TRUE(eventually([&] { return queue.IsEmpty(); }));
    queue.EnqueueItem(2);
    ASSERT_TRUE(eventually([&] { return handled == 1; }));
    EXPECT_TRUE(eventually([&] { return log.texts(plat::LogLevel::Error).size() >= 1; }));
}

TEST_F(SdkWorkQueue, AnItemQueuedWhileTheFailingHandlerRunsIsStillHandled) {
    KVWorkQueue<int> queue;
    queue.setWorkSequential(true);
    // The two flags hold the worker inside the handler: entered tells the test it is there, and
    // release lets it throw only after item 2 has been queued.
    std::atomic<bool> entered{false}, release{false};
    std::atomic<int> handled{0};
    queue.UserWork.add([&](auto&, const auto& e) {
        if (e.Item == 1) {
            entered = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw std::runtime_error("bad item");
        }
        ++handled;
    });
    queue.EnqueueItem(1);
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    queue.EnqueueItem(2); // the failing worker still counts as working here
    release = true;
    EXPECT_TRUE(eventually([&] { return handled == 1; }));
}

TEST_F(SdkWorkQueue, AnAsyncQueueRunsAtMostItsLimitInOrder) {
    std::mutex m;
    std::condition_variable cv;
    int released = 0;
    std::vector<int> started;
    std::atomic<int> running{0}, most{0}, finished{0};
    {
        // The inner block ends the queue's life before the locals its tasks capture by reference.
        KVAsyncQueue queue(2);
        for (int i = 1; i <= 5; ++i) {
            queue.addAsyncTask([&, i] {
                most = std::max(most.load(), ++running);
                std::unique_lock lock(m);
                started.push_back(i);
                // Task i stays blocked until released reaches i, so tasks finish in number order
                // and the test decides when a slot becomes free.
                cv.wait(lock, [&] { return released >= i; });
                --running;
                ++finished;
            });
        }
        auto startedCount = [&] {
            std::lock_guard lock(m);
            return started.size();
        };
        ASSERT_TRUE(eventually([&] { return queue.IsWorkingNum() == 2 && startedCount() == 2; }));
        // Two tasks run and three are still waiting.
        EXPECT_FALSE(queue.IsEmpty());
        for (int i = 1; i <= 5; ++i) {
            {
                std::lock_guard lock(m);
                released = i;
            }
            cv.notify_all();
            ASSERT_TRUE(eventually([&] { return finished == i; }));
            // Each finished task lets one more start: after task 1 there are three started, after
            // task 3 all five, and the count then stays at 5.
            ASSERT_TRUE(eventually([&] { return startedCount() == std::min<std::size_t>(i + 2, 5); }));
        }
        EXPECT_TRUE(queue.IsEmpty());
    }
    EXPECT_EQ(most, 2);
    // The first two start together, so either may note itself first; the rest start one by one.
    ASSERT_EQ(started.size(), 5u);
    std::sort(started.begin(), started.begin() + 2);
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(SdkWorkQueue, AFailingTaskIsLoggedAndTheNextOneStarts) {
    std::atomic<bool> second{false};
    {
        // With a limit of one, the second task can start only if the failing one gave its slot
        // back.
        KVAsyncQueue queue(1);
        queue.addAsyncTask([] { throw std::runtime_error("task broke"); });
        queue.addAsyncTask([&] { second = true; });
        ASSERT_TRUE(eventually([&] { return second.load(); }));
    }
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVAsyncQueue: hanler run 发生错误task broke"));
}

} // namespace
