// Loading and indexing the shipped configuration against a bare JSON parse of the same bytes.
#include "core/CfgLoader.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>

#include "BenchRatio.h"

namespace {

// Three benchmarks share one text, read from disk on the first call and kept for the rest of the
// process. The first two each time a single path, a bare parse or a full load, and turn text size
// times iterations into a byte rate. The third runs both paths back to back in each iteration and
// reports the quotient of their summed times.
const std::string& cfgText() {
    static const std::string text = [] {
        std::ifstream in(NW_SOURCE_DIR "/assets/Game/cfg/allCfgDb.json", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

void loadOnce() {
    // Tables and context are new on each call, so no load meets rows left by an earlier one;
    // building and destroying them counts towards the measured time.
    db::AllDbType all;
    db_d::CfgLoadCtx ctx;
    bool ok = CfgLoader::parse(cfgText(), all, ctx);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(all.role_db.get("1001"));
}

void bareOnce() {
    auto j = nlohmann::ordered_json::parse(cfgText());
    benchmark::DoNotOptimize(j);
}

void BM_CfgBareParse(benchmark::State& state) {
    for (auto _ : state)
        bareOnce();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cfgText().size()));
}
BENCHMARK(BM_CfgBareParse);

void BM_CfgLoadAndIndex(benchmark::State& state) {
    for (auto _ : state)
        loadOnce();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cfgText().size()));
}
BENCHMARK(BM_CfgLoadAndIndex);

// Both in one run, alternating; "ratio" is load-and-index time over bare-parse time (target <= 2).
void BM_CfgLoadRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double bare = 0, load = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bareOnce();
        auto t1 = Clock::now();
        loadOnce();
        auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
    }
    // The quotient is of sums, not a mean of per-iteration ratios: 3 s of loading over 2 s of
    // parsing gives 1.5. A zero parse time yields 0 instead of a division by zero.
    nwbench::reportRatio(state, bare > 0 ? load / bare : 0, 2.0);
}
BENCHMARK(BM_CfgLoadRatio);

} // namespace
