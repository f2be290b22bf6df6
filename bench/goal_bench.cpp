// A battle's goal commit (saving off, every goal owned by a quest) over one goal map of n goals,
// against the bare work it cannot avoid: the same counters and the same done test in a plain
// vector. The ratio is measured in one run, interleaved; heap allocations per commit are counted
// once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BenchRatio.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "progression/mGoal.h"

namespace {

constexpr int kBatch = 64;
constexpr const char* kAction = "KILL_COUNT";

// An engine with the shipped tables plus n goals on one goal map, each registered for a quest.
struct Goals {
    plat::Engine engine;
    plat::SceneObject* root = nullptr;

    explicit Goals(int n) {
        FileRecord::record = FileRecord::Record{};
        CfgLoader::reset();
        CfgLoader::initFromFile(NW_SOURCE_DIR "/assets/Game/cfg/allCfgDb.json");
        root = engine.world().createObject("Main");
        root->addComponent<mGoal>();
        engine.frame(1.0 / 60.0);
        for (int i = 0; i < n; ++i) {
            db_d::goal_db row;
            row.id = "bench_" + std::to_string(i);
            row.actionId = kAction;
            row.targetId = "2004";
            row.type = i % 2 ? "min" : "max";
            row.value = INT_MAX;
            row.bReset = true;
            db::get_goal_db_map().add(row.id, row);
            const GoalUserData owner{GOAL_TYPE::QUEST, "q" + std::to_string(i)};
            mGoal::registerGoal(row.id, &owner);
        }
        mGoal::setEnable(false);
    }
    ~Goals() {
        mGoal::setEnable(true);
        CfgLoader::reset();
    }
};

double commitBatchNs() {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        mGoal::commit(kAction, 1, "2004", GOAL_COMMIT_MODE::ADD);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

struct BareGoal {
    int32_t commits = 0;
    const db_d::goal_db* row = nullptr;
};

std::vector<BareGoal> bareGoals(int n) {
    std::vector<BareGoal> out;
    for (int i = 0; i < n; ++i)
        out.push_back({0, db::get_goal_db_map().get("bench_" + std::to_string(i))});
    return out;
}

double bareBatchNs(std::vector<BareGoal>& goals) {
    const auto t0 = std::chrono::steady_clock::now();
    int flips = 0;
    for (int i = 0; i < kBatch; ++i)
        for (BareGoal& g : goals) {
            const bool was = mGoal::done(g.commits, *g.row);
            const int64_t v = int64_t{g.commits} + 1;
            g.commits = static_cast<int32_t>(v > INT_MAX ? INT_MAX : v);
            flips += mGoal::done(g.commits, *g.row) != was;
        }
    benchmark::DoNotOptimize(flips);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GoalCommit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Goals g(n);
    std::vector<BareGoal> bare = bareGoals(n);
    commitBatchNs(); // warms the id list and the buses
    bareBatchNs(bare);
    double commitNs = 0, bareNs = 0;
    long allocs = 0, commits = 0;
    for (auto _ : state) {
        nwbench::AllocScope scope;
        commitNs += commitBatchNs();
        allocs += scope.count();
        commits += kBatch;
        bareNs += bareBatchNs(bare);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["allocs_per_commit"] =
        commits ? static_cast<double>(allocs) / static_cast<double>(commits) : 0.0;
    nwbench::reportRatio(state, bareNs > 0 ? commitNs / bareNs : 0.0, 3.0);
}
BENCHMARK(BM_GoalCommit)->Arg(16)->Arg(256);

void BM_GoalCommitBare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Goals g(n);
    std::vector<BareGoal> bare = bareGoals(n);
    for (auto _ : state)
        bareBatchNs(bare);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GoalCommitBare)->Arg(16)->Arg(256);

} // namespace
