/*
 * Drives the desktop Java channel with a responder that echoes what it is sent, and checks which
 * calls are accepted, when replies arrive and in what order. A text goes in through callStatic,
 * the responder posts its reply to the port, and a later tick hands it to the delivery sink. A
 * receiver must be set first, or the reply is dropped. The first fixture ticks a channel of its
 * own, while the service tests let engine frames tick the installed one.
 */
#include <gtest/gtest.h>

#include "../assets/AssetTestUtil.h"
#include "platform/net/JavaChannel.h"

namespace plat::test {
namespace {

// Answers every text with "re:" + text, optionally after a given delay; can push unasked.
class EchoResponder : public JavaResponder {
  public:
    void onAttached(JavaReplyPort& port) override { this->port = &port; }
    void onSetReceiver(const std::string& o, const std::string& m) override { receiver = o + "." + m; }
    void receive(const std::string& text, JavaReplyPort& p) override {
        received.push_back(text);
        p.reply("re:" + text, delay);
    }
    // Passed on as it is; a negative value leaves the timing to the channel, and 0 asks for the
    // earliest delivery.
    double delay = -1;
    // Kept from onAttached so that a test can push a text nobody asked for. It is not owned, so it
    // may be used only while the channel lives.
    JavaReplyPort* port = nullptr;
    std::string receiver;
    std::vector<std::string> received;
};

class JavaChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The responder is in place before attach, so it has its port by the time a test uses it.
        channel.setResponder(responder);
        channel.setDeliverySink([this](const std::string& o, const std::string& m, const std::string& t) {
            delivered.push_back(o + "." + m + ":" + t);
        });
        cls = channel.attach(DesktopJavaChannel::kBridgeClass);
        ASSERT_TRUE(cls);
    }
    void setReceiver() {
        // Names the object and method that replies are addressed to; the sink puts both in front
        // of the text.
        ASSERT_TRUE(channel.callStatic(cls, "setReceiver", {"KVAndroidBridge", "android2ostrel"}));
    }
    void send(const std::string& text) { ASSERT_TRUE(channel.callStatic(cls, "receiveFromOstrel", {text})); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            channel.tick(1.0 / 60.0);
    }
    LogCheck log;
    std::shared_ptr<EchoResponder> responder = std::make_shared<EchoResponder>();
    DesktopJavaChannel channel;
    JavaClassPtr cls;
    std::vector<std::string> delivered;
};

TEST_F(JavaChannelTest, OnlyTheBridgeClassAttaches) {
    EXPECT_FALSE(channel.attach("com.kestrovan.common.Other"));
    EXPECT_FALSE(channel.attach(""));
    EXPECT_EQ(cls->name, "com.kestrovan.common.KVOstrelBridge");
    // Refused calls return false: an unknown method, a null class, and a known method with one
    // argument where it takes two.
    EXPECT_FALSE(channel.callStatic(cls, "noSuchMethod", {}));
    EXPECT_FALSE(channel.callStatic(nullptr, "setReceiver", {"a", "b"}));
    EXPECT_FALSE(channel.callStatic(cls, "setReceiver", {"only one"}));
}

TEST_F(JavaChannelTest, AReplyArrivesLaterNeverInsideTheCall) {
    setReceiver();
    EXPECT_EQ(responder->receiver, "KVAndroidBridge.android2ostrel");
    send("{\"cmd\":\"/c/getBaseChannelInfo\"}");
    // The responder has heard the text inside the call, while its answer is still queued.
    EXPECT_EQ(responder->received.size(), 1u);
    EXPECT_TRUE(delivered.empty());
    frames(1);
    EXPECT_TRUE(delivered.empty());
    frames(2); // 0.05 s at 60 fps
    // The tick in the frame of the call does not count towards the delay, so three more are
    // needed: 3/60 = 0.05 s.
    frames(1);
    EXPECT_EQ(delivered, std::vector<std::string>{
                             "KVAndroidBridge.android2ostrel:re:{\"cmd\":\"/c/getBaseChannelInfo\"}"});
}

TEST_F(JavaChannelTest, EvenAnImmediateReplyWaitsForTheNextFrame) {
    setReceiver();
    responder->delay = 0;
    send("now");
    frames(1); // the frame of the call
    EXPECT_TRUE(delivered.empty());
    frames(1);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(JavaChannelTest, RepliesKeepTheirOrder) {
    setReceiver();
    for (const char* t : {"a", "b", "c"})
        send(t);
    // Posted last with the same wait as the echoes before it, so posting order decides the tie.
    responder->port->reply("pushed", 0.05);
    frames(10);
    EXPECT_EQ(delivered, (std::vector<std::string>{"KVAndroidBridge.android2ostrel:re:a",
                                                   "KVAndroidBridge.android2ostrel:re:b",
                                                   "KVAndroidBridge.android2ostrel:re:c",
                                                   "KVAndroidBridge.android2ostrel:pushed"}));
    // A shorter delay posted later still comes first: order is by due time, then by posting.
    delivered.clear();
    responder->port->reply("slow", 0.5);
    responder->port->reply("quick", 0.1);
    // Sixty ticks make one second, enough for both the 0.1 s and the 0.5 s reply.
    frames(60);
    EXPECT_EQ(delivered, (std::vector<std::string>{"KVAndroidBridge.android2ostrel:quick",
                                                   "KVAndroidBridge.android2ostrel:slow"}));
}

TEST_F(JavaChannelTest, NothingIsDeliveredBeforeSetReceiver) {
    send("early");
    frames(10);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(log.has(LogLevel::Warn, "before setReceiver"));
    // Setting the receiver late must not bring back a reply that already fell due without one.
    setReceiver();
    frames(10);
    EXPECT_TRUE(delivered.empty()); // the early answer is gone for good
    send("late");
    frames(10);
    EXPECT_EQ(delivered, std::vector<std::string>{"KVAndroidBridge.android2ostrel:re:late"});
}

TEST_F(JavaChannelTest, TheInstalledChannelIsTheOneTheGameReaches) {
    auto shared = std::make_shared<DesktopJavaChannel>();
    JavaChannel::install(shared);
    EXPECT_EQ(JavaChannel::current(), shared.get());
    // Installing null clears the global channel, so this test leaves nothing behind for the next.
    JavaChannel::install(nullptr);
    EXPECT_EQ(JavaChannel::current(), nullptr);
}

} // namespace
} // namespace plat::test

#include "platform/net/JavaChannelService.h"
#include "support/EngineFixture.h"

namespace plat::test {
namespace {

class JavaChannelServiceTest : public nwtest::EngineFixture {};

TEST_F(JavaChannelServiceTest, TheEngineTicksTheInstalledChannel) {
    auto& svc = engine().service<JavaChannelService>();
    // The engine's service has installed its own channel, so code that asks for the current one
    // reaches the object set up here.
    ASSERT_EQ(JavaChannel::current(), &svc.channel());
    auto responder = std::make_shared<EchoResponder>();
    svc.channel().setResponder(responder);
    std::vector<std::string> got;
    svc.channel().setDeliverySink([&](const std::string& o, const std::string& m, const std::string& t) {
        got.push_back(o + "." + m + ":" + t);
    });
    JavaChannel* ch = JavaChannel::current();
    auto cls = ch->attach("com.kestrovan.common.KVOstrelBridge");
    ch->callStatic(cls, "setReceiver", {"KVAndroidBridge", "android2ostrel"});
    ch->callStatic(cls, "receiveFromOstrel", {"{\"cmd\":\"/c/setVersion\"}"});
    // The reply needs more than two frames, so an early delivery would show here; three more cover
    // the wait.
    step(2);
    EXPECT_TRUE(got.empty());
    step(3);
    EXPECT_EQ(got, std::vector<std::string>{"KVAndroidBridge.android2ostrel:re:{\"cmd\":\"/c/setVersion\"}"});
    // Taking the engine down must also clear the global pointer, or it would point at a destroyed
    // channel.
    resetEngine();
    EXPECT_EQ(JavaChannel::current(), nullptr);
}

} // namespace
} // namespace plat::test
