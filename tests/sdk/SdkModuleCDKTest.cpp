// Gift codes against the loopback gift-code service: every answer mode, missing settings, the
// query as sent and the masked logs.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "sdk/KVHttp.h"
#include "sdk/SdkRuntimeCase.h"
#include "support/sdk/SdkTestService.h"

using namespace KVSDK;
using plat::Json;
using Mode = nwtest::SdkTestService::CdkMode;

namespace {

// Joins a running gift-code service, a curl transport and the runtime, so a redemption travels
// over real HTTP on the local machine.
class SdkModuleCDK : public nwtest::SdkRuntimeCase {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.running());
        // Must come before the runtime starts and sends anything, and again after each engine
        // reset, because the HttpService it is set on belongs to the engine.
        engine().service<plat::HttpService>().useTransport(curl);
    }
    void TearDown() override {
        // The timeout is a static setting that one of the tests changes, so it is put back to 0
        // here for the tests that follow.
        KVHttp::setTimeout(0);
        SdkRuntimeCase::TearDown();
    }
    void startWith(const Json& over) {
        start(shippedConfig(over));
        step(2);
        ASSERT_EQ(started, std::vector<bool>{true});
        // Answers are held until the set-version, so without it a redemption would get no reply.
        // The replies it causes are then cleared, leaving only what a test asks for.
        setVersion();
        replies.clear();
    }
    Json config() const { return {{"s_sdk_cdk_url", service.cdkUrl()}, {"s_sdk_cdk_app_id", "app9"}}; }
    // Sends a redemption and waits for its answer.
    std::optional<Json> redeem(const std::string& code, const std::string& user = "u1") {
        // Replies pile up over several redemptions, so a new answer is recognised by a higher
        // count and not by the presence of one.
        std::size_t before = repliesOf("/c/useCdkey").size();
        send("/c/useCdkey", {{"userId", user}, {"cdkStr", code}, {"channelId", "game-side"}});
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Both calls are needed: wait() lets the transfer progress and step() runs the runtime,
        // which turns the result into a reply. The ten-second limit keeps a missing answer from
        // hanging the test.
        while (repliesOf("/c/useCdkey").size() == before && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        return lastReply("/c/useCdkey");
    }

    nwtest::SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
};

TEST_F(SdkModuleCDK, EveryAnswerOfTheService) {
    struct Case {
        Mode mode;
        std::string answer;
    };
    // Success and refusal pass on the message of the service, with "data" only on success. The
    // three other modes end in one and the same answer, "result is null" with code 0, so a game
    // need not tell them apart.
    const std::vector<Case> cases = {
        {Mode::Success, R"({"code":1,"message":"兑换成功","data":[{"goodsid":"1","count":10}]})"},
        {Mode::Refusal, R"({"code":0,"message":"兑换码已使用"})"},
        {Mode::Escaped, R"({"code":0,"message":"result is null"})"},
        {Mode::NoData, R"({"code":0,"message":"result is null"})"},
        {Mode::NotJson, R"({"code":0,"message":"result is null"})"},
    };
    startWith(config());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Set before the request goes out, so the service has the answer of this case ready when
        // the call arrives.
        service.answerCdk({nwtest::SdkTestService::cdkAnswer(c.mode)});
        auto got = redeem("CODE1");
        ASSERT_TRUE(got);
        EXPECT_EQ(plat::dumpJson(*got), c.answer);
    }
}

TEST_F(SdkModuleCDK, TransportFailuresAnswerCodeZero) {
    // Shorter than both the five-second stall below and the ten-second limit in redeem(), so the
    // stalled call ends by its own timeout while the test is still waiting.
    KVHttp::setTimeout(1.0);
    startWith(config());
    service.answerCdk({nwtest::SdkTestService::cdkAnswer(Mode::Error500)});
    auto got = redeem("CODE1");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at("code"), 0);
    // The wording of a transport error is left open; the rule is that there is some text and no
    // "data".
    EXPECT_FALSE(got->at("message").get<std::string>().empty());
    EXPECT_FALSE(got->contains("data"));
    EXPECT_TRUE(log.contains("KVSDK/KVModuleCDK: requestUseCdk fail"));

    service.answerCdk({nwtest::SdkTestService::cdkAnswer(Mode::Stall, "", 5.0)});
    got = redeem("CODE2");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at("code"), 0);
    EXPECT_FALSE(got->at("message").get<std::string>().empty());
}

TEST_F(SdkModuleCDK, MissingSettingsSendNothing) {
    struct Case {
        const char* name;
        Json over;
        std::string user;
        std::string code;
    };
    // A null value makes shippedConfig() remove the key, so the first case has no app id at all.
    // The other two have complete settings but an empty code or user, and get the same
    // configuration error.
    const std::vector<Case> cases = {
        {"no app id", {{"s_sdk_cdk_url", service.cdkUrl()}, {"s_sdk_cdk_app_id", nullptr}}, "u1", "C"},
        {"no code", config(), "u1", ""},
        {"no user", config(), "", "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSdkEngine();
        engine().service<plat::HttpService>().useTransport(curl);
        replies.clear();
        // startWith() demands exactly one success in this vector, so the entry of the previous
        // case has to go first.
        started.clear();
        startWith(c.over);
        // Sent without redeem(): the refusal comes from the runtime itself, so four steps are
        // enough and the network need not be waited for.
        send("/c/useCdkey", {{"userId", c.user}, {"cdkStr", c.code}});
        step(4);
        ASSERT_TRUE(lastReply("/c/useCdkey"));
        EXPECT_EQ(plat::dumpJson(*lastReply("/c/useCdkey")), R"({"code":0,"message":"配置错误，请检查配置"})");
    }
    // Checked once after the loop, which covers all three cases, as the service outlives the
    // engine resets.
    EXPECT_TRUE(service.cdkRequests().empty());
}

TEST_F(SdkModuleCDK, TheCodeArrivesAsTypedAndTheLogsMaskIt) {
    startWith(config());
    service.answerCdk({nwtest::SdkTestService::cdkAnswer(Mode::Success),
                       nwtest::SdkTestService::cdkAnswer(Mode::Refusal)});
    // "&", "=" and "#" have a meaning in a query. Put in unescaped, they would split the code into
    // a second appId and cut off the rest; here it must arrive as one value.
    ASSERT_TRUE(redeem("AB&appId=x#"));
    ASSERT_TRUE(redeem("ZQ-SECRET-9"));
    auto sent = service.cdkRequests();
    ASSERT_EQ(sent.size(), 2u);
    // The channelId sent is "desktop", although redeem() passes "game-side": the value from the
    // game is not forwarded.
    EXPECT_EQ(sent[0].query, (std::vector<std::pair<std::string, std::string>>{
                                 {"userId", "u1"}, {"cdkStr", "AB&appId=x#"}, {"appId", "app9"}, {"channelId", "desktop"}}));
    // Looks for the tails of both codes, since the first two characters may be shown:
    // "ZQ-SECRET-9" is logged as "ZQ***". The communication log is held to the same rule below.
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find("appId=x#"), std::string::npos) << line;
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains(R"(KVSDK/Base/KVSdkManager: cmd = /c/useCdkey; data = {"userId":"u1","cdkStr":"ZQ***","channelId":"game-side"})"));
    for (const Json& e : KVSdkManager::communicationLog())
        EXPECT_EQ(e["log"].get<std::string>().find("SECRET"), std::string::npos);
}

} // namespace
