// One statistics record with its storage write against one write of the same queue text: recording
// should add at most half to the write every record costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/KVStorageManager.h"

namespace {

using Clock = std::chrono::steady_clock;
// The queue is filled with copies of this one text, so its size grows in step with the item count.
const std::string kItem =
    R"({"typeid":"G-5","updata":["2026-01-05 09:00:00","u","","a","b","c","d","v","s","c"]})";

struct StatisWorld {
    nwbench::TempDir dir{"nightwave-statis-bench"};
    std::unique_ptr<plat::Engine> engine;
    explicit StatisWorld(int64_t queued) {
        plat::registerEngineComponents();
        plat::EngineConfig config;
        config.headless = true;
        config.noAudio = true;
        config.seed = 1;
        config.dataDir = dir.path.string();
        engine = std::make_unique<plat::Engine>(config);
        // The statics outlive a world, so they are reset here and again after the engine is gone;
        // otherwise one queue length could carry state into the next. The flag and the queue are
        // set after the reset for the same reason.
        KVSDK::KVRuntime::resetStatics();
        KVSDK::KVLog::setDebug(false);
        KVSDK::KVStatisManager::Instance().isStartStatis = true;
        KVSDK::KVStatisStorage::saveItems(std::vector<std::string>(static_cast<std::size_t>(queued), kItem));
    }
    ~StatisWorld() {
        engine.reset();
        KVSDK::KVRuntime::resetStatics();
    }
};

// One record (its write included); one item taken off again outside the timing keeps the length.
double recordSeconds(int64_t& iterations) {
    const auto t0 = Clock::now();
    KVSDK::KVStatisManager::postQuorvaneWithType(KVSDK::KVStatisReportType::coinChange, {"a", "b", "c", "d"});
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    uint64_t id = 0;
    // The batch id filled in here is what batchDone needs to close that batch. With 100 queued,
    // the record brings the queue to 101 and this brings it back to 100.
    KVSDK::KVStatisStorage::popItems(1, &id);
    KVSDK::KVStatisStorage::batchDone(id, true);
    ++iterations;
    return s;
}

double writeSeconds(const std::string& text) {
    const auto t0 = Clock::now();
    // A key of its own, so the reference write does not replace the real queue.
    KVSDK::KVStorageManager::setStorage("KVStatis_Bench_Key", text);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Each item is already JSON text and goes in as a string, so its quotes are escaped again in the
// result.
std::string queueText() {
    plat::Json arr = plat::Json::array();
    for (const std::string& s : KVSDK::KVStatisStorage::storedItems())
        arr.push_back(s);
    return plat::dumpJson(arr);
}

void BM_StatisRecord(benchmark::State& state) {
    StatisWorld w(state.range(0));
    // Taken once before timing; it stays representative because recordSeconds restores the queue
    // length.
    const std::string text = queueText();
    double rec = 0, wr = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double r = recordSeconds(n);
        wr += writeSeconds(text);
        rec += r;
        // Only the record counts as iteration time; the reference write and the item's removal do
        // not.
        state.SetIterationTime(r);
    }
    // A ratio of sums over all iterations: 30 ms of records against 24 ms of writes gives 1.25,
    // within the 1.5 target.
    nwbench::reportRatio(state, wr > 0 ? rec / wr : 0, 1.5);
}
BENCHMARK(BM_StatisRecord)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reference alone, with the queue text built before the loop so that encoding it is not timed.
void BM_StatisQueueWrite(benchmark::State& state) {
    StatisWorld w(state.range(0));
    const std::string text = queueText();
    for (auto _ : state)
        state.SetIterationTime(writeSeconds(text));
}
BENCHMARK(BM_StatisQueueWrite)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
