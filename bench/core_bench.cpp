// Event dispatch to 100 listeners (immediate and queued), and pooled entities against new/delete of
// the same entity, with the ratio measured in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/KVEventDispatcher.h"
#include "core/PoolManager.h"
#include "core/SimpleFSM.h"

namespace {

constexpr int kListeners = 100;

struct BenchOwner : IEventListener {
    bool isListenerValid() const override { return true; }
};

struct Bus {
    KVEventDispatcher::Dispatcher bus{true};
    std::vector<BenchOwner> owners{kListeners};
    long delivered = 0;
    Bus() {
        for (auto& o : owners)
            bus.RegisterEvent("GAME_ITEM_CHANGE", &o, [this](const std::any&) { ++delivered; });
    }
};

void BM_DispatchEventImm(benchmark::State& state) {
    Bus b;
    for (auto _ : state)
        b.bus.DispatchEventImm("GAME_ITEM_CHANGE", 3);
    benchmark::DoNotOptimize(b.delivered);
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_DispatchEventImm);

// One queued event per frame, delivered by the frame pump.
void BM_DispatchEventQueued(benchmark::State& state) {
    Bus b;
    for (auto _ : state) {
        b.bus.DispatchEvent("GAME_ITEM_CHANGE", 3);
        b.bus.Update();
    }
    benchmark::DoNotOptimize(b.delivered);
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_DispatchEventQueued);

// A battle entity as the pools hold them: an immediate state machine with its states, a few texts
// and lists, set up in init and reset in unuse.
struct BenchEntity : ReuseImp {
    SimpleFSM fsm{true};
    std::string name;
    std::vector<int> skills;
    int objectId = 0;
    float hp = 0;

    void init() override {
        fsm.registerState(
            "Alive", [this](const std::any&) { hp = 100; }, [this](float dt) { hp -= dt; });
        fsm.registerState("Dead", [this](const std::any&) { hp = 0; });
        name = "monster_entity_" + std::to_string(objectId);
        skills.assign(8, 1);
        fsm.setNextState("Alive");
    }
    void reuse() override {
        ++objectId;
        fsm.setNextState("Alive");
    }
    void unuse() override {
        objectId = -1;
        fsm.setNextState("Dead");
    }
};

constexpr int kBatch = 256;

double poolBatchNs(PoolManager& pm, std::vector<BenchEntity*>& live) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        live[static_cast<size_t>(i)] = pm.get<BenchEntity>(PoolId::Monster, "m");
    for (int i = 0; i < kBatch; ++i)
        pm.put(live[static_cast<size_t>(i)]);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

double newDeleteBatchNs(std::vector<BenchEntity*>& live) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
        auto* e = new BenchEntity();
        e->init();
        live[static_cast<size_t>(i)] = e;
    }
    for (int i = 0; i < kBatch; ++i) {
        live[static_cast<size_t>(i)]->dispose();
        delete live[static_cast<size_t>(i)];
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PoolTakeReturn(benchmark::State& state) {
    PoolManager pm;
    pm.registerPool(PoolId::Monster, 1000, true);
    std::vector<BenchEntity*> live(kBatch);
    poolBatchNs(pm, live); // fill the idle queue once
    for (auto _ : state)
        poolBatchNs(pm, live);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PoolTakeReturn);

void BM_NewDelete(benchmark::State& state) {
    std::vector<BenchEntity*> live(kBatch);
    for (auto _ : state)
        newDeleteBatchNs(live);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NewDelete);

// Both in the same run, interleaved; "ratio" = pool time over new/delete time (target <= 1: the pool
// is no slower than making the entity afresh).
void BM_PoolVsNewDeleteRatio(benchmark::State& state) {
    PoolManager pm;
    pm.registerPool(PoolId::Monster, 1000, true);
    std::vector<BenchEntity*> live(kBatch);
    poolBatchNs(pm, live);
    double poolNs = 0, newNs = 0;
    for (auto _ : state) {
        poolNs += poolBatchNs(pm, live);
        newNs += newDeleteBatchNs(live);
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["pool_ns"] = poolNs / n;
    state.counters["new_delete_ns"] = newNs / n;
    nwbench::reportRatio(state, newNs > 0 ? poolNs / newNs : 0, 1.0);
}
BENCHMARK(BM_PoolVsNewDeleteRatio);

} // namespace
