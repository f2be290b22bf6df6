// The battle director's hot paths.
// BM_FindNearestMonster/N: searches for the nearest 1 and the nearest 5 monsters within radius 600
// around the hero among N monsters with views under one layer, against a plain pass over the same
// monsters' positions keeping the nearest ones, in the same run; samples alternate which runs
// first and the ratio reported is the median of the per-sample ratios (target <= 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "UpdateScene.h"
#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "core/KVMath.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A monster as the finder sees it: a body whose view sits under the monster layer.
class SearchMonster : public IBattleMonster {
  public:
    EntityBase body;
    EntityBase& entity() override { return body; }
    bool autoRemove() const override { return body.autoRemove(); }
    RoleType roleType() const override { return RoleType::Enemy; }
    bool isInvisible() const override { return false; }
    int showInvisibleFlag() const override { return 0; }
    const db_d::role_db* roleDb() const override { return nullptr; }
    MonsterCreateFrom createFrom() const override { return MonsterCreateFrom::Wave; }
    void setCreateFrom(MonsterCreateFrom) override {}
    MonsterMoveType moveType() const override { return MonsterMoveType::Follow; }
    void setMoveType(MonsterMoveType, plat::Vec2) override {}
    bool destoryWhenRemove() const override { return false; }
    void dead() override {}
    void remove(float) override {}
    void burn(float) override {}
    void checkMonsterWave(int) override {}
    void Update(float) override {}
};

struct SearchScene {
    static constexpr float kRadius = 600;
    nwbench::TempDir data{"nightwave-finder-bench"};
    plat::Engine engine;
    GameManager director;
    std::vector<std::unique_ptr<SearchMonster>> monsters;
    std::vector<IBattleMonster*> out;
    plat::Vec2 hero{0.25f, -0.5f};
    size_t found = 0;

    explicit SearchScene(int n) : engine(nwbench::headlessConfig(data)) {
        plat::SceneObject* layer = engine.world().createObject("Monster");
        layer->transform().setPosition(plat::Vec3{0, 0, 0});
        // Around the hero, a quarter or so within the search's reach.
        for (int i = 0; i < n; ++i) {
            auto m = std::make_unique<SearchMonster>();
            plat::SceneObject* view = engine.world().createObject("m", layer);
            const plat::Vec2 at =
                hero + KVMath::randomOnUnitCircle() * (20.0f * plat::fsqrt(KVMath::random()));
            view->transform().setPosition(plat::Vec3{at.x, at.y, 0});
            m->body.gameObject = view->ref();
            director.monsterList.Add(m.get());
            monsters.push_back(std::move(m));
        }
        out.reserve(8);
    }
    ~SearchScene() {
        for (auto& m : monsters)
            m->body.gameObject.reset();
    }
    void search() {
        director.findNearestMonster(hero, kRadius, 1, out, nullptr);
        found += out.size();
        director.findNearestMonster(hero, kRadius, 5, out, nullptr);
        found += out.size();
    }
    // The plain pass: every position once, the nearest `count` kept in order.
    void scanFor(int count) {
        std::array<float, 5> best;
        std::array<IBattleMonster*, 5> who{};
        int n = 0;
        for (IBattleMonster* m : director.monsterList.getList()) {
            const plat::Vec2 d = m->entity().position() - hero;
            const float dist = plat::fsqrt(d.x * d.x + d.y * d.y);
            if (dist > kRadius) continue;
            if (n == count && dist >= best[static_cast<size_t>(n - 1)]) continue;
            int k = n < count ? n++ : n - 1;
            while (k > 0 && best[static_cast<size_t>(k - 1)] > dist) {
                best[static_cast<size_t>(k)] = best[static_cast<size_t>(k - 1)];
                who[static_cast<size_t>(k)] = who[static_cast<size_t>(k - 1)];
                --k;
            }
            best[static_cast<size_t>(k)] = dist;
            who[static_cast<size_t>(k)] = m;
        }
        found += static_cast<size_t>(n);
        benchmark::DoNotOptimize(who);
    }
    void scan() {
        scanFor(1);
        scanFor(5);
    }
};

template <class F> double seconds(F&& f, int reps) {
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r)
        f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / reps;
}

struct SearchTiming {
    double search = 0, scan = 0, ratio = 0;
    double allocsPerCall = 0;
};

SearchTiming timeSearches(int n) {
    constexpr int kSamples = 21;
    SearchScene s(n);
    const int reps = std::max(4, 200000 / n);
    seconds([&] { s.search(); }, reps);
    seconds([&] { s.scan(); }, reps);
    std::vector<double> searches, scans, ratios;
    for (int k = 0; k < kSamples; ++k) {
        double a = 0, b = 0;
        if (k % 2 == 0) {
            a = seconds([&] { s.search(); }, reps);
            b = seconds([&] { s.scan(); }, reps);
        } else {
            b = seconds([&] { s.scan(); }, reps);
            a = seconds([&] { s.search(); }, reps);
        }
        searches.push_back(a);
        scans.push_back(b);
        ratios.push_back(a / b);
    }
    // The fewest allocations of a few batches: other engine threads allocate now and then.
    int64_t fewest = -1;
    for (int b = 0; b < 8; ++b) {
        nwbench::AllocScope allocs;
        for (int r = 0; r < reps; ++r)
            s.search();
        if (fewest < 0 || allocs.count() < fewest) fewest = allocs.count();
    }
    SearchTiming t;
    t.search = median(searches);
    t.scan = median(scans);
    t.ratio = median(ratios);
    // Two searches per round.
    t.allocsPerCall = static_cast<double>(fewest) / (2.0 * reps);
    benchmark::DoNotOptimize(s.found);
    return t;
}

void BM_FindNearestMonster(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SearchTiming t;
    SearchTiming at1000;
    for (auto _ : state) {
        t = timeSearches(n);
        if (n > 1000) at1000 = timeSearches(1000);
    }
    // One round is a search for 1 and a search for 5.
    const double nsPerMonster = t.search * 1e9 / (2.0 * n);
    state.counters["search_us"] = t.search * 1e6;
    state.counters["scan_us"] = t.scan * 1e6;
    state.counters["ns_per_monster"] = nsPerMonster;
    state.counters["allocs_per_call"] = t.allocsPerCall;
    state.counters["ratio_vs_scan"] = t.ratio;
    if (n > 1000) {
        const double base = at1000.search * 1e9 / (2.0 * 1000);
        state.counters["ns_per_monster_vs_1000"] = nsPerMonster / base;
    }
    if (t.allocsPerCall > 0) {
        state.SkipWithError("the search allocates");
        return;
    }
    nwbench::reportRatio(state, t.ratio, 3.0);
}
BENCHMARK(BM_FindNearestMonster)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
