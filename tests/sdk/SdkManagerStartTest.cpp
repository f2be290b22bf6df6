// The runtime's start: the module list, the load order, modules that configure late or never,
// modules that fail, the storage offer and the success steps.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Seams.h"
#include "sdk/KVModuleBase.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStorageManager.h"
#include "sdk/KVTimer.h"
#include "sdk/SdkRuntimeCase.h"

using namespace KVSDK;
using plat::Json;

namespace {

// Configures one second after it is made.
class TestSlow : public KVSdkModule {
  protected:
    // Replaces the set-up step without reporting success at once, so the module counts as
    // unconfigured until the timer fires. The chain must wait for it in the meantime.
    void InitSDKModule() override {
        // The timer gets a weak pointer so that the pending call does not keep the module alive.
        // If the module is gone when the second is over, lock() gives null and nothing happens.
        std::weak_ptr<KVModuleBase> w = weak_from_this();
        KVTimer::callLater(1.0f, [w] {
            if (auto m = w.lock()) m->setConfigSuccess(true);
        });
    }
    void OnInitModule() override {}
};
// Never configures.
class TestNever : public KVSdkModule {
  protected:
    // Left empty on purpose: setConfigSuccess is not called from here or from a timer, so a chain
    // that reaches this module stays there.
    void InitSDKModule() override {}
    void OnInitModule() override {}
};
// Throws in its set-up.
class TestThrowing : public KVSdkModule {
  protected:
    // The exception leaves during set-up, so the module must be missing from the loaded list while
    // the modules after it still load.
    void OnInitModule() override { throw std::runtime_error("set-up broke"); }
};
// A listener that throws.
class TestBadListener : public KVSdkModule {
  protected:
    // Set-up itself succeeds and the module loads normally. The failure comes later, when
    // "/c/testBroken" is dispatched, which makes it a different case from TestThrowing.
    void OnInitModule() override {
        cb = makeEventCallBack([](KVEvent&) { throw std::runtime_error("listener broke"); });
        KVSDKEventDispatcher::getInstance().addEventListener("/c/testBroken", 5, cb);
    }
    // A member, so that the callback lives as long as the module and not just for the length of
    // OnInitModule.
    KVEventCallBack cb;
};
// Storage modules.
class TestStoreA : public KVSdkModule, public KVStorageInterface {
  public:
    // The same text for any key, so the value read through KVStorageManager tells which module
    // answered.
    std::optional<std::string> hook_getStorage(const std::string&) override { return "A"; }
    bool hook_setStorage(const std::string&, const std::string&) override { return true; }
    void hook_readFile(const std::string&, FileCallback a) override { a(std::string("A")); }
    bool hook_writeFile(const std::string&, const std::string&) override { return true; }
    bool hook_deleteFile(const std::string&) override { return true; }

  protected:
    void OnInitModule() override {}
};
// Inherits the whole storage interface from TestStoreA and changes just the answer of the read,
// which is enough to tell the two apart.
class TestStoreB : public TestStoreA {
  public:
    std::optional<std::string> hook_getStorage(const std::string&) override { return "B"; }
};
// Brings an ad network base.
class TestAdvNet : public KVSdkModule {
  public:
    // The factory returns a null pointer because the tests look at the name of the base and do not
    // create one.
    std::optional<KVAdvBaseType> getAdvMainType() override {
        return KVAdvBaseType{"TestAdvBase", [] { return std::shared_ptr<KVModuleBase>(); }};
    }

  protected:
    void OnInitModule() override {}
};
// Not a module at all.
class TestPlain {};

// Runs during static initialisation, ahead of the tests, since the names have to be in the
// registry before a module list mentions them. TestPlain can be registered although it has no
// module base; it is turned down at load time, as "illegal".
const bool kRegistered = [] {
    KVModuleRegistry::add<TestSlow>("TestSlow");
    KVModuleRegistry::add<TestNever>("TestNever");
    KVModuleRegistry::add<TestThrowing>("TestThrowing");
    KVModuleRegistry::add<TestBadListener>("TestBadListener");
    KVModuleRegistry::add<TestStoreA>("TestStoreA");
    KVModuleRegistry::add<TestStoreB>("TestStoreB");
    KVModuleRegistry::add<TestPlain>("TestPlain");
    KVModuleRegistry::add<TestAdvNet>("TestAdvNet");
    return true;
}();

class SdkManagerStart : public nwtest::SdkRuntimeCase {
  protected:
    // Keeps the order of KVSdkManager::modules(), so comparing the result checks the load order
    // together with the set of modules.
    std::vector<std::string> moduleNames() const {
        std::vector<std::string> out;
        for (auto& m : KVSdkManager::modules())
            out.push_back(m->shortClassName());
        return out;
    }
};

const std::string kTag = "KVSDK/Base/KVSdkManager: ";

// One module list with what its start must give: whether the callback reports success, the modules
// in load order and the log lines that must appear.
struct ListCase {
    const char* list;
    bool completes;
    std::vector<std::string> loaded;
    std::vector<std::string> lines; // warnings or errors expected
};

TEST_F(SdkManagerStart, ModuleListsLoadInTheirOrder) {
    ASSERT_TRUE(kRegistered);
    const std::string missing = " does not exist in config, please check out the package configuration";
    // An empty list stops the start, but a list holding nothing loadable still completes, with
    // zero modules. Names are not trimmed: " KVModuleCDK" is unknown and the log shows two spaces.
    // "NoA,,NoB" splits into three names, the middle one empty and reported too. A repeated name
    // loads once, and KVModuleDemo comes before KVModuleCDK even when listed after it.
    const std::vector<ListCase> cases = {
        {"", false, {}, {kTag + KVSdkManager::kNoModuleList}},
        {" KVModuleCDK", true, {}, {kTag + "Module  KVModuleCDK" + missing}},
        {"TestPlain", true, {}, {kTag + "Module TestPlain is illegal"}},
        {"KVModuleCDK,KVModuleDemo", true, {"KVModuleDemo", "KVModuleCDK"}, {}},
        {"KVModuleDemo,KVModuleDemo", true, {"KVModuleDemo"}, {}},
        {"NoA,,NoB", true, {}, {kTag + "Module NoA" + missing, kTag + "Module " + missing, kTag + "Module NoB" + missing}},
        {"TestThrowing,KVModuleCDK", true, {"KVModuleCDK"}, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.list);
        // Each case needs a new runtime. The recorders belong to the fixture and outlive the
        // reset, and start() only appends to them, so they are emptied by hand.
        resetSdkEngine();
        started.clear();
        log.clear();
        start(shippedConfig({{"s_sdk_module_list", c.list}}));
        step(3);
        // A start that does not complete leaves the vector empty: the callback is not called at
        // all, which is different from being called with false.
        EXPECT_EQ(started, c.completes ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(moduleNames(), c.loaded);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(logged(line)) << line;
        EXPECT_EQ(logged(kTag + "全部 module 加载成功"), c.completes);
    }
}

TEST_F(SdkManagerStart, MissingConfigurationNeverCompletesButAnswersTheBaseInfo) {
    removeConfig();
    // Init is called directly because start() would first write a configuration, and this test
    // needs there to be none.
    KVSdkManager::Init([this](bool ok) { started.push_back(ok); },
                       [this](const std::string& t) { replies.push_back(t); });
    send("/c/getBaseChannelInfo");
    step(6);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(logged(kTag + KVSdkManager::kNoModuleList));
    // The base info needs neither a finished start nor a set-version, so a game can still ask for
    // it when the module list is missing.
    ASSERT_TRUE(lastReply("/c/getBaseChannelInfoResult"));
    EXPECT_EQ(lastReply("/c/getBaseChannelInfoResult")->size(), 8u);
}

TEST_F(SdkManagerStart, AModuleConfiguringLateHoldsTheRest) {
    start(shippedConfig({{"s_sdk_module_list", "TestSlow,KVModuleCDK"}}));
    // The steps are chosen around the one-second timer of TestSlow: 30 must end before it fires
    // and 30 + 40 = 70 after it. Changing the length of a step or the delay means choosing them
    // again.
    step(30);
    EXPECT_TRUE(started.empty());
    // The waiting module is already in the list while it configures. KVModuleCDK is not, since
    // loading goes on only after the current module reports success.
    EXPECT_EQ(moduleNames(), std::vector<std::string>{"TestSlow"});
    step(40);
    EXPECT_EQ(started, std::vector<bool>{true});
    EXPECT_EQ(moduleNames(), (std::vector<std::string>{"TestSlow", "KVModuleCDK"}));
    EXPECT_TRUE(logged(kTag + "加载成功 module：TestSlow"));
}

TEST_F(SdkManagerStart, AModuleNeverConfiguringStopsTheChain) {
    start(shippedConfig({{"s_sdk_module_list", "TestNever,KVModuleCDK"}}));
    // Far more than the 70 steps that are enough for TestSlow, so the missing callback cannot be
    // put down to a short wait.
    step(240);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(moduleNames(), std::vector<std::string>{"TestNever"});
    EXPECT_FALSE(logged(kTag + "全部 module 加载成功"));
}

TEST_F(SdkManagerStart, SuccessStepsRunInOrder) {
    std::vector<std::string> seen;
    auto onStart = makeEventCallBack([&](KVEvent&) { seen.push_back("onGameStart"); });
    // Added before Init so that the event raised during the start is not missed.
    KVSDKEventDispatcher::getInstance().addEventListener("/sdk/onGameStart", 1, onStart);
    setConfig(shippedConfig({{"s_sdk_module_list", "KVModuleCDK"}}));
    // Calls Init itself, not through start(), so that the callback writes into the same vector as
    // the listener and their order can be compared. No reply receiver is passed.
    KVSdkManager::Init([&](bool) { seen.push_back("callback"); }, {});
    step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"onGameStart", "callback"}));
    // The ad engine started its work once (the shipped configuration has no advert tree).
    EXPECT_EQ(loggedCount("KVSDK/Base/trimAd/KVAdvManager: adv show list is null, please check"), 1u);
    // Picks four exact lines out of the log in the order they were written. A line that is
    // missing, doubled or out of place changes the vector, while other lines in between do not
    // matter.
    std::vector<std::string> order;
    for (const std::string& t : log.texts())
        for (const char* want : {"KVSDK/Base/KVSdkManager: init", "KVSDK/Base/KVSdkManager: 全部 module 加载成功",
                                 "KVSDK/Base/KVTessel: KVTessel startWork:KVTessel",
                                 "KVSDK/Base/KVSdkManager: KVSDK 初始化成功"})
            if (t == want) order.push_back(t);
    EXPECT_EQ(order, (std::vector<std::string>{"KVSDK/Base/KVSdkManager: init",
                                               "KVSDK/Base/KVSdkManager: 全部 module 加载成功",
                                               "KVSDK/Base/KVTessel: KVTessel startWork:KVTessel",
                                               "KVSDK/Base/KVSdkManager: KVSDK 初始化成功"}));
    EXPECT_TRUE(logged("KVSDK/KVModuleBase: KVSDK.Modules.KVModuleCDK.KVModuleCDK"));
}

TEST_F(SdkManagerStart, TheFirstStorageModuleWins) {
    start(shippedConfig({{"s_sdk_module_list", "TestStoreA,TestStoreB"}}));
    step(2);
    EXPECT_EQ(moduleNames(), (std::vector<std::string>{"TestStoreA", "TestStoreB"}));
    // Both modules are loaded and both offer storage, yet the read still gives "A": a later offer
    // does not replace the one already taken.
    EXPECT_EQ(KVStorageManager::getStorage("k"), "A");
}

TEST_F(SdkManagerStart, AdNetworkBasesComeFromTheLoadedModules) {
    start(shippedConfig({{"s_sdk_module_list", "KVModuleCDK,TestAdvNet"}}));
    step(2);
    auto types = KVSdkManager::getAllAdvBaseTypes();
    // KVModuleCDK is loaded too but brings no base, so modules without one are left out and do not
    // add an empty entry.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].name, "TestAdvBase");
}

TEST_F(SdkManagerStart, FailuresStayInsideTheRuntime) {
    // Two kinds of failure in one start: TestThrowing breaks in set-up and drops out,
    // TestBadListener loads and breaks when its event is dispatched.
    start(shippedConfig({{"s_sdk_module_list", "TestBadListener,TestThrowing,KVModuleCDK"}}));
    step(2);
    ASSERT_EQ(started, std::vector<bool>{true});
    EXPECT_EQ(moduleNames(), (std::vector<std::string>{"TestBadListener", "KVModuleCDK"}));
    send("/c/testBroken");
    // Sent right after the request whose listener throws. Its answer shows that the exception left
    // neither the dispatching nor the sending of replies stuck.
    send("/c/getBaseChannelInfo");
    step(6);
    EXPECT_TRUE(lastReply("/c/getBaseChannelInfoResult"));
}

} // namespace
