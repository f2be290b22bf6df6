/*
 * Checks a first-in, first-out queue over a circular buffer, both with a fixed capacity and with
 * one that grows. The fixed form uses every slot and then refuses, while the growing form enlarges
 * itself when a single slot is left. Several tests dequeue first so that later values wrap to the
 * start of the buffer, where slot order and queue order differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/GQueue.h"

TEST(GQueue, FixedQueueRefusesWhenFull) {
    GQueue<int> q(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(q.enqueue(i));
    EXPECT_FALSE(q.enqueue(99));
    EXPECT_EQ(q.size(), 4);
    EXPECT_EQ(q.max(), 4);
    EXPECT_EQ(q.dequeue(), 0);
}

TEST(GQueue, GrowingQueueGrowsByHalfWhenOneSlotIsLeft) {
    GQueue<int> q(4, true);
    for (int i = 0; i < 3; ++i)
        q.enqueue(i);
    EXPECT_EQ(q.max(), 4);
    // Three of four slots are taken, so this call grows the buffer by half, 4 + 2 = 6, before the
    // queue is ever full.
    q.enqueue(3);
    EXPECT_EQ(q.max(), 6);
    EXPECT_EQ(q.size(), 4);
}

TEST(GQueue, DefaultQueueHolds127BeforeGrowingTo192) {
    GQueue<int> q;
    for (int i = 0; i < 127; ++i)
        q.enqueue(i);
    EXPECT_EQ(q.max(), 128);
    q.enqueue(127);
    EXPECT_EQ(q.max(), 192);
}

TEST(GQueue, CapacityBelowTwoStartsAtTwoAndGrows) {
    // Half of 1 rounds down to 0, so a capacity of 1 could not grow by that rule; from 2 the first
    // step already gives 3.
    for (int cap : {-3, 0, 1}) {
        GQueue<int> q(cap, true);
        EXPECT_EQ(q.max(), 2) << cap;
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(q.enqueue(i));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(q.dequeue(), i);
    }
}

TEST(GQueue, GrowingAWrappedQueueKeepsOrder) {
    GQueue<int> q(4, true);
    q.enqueue(1);
    q.enqueue(2);
    q.enqueue(3);
    EXPECT_EQ(q.dequeue(), 1);
    EXPECT_EQ(q.dequeue(), 2);
    q.enqueue(4); // tail wraps to 0
    q.enqueue(5); // grows while wrapped: 3, 4, then 5
    // At this point 5 sits in slot 0, ahead of 3 and 4 in slots 2 and 3, so growth has to copy
    // from the head round and not slot by slot.
    q.enqueue(6);
    EXPECT_EQ(q.max(), 6);
    std::vector<int> got;
    while (q.size() > 0)
        got.push_back(q.dequeue());
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5, 6}));
}

TEST(GQueue, EmptyQueueGivesDefaultValues) {
    // An empty queue answers with the type's default value, so a stored 0 looks the same as no
    // value; size() tells them apart.
    GQueue<int> qi(4);
    EXPECT_EQ(qi.dequeue(), 0);
    EXPECT_EQ(qi.peek(), 0);
    GQueue<std::string> qs;
    EXPECT_EQ(qs.dequeue(), "");
    GQueue<int*> qp;
    EXPECT_EQ(qp.dequeue(), nullptr);
}

TEST(GQueue, IndexOfCountsFromTheHead) {
    GQueue<int> q(3);
    q.enqueue(10);
    q.enqueue(11);
    q.enqueue(12);
    q.dequeue();
    q.enqueue(13); // wrapped
    // The slots hold 13, 11, 12 with the head at slot 1, so index 2 leads to slot (1 + 2) % 3 = 0.
    EXPECT_EQ(q.indexOf(0), 11);
    EXPECT_EQ(q.indexOf(2), 13);
    EXPECT_EQ(q.indexOf(3), 0);
    EXPECT_EQ(q.indexOf(-1), 0);
    EXPECT_EQ(q.peek(), 11);
}

TEST(GQueue, ClearEmptiesAndOptionallyResetsSlots) {
    GQueue<std::string> q(4);
    q.enqueue("a");
    q.enqueue("b");
    q.clear(true);
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(q.peek(), "");
    EXPECT_TRUE(q.enqueue("c"));
    EXPECT_EQ(q.dequeue(), "c");
}
