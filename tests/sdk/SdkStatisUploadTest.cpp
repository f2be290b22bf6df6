// The statistics uploads over the real transport against the loopback service.
#include <gtest/gtest.h>

#include <chrono>

#include "core/Seams.h"
#include "core/build_config.h"
#include "platform/data/Json.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVHttp.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/KVStorageManager.h"
#include "sdk/SdkFixture.h"
#include "support/sdk/SdkTestService.h"

using namespace KVSDK;
using Answer = nwtest::SdkTestService::Answer;
using BatchItem = nwtest::SdkTestService::BatchItem;
using plat::Json;

namespace {

// Runs the statistics recorder against a loopback service through the real curl transport. Items
// go from record() into the stored queue, leave in batches on an upload tick or on pause(), and
// quit the queue once the service has answered well. Waiting therefore needs two clocks: engine
// frames for the timers and callbacks, wall time for the sockets.
class SdkStatisUpload : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.running());
        KVStatisManager::fillSeams();
        // The HTTP service belongs to the engine, so a test that calls resetSdkEngine has to hand
        // over the transport again before it sends anything.
        engine().service<plat::HttpService>().useTransport(curl);
    }
    void TearDown() override {
        // Reset here as well as in the test that shortens it, because a fatal assertion leaves
        // that test before its own reset line.
        KVHttp::setTimeout(0);
        SdkFixture::TearDown();
    }
    // Mode 0 turns statistics off, yet items already stored are still uploaded on a pause. The
    // game id "G" comes back as the first half of the type ids the service reads, as in "G-5".
    Json config(int mode = 1) const {
        return {{"i_sdk_quorvane_mode", mode},
                {"s_sdk_quorvane_game_id", "G"},
                {"s_sdk_version", "9.9"},
                {"s_sdk_quorvane_url", service.batchUrl()}};
    }
    // Starts the recorder and sends its start record out of the way.
    void start(const Json& cfg) {
        setConfig(cfg);
        KVStatisManager::startWork();
        uint64_t id = 0;
        // Takes whatever startWork queued, with 1000 far above that number, and reports it as
        // delivered. The queue is empty afterwards, so the counts in the tests cover their own
        // items alone. Items left in storage by an earlier engine go the same way.
        KVStatisStorage::popItems(1000, &id);
        KVStatisStorage::batchDone(id, true);
    }
    // Alternates between letting the transport work and running one frame, until pred holds or the
    // wall-clock limit passes. The frames move engine time on too. The predicate runs many times,
    // so it must have no side effects.
    template <class P> bool waitUntil(P pred, double seconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        // Asked once more so that a condition met by the very last frame still counts.
        return pred();
    }
    bool logged(const std::string& msg) const {
        return log.contains(std::string("KVSDK/Statis/KVStatisManager: ") + msg);
    }
    // The first field names the record type and the second carries the running number: record(3,
    // "n") posts n0, n1 and n2. The recorder puts three fields of its own in front, which is why
    // the tests look for this text at updata[3].
    void record(int n, const std::string& tag = "c") {
        for (int i = 0; i < n; ++i)
            KVStatisManager::postStatisTypeNameData({"coinChange", tag + std::to_string(i), "b", "c", "d"});
    }
    // The first caller field of every item the service read, batch by batch.
    std::vector<std::vector<std::string>> received() const {
        // A body the service could not read gives an empty list, and an item with three fields or
        // fewer gives "?", so a malformed batch shows up as a failed comparison instead of an
        // access out of range.
        std::vector<std::vector<std::string>> out;
        for (const auto& b : service.batches()) {
            std::vector<std::string> names;
            if (b)
                for (const BatchItem& i : *b)
                    names.push_back(i.updata.size() > 3 ? i.updata[3] : "?");
            out.push_back(names);
        }
        return out;
    }
    // A pause uploads at once, without waiting for the tick. With statistics on it also adds an
    // online time item behind the records, so two records make a batch of three.
    void pause() {
        KVSDKEventDispatcher::getInstance().dispatchEvent(KVStatisManager::CMD_SDK_ON_GAME_PAUSE);
    }

    nwtest::SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
};

// The upper bound is excluded: names("c", 200, 250) runs from c200 to c249.
std::vector<std::string> names(const std::string& tag, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i)
        out.push_back(tag + std::to_string(i));
    return out;
}

TEST_F(SdkStatisUpload, TwoHundredFiftyItemsGoInThreeTicks) {
    service.answerBatch({Answer::ok("ok")});
    start(config());
    record(250);
    for (int tick = 1; tick <= 3; ++tick) {
        // The interval is in seconds and the engine runs 60 frames a second; the extra frame
        // carries the clock past the due time.
        step(static_cast<int>(KVStatisManager::UPLOAD_INTERVAL * 60) + 1);
        // Waits for the batch of this tick before the next tick is run, and the exact count would
        // expose a tick that sent two.
        ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == static_cast<size_t>(tick); }));
    }
    // The service counts a request on arrival, before its answer has been handled here, so the
    // queue may empty a few frames later.
    ASSERT_TRUE(waitUntil([] { return KVStatisStorage::storedItems().empty(); }));
    // A batch holds at most 100 items, so 250 split into 100, 100 and 50, oldest first.
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{names("c", 0, 100), names("c", 100, 200),
                                                                 names("c", 200, 250)}));
}

TEST_F(SdkStatisUpload, BodyFormFollowsTheChannelFlagWithItsHeaders) {
    service.answerBatch({Answer::ok("ok")});
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled);
        resetSdkEngine();
        engine().service<plat::HttpService>().useTransport(curl);
        setConfig(config()); // before the channel record reads the configuration
        KVChannelInfo::channelInfo().isSupportQuorvaneEncrypt = scrambled;
        start(config());
        // The service lives as long as the test and keeps the requests of both passes, so each
        // pass counts from here.
        const std::size_t before = service.batchRequests().size();
        record(2);
        pause();
        // The lambda after the assertion runs on failure and puts the whole log into the message.
        ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == before + 1; })) << [&] {
            std::string all;
            for (auto& t : log.texts())
                all += t + "\n";
            return all;
        }();
        ASSERT_TRUE(waitUntil([] { return KVStatisStorage::storedItems().empty(); }));
        const auto r = service.batchRequests().back();
        if (scrambled) {
            EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
            EXPECT_EQ(r.header("isEncrypt"), "1");
            EXPECT_TRUE(logged("加密上报成功"));
        } else {
            EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded;charset=utf-8");
            EXPECT_EQ(r.header("isEncrypt"), "");
            EXPECT_TRUE(logged("普通上报成功"));
        }
        const auto items = nwtest::SdkTestService::readBatch(r);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 3u); // two records and the online time
        EXPECT_EQ((*items)[0].typeId, "G-5");
        EXPECT_EQ((*items)[0].updata[3], "c0");
        EXPECT_EQ((*items)[2].typeId, "G-6");
    }
}

// A batch that fails is appended behind whatever was saved meanwhile, and its items must come back
// exactly once.
TEST_F(SdkStatisUpload, FailuresPutTheBatchBackOnceAtTheEnd) {
    struct Case {
        const char* what;
        Answer answer;
        double timeout;
    };
    const std::vector<Case> cases = {
        {"500", Answer::status(500, "no"), 0},
        {"stall past the time-out", Answer::stall(3), 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new engine still finds the previous case's two items in storage; start() clears them
        // below.
        resetSdkEngine();
        engine().service<plat::HttpService>().useTransport(curl);
        if (c.timeout > 0) KVHttp::setTimeout(c.timeout);
        service.answerBatch({c.answer});
        start(config(0)); // a background uploads stored items with statistics off
        // Saved as finished JSON texts, past the recorder, which has statistics switched off here.
        // The marker sits at index 3, as in recorded items.
        KVStatisStorage::saveItems({"{\"typeid\":\"G-5\",\"updata\":[\"x\",\"y\",\"\",\"a0\"]}"});
        pause();
        // While the batch is out, the stored queue still holds it (a fresh start would find it).
        ASSERT_EQ(KVStatisStorage::cacheNum(), 0);
        ASSERT_EQ(KVStatisStorage::storedItems().size(), 1u);
        KVStatisStorage::saveItem("{\"typeid\":\"G-5\",\"updata\":[\"x\",\"y\",\"\",\"late\"]}");
        // The cache goes from 0 to 1 with "late" and reaches 2 when the failed batch returns.
        ASSERT_TRUE(waitUntil([] { return KVStatisStorage::cacheNum() == 2; }));
        EXPECT_TRUE(logged("加密上报失败"));
        const auto stored = KVStatisStorage::storedItems();
        ASSERT_EQ(stored.size(), 2u);
        // "late" now stands first because a0 was put back at the end.
        EXPECT_EQ(Json::parse(stored[0])["updata"][3], "late");
        EXPECT_EQ(Json::parse(stored[1])["updata"][3], "a0");
        KVHttp::setTimeout(0);
    }
}

TEST_F(SdkStatisUpload, ASlowAnswerAndTheNextTickSendNoItemTwice) {
    service.answerBatch({nwtest::SdkTestService::slow(2), Answer::ok("ok")});
    start(config());
    record(3);
    // The first tick sends c0 to c2, and the service holds its answer back, so that batch is still
    // out when the second tick comes.
    step(static_cast<int>(KVStatisManager::UPLOAD_INTERVAL * 60) + 1);
    ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == 1; }));
    EXPECT_EQ(KVStatisStorage::storedItems().size(), 3u);
    record(1, "n");
    // This tick must pick up n0 alone, although the stored queue still lists the three items under
    // way.
    step(static_cast<int>(KVStatisManager::UPLOAD_INTERVAL * 60) + 1);
    ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == 2; }));
    // The longer limit leaves room for the delayed first answer.
    ASSERT_TRUE(waitUntil([&] { return KVStatisStorage::storedItems().empty(); }, 6));
    EXPECT_EQ(received(), (std::vector<std::vector<std::string>>{names("c", 0, 3), names("n", 0, 1)}));
}

TEST_F(SdkStatisUpload, ADyingProcessSendsTheBatchAgainAtTheNextStart) {
    service.answerBatch({Answer::stall(2), Answer::ok("ok")});
    start(config());
    record(2);
    pause();
    ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == 1; }));
    resetSdkEngine(); // the process ends mid-upload
    engine().service<plat::HttpService>().useTransport(curl);
    // The two records and the online time from the pause, read back from storage because no answer
    // had confirmed them.
    EXPECT_EQ(KVStatisStorage::cacheNum(), 3);
    setConfig(config());
    // Called directly, since start() would mark the restored items as delivered and remove what
    // this test looks for.
    KVStatisManager::startWork();
    pause();
    ASSERT_TRUE(waitUntil([&] { return service.batchRequests().size() == 2; }));
    const auto b = service.batches().back();
    ASSERT_TRUE(b);
    // The restored items lead the batch, ahead of anything the second start has added.
    EXPECT_EQ((*b)[0].updata[3], "c0");
    EXPECT_EQ((*b)[1].updata[3], "c1");
}

TEST_F(SdkStatisUpload, NoAddressSendsNothingAndKeepsTheQueue) {
    Json cfg = config();
    cfg.erase("s_sdk_quorvane_url");
    // Without the key the address can still come from the build, and then the upload would go out
    // after all.
    if (!build_config::sdkQuorvaneUrl().empty()) GTEST_SKIP() << "the build names a statistics address";
    start(cfg);
    record(2);
    step(static_cast<int>(KVStatisManager::UPLOAD_INTERVAL * 60) + 1);
    EXPECT_TRUE(log.contains("KVSDK/Statis/KVStatisManager: no statistics address, nothing uploaded"));
    // A tick adds no online time, unlike a pause, so the two records are what remains.
    EXPECT_EQ(KVStatisStorage::cacheNum(), 2);
    EXPECT_TRUE(service.batchRequests().empty());
}

// The runtime's scrambled posts against the test service's own decoder.
class SdkScramble : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.running());
        KVStatisManager::fillSeams();
        engine().service<plat::HttpService>().useTransport(curl);
        service.answerBatch({Answer::ok("ok")});
    }
    // The body as it reached the service.
    std::optional<nwtest::SdkTestService::Request> post(const std::string& body) {
        const std::size_t before = service.batchRequests().size();
        bool done = false;
        KVHttp::PostEncryption(service.batchUrl(), body, [&](bool, const std::string&) { done = true; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            step();
        }
        if (!done || service.batchRequests().size() != before + 1) return std::nullopt;
        return service.batchRequests().back();
    }
    nwtest::SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
};

TEST_F(SdkScramble, TheMaskFollowsTheBodyLengthAndTheServiceUndoesIt) {
    // The lengths sit around the wrap at 255. The mask is 1 + n % 255, so 0 gives 1, 1 gives 2,
    // 254 gives 255, 255 gives 1 again and 256 gives 2. It stays within 1 to 255 and cannot be 0.
    for (std::size_t n : {0u, 1u, 254u, 255u, 256u}) {
        SCOPED_TRACE(n);
        std::string body(n, 'a');
        for (std::size_t i = 0; i < n; ++i)
            body[i] = static_cast<char>('a' + i % 26);
        const std::uint8_t k = KVStatisManager::scrambleMask(body);
        EXPECT_EQ(k, static_cast<std::uint8_t>(1 + n % 255));
        EXPECT_NE(k, 0);
        const auto r = post(body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header("isEncrypt"), "1");
        EXPECT_EQ(r->body.size(), n);
        // An empty body has no bytes that could differ.
        if (n) EXPECT_NE(r->body, body);
        EXPECT_EQ(nwtest::SdkTestService::unscramble(r->body), body);
    }
    // Two three-byte UTF-8 characters, so bytes above 0x7f have to survive the round trip as well.
    const std::string han = "\xe4\xb8\xad\xe6\x96\x87";
    const auto r = post("[{\"typeid\":\"G-7\",\"updata\":[\"" + han + "\"]}]");
    ASSERT_TRUE(r);
    const auto items = nwtest::SdkTestService::readBatch(*r);
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (std::vector<BatchItem>{{"G-7", {han}}}));
}

} // namespace
