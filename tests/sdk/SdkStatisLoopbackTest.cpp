// The game's statistics end to end: its reporter's events through the recorder, the queue and
// the real transport to the loopback service, which reads every item back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>

#include "platform/data/Json.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVHttp.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/SdkFixture.h"
#include "services/GameStatistics.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "support/sdk/SdkTestService.h"

using namespace KVSDK;
using nwtest::SdkTestService;
using Answer = SdkTestService::Answer;
using Items = std::vector<SdkTestService::BatchItem>;
using plat::Json;

namespace nwtest {
// Failures print the items as JSON.
inline void PrintTo(const SdkTestService::BatchItem& i, std::ostream* os) {
    *os << plat::dumpJson(Json{{"typeid", i.typeId}, {"updata", i.updata}});
}
} // namespace nwtest

namespace {

class SdkStatisLoopback : public nwtest::SdkFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(service.running()); }
    void TearDown() override {
        KVHttp::setTimeout(0);
        SdkFixture::TearDown();
    }
    // A fresh engine with the game's bridge on the stand-in and the recorder started, statistics
    // on and sent to the service in the given body form.
    void launch(bool scrambled) {
        resetSdkEngine();
        KVStatisManager::fillSeams();
        engine().service<plat::HttpService>().useTransport(curl);
        auto profile = SdkStandin::loadProfile(engine(), SdkStandin::kDefaultProfile);
        ASSERT_TRUE(profile);
        standin = SdkStandin::install(engine(), std::move(*profile));
        SdkBridge::init();
        const Json config = {{"i_sdk_quorvane_mode", 1},     {"s_sdk_quorvane_game_id", "G"},
                             {"s_sdk_version", "9.9"},       {"s_sdk_tessel_channel_id", "ch1"},
                             {"s_sdk_tessel_version", "v7"}, {"s_sdk_quorvane_url", service.batchUrl()}};
        setConfig(config); // before the channel record reads the configuration
        KVChannelInfo::channelInfo().isSupportQuorvaneEncrypt = scrambled;
        KVStatisManager::startWork();
    }
    // The arrays `send` made the game's reporter send, each handed to the recorder as the
    // runtime's "/c/postQuorvane" listener does.
    void game(const std::function<void()>& send) {
        standin->clearLog();
        send();
        for (const SdkStandin::Received& r : standin->received())
            if (r.cmd == GameStatistics::CMD)
                EXPECT_TRUE(KVStatisManager::postStatisTypeNameData(r.quorvane));
    }
    // A play session's events.
    void play() {
        game([] {
            GameStatistics::statisOnStageStart("L1", "map");
            GameStatistics::statisOnAddItemAmount("gold", 5, "shop");
            GameStatistics::statisOnItemBought("s1", 2, "store", {"extra"});
            GameStatistics::statisOnBuyAction("store", "shopA", STORE_STATISTICS_STATE::BUY);
            GameStatistics::statisCommonEvent("10001", "0", "1");
            GameStatistics::statisVideoPointEvent("ad1", "show");
        });
        clock().advanceTicks(7 * plat::kTicksPerSecond);
        game([] {
            GameStatistics::statisOnStageEnd("L1", true, "win");
            GameStatistics::statisOnStageStart("L2", "map");
        });
    }
    // The stored queue as the service should read it back.
    static Items stored() {
        Items out;
        for (const std::string& s : KVStatisStorage::storedItems()) {
            const Json j = Json::parse(s);
            out.push_back({j["typeid"].get<std::string>(), j["updata"].get<std::vector<std::string>>()});
        }
        return out;
    }
    static std::set<std::string> typeIds(const Items& items) {
        std::set<std::string> out;
        for (const auto& i : items)
            out.insert(i.typeId);
        return out;
    }
    template <class P> bool waitUntil(P pred, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        return pred();
    }
    bool batchesReach(std::size_t n) {
        return waitUntil([&] { return service.batchRequests().size() >= n; });
    }
    void tick() { step(static_cast<int>(KVStatisManager::UPLOAD_INTERVAL * 60) + 1); }
    void pause() {
        KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    }

    SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
    SdkStandin* standin = nullptr;
};

TEST_F(SdkStatisLoopback, TheGamesEventsArriveWholeInBothBodyForms) {
    service.answerBatch({Answer::ok("ok")});
    const std::set<std::string> expectedTypes = {"G-1", "G-5",  "G-6",  "G-7", "G-8",
                                                 "G-9", "G-10", "G-11", "G-12"};
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "form");
        launch(scrambled);
        play();
        const std::size_t before = service.batchRequests().size();
        pause(); // the background uploads at once, its own records included
        const Items sent = stored();
        EXPECT_EQ(typeIds(sent), expectedTypes);
        ASSERT_TRUE(batchesReach(before + 1));
        ASSERT_TRUE(waitUntil([] { return KVStatisStorage::storedItems().empty(); }));
        ASSERT_EQ(service.batchRequests().size(), before + 1);
        const auto request = service.batchRequests().back();
        EXPECT_EQ(request.header("isEncrypt"), scrambled ? "1" : "");
        const auto got = SdkTestService::readBatch(request);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, sent);
        // The finished level counted the seconds between its events.
        const auto complete = std::find_if(got->begin(), got->end(), [](const auto& i) {
            return i.typeId == "G-9" && i.updata.size() > 11 && i.updata[3] == "L1";
        });
        ASSERT_NE(complete, got->end());
        EXPECT_EQ(complete->updata[11], "7");
    }
}

TEST_F(SdkStatisLoopback, FailuresRequeueAndTheQueueDrainsOnceTheServiceAnswers) {
    service.answerBatch({Answer::status(500, "down"), Answer::stall(4), Answer::ok("ok")});
    launch(true);
    KVHttp::setTimeout(0.5);
    play();
    const Items queued = stored();
    const auto allWaiting = [&] {
        return KVStatisStorage::cacheNum() == static_cast<int32_t>(queued.size());
    };
    // The upload loop runs on through every step: a 500, a stall past the time-out, then an answer.
    ASSERT_TRUE(batchesReach(1));
    ASSERT_TRUE(waitUntil(allWaiting));
    EXPECT_EQ(stored(), queued);
    ASSERT_TRUE(batchesReach(2));
    EXPECT_EQ(stored(), queued); // held while the answer is awaited
    ASSERT_TRUE(waitUntil(allWaiting));
    EXPECT_EQ(stored(), queued);
    ASSERT_TRUE(batchesReach(3));
    ASSERT_TRUE(waitUntil([] { return KVStatisStorage::storedItems().empty(); }));
    tick();
    curl->wait(50);
    step(3);
    const auto batches = service.batches();
    ASSERT_EQ(batches.size(), 3u); // nothing left to send
    for (const auto& b : batches) {
        ASSERT_TRUE(b);
        EXPECT_EQ(*b, queued);
    }
}

} // namespace
