// The SDK facade's purchase results: paid requests are announced at once, purchases the SDK
// reports on its own are held until the main scene is entered.
#include <gtest/gtest.h>

#include <fstream>
#include <list>

#include "RecordingBridge.h"
#include "core/KVEventDispatcher.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "services/mgrSdk.h"
#include "support/EngineFixture.h"

namespace {

class mgrSdkTest : public nwtest::EngineFixture {
  protected:
    void addFacade() { world().createObject("Main")->addComponent<mgrSdk>(); }
    // Every "SDK_PAY_GOODS_SUC" from now on, as its goods id.
    std::vector<std::string>& listen() {
        auto& got = listeners.emplace_back();
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::SDK_PAY_GOODS_SUC, [&got](const std::any& d) {
            got.push_back(std::any_cast<std::string>(d));
        });
        return got;
    }
    static void answer(const std::string& cmd, int code, const std::string& goods) {
        SdkBridge::recieveFromSdk(fmt::format(
            R"({{"cmd":"{}","data":{{"code":{},"userData":"{}","msg":"m{}"}}}})", cmd, code, goods, goods));
    }
    std::list<std::vector<std::string>> listeners;
};

TEST_F(mgrSdkTest, PrePaidResultsAreHeldUntilTheMainSceneAndThenPassStraightThrough) {
    sdktest::RecordingBridge::bind();
    addFacade();
    std::vector<std::string>& early = listen();
    answer("/c/prePayResult", 1, "g1");
    answer("/c/prePayResult", 0, "lost"); // not paid: never announced
    answer("/c/prePayResult", 1, "g2");
    step(3);
    EXPECT_TRUE(early.empty());
    // The store starts listening after the results came in; it still gets them.
    std::vector<std::string>& store = listen();
    mgrSdk::startAllLaterMsg();
    EXPECT_EQ(early, (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(store, (std::vector<std::string>{"g1", "g2"}));
    EXPECT_FALSE(mgrSdk::laterMsgList);
    // From now on at once, and a second release repeats nothing.
    answer("/c/prePayResult", 1, "g3");
    EXPECT_EQ(store, (std::vector<std::string>{"g1", "g2", "g3"}));
    mgrSdk::startAllLaterMsg();
    answer("/c/prePayResult", 2, "odd");
    EXPECT_EQ(store, (std::vector<std::string>{"g1", "g2", "g3"}));
}

TEST_F(mgrSdkTest, APaidRequestIsAnnouncedAtOnceEvenWhileResultsAreHeld) {
    sdktest::RecordingBridge::bind();
    addFacade();
    std::vector<std::string>& got = listen();
    std::vector<std::string> toasts;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [&toasts](const std::any& d) {
        toasts.push_back(std::any_cast<std::string>(d));
    });
    answer("/c/prePayResult", 1, "held");
    answer("/c/payResult", 1, "asked");
    answer("/c/payResult", 0, "failed");
    EXPECT_EQ(got, std::vector<std::string>{"asked"});
    EXPECT_EQ(toasts, std::vector<std::string>{"mfailed"});
    EXPECT_TRUE(log.contains("购买失败！！"));
    mgrSdk::startAllLaterMsg();
    EXPECT_EQ(got, (std::vector<std::string>{"asked", "held"}));
}

// The whole way in: the SDK pushes a finished purchase as soon as it knows the receiver, long
// before the game is ready for it.
TEST_F(mgrSdkTest, APurchasePushedAtStartUpComesThroughTheBridgeAndWaitsForTheRelease) {
    const std::string path = (dataDir.path() / "prepaid.json").string();
    std::ofstream(path) << R"({"name": "prepaid", "base": "default",
        "push": [{"json": {"cmd": "/c/prePayResult", "data": {"code": 1, "userData": "goods_7"}}}]})";
    auto profile = SdkStandin::loadProfile(engine(), path);
    ASSERT_TRUE(profile);
    SdkStandin::install(engine(), std::move(*profile));
    SdkBridge::init();
    addFacade();
    std::vector<std::string>& got = listen();
    ASSERT_TRUE(stepUntil([&] { return !mgrSdk::laterMsgList || !mgrSdk::laterMsgList->empty(); }, 120));
    step(10);
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(mgrSdk::laterMsgList);
    EXPECT_EQ(mgrSdk::laterMsgList->size(), 1u);
    mgrSdk::startAllLaterMsg();
    EXPECT_EQ(got, std::vector<std::string>{"goods_7"});
}

} // namespace
