// The remote configuration client over the real transport against the loopback service.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/Seams.h"
#include "core/build_config.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "sdk/KVConfig.h"
#include "sdk/KVHttp.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVTessel.h"
#include "sdk/KVUserDevice.h"
#include "sdk/SdkFixture.h"
#include "support/sdk/SdkTestService.h"

using namespace KVSDK;
using Answer = nwtest::SdkTestService::Answer;
using plat::Json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

// Texts, as the service would send them: the merge turns "1" into the integer 1, so the tests
// expect i_a as a number.
const Json kDefaults = {{"i_a", "1"}, {"s_b", "d"}};

// Runs the configuration client end to end: it asks the loopback service, merges the answer over
// the defaults, tells listeners and reports the outcome. The engine can be replaced within a test
// while the service, the transport and the counters stay, so tests that loop over cases reset the
// counters and count requests from a remembered start.
class SdkTessel : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.running());
        engine().service<plat::HttpService>().useTransport(curl);
        spyOutcomes();
    }
    // Outcomes are kept here, not recorded, whether or not the recorder is installed.
    static void spyOutcomes() {
        // Has to be installed again after resetSdkEngine; the looping tests do so before they
        // start the client.
        Seams::KVStatisManager.reportTesselResultWithFailMsg = [](std::optional<std::string> text,
                                                                  std::optional<std::string> failMsg) {
            Seams::record("KVStatisManager", "KVStatisManager.reportTesselResultWithFailMsg",
                          {std::move(text), std::move(failMsg)});
        };
    }
    void TearDown() override {
        // A failed assertion can skip the line in the test that restores the time-out, so it is
        // restored here too.
        KVHttp::setTimeout(0);
        SdkFixture::TearDown();
    }

    // The defaults are nested under their own key. The cdk address and the pay mode are local
    // values that an answer may override, which lets a test see whether the merged configuration
    // or the local one is being read.
    Json localConfig(const std::string& address) const {
        return {{"s_sdk_tessel_addr", address},
                {"s_sdk_tessel_game_id", "g407"},
                {"s_sdk_tessel_version", "1.2"},
                {"s_sdk_tessel_channel_id", "c1"},
                {"s_sdk_cdk_url", "https://local.example/cdk"},
                {"i_sdk_pay_mode", 1},
                {"t_sdk_tessel_default_tessel", kDefaults}};
    }
    // Starts the client (as the configuration's first read does) and counts the change events.
    void start(const Json& local) {
        setConfig(local);
        auto& bus = KVSDKEventDispatcher::getInstance();
        // Listeners are added before startWork so that no change event can pass unseen. The same
        // two callback objects serve each engine a test creates.
        bus.addEventListener(KVTessel::CMD_SDK_TESSEL_WILL_CHANGE, 1, will);
        bus.addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, 1, did);
        KVTessel::startWork();
    }
    // Frames until pred holds; the loopback service needs wall time too.
    template <class P> bool waitUntil(P pred, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Each round gives the sockets some wall time and then runs a frame, in which finished
        // requests can reach the client.
        while (!pred() && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        return pred();
    }
    // Settled means that the wait is over, not that it went well: a refusal or a failure settles
    // too, with the defaults.
    bool settled() {
        return waitUntil([] { return KVTessel::trimedTessel(); });
    }
    // Virtual time for the retry timer.
    void runSeconds(float s) { step(static_cast<int>(s * 60.0f) + 2); }
    // Each pair is the text that was received, then the failure message. The casts must name
    // exactly the type the spy stored, or any_cast throws.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> reports() const {
        std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> out;
        for (const SeamCall& c : Seams::callsOf("KVStatisManager.reportTesselResultWithFailMsg"))
            out.emplace_back(std::any_cast<std::optional<std::string>>(c.args[0]),
                             std::any_cast<std::optional<std::string>>(c.args[1]));
        return out;
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& l : log.texts())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    nwtest::SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
    int willCount = 0, didCount = 0;
    KVEventCallBack will = makeEventCallBack([this](KVEvent&) { ++willCount; });
    // Reads the configuration from inside the event, which is how a test can tell that the merge
    // came before the notification.
    KVEventCallBack did = makeEventCallBack([this](KVEvent&) {
        ++didCount;
        // The configuration has merged before any other listener runs.
        didSawPayMode = KVConfig::getIntValue("i_sdk_pay_mode", -1);
    });
    // Differs from the fallback -1 used above: -2 means the event never came, -1 that it came but
    // the key was missing.
    int didSawPayMode = -2;
};

// Well-formed nested arrays; 10000 levels are more than the client accepts.
std::string deepArray(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST_F(SdkTessel, AsksOnceWithTheQueryInOrderAndMergesTheAnswer) {
    // The code is 1, not -1, so this is a configuration. As a number it is left out of the merged
    // result.
    service.answerTessel({Answer::ok(
        Json({{"i_a", "12"}, {"o_c", R"({"k": 1})"}, {"t_d", "[1, 2]"}, {"i_sdk_pay_mode", "0"}, {"code", 1}})
            .dump(),
        "application/json")});
    start(localConfig(service.tesselUrl()));
    std::optional<std::string> waited;
    // Asked before an answer exists, so the callback is held until the client has settled.
    KVTessel::getTrimTesselString([&](const std::string& t) { waited = t; });
    EXPECT_FALSE(waited);
    ASSERT_TRUE(settled());
    auto rec = service.tesselRequests();
    ASSERT_EQ(rec.size(), 1u);
    const std::string uid = KVUserDevice::uuid();
    // The channel id from the local configuration is appended to the device uuid.
    EXPECT_EQ(uid.substr(uid.size() - 3), "_c1");
    EXPECT_EQ(rec[0].method, "GET");
    EXPECT_EQ(rec[0].query, (Pairs{{"gameid", "g407"}, {"version", "1.2"}, {"qudao", "c1"}, {"uid", uid}}));
    EXPECT_EQ(rec[0].target, "/h5/getdata/?gameid=g407&version=1.2&qudao=c1&uid=" + uid);
    const Json merged = Json::parse(KVTessel::mergeJsonString());
    EXPECT_EQ(merged,
              Json({{"i_a", 12}, {"s_b", "d"}, {"o_c", {{"k", 1}}}, {"t_d", {1, 2}}, {"i_sdk_pay_mode", 0}}));
    ASSERT_TRUE(waited);
    EXPECT_EQ(Json::parse(*waited), merged);
    EXPECT_EQ(willCount, 1);
    EXPECT_EQ(didCount, 1);
    // The remote "0" has replaced the local 1 by the time the event reaches this listener.
    EXPECT_EQ(didSawPayMode, 0);
    EXPECT_EQ(KVConfig::getIntValue("i_a", 0), 12);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(reports()[0].first.has_value());
    EXPECT_EQ(reports()[0].second, std::nullopt);
    // No further request after an answer.
    runSeconds(31);
    // Gives a wrongly sent request the time to reach the service; without it the count below could
    // miss one.
    curl->wait(50);
    step(3);
    EXPECT_EQ(service.tesselRequests().size(), 1u);
}

// A refusal is a definite answer: the defaults stay, no change event is raised, the reason is
// reported, and no retry follows.
TEST_F(SdkTessel, RefusalKeepsTheDefaultsAndAsksNoMore) {
    struct Case {
        const char* body;
        const char* reason;
    };
    for (const Case& c : {Case{R"({"code": -1, "mess": "no such game"})", "no such game"},
                          Case{R"({"code": -1})", "code == -1"}}) {
        SCOPED_TRACE(c.body);
        resetSdkEngine();
        spyOutcomes();
        engine().service<plat::HttpService>().useTransport(curl);
        // The counters belong to the test object and outlive the engine.
        willCount = didCount = 0;
        const std::size_t before = service.tesselRequests().size();
        service.answerTessel({Answer::ok(c.body)});
        start(localConfig(service.tesselUrl()));
        ASSERT_TRUE(settled());
        EXPECT_EQ(Json::parse(KVTessel::mergeJsonString()), Json({{"i_a", 1}, {"s_b", "d"}}));
        // The refusal's own fields do not count as service data.
        EXPECT_EQ(KVTessel::serviceJsonString(), "{}");
        EXPECT_EQ(willCount + didCount, 0);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].first, std::nullopt);
        EXPECT_EQ(reports()[0].second, std::string(c.reason));
        runSeconds(31);
        curl->wait(50);
        step(3);
        EXPECT_EQ(service.tesselRequests().size(), before + 1);
    }
}

// A refusal needs a numeric code. As a text, "-1" has no type prefix and is kept as it is.
TEST_F(SdkTessel, TextCodeMinusOneIsAConfiguration) {
    service.answerTessel({Answer::ok(R"({"code": "-1", "s_b": "r"})")});
    start(localConfig(service.tesselUrl()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(didCount, 1);
    EXPECT_EQ(KVTessel::getStringValue("code"), "-1");
    EXPECT_EQ(KVTessel::getStringValue("s_b"), "r");
}

TEST_F(SdkTessel, FailuresSettleWithTheDefaultsAndRetryIn30Seconds) {
    struct Case {
        const char* name;
        Answer first;
        // Marks the case that is pointed at an address without a listener instead of the service.
        bool refusedConnection;
        double timeout;
        // An empty reason asks only that some message is reported, as the text of a transport
        // error is not pinned here.
        const char* reason;
    };
    // The stall lasts 8 s against a time-out of 1 s, so it is the client that gives up.
    const Case cases[] = {
        {"500", Answer::status(500, "oops"), false, 0, ""},
        {"not JSON", Answer::ok("<html>busy</html>"), false, 0, "not JSON"},
        {"an array", Answer::ok("[1, 2]"), false, 0, "not a JSON object"},
        {"too deep", Answer::ok(deepArray(10000)), false, 0, "not JSON"},
        {"stall", Answer::stall(8.0), false, 1.0, ""},
        {"refused connection", Answer::ok("{}"), true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSdkEngine();
        spyOutcomes();
        engine().service<plat::HttpService>().useTransport(curl);
        KVHttp::setTimeout(c.timeout);
        willCount = didCount = 0;
        log.clear();
        const std::size_t before = service.tesselRequests().size();
        // The first answer fails and the second is kept for the retry, so a request sent too early
        // would use it up and show in the count.
        service.answerTessel({c.first, Answer::ok(R"({"s_b": "second"})")});
        // Nothing listens on port 1 of the loopback host.
        const std::string address =
            c.refusedConnection ? "http://127.0.0.1:1/h5/getdata/" : service.tesselUrl();
        start(localConfig(address));
        std::optional<std::string> waited;
        KVTessel::getTrimTesselString([&](const std::string& t) { waited = t; });
        ASSERT_TRUE(settled());
        ASSERT_TRUE(waited);
        // A failure still serves the waiting caller, with the defaults already converted.
        EXPECT_EQ(Json::parse(*waited), Json({{"i_a", 1}, {"s_b", "d"}}));
        EXPECT_TRUE(logged("KVSDK/Base/KVTessel: sorn fail."));
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].first, std::nullopt);
        ASSERT_TRUE(reports()[0].second.has_value());
        EXPECT_NE(reports()[0].second->find(c.reason), std::string::npos) << *reports()[0].second;
        EXPECT_EQ(willCount + didCount, 0);
        // The service never sees these requests, so there is no retry to count.
        if (c.refusedConnection) continue;
        // Lifts the short limit of the stall case before the retry goes out.
        KVHttp::setTimeout(0);
        // The retry is due 30 s later, not before.
        runSeconds(29);
        curl->wait(20);
        step(2);
        EXPECT_EQ(service.tesselRequests().size(), before + 1);
        runSeconds(1.5);
        ASSERT_TRUE(waitUntil([&] { return didCount > 0; }));
        EXPECT_EQ(service.tesselRequests().size(), before + 2);
        EXPECT_EQ(willCount, 1);
        // One event of each kind in total, so the failure raised none and the retry raised a
        // single pair.
        EXPECT_EQ(didCount, 1);
        EXPECT_EQ(KVTessel::getStringValue("s_b"), "second");
    }
}

TEST_F(SdkTessel, IdsAndAddressesAreReadLocallyOnly) {
    // The first request fails so that a second one follows, whose query can be checked after the
    // remote id has been merged.
    service.answerTessel({Answer::status(500), Answer::ok(R"({"s_b": "ok"})")});
    start(localConfig(service.tesselUrl()));
    ASSERT_TRUE(settled());
    // A remote channel id reaches the merged configuration, never the client's ids.
    KVTessel::setServiceJsonData({{"s_sdk_tessel_channel_id", "remote"}});
    EXPECT_EQ(KVConfig::getStringValue("s_sdk_tessel_channel_id"), "remote");
    EXPECT_EQ(KVTessel::tesselChannelId(), "c1");
    runSeconds(30.5);
    ASSERT_TRUE(waitUntil([&] { return service.tesselRequests().size() == 2; }));
    // The third query pair is the channel. It still carries the local c1, although the merged
    // configuration now says "remote".
    EXPECT_EQ(service.tesselRequests()[1].query[2], (std::pair<std::string, std::string>{"qudao", "c1"}));
}

TEST_F(SdkTessel, RemoteAddressesApplyOnlyAsHttps) {
    struct Case {
        const char* remote;
        const char* want;
    };
    // The http address is dropped and the local one stays in force; the https address replaces it.
    for (const Case& c : {Case{"http://x", "https://local.example/cdk"}, Case{"https://x", "https://x"}}) {
        SCOPED_TRACE(c.remote);
        resetSdkEngine();
        spyOutcomes();
        engine().service<plat::HttpService>().useTransport(curl);
        log.clear();
        service.answerTessel({Answer::ok(Json({{"s_sdk_cdk_url", c.remote}}).dump())});
        start(localConfig(service.tesselUrl()));
        ASSERT_TRUE(settled());
        EXPECT_EQ(KVConfig::getStringValue("s_sdk_cdk_url"), c.want);
        // The warning must appear for the refused address and be absent for the accepted one.
        EXPECT_EQ(logged("KVSDK/Base/KVTessel: ignored s_sdk_cdk_url"), std::string(c.remote) == "http://x");
    }
}

TEST_F(SdkTessel, ADeepJsonTextFailsForItsKeyOnly) {
    service.answerTessel({Answer::ok(Json({{"o_deep", deepArray(10000)}, {"i_ok", "3"}}).dump())});
    start(localConfig(service.tesselUrl()));
    ASSERT_TRUE(settled());
    // The key is absent altogether rather than empty.
    EXPECT_EQ(KVTessel::GetJsonData("o_deep"), std::nullopt);
    EXPECT_EQ(KVTessel::getIntValue("i_ok", 0), 3);
    EXPECT_TRUE(logged("KVSDK/Base/KVTessel: conversion fail: key:o_deep value:[[["));
    // One unusable key does not turn the answer into a failure, so the change is still announced.
    EXPECT_EQ(didCount, 1);
}

TEST_F(SdkTessel, SwitchedOffOrWithoutAddressNoRequestIsMade) {
    struct Case {
        const char* name;
        bool shipped;
    };
    for (const Case& c : {Case{"switched off", false}, Case{"shipped configuration", true}}) {
        SCOPED_TRACE(c.name);
        // A build that names its own address would really send a request, so the shipped case does
        // not apply there.
        if (c.shipped && !build_config::sdkTesselUrl().empty()) continue;
        resetSdkEngine();
        spyOutcomes();
        engine().service<plat::HttpService>().useTransport(curl);
        willCount = didCount = 0;
        log.clear();
        const std::size_t before = service.tesselRequests().size();
        Json local = localConfig(service.tesselUrl());
        local["s_common_close_tessel"] = true;
        // With the override gone, the client reads the configuration the program ships with in
        // place of the test's.
        if (c.shipped)
            engine().builtins().clearOverride("cConfig");
        else
            setConfig(local);
        auto& bus = KVSDKEventDispatcher::getInstance();
        // Registered by hand because start() would set a configuration and so undo the shipped
        // case.
        bus.addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, 1, did);
        KVTessel::startWork();
        std::optional<std::string> waited;
        KVTessel::getTrimTesselString([&](const std::string& t) { waited = t; });
        // Without a request there is nothing to wait for, so the callback runs within the call
        // itself.
        ASSERT_TRUE(waited); // at once
        // The shipped defaults are plain texts; the test's convert by prefix.
        const Json want = c.shipped ? *KVConfig::GetJsonData("t_sdk_tessel_default_tessel")
                                    : Json({{"i_a", 1}, {"s_b", "d"}});
        EXPECT_EQ(Json::parse(*waited), want);
        EXPECT_TRUE(logged("KVSDK/Base/KVTessel: service tessel is unavailable!"));
        // Past the retry time as well: an unavailable service must not leave a timer behind that
        // asks later.
        runSeconds(31);
        curl->wait(50);
        step(3);
        EXPECT_EQ(service.tesselRequests().size(), before);
        EXPECT_EQ(didCount, 0);
        // No request was made, so there is no outcome to report, not even a failure.
        EXPECT_TRUE(reports().empty());
    }
}
