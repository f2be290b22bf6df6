// The tower-defence step with reveal and cold towers over a crowd, against the same step without
// them in the same run: the towers scan on their timers, so they add little, and their pass
// allocates nothing once warm.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "battle/EntityTower.h"
#include "battle/GameMap.h"
#include "combat/Monster.h"

namespace {

using nwbench::Clock;
using nwbench::kFrameDt;

constexpr const char* kTowerMap = "7100";
constexpr const char* kCrowdMonster = "7150";

// A battle scene with a ring of towers around the hero and a standing crowd. ok turns true only at
// the end of the constructor, so a failed start or a missing tower leaves it false, and callers
// must check it before running frames.
struct TowerScene {
    nwbench::TempDir data{"nightwave-tower-bench"};
    // The fixture is built on the engine and the engine on data, so they are torn down in the
    // opposite order. data is declared first and therefore destroyed last, after the destructor
    // body has released the other two.
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    std::vector<EntityBase*> towers;
    bool ok = false;

    TowerScene(int towerCount, int crowd) {
        engine = nwbench::battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        if (!bf->setUp() || !bf->startBattle(kTowerMap, nwtest::kBattleHero)) return;
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        // The cameras are gathered first and disabled afterwards, so nothing is switched while
        // forEach is still walking the world.
        for (plat::Camera* cam : cams)
            cam->setEnabled(false);
        GameManager& gm = *GameManager::Inst;
        const plat::Vec2 hero = gm.hero->entity().position();
        // The monster bounds grow with the square root of the crowd. For 5000 monsters half is
        // 0.45 * 70.7 + 5, about 36.8, so the square is about 73.7 units wide.
        const float half = 0.45f * plat::fsqrt(static_cast<float>(crowd) + 4.0f) + 5.0f;
        const plat::Rect r{GameMap::center.x - half, GameMap::center.y - half, 2 * half, 2 * half};
        GameMap::screenMonsterCreateOutSide = r;
        GameMap::screenMonsterOutSide = r;
        for (int i = 0; i < crowd; ++i) {
            IBattleMonster* m = bf->spawnMonster(kCrowdMonster, nwbench::monsterStart(i, hero));
            // A spawn may return null. It is passed over here and shows up in the count that sets
            // ok.
            if (m) m->setMoveType(MonsterMoveType::None, {});
        }
        for (int i = 0; i < towerCount; ++i) {
            // Towers stand at equal angles, 6 units from the hero. With 10 towers the step is 36
            // degrees, and even and odd indices alternate between the two tower ids, giving five
            // of each.
            const float a = static_cast<float>(i) * 2 * plat::PI / static_cast<float>(towerCount);
            EntityTower* t = gm.createTower(i % 2 ? "7112" : "7114");
            if (!t) return;
            t->setBornPosition(hero + plat::Vec2{plat::fcos(a), plat::fsin(a)} * 6.0f);
            towers.push_back(t);
        }
        ok = gm.monsterList.Count() >= crowd;
    }
    ~TowerScene() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    TowerScene(const TowerScene&) = delete;
    TowerScene& operator=(const TowerScene&) = delete;

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(kFrameDt);
    }
    // The towers in or out of the director's building list.
    void withTowers(bool on) {
        // Looking each tower up first keeps it in the list at most once, so repeated calls with
        // the same flag change nothing. Erasing drops only the pointer; the tower stays in the
        // scene.
        std::vector<EntityBase*>& list = GameManager::Inst->buildingList;
        for (EntityBase* t : towers) {
            auto it = std::find(list.begin(), list.end(), t);
            if (on && it == list.end()) list.push_back(t);
            if (!on && it != list.end()) list.erase(it);
        }
    }
};

template <class F> double timed(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_TowerScan(benchmark::State& state) {
    const int towerCount = static_cast<int>(state.range(0));
    const int crowd = static_cast<int>(state.range(1));
    // An allocs value of -1 means not measured yet, so the first pass always replaces it.
    double ratio = 0, withMs = 0, withoutMs = 0, allocs = -1;
    bool ok = false;
    for (auto _ : state) {
        TowerScene s(towerCount, crowd);
        if (!s.ok) break;
        s.frames(30);
        constexpr int kFrames = 12;
        nwbench::PairedSamples p;
        p.run(
            9,
            [&] {
                // Each side sets the building list itself, outside the timed part, so neither
                // relies on what ran before it. The result is seconds per frame.
                s.withTowers(true);
                return timed([&] { s.frames(kFrames); }) / kFrames;
            },
            [&] {
                s.withTowers(false);
                return timed([&] { s.frames(kFrames); }) / kFrames;
            });
        // The towers' own pass, warm: the quietest of a few.
        s.withTowers(true);
        // Update is called on the towers directly, so allocations made by the crowd or the rest of
        // the frame are not counted. The lowest count wins: passes of 3, 0 and 2 would report 0.
        for (int k = 0; k < 6; ++k) {
            nwbench::AllocScope scope;
            for (EntityBase* t : s.towers)
                t->Update(kFrameDt);
            const double got = static_cast<double>(scope.count());
            if (allocs < 0 || got < allocs) allocs = got;
        }
        // This is the median of the paired ratios, not withMs / withoutMs, so the three reported
        // figures need not divide exactly.
        ratio = nwbench::median(p.ratios);
        withMs = nwbench::median(p.measured) * 1e3;
        withoutMs = nwbench::median(p.reference) * 1e3;
        ok = true;
    }
    if (!ok) {
        state.SkipWithError("the tower-defence fixture battle did not start with its crowd");
        return;
    }
    state.counters["with_towers_ms"] = withMs;
    state.counters["without_towers_ms"] = withoutMs;
    state.counters["tower_pass_allocs"] = allocs;
    nwbench::reportRatio(state, ratio, 1.15);
}
BENCHMARK(BM_TowerScan)->Args({10, 5000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
