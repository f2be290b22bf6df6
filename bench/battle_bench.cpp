// The battle director's hot paths.
// BM_FindNearestMonster/N: searches for the nearest 1 and the nearest 5 monsters within radius 600
// around the hero among N monsters with views under one layer, against a plain pass over the same
// monsters' positions keeping the nearest ones, in the same run; samples alternate which runs
// first and the ratio reported is the median of the per-sample ratios (target <= 3).
// BM_BattleStep/N: one engine frame of the fixture battle (the hero, N monsters following it, N/2
// drops, physics, headless so no camera drawing) against BM_RawBox2DStep/N, a plain Box2D world
// with the same circles, the same follow velocities and so the same contacts, in the same run
// (target <= 1.5 at 5000 and 10000; no allocation per warm frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "UpdateScene.h"
#include "battle/BattleFixture.h"
#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "core/KVMath.h"
#include "core/db.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

using nwbench::BattleScene;
using nwbench::frameSeconds;
using nwbench::kFrameDt;
using nwbench::median;
using nwbench::RawBattle;

using Clock = std::chrono::steady_clock;

// A monster as the finder sees it: a body whose view sits under the monster layer.
class SearchMonster : public IBattleMonster {
  public:
    EntityBase body;
    EntityBase& entity() override { return body; }
    bool autoRemove() const override { return body.autoRemove(); }
    RoleType roleType() const override { return RoleType::Enemy; }
    bool isInvisible() const override { return false; }
    int showInvisibleFlag() const override { return 0; }
    void setShowInvisibleFlag(int) override {}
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

constexpr int kStepWarmup = 30;
constexpr int kStepSamples = 11;
constexpr int kFramesPerStepSample = 5;

void BM_BattleStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> battle, raw, ratios;
    double allocsPerFrame = -1;
    int drops = 0;
    for (auto _ : state) {
        BattleScene b(n);
        if (!b.ok) {
            state.SkipWithError("the fixture battle did not start with its monsters");
            return;
        }
        drops = b.drops;
        RawBattle r(n, b.hero, b.speed);
        frameSeconds(b, kStepWarmup);
        frameSeconds(r, kStepWarmup);
        b2World& facadeWorld = plat::Physics2D::get().b2();
        nwbench::PairedSamples p;
        p.run(
            kStepSamples, [&] { return frameSeconds(b, kFramesPerStepSample); },
            [&] { return frameSeconds(r, kFramesPerStepSample); },
            [&] { r.takeOver(facadeWorld, GameManager::Inst->hero->entity().position()); });
        battle.insert(battle.end(), p.measured.begin(), p.measured.end());
        raw.insert(raw.end(), p.reference.begin(), p.reference.end());
        ratios.insert(ratios.end(), p.ratios.begin(), p.ratios.end());
        // The quietest of a few batches: other engine threads allocate now and then.
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope allocs;
            frameSeconds(b, kFramesPerStepSample);
            const double per = static_cast<double>(allocs.count()) / kFramesPerStepSample;
            if (allocsPerFrame < 0 || per < allocsPerFrame) allocsPerFrame = per;
        }
        state.counters["raw_contacts"] = r.contacts();
        int touching = 0, bodies = 0;
        for (const b2Contact* k = facadeWorld.GetContactList(); k; k = k->GetNext())
            if (k->IsTouching()) ++touching;
        for (const b2Body* bd = facadeWorld.GetBodyList(); bd; bd = bd->GetNext())
            ++bodies;
        state.counters["battle_contacts"] = touching;
        state.counters["battle_bodies"] = bodies;
        state.counters["raw_bodies"] = r.world.GetBodyCount();
        state.counters["battle_pairs"] = facadeWorld.GetContactCount();
        state.counters["raw_pairs"] = r.world.GetContactCount();
    }
    const double ratio = median(ratios);
    state.counters["battle_ms"] = median(battle) * 1e3;
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["drops"] = drops;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["ratio_vs_raw"] = ratio;
    if (n >= 5000)
        nwbench::reportRatio(state, ratio, 1.5);
    else
        state.SetLabel("no ratio target below 5000");
}
BENCHMARK(BM_BattleStep)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The plain Box2D world alone: its frame time at each size.
void BM_RawBox2DStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RawBattle r(n, {0, 0}, 1.5f);
    frameSeconds(r, kStepWarmup);
    for (auto _ : state)
        r.frame();
    state.counters["contacts"] = r.contacts();
}
BENCHMARK(BM_RawBox2DStep)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
