// A coin pickup through the bag (pooled event, one listener, the save) against the bare work it
// cannot avoid: the same map update and the same JSON encoding into a reused buffer. The ratio is
// measured in one run, interleaved; heap allocations per pickup are counted once warm.
#include <benchmark/benchmark.h>

#include <any>
#include <chrono>
#include <string>

#include "AllocCounter.h"
#include "BenchRatio.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "progression/mAutoIncreaseItem.h"
#include "progression/mItem.h"

namespace {

constexpr int kBatch = 64;

// An engine with the shipped tables, a new save record (as a first launch makes it: age, version
// and side files first) and the two modules started.
struct Bag {
    plat::Engine engine;
    plat::SceneObject* root = nullptr;
    long seen = 0;

    Bag() {
        FileRecord::record = FileRecord::Record{{FileRecord::RECORD_AGE_KEY, "0"},
                                                {FileRecord::RECORD_VERSION_KEY, FileRecord::RECORD_VERSION},
                                                {FileRecord::RECORD_FILES_KEY, ""}};
        CfgLoader::reset();
        CfgLoader::initFromFile(NW_SOURCE_DIR "/assets/Game/cfg/allCfgDb.json");
        root = engine.world().createObject("Main");
        root->addComponent<mItem>();
        root->addComponent<mAutoIncreaseItem>();
        engine.frame(1.0 / 60.0);
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [this](const std::any& a) {
            seen += std::any_cast<ItemChangeEvent*>(a)->changeCount;
        });
    }
    ~Bag() { CfgLoader::reset(); }
};

double itemAddBatchNs(mItem& bag) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        bag.addItem(ITEM_ID::COIN, 1, ITEM_CHANGE_REASON::NONE);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

struct BareBag {
    mItem::Bag bag;
    std::string buf;
    explicit BareBag(const mItem::Bag& from) : bag(from) {}
};

double bareBatchNs(BareBag& b) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
        RecoreItemInfo* info = b.bag.get(ITEM_ID::COIN);
        *info = RecoreItemInfo{info->amount + 1, false};
        mItem::encodeBag(b.bag, b.buf);
        benchmark::DoNotOptimize(b.buf.data());
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ItemAdd(benchmark::State& state) {
    Bag b;
    mItem& bag = *mItem::Inst;
    BareBag bare(bag.getAllItemInBag());
    itemAddBatchNs(bag); // warms the pool, the buffers and the record
    bareBatchNs(bare);
    double addNs = 0, bareNs = 0;
    long allocs = 0, adds = 0;
    for (auto _ : state) {
        nwbench::AllocScope scope;
        addNs += itemAddBatchNs(bag);
        allocs += scope.count();
        adds += kBatch;
        bareNs += bareBatchNs(bare);
    }
    benchmark::DoNotOptimize(b.seen);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["allocs_per_add"] = adds ? static_cast<double>(allocs) / static_cast<double>(adds) : 0.0;
    nwbench::reportRatio(state, bareNs > 0 ? addNs / bareNs : 0.0, 1.5);
}
BENCHMARK(BM_ItemAdd);

void BM_ItemAddBare(benchmark::State& state) {
    Bag b;
    BareBag bare(mItem::Inst->getAllItemInBag());
    for (auto _ : state)
        bareBatchNs(bare);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ItemAddBare);

} // namespace
