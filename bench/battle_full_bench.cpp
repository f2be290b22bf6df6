// BM_BattleStepFull/N: one engine frame of the full battle scene of the shipped content (see
// FullBattleScene.h) with N monsters, headless, no drawing. Against a plain Box2D world with the
// same bodies and contacts (the crowd taken over from the battle), in the same run.
// Counters: ratio_vs_raw (target <= 2.0 at 10000), allocs_per_frame (target 0 once warm),
// bullets, peak_rss_mb (the process's peak resident memory while the battle plays on after the
// timed samples, the reference world gone; target < 200 at 10000).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include <box2d/box2d.h>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "FullBattleScene.h"
#include "battle/GameManager.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"

namespace {

using nwbench::frameSeconds;
using nwbench::FullScene;
using nwbench::median;
using nwbench::peakResidentMb;
using nwbench::RawBattle;

// RawBattle::takeOver restricted to the crowd: the reference's bodies take the places of the
// battle's monster bodies (those of the monsters' layer, carried in each fixture's group index)
// and of the hero, not of bullets or drops, which the plain world would make solid.
// Returns how many crowd bodies it took over.
size_t takeOverCrowd(RawBattle& r, b2World& w, plat::Vec2 heroAt) {
    int32_t monsterLayer = -1;
    for (IBattleMonster* m : GameManager::Inst->monsterList.getList())
        if (m)
            if (plat::SceneObject* v = m->entity().view()) {
                monsterLayer = v->layer();
                break;
            }
    b2Body* heroSrc = RawBattle::nearestDynamic(w, heroAt);
    if (!heroSrc) return 0;
    RawBattle::copy(*heroSrc, *r.hero);
    size_t k = 0;
    for (b2Body* bd = w.GetBodyList(); bd && k < r.bodies.size(); bd = bd->GetNext()) {
        if (bd->GetType() != b2_dynamicBody || bd == heroSrc) continue;
        const b2Fixture* f = bd->GetFixtureList();
        if (!f || f->IsSensor() || f->GetFilterData().groupIndex != monsterLayer) continue;
        // The same circle as well: shipped monsters differ in size.
        b2Fixture* to = r.bodies[k]->GetFixtureList();
        if (f->GetType() == b2Shape::e_circle && to && to->GetType() == b2Shape::e_circle)
            to->GetShape()->m_radius = f->GetShape()->m_radius;
        RawBattle::copy(*bd, *r.bodies[k]);
        const b2Vec2 v = bd->GetLinearVelocity();
        r.dirs[k] = plat::Vec2{v.x, v.y}.normalized();
        ++k;
    }
    r.world.Step(nwbench::kFrameDt, 8, 3);
    return k;
}

constexpr int kWarmup = 60;
constexpr int kSamples = 9;
constexpr int kFramesPerSample = 5;

void BM_BattleStepFull(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> battle, raw, ratios;
    double allocsPerFrame = -1;
    int bullets = 0, drops = 0;
    double peakMb = -1;
    size_t crowd = 0;
    for (auto _ : state) {
        std::optional<nwbench::AllocTraceScope> setupTrace(std::in_place, "setup");
        FullScene b(n);
        if (!b.ok) {
            state.SkipWithError("the shipped battle did not start with its monsters");
            return;
        }
        drops = b.drops;
        frameSeconds(b, kWarmup);
        setupTrace.reset();
        bullets = GameManager::Inst->bulletList.Count();
        {
            RawBattle r(n, b.hero, b.speed);
            frameSeconds(r, kWarmup);
            b2World& facadeWorld = plat::Physics2D::get().b2();
            nwbench::PairedSamples p;
            p.run(
                kSamples, [&] { return frameSeconds(b, kFramesPerSample); },
                [&] { return frameSeconds(r, kFramesPerSample); },
                [&] { crowd = takeOverCrowd(r, facadeWorld, GameManager::Inst->hero->entity().position()); });
            battle.insert(battle.end(), p.measured.begin(), p.measured.end());
            raw.insert(raw.end(), p.reference.begin(), p.reference.end());
            ratios.insert(ratios.end(), p.ratios.begin(), p.ratios.end());
        }
        // The peak from here on is the battle's alone: the reference world is gone and its freed
        // memory handed back.
        nwbench::resetPeakResident();
        // Every warm frame counts, including those of the director's periodic work.
        {
            nwbench::AllocTraceScope trace("frame");
            nwbench::AllocScope allocs;
            constexpr int kCounted = 4 * kFramesPerSample;
            frameSeconds(b, kCounted);
            allocsPerFrame = static_cast<double>(allocs.count()) / kCounted;
        }
        frameSeconds(b, kWarmup);
        peakMb = peakResidentMb();
        state.counters["monsters_left"] = static_cast<double>(GameManager::Inst->monsterList.getList().size());
    }
    const double ratio = median(ratios);
    state.counters["battle_ms"] = median(battle) * 1e3;
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["bullets"] = bullets;
    state.counters["drops"] = drops;
    state.counters["raw_bodies_taken"] = static_cast<double>(crowd);
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["ratio_vs_raw"] = ratio;
    state.counters["peak_rss_mb"] = peakMb;
    if (n >= 10000)
        nwbench::reportRatio(state, ratio, 2.0);
    else
        state.SetLabel("no ratio target below 10000");
}
BENCHMARK(BM_BattleStepFull)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
