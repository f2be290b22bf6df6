/*
 * Drives the event dispatcher with listeners that write their names into a shared list, so that
 * order and number of deliveries can be compared as plain text. Tests register callbacks under a
 * name with a priority, dispatch that name and compare the list, clearing it where two deliveries
 * must be told apart. A listener is identified by its wrapper, not by the function inside, so one
 * that is to be removed later has to be kept in a variable. The harder cases change the listeners,
 * dispatch again or throw while a delivery is still under way.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/SdkFixture.h"

using KVSDK::KVEvent;
using KVSDK::KVEventCallBack;
using KVSDK::KVSDKEventDispatcher;
using KVSDK::makeEventCallBack;
using plat::Json;

namespace {

class SdkEventBus : public nwtest::SdkFixture {
  protected:
    // The dispatcher is a singleton and the tests reuse names such as "e", so a listener surviving
    // from an earlier test would disturb the expected lists.
    KVSDKEventDispatcher& bus = KVSDKEventDispatcher::getInstance();
    std::vector<std::string> calls;
    // Name and stop flag are captured by value because the listener outlives this call, while
    // `this` is captured to reach the list. Each call builds a new wrapper, so two recorders with
    // the same name are still different listeners.
    KVEventCallBack recorder(const std::string& name, bool stop = false) {
        return makeEventCallBack([this, name, stop](KVEvent& e) {
            calls.push_back(name);
            if (stop) e.stopDispatch();
        });
    }
};

TEST_F(SdkEventBus, ListenersRunByPriorityThenRegistration) {
    // Higher priorities run first and equal ones keep their order of registration: 1, 5, 1 is
    // delivered as "5", "first 1", "second 1".
    EXPECT_TRUE(bus.addEventListener("e", 1, recorder("first 1")));
    EXPECT_TRUE(bus.addEventListener("e", 5, recorder("5")));
    EXPECT_TRUE(bus.addEventListener("e", 1, recorder("second 1")));
    EXPECT_TRUE(bus.dispatchEvent("e"));
    EXPECT_EQ(calls, (std::vector<std::string>{"5", "first 1", "second 1"}));
    // A name without listeners makes the dispatch return false.
    EXPECT_FALSE(bus.dispatchEvent("nobody"));
}

TEST_F(SdkEventBus, AStoppingListenerEndsTheDelivery) {
    bus.addEventListener("/c/openAdv", 1000, recorder("module", true));
    bus.addEventListener("/c/openAdv", 1, recorder("manager"));
    // The result is true although the delivery was cut short: it tells that the name had
    // listeners, not that they all ran.
    EXPECT_TRUE(bus.dispatchEvent("/c/openAdv", Json::parse(R"({"advId":"a"})")));
    EXPECT_EQ(calls, std::vector<std::string>{"module"});
}

TEST_F(SdkEventBus, OneWrapperRegistersOnceTwoWrappersTwice) {
    int runs = 0;
    KVEvent::CallBack cb = [&](KVEvent&) { ++runs; };
    KVEventCallBack a = makeEventCallBack(cb);
    EXPECT_TRUE(bus.addEventListener("e", 1, a));
    // The same wrapper is refused even with another priority, and its first registration stays in
    // force.
    EXPECT_FALSE(bus.addEventListener("e", 2, a));
    EXPECT_TRUE(log.contains("KVSDK/KVSDKEventDispatcher: 相同事件e，不重复注册"));
    // Wrapping the same function again gives a new identity, so the dispatch below runs it twice.
    EXPECT_TRUE(bus.addEventListener("e", 1, makeEventCallBack(cb)));
    bus.dispatchEvent("e");
    EXPECT_EQ(runs, 2);
}

TEST_F(SdkEventBus, PrioritiesBelowOneAreRefused) {
    for (int p : {0, KVEvent::PRIORITY_NONE, KVEvent::PRIORITY_DISABLE}) {
        SCOPED_TRACE(p);
        // The expected message contains the priority, and the log is cleared so that each pass is
        // judged by its own line.
        log.clear();
        EXPECT_FALSE(bus.addEventListener("refused", p, recorder("x")));
        EXPECT_TRUE(log.contains("KVSDK/KVSDKEventDispatcher: 事件优先级必须为大于0的整数,refused优先级" +
                                 std::to_string(p) + "不符合规范,事件将无法注册。"));
    }
    // A refused registration must not leave an empty entry under the name.
    EXPECT_FALSE(bus.hasEvent("refused"));
}

TEST_F(SdkEventBus, OnceListenersLeaveAfterTheDeliveryThatCalledThem) {
    bus.addOnceEventListener("only", 1, recorder("once"));
    EXPECT_TRUE(bus.dispatchEvent("only"));
    EXPECT_FALSE(bus.hasEvent("only"));
    EXPECT_FALSE(bus.dispatchEvent("only"));

    EXPECT_EQ(calls, std::vector<std::string>{"once"});
}

TEST_F(SdkEventBus, AOnceListenerBehindAStopStaysForTheNextDelivery) {
    auto stopper = recorder("stopper", true);
    bus.addEventListener("e", 2, stopper);
    bus.addOnceEventListener("e", 1, recorder("behind"));
    // The stopper at priority 2 ends this delivery before the once-listener at 1 is reached. Not
    // having been called, that one stays registered and is used up by the second dispatch.
    bus.dispatchEvent("e");
    EXPECT_TRUE(bus.removeEventListener("e", stopper));
    bus.dispatchEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"stopper", "behind"}));
    EXPECT_FALSE(bus.hasEvent("e"));
}

TEST_F(SdkEventBus, ReturnValuesStopUnlessAskedNotTo) {
    struct Case {
        bool donotStop;
        Json expected;
        std::vector<std::string> calls;
    };
    // With false, "one" stops the delivery and its "v1" is the result. With true the delivery goes
    // on, and "two" overwrites it with "v2".
    const Case cases[] = {{false, Json("v1"), {"one"}}, {true, Json("v2"), {"one", "two"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.donotStop);
        // Drops the listeners of the previous pass, which would otherwise run along with the new
        // ones; in the first pass there is nothing to drop.
        bus.removeEvent("ret");
        calls.clear();
        bus.addEventListener("ret", 2, makeEventCallBack([&](KVEvent& e) {
                                 calls.push_back("one");
                                 e.setReturnValue("v1", c.donotStop);
                             }));
        bus.addEventListener("ret", 1, makeEventCallBack([&](KVEvent& e) {
                                 calls.push_back("two");
                                 e.setReturnValue("v2");
                             }));
        EXPECT_EQ(bus.dispatchWithReturn("ret", Json::object()), c.expected);
        EXPECT_EQ(calls, c.calls);
    }
    EXPECT_TRUE(bus.dispatchWithReturn("none").is_null());
}

TEST_F(SdkEventBus, ANullReturnValueNeitherStoresNorStops) {
    KVEvent e("x");
    // Null is ignored, so a listener without a result cannot end the delivery by passing it on.
    e.setReturnValue(nullptr);
    EXPECT_TRUE(e.getReturnValue().is_null());
    EXPECT_FALSE(e.isStopDispacth);
}

TEST_F(SdkEventBus, ChangesToTheSameEventDuringADeliveryApplyToTheNextOne) {
    auto late = recorder("late");
    auto victim = recorder("victim");
    // The two changes act differently on the running delivery. The removed victim, still ahead at
    // priority 1, is not called any more, while the added listener waits for the next dispatch.
    // There the changer adds it once more, which is refused because the wrapper is already
    // registered.
    bus.addEventListener("e", 3, makeEventCallBack([&](KVEvent&) {
                             calls.push_back("changer");
                             bus.addEventListener("e", 5, late);
                             bus.removeEventListener("e", victim);
                         }));
    bus.addEventListener("e", 1, victim);
    bus.dispatchEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"changer"});
    calls.clear();
    bus.dispatchEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "changer"}));
}

TEST_F(SdkEventBus, ANestedDispatchOfTheSameEventWalksOnItsOwn) {
    int depth = 0;
    bus.addEventListener("e", 2, makeEventCallBack([&](KVEvent& e) {
                             calls.push_back("outer " + e.param.dump());
                             // Only the first call dispatches again; without the counter the
                             // listener would call itself without end.
                             if (depth++ == 0) bus.dispatchEvent("e", 2);
                         }));
    bus.addOnceEventListener("e", 1, recorder("once"));
    bus.dispatchEvent("e", 1);
    // The inner delivery reaches the once-listener first and uses it up, so the outer one, when it
    // continues, must not call it a second time.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 1", "outer 2", "once"}));
    EXPECT_TRUE(bus.hasEvent("e"));
    calls.clear();
    bus.dispatchEvent("e", 3);
    EXPECT_EQ(calls, std::vector<std::string>{"outer 3"});
}

TEST_F(SdkEventBus, AThrowingListenerIsLoggedAndEndsTheDeliveryLikeAStop) {
    // Sits between the once-listener at 3 and the last one at 1, so the test sees both what ran
    // before the exception and what it cut off.
    auto thrower = makeEventCallBack([](KVEvent&) { throw std::runtime_error("broken"); });
    bus.addOnceEventListener("boom", 3, recorder("once"));
    bus.addEventListener("boom", 2, thrower);
    bus.addEventListener("boom", 1, recorder("after"));
    // The exception does not reach the caller of the dispatch, which still gets true.
    EXPECT_TRUE(bus.dispatchEvent("boom"));
    EXPECT_EQ(calls, std::vector<std::string>{"once"});
    const auto errors = log.texts(plat::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("broken"), std::string::npos) << errors[0];
    // The called once-listener went all the same.
    calls.clear();
    bus.removeEventListener("boom", thrower);
    bus.dispatchEvent("boom");
    EXPECT_EQ(calls, std::vector<std::string>{"after"});
}

TEST_F(SdkEventBus, RemovalReportsWhetherTheNameHadListeners) {
    auto a = recorder("a");
    EXPECT_FALSE(bus.removeEventListener("e", a));
    EXPECT_FALSE(bus.removeEvent("e"));
    bus.addEventListener("e", 1, a);
    // An unknown wrapper still gives true because "e" has a listener, although none is removed.
    // The result is therefore no proof that this wrapper was registered.
    EXPECT_TRUE(bus.removeEventListener("e", recorder("other")));
    EXPECT_TRUE(bus.hasEvent("e"));
    EXPECT_TRUE(bus.removeEventListener("e", a));
    // Removing the last listener removes the name as well.
    EXPECT_FALSE(bus.hasEvent("e"));
    // After its removal the same wrapper may be registered again; the check for duplicates looks
    // at current listeners.
    bus.addEventListener("e", 1, a);
    EXPECT_TRUE(bus.removeEvent("e"));
    EXPECT_FALSE(bus.dispatchEvent("e"));
}

} // namespace
