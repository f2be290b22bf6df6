// The monster pass and the spawner churn.
// BM_MonsterPass/N: the director's monster pass alone (`monsterList.DoForeach()`) over N monsters
// made by the director's factory following the hero, against BM_RawBox2DStep's plain Box2D world of
// as many bodies, in the same run; samples alternate which runs first and the ratio is the median
// of the per-sample ratios (target <= 0.5 at 10000). Between two passes the engine steps its
// frame (physics and all) untimed; the director's own step stays off so each frame has one pass.
// BM_SpawnerChurn/N: at the live limit (`max_random_mon_count` = N), 1 % of the monsters die each
// frame and the director's wave spawner replaces them through its items, the pools and the
// factory; the wave spawner's step plus the pass against BM_MonsterPass/N (target <= 1.2), and the
// heap allocations of a warm frame (kills, spawner, pass) counted (target 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "battle/BattleFixture.h"
#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "core/db.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"

namespace {

using nwbench::frameSeconds;
using nwbench::kFrameDt;
using nwbench::median;
using nwbench::RawBattle;
using Clock = std::chrono::steady_clock;

// The bench's own level for the fixture map: one wave that never ends by kills.
constexpr int kNeverEnds = 1000000000;
constexpr const char* kQuietWave = "bench_quiet";
constexpr const char* kChurnWave = "bench_churn";

// The fixture map's level replaced by one wave of `rows` rows, each one monster of the fixture
// row per step for ever (no rows: a wave that spawns nothing).
void useBenchLevel(int rows) {
    const std::string map = nwtest::kBattleMap;
    const char* waveId = rows > 0 ? kChurnWave : kQuietWave;
    db_d::level_db level{};
    level.id = map;
    level.idx = 1;
    level.finishCount = kNeverEnds;
    level.waveId = waveId;
    level.deltaTime = 0;
    db_d::level_db_id_arr levels;
    levels.add(level);
    db::get_level_db_map().set(map, std::move(levels));
    db_d::monster_wave_db_id_arr waves;
    for (int i = 0; i < rows; ++i) {
        db_d::monster_wave_db w{};
        w.id = waveId;
        w.idx = i + 1;
        w.startTime = 0;
        w.monsterIdList = {nwtest::kBattleMonster};
        w.count = kNeverEnds;
        w.deltaTime = 0;
        w.type = 0;
        waves.add(w);
    }
    db::get_monster_wave_db_map().set(waveId, std::move(waves));
}

// The fixture battle with the bench level, cameras off, the director's own step held so the
// bench runs the pass itself.
struct MonsterScene {
    nwbench::TempDir data{"nightwave-monster-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    plat::Vec2 hero{0, 0};
    float speed = 0;
    bool ok = false;
    // The crowd the rectangles are grown for.
    int crowd = 0;

    MonsterScene(int churnRows, int crowdSize) : crowd(crowdSize) {
        engine = nwbench::battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        if (!bf->setUp()) return;
        useBenchLevel(churnRows);
        if (!bf->startBattle(nwtest::kBattleMap, nwtest::kBattleHero)) return;
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        for (plat::Camera* cam : cams)
            cam->setEnabled(false);
        hero = GameManager::Inst->hero->entity().position();
        speed = nwbench::FixtureBattle::monsterSpeed();
        // The director's frame step stays out; physics and the rest of the engine go on.
        GameManager::isStart = false;
        ok = true;
    }
    ~MonsterScene() {
        GameManager::isStart = true;
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    MonsterScene(const MonsterScene&) = delete;
    MonsterScene& operator=(const MonsterScene&) = delete;

    GameManager& gm() { return *GameManager::Inst; }
    // n monsters through the factory, following the hero from a disc around it.
    int spawn(int n) {
        CreateItem item;
        item.monsterId = nwtest::kBattleMonster;
        item.count = 1;
        item.monsterType = MonsterMoveType::Follow;
        item.startPos.assign(2, 0.0f);
        const int before = gm().monsterList.Count();
        for (int i = 0; i < n; ++i) {
            const plat::Vec2 d = nwbench::monsterStart(i, hero) - hero;
            item.startPos[0] = d.x;
            item.startPos[1] = d.y;
            gm().createMonster(item, MonsterCreateFrom::Wave);
        }
        return gm().monsterList.Count() - before;
    }
    // The map's monster rectangles grown round the whole crowd: monsters come in from beyond it
    // and none counts as off screen (a crowd this size is far larger than the view).
    void growMonsterRects() {
        const float half = 0.45f * plat::fsqrt(static_cast<float>(crowd) + 4.0f) + 5.0f;
        const plat::Rect r{GameMap::center.x - half, GameMap::center.y - half, 2 * half, 2 * half};
        GameMap::screenMonsterCreateOutSide = r;
        GameMap::screenMonsterOutSide = r;
    }
    void pass() {
        growMonsterRects();
        GameManager::deltaTime = kFrameDt;
        gm().monsterList.DoForeach();
    }
    void spawnerStep() {
        growMonsterRects();
        if (gm().monCreater) gm().monCreater->update(kFrameDt);
    }
    void engineFrame() { engine->frame(kFrameDt); }
    // One frame as the director runs it for monsters: the pass, then the engine's frame.
    void frame() {
        pass();
        engineFrame();
    }
    void takeOver(RawBattle& raw) {
        raw.takeOver(plat::Physics2D::get().b2(), GameManager::Inst->hero->entity().position());
    }
};

constexpr int kPassWarmup = 30;
constexpr int kPassSamples = 11;
constexpr int kFramesPerSample = 5;

template <class F> double timed(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct PassTiming {
    double pass = 0, raw = 0, ratio = 0;
    double allocsPerPass = -1;
    int monsters = 0;
    bool ok = false;
};

// The pass over n monsters and the raw step of as many bodies, paired.
PassTiming timePass(int n) {
    PassTiming t;
    MonsterScene s(0, n);
    if (!s.ok) return t;
    t.monsters = s.spawn(n);
    if (t.monsters != n) return t;
    RawBattle r(n, s.hero, s.speed);
    frameSeconds(s, kPassWarmup);
    frameSeconds(r, kPassWarmup);
    nwbench::PairedSamples p;
    p.run(
        kPassSamples,
        [&] {
            double sum = 0;
            for (int f = 0; f < kFramesPerSample; ++f) {
                sum += timed([&] { s.pass(); });
                s.engineFrame();
            }
            return sum / kFramesPerSample;
        },
        [&] { return frameSeconds(r, kFramesPerSample); }, [&] { s.takeOver(r); });
    // The quietest of a few passes: other engine threads allocate now and then.
    for (int k = 0; k < 4; ++k) {
        nwbench::AllocScope allocs;
        s.pass();
        const double got = static_cast<double>(allocs.count());
        if (t.allocsPerPass < 0 || got < t.allocsPerPass) t.allocsPerPass = got;
        s.engineFrame();
    }
    t.pass = median(p.measured);
    t.raw = median(p.reference);
    t.ratio = median(p.ratios);
    t.ok = true;
    return t;
}

// The pass timings of this run by size, for the churn's ratio.
std::map<int, PassTiming>& passRuns() {
    static std::map<int, PassTiming> runs;
    return runs;
}

void BM_MonsterPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PassTiming t;
    for (auto _ : state)
        t = timePass(n);
    if (!t.ok) {
        state.SkipWithError("the fixture battle did not start with its monsters");
        return;
    }
    passRuns()[n] = t;
    state.counters["monsters"] = t.monsters;
    state.counters["pass_ms"] = t.pass * 1e3;
    state.counters["raw_ms"] = t.raw * 1e3;
    state.counters["ns_per_monster"] = t.pass * 1e9 / n;
    state.counters["allocs_per_pass"] = t.allocsPerPass;
    state.counters["ratio_vs_raw"] = t.ratio;
    if (n >= 10000)
        nwbench::reportRatio(state, t.ratio, 0.5);
    else
        state.SetLabel(fmt::format("ratio {:.3f}; the target is at 10000", t.ratio));
}
BENCHMARK(BM_MonsterPass)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The churn: 1 % of the limit per frame; kills go to the oldest living monsters first.
struct ChurnScene : MonsterScene {
    int limit;
    int perFrame;
    size_t cursor = 0;
    int64_t kills = 0;

    explicit ChurnScene(int n) : MonsterScene(std::max(1, n / 100), n), limit(n), perFrame(std::max(1, n / 100)) {
        if (!ok) return;
        ok = gm().monCreater != nullptr;
        GameManager::max_random_mon_count = limit;
    }
    // Up to perFrame living, loaded monsters die.
    void kill() {
        std::vector<IBattleMonster*>& list = gm().monsterList.getList();
        int done = 0;
        for (size_t k = 0; k < list.size() && done < perFrame; ++k) {
            IBattleMonster* m = list[(cursor + k) % list.size()];
            EntityBase& e = m->entity();
            if (e.isDead || !e.bLoaded || m->autoRemove()) continue;
            m->dead();
            ++done;
        }
        if (!list.empty()) cursor = (cursor + static_cast<size_t>(perFrame)) % list.size();
        kills += done;
    }
    void churn() {
        spawnerStep();
        pass();
    }
    void frame() {
        kill();
        churn();
        engineFrame();
    }
    // Fills up to the limit without kills (at most `maxFrames` frames).
    bool fill(int maxFrames) {
        for (int f = 0; f < maxFrames; ++f) {
            if (GameManager::totalMonsterCount >= limit) return true;
            spawnerStep();
            pass();
            engineFrame();
        }
        return GameManager::totalMonsterCount >= limit;
    }
};

// Past the dead time, so the pools hold what each frame returns and takes.
constexpr int kChurnWarmup = 120;

void BM_SpawnerChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> churn, spawnerParts;
    double allocsPerFrame = -1, allocsPerEngineFrame = -1, allocsByKills = 0;
    int live = 0, listed = 0;
    int64_t kills = 0;
    for (auto _ : state) {
        if (!passRuns().count(n)) {
            const PassTiming p = timePass(n);
            if (p.ok) passRuns()[n] = p;
        }
        ChurnScene s(n);
        if (!s.ok) {
            state.SkipWithError("the fixture battle did not start with a wave spawner");
            return;
        }
        if (!s.fill(n)) {
            state.SkipWithError("the wave spawner did not reach the live limit");
            return;
        }
        frameSeconds(s, kChurnWarmup);
        const int64_t killsBefore = s.kills;
        for (int k = 0; k < kPassSamples; ++k) {
            double sum = 0, spawner = 0;
            for (int f = 0; f < kFramesPerSample; ++f) {
                s.kill();
                const auto t0 = Clock::now();
                s.spawnerStep();
                const auto t1 = Clock::now();
                s.pass();
                const auto t2 = Clock::now();
                sum += std::chrono::duration<double>(t2 - t0).count();
                spawner += std::chrono::duration<double>(t1 - t0).count();
                s.engineFrame();
            }
            churn.push_back(sum / kFramesPerSample);
            spawnerParts.push_back(spawner / kFramesPerSample);
        }
        kills = s.kills - killsBefore;
        // The quietest of a few frames: other engine threads allocate now and then. The kills
        // and the spawner with the pass are counted apart too.
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope allocs;
            s.kill();
            const int64_t byKills = allocs.count();
            s.churn();
            const double got = static_cast<double>(allocs.count());
            if (allocsPerFrame < 0 || got < allocsPerFrame) {
                allocsPerFrame = got;
                allocsByKills = static_cast<double>(byKills);
            }
            s.engineFrame();
        }
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope allocs;
            s.frame();
            const double got = static_cast<double>(allocs.count());
            if (allocsPerEngineFrame < 0 || got < allocsPerEngineFrame) allocsPerEngineFrame = got;
        }
        live = GameManager::totalMonsterCount;
        listed = s.gm().monsterList.Count();
    }
    const double churnTime = median(churn);
    state.counters["churn_ms"] = churnTime * 1e3;
    state.counters["spawner_ms"] = median(spawnerParts) * 1e3;
    state.counters["live"] = live;
    state.counters["listed"] = listed;
    state.counters["kills_per_frame"] =
        static_cast<double>(kills) / static_cast<double>(kPassSamples * kFramesPerSample);
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["allocs_by_kills"] = allocsByKills;
    state.counters["allocs_by_spawner_and_pass"] = allocsPerFrame - allocsByKills;
    state.counters["allocs_per_engine_frame"] = allocsPerEngineFrame;
    auto it = passRuns().find(n);
    if (it == passRuns().end()) {
        state.SkipWithError("no monster pass of this size to compare with");
        return;
    }
    const double ratio = churnTime / it->second.pass;
    state.counters["pass_ms"] = it->second.pass * 1e3;
    state.counters["ratio_vs_pass"] = ratio;
    nwbench::reportRatio(state, ratio, 1.2);
    state.SetLabel(fmt::format("ratio {:.3f} {} 1.20: target {}; allocs per frame {} (target 0)", ratio,
                               ratio <= 1.2 ? "<=" : ">", ratio <= 1.2 ? "met" : "missed", allocsPerFrame));
}
BENCHMARK(BM_SpawnerChurn)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
