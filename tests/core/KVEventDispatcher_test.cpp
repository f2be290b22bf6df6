/*
 * Exercises an event bus that keeps a list of handlers for each event id and delivers either at
 * once or from a queue that Update empties. A handler belongs to an owner and runs only while that
 * owner is valid; a lapsed node is unlinked when a walk reaches it. Most tests use the shared
 * static bus, which the fixture resets around them, and record calls in one list so that the order
 * of handlers and senders can be compared. The locked mode tests build a bus of their own, one of
 * them fed from a second thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogLines.h"
#include "core/KVEventDispatcher.h"

namespace {

struct Owner : IEventListener {
    bool valid = true;
    bool isListenerValid() const override { return valid; }
};

using Calls = std::vector<std::string>;

class EventBus : public ::testing::Test {
  protected:
    // The static bus outlives the tests, and its handlers capture the fixture and locals of the
    // test body. Resetting on both sides keeps a handler from reaching into a test that has ended.
    void SetUp() override { KVEventDispatcher::reset(); }
    void TearDown() override { KVEventDispatcher::reset(); }

    // The label is copied into the handler, but calls is reached through this, so the handler must
    // not outlive the fixture.
    EventHandler note(const std::string& s) {
        return [this, s](const std::any&) { calls.push_back(s); };
    }
    Calls calls;
};

} // namespace

TEST_F(EventBus, HandlersRunInRegistrationOrderAndDuplicatesDeliverTwice) {
    Owner a, b;
    auto h = note("a1");
    KVEventDispatcher::RegisterEvent("E", &a, h);
    KVEventDispatcher::RegisterEvent("E", &b, note("b1"));
    KVEventDispatcher::RegisterEvent("E", &a, h);
    KVEventDispatcher::RegisterEvent("other", &a, note("other"));
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a1", "b1", "a1"}));
}

// Ids from one reused buffer, lists made between deliveries: each delivery reaches its own list.
TEST_F(EventBus, EachDeliveryReachesTheListOfItsOwnId) {
    Owner a;
    KVEventDispatcher::RegisterEvent("AB", &a, note("ab"));
    KVEventDispatcher::RegisterEvent("CD", &a, note("cd"));
    // The reserved buffer keeps one address while its text changes. A lookup that remembered the
    // last id by pointer would deliver "CD" to the list of "AB".
    std::string id;
    id.reserve(16);
    const auto send = [&](const char* text) {
        id.assign(text); // same buffer every time
        KVEventDispatcher::DispatchEventImm(id);
    };
    send("AB");
    send("AB");
    send("CD");
    send("EF"); // no list yet
    // The miss just before must not be remembered, or the list made here would stay unreachable.
    KVEventDispatcher::RegisterEvent("EF", &a, note("ef"));
    send("EF");
    send("AB");
    // A prefix and an extension of a known id must both match nothing.
    send("A");
    send("ABC");
    // The same text now comes from another address, so ids have to compare by content.
    KVEventDispatcher::DispatchEventImm("CD");
    EXPECT_EQ(calls, (Calls{"ab", "ab", "cd", "ef", "ab", "cd"}));
}

TEST_F(EventBus, PayloadReachesTheHandler) {
    Owner a;
    float got = 0;
    // The handler registers through the constant while the sender spells out the text, so both
    // must be equal. std::any_cast needs the exact type: a double payload would throw here.
    KVEventDispatcher::RegisterEvent(BASE_MSG::RES_LOAD_PROGRESS, &a,
                                     [&](const std::any& d) { got = std::any_cast<float>(d); });
    KVEventDispatcher::DispatchEventImm("RES_LOAD_PROGRESS", 0.25f);
    EXPECT_FLOAT_EQ(got, 0.25f);
}

TEST_F(EventBus, QueuedEventsWaitForUpdateAndEventsQueuedMeanwhileForTheNextOne) {
    Owner a;
    int frame = 0;
    KVEventDispatcher::RegisterEvent("Q", &a, [&](const std::any&) {
        calls.push_back("Q@" + std::to_string(frame));
        // An Update delivers what was queued before it began. The two Q events run in frame 1 and
        // queue two R events, which wait for frame 2. This way a handler that queues its own event
        // cannot keep one Update running forever.
        KVEventDispatcher::DispatchEvent("R");
    });
    KVEventDispatcher::RegisterEvent("R", &a,
                                     [&](const std::any&) { calls.push_back("R@" + std::to_string(frame)); });
    KVEventDispatcher::DispatchEvent("Q");
    KVEventDispatcher::DispatchEvent("Q");
    EXPECT_TRUE(calls.empty());
    frame = 1;
    KVEventDispatcher::Update();
    EXPECT_EQ(calls, (Calls{"Q@1", "Q@1"}));
    frame = 2;
    KVEventDispatcher::Update();
    EXPECT_EQ(calls, (Calls{"Q@1", "Q@1", "R@2", "R@2"}));
    frame = 3;
    KVEventDispatcher::Update(); // empty queues
    KVEventDispatcher::DispatchEventImm("nobody");
    // An event without handlers is dropped quietly, whether sent at once or queued.
    KVEventDispatcher::DispatchEvent("nobody");
    KVEventDispatcher::Update();
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(EventBus, ImmediateDeliveryReturnsAfterTheLastHandler) {
    Owner a;
    KVEventDispatcher::RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("outer-begin");
        KVEventDispatcher::DispatchEventImm("F");
        calls.push_back("outer-end");
    });
    KVEventDispatcher::RegisterEvent("F", &a, note("F"));
    KVEventDispatcher::DispatchEventImm("E");
    calls.push_back("sender");
    EXPECT_EQ(calls, (Calls{"outer-begin", "F", "outer-end", "sender"}));
}

TEST_F(EventBus, AnInvalidOwnerStopsAtOnceAndItsNodesDisappear) {
    Owner a, b;
    KVEventDispatcher::RegisterEvent("E", &a, note("a"));
    KVEventDispatcher::RegisterEvent("E", &b, [&](const std::any&) {
        calls.push_back("b");
        a.valid = false; // a later node of a would be skipped in this very walk
    });
    KVEventDispatcher::RegisterEvent("E", &a, note("a2"));
    // The first node of a has already run when b clears the flag, so this walk unlinks only a2 and
    // leaves 2 of 3 nodes. The next walk meets the first node, unlinks it and leaves 1.
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a", "b"}));
    EXPECT_EQ(KVEventDispatcher::dispatcher().handlerCount("E"), 2); // a2 unlinked when reached
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a", "b", "b"}));
    EXPECT_EQ(KVEventDispatcher::dispatcher().handlerCount("E"), 1);
    a.valid = true; // dropped for good
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a", "b", "b", "b"}));
}

TEST_F(EventBus, ADestroyedOwnerIsNeverAsked) {
    auto owner = std::make_unique<Owner>();
    KVEventDispatcher::RegisterEvent("E", owner.get(), note("gone"));
    Owner keep;
    KVEventDispatcher::RegisterEvent("E", &keep, note("keep"));
    // The bus was given a raw pointer, so calling isListenerValid() after this would read freed
    // memory. It has to know that the owner is gone without asking it.
    owner.reset();
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"keep"}));
}

TEST_F(EventBus, RemoveEventStopsOnlyTheFirstNodeOfTheOwnerInEachList) {
    Owner a, b;
    KVEventDispatcher::RegisterEvent("E", &b, note("b"));
    KVEventDispatcher::RegisterEvent("E", &a, note("a1"));
    KVEventDispatcher::RegisterEvent("E", &a, note("a2"));
    KVEventDispatcher::RegisterEvent("F", &a, note("f"));
    // One call stops a1 in the list of "E" and f in the list of "F", but a2 stays active. An owner
    // with several nodes in one list needs as many calls, or must become invalid.
    KVEventDispatcher::RemoveEvent(&a);
    KVEventDispatcher::DispatchEventImm("E");
    KVEventDispatcher::DispatchEventImm("F");
    EXPECT_EQ(calls, (Calls{"b", "a2"}));
    calls.clear();
    // The node that RemoveEvent left behind still follows its owner's validity.
    a.valid = false;
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"b"}));
}

TEST_F(EventBus, RemoveEventFromAHandlerSkipsTheStoppedNodeInTheSameWalk) {
    Owner a, b;
    KVEventDispatcher::RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("a");
        // The node of b lies ahead of the running walk. It must be skipped there and be gone from
        // the list by the end, which leaves 1 of 2 nodes.
        KVEventDispatcher::RemoveEvent(&b);
    });
    KVEventDispatcher::RegisterEvent("E", &b, note("b"));
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a"}));
    EXPECT_EQ(KVEventDispatcher::dispatcher().handlerCount("E"), 1);
}

TEST_F(EventBus, AHandlerAppendedDuringTheWalkIsReachedInIt) {
    Owner a;
    bool added = false;
    KVEventDispatcher::RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("first");
        // A node appended during a walk is still ahead of it and runs in the same delivery. A
        // handler that registered itself again without such a flag would never let the delivery
        // end.
        if (!added) {
            added = true;
            KVEventDispatcher::RegisterEvent("E", &a, note("late"));
        }
    });
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"first", "late"}));
}

TEST_F(EventBus, AThrowingHandlerEndsThatDeliveryAndIsLogged) {
    LogLines log;
    Owner a;
    int throws = 1;
    KVEventDispatcher::RegisterEvent("E", &a, note("before"));
    KVEventDispatcher::RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("thrower");
        // The counter goes from 1 to 0 on the first delivery, so only that one throws and the
        // second can show that all three nodes are still in place.
        if (throws-- > 0) throw std::runtime_error("bad payload");
    });
    KVEventDispatcher::RegisterEvent("E", &a, note("after"));
    EXPECT_NO_THROW(KVEventDispatcher::DispatchEventImm("E"));
    EXPECT_EQ(calls, (Calls{"before", "thrower"}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, plat::LogLevel::Error);
    // The log line has to name the exception's type and message as well as the event id in
    // brackets, so that a failing handler can be traced.
    EXPECT_NE(log.lines()[0].text.find("std::runtime_error: bad payload"), std::string::npos);
    EXPECT_NE(log.lines()[0].text.find("[E]"), std::string::npos);
    calls.clear();
    KVEventDispatcher::DispatchEventImm("E"); // the failing node stays registered
    EXPECT_EQ(calls, (Calls{"before", "thrower", "after"}));
}

TEST_F(EventBus, ThrowingNonStandardValuesAndBadCastsAreContained) {
    LogLines log;
    Owner a;
    // An int has no what() and does not derive from std::exception, so a handler for standard
    // exceptions alone would let it escape; the log gives its type instead.
    KVEventDispatcher::RegisterEvent("E", &a, [](const std::any&) { throw 42; });
    KVEventDispatcher::RegisterEvent("F", &a, [](const std::any& d) { (void)std::any_cast<int>(d); });
    KVEventDispatcher::DispatchEventImm("E");
    KVEventDispatcher::DispatchEventImm("F", std::string("text"));
    EXPECT_TRUE(log.contains("[E] int"));
    EXPECT_TRUE(log.contains("bad_any_cast"));
}

TEST_F(EventBus, AThrowInAQueuedHandlerDoesNotStopTheOtherQueuedEvents) {
    LogLines log;
    Owner a;
    // The exception is contained per event. If it left Update, the "good" event queued behind it
    // would not be delivered in that call.
    KVEventDispatcher::RegisterEvent("bad", &a, [](const std::any&) { throw std::logic_error("x"); });
    KVEventDispatcher::RegisterEvent("good", &a, note("good"));
    KVEventDispatcher::DispatchEvent("bad");
    KVEventDispatcher::DispatchEvent("good");
    KVEventDispatcher::Update();
    EXPECT_EQ(calls, (Calls{"good"}));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(EventBus, CommonEventsNeverLapseUntilRemoved) {
    KVEventDispatcher::RegisterCommonEvent("E", note("c1"));
    KVEventDispatcher::RegisterCommonEvent("E", note("c2"));
    KVEventDispatcher::DispatchEventImm("E");
    // This works as RemoveEvent does for an ordinary owner: one call stops the first node of the
    // list, c1, and c2 goes on. Instance itself stays valid, so common handlers registered later
    // are not affected.
    KVEventDispatcher::RemoveCommonEvent();
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"c1", "c2", "c2"}));
    EXPECT_TRUE(KVEventDispatcher::dispatcher().Instance.isListenerValid());
}

TEST_F(EventBus, NestedDeliveryOfTheSameEventIsSafe) {
    Owner a, b;
    int depth = 0;
    KVEventDispatcher::RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("a" + std::to_string(depth));
        if (depth++ == 0) {
            b.valid = false;
            // The inner delivery records a1, unlinks b and runs a-last. The outer walk then
            // resumes from a node whose successor has been removed under it, and must still get to
            // a-last without touching b, which leaves 2 nodes.
            KVEventDispatcher::DispatchEventImm("E");
        }
    });
    KVEventDispatcher::RegisterEvent("E", &b, note("b"));
    KVEventDispatcher::RegisterEvent("E", &a, note("a-last"));
    KVEventDispatcher::DispatchEventImm("E");
    EXPECT_EQ(calls, (Calls{"a0", "a1", "a-last", "a-last"}));
    EXPECT_EQ(KVEventDispatcher::dispatcher().handlerCount("E"), 2);
}

TEST_F(EventBus, LockedModeDeliversTheSame) {
    KVEventDispatcher::Dispatcher bus(false);
    Owner a;
    bus.RegisterEvent("E", &a, [&](const std::any&) {
        calls.push_back("e");
        // The handler calls back into the same bus during a delivery. If the locked mode held a
        // plain mutex while running handlers, this would block forever.
        bus.DispatchEvent("F");
    });
    bus.RegisterEvent("F", &a, note("f"));
    bus.DispatchEventImm("E");
    bus.Update();
    EXPECT_EQ(calls, (Calls{"e", "f"}));
}

TEST(EventIds, ValuesEqualTheirNamesExceptRightMouseUp) {
    // This constant carries another event's text, so its handlers hear whatever is sent as
    // "SYS_MOUSE_UP". The text is the id itself, which is why unusual spellings below must stay as
    // they are.
    EXPECT_STREQ(BASE_MSG::SYS_RIGHT_MOUSE_UP, "SYS_MOUSE_UP");
    EXPECT_STREQ(BASE_MSG::MSG_STATISTICS_BUTTON_FOCUS, "MSG_STATISTICS_BUTTON_FOCUS");
    EXPECT_STREQ(MSG::ITEM_CHANGE, "ITEM_CHANGE");
    EXPECT_STREQ(MSG::GAME_START, "GAME_START");
    EXPECT_STREQ(MSG::ROLE_REVIEVE, "ROLE_REVIEVE");
}

TEST_F(EventBus, LockedModeAcceptsEventsQueuedFromAnotherThread) {
    KVEventDispatcher::Dispatcher bus(false);
    Owner a;
    std::vector<int> delivered;
    // Handlers run inside Update, which this thread alone calls, so delivered needs no lock
    // although the events are queued from the producer.
    bus.RegisterEvent("E", &a, [&](const std::any& d) { delivered.push_back(std::any_cast<int>(d)); });
    std::thread producer([&] {
        for (int i = 0; i < 2000; ++i)
            bus.DispatchEvent("E", i);
    });
    // Bounded: a lost event fails the test instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delivered.size() < 2000 && std::chrono::steady_clock::now() < end)
        bus.Update();
    // Joining first means nothing more can be queued, so the Update after it picks up whatever the
    // loop left behind, even if the loop ran out of time.
    producer.join();
    bus.Update();
    // With a single producer the queue order is fixed, so the result must be exactly 0 to 1999; a
    // lost, doubled or swapped event breaks the comparison.
    std::vector<int> expected(2000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(delivered, expected) << "every event once, in the order queued";
}
