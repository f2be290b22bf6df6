/*
 * Checks how singletons are created on first use and started through Init, including the awkward
 * moments: a call from inside Init, an Init that throws, a second thread arriving while Init runs,
 * and an engine reset. The small types at the top record what happened in static members, which
 * outlive the instances, so tests set them back before relying on them. The persistent kind lives
 * as components on one shared scene object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/scene/SceneObject.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVSingleton.h"
#include "sdk/SdkFixture.h"

namespace {

struct Reentrant : KVSDK::KVSingleton<Reentrant> {
    static inline int inits = 0;
    static inline Reentrant* seenInside = nullptr;
    void Init() override {
        ++inits;
        // Asks for the instance while it is still being started. It must get this same object,
        // without a second Init and without waiting for itself.
        seenInside = &Instance();
    }
};

struct Throwing : KVSDK::KVSingleton<Throwing> {
    static inline int inits = 0;
    // Shows that the object was fully constructed and stays usable although its Init threw.
    int value = 5;
    void Init() override {
        ++inits;
        throw std::runtime_error("start-up failed");
    }
};

struct Slow : KVSDK::KVSingleton<Slow> {
    // Atomic because one thread writes them while another reads. They bracket the 50 ms pause,
    // which gives the second thread time to arrive in the middle of Init.
    static inline std::atomic<bool> started{false}, done{false};
    void Init() override {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    }
};

struct DdolA : KVSDK::KVDDOLSingleton<DdolA> {};
struct DdolB : KVSDK::KVDDOLSingleton<DdolB> {};

class SdkSingleton : public nwtest::SdkFixture {};

TEST_F(SdkSingleton, InstanceInsideInitIsTheInstanceBeingStarted) {
    Reentrant::inits = 0;
    Reentrant& r = Reentrant::Instance();
    EXPECT_EQ(Reentrant::seenInside, &r);
    EXPECT_EQ(&Reentrant::Instance(), &r);
    EXPECT_EQ(Reentrant::inits, 1);
}

TEST_F(SdkSingleton, AThrowingInitIsLoggedAndTheInstanceStays) {
    Throwing::inits = 0;
    Throwing& t = Throwing::Instance();
    EXPECT_EQ(t.value, 5);
    const auto errors = log.texts(plat::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("start-up failed"), std::string::npos) << errors[0];
    EXPECT_EQ(&Throwing::Instance(), &t);
    // The failed Init is not tried again: the second call returns the same object and the count
    // stays at 1.
    EXPECT_EQ(Throwing::inits, 1);
}

TEST_F(SdkSingleton, AnotherThreadWaitsForInitToFinish) {
    Slow::started = false;
    Slow::done = false;
    std::thread first([] { Slow::Instance(); });
    // Goes on only when the other thread is known to be inside Init. The next call must then
    // block, and done is already true when it returns.
    while (!Slow::started)
        std::this_thread::yield();
    Slow* second = &Slow::Instance();
    EXPECT_TRUE(Slow::done);
    first.join();
    EXPECT_EQ(second, &Slow::Instance());
}

TEST_F(SdkSingleton, AnEngineResetStartsAFreshInstance) {
    Reentrant::inits = 0;
    Reentrant::Instance();
    EXPECT_TRUE(Reentrant::hasInstance());
    resetSdkEngine();
    EXPECT_FALSE(Reentrant::hasInstance());
    Reentrant::Instance();
    // One Init before the reset and one after it. The counter is static and so keeps counting
    // across both instances.
    EXPECT_EQ(Reentrant::inits, 2);
}

TEST_F(SdkSingleton, PersistentSingletonsShareOneDdolObject) {
    DdolA* a = DdolA::Instance();
    DdolB* b = DdolB::Instance();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&a->object(), &b->object());
    EXPECT_EQ(a->object().name(), "DDOL");
    EXPECT_EQ(a->object().scene(), &world().persistentScene());
    EXPECT_EQ(DdolA::Instance(), a);

    // Destroys only the component, not the object carrying it. The next call has to notice the
    // loss and attach a new component to the object that DdolB still uses.
    world().destroyImmediate(a);
    DdolA* again = DdolA::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(&again->object(), &b->object());
}

} // namespace
