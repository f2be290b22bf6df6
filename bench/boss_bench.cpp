// The slime's split under load.
// BM_SlimeSplit/N: the frame in which N empty shells of the shipped slime die by hits and split into
// 2N (their template cached): the hits, then one engine frame with the director's step, against
// making 2N plain shipped monsters from warm pools in one frame, in the same run; samples alternate
// which runs first and the ratio is the median of the per-sample ratios (target <= 3 at 64).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "BattleScenes.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "battle/BattleFixture.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/Boss_01.h"
#include "combat/EntityWeapon.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSlime = "5001";
constexpr const char* kPlain = "2001";
constexpr int kSamples = 12;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The shipped library map with its spawners stopped, the field empty and the hero unarmed.
struct SplitScene {
    nwbench::TempDir data{"nightwave-boss-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    bool ok = false;

    SplitScene() {
        engine = nwbench::battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        nwtest::BattleWorld::Options o;
        o.shippedConfig = true;
        if (!bf->setUp(o) || !bf->startBattle("2", "1001")) return;
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        for (plat::Camera* cam : cams)
            cam->setEnabled(false);
        GameManager& g = *GameManager::Inst;
        if (g.monCreater) g.monCreater->stop();
        if (g.monCreaterDayNight) g.monCreaterDayNight->stop();
        if (Hero* h = bf->hero()) {
            h->setLeftInvincibleTime(1e9f);
            std::vector<std::string> ids;
            for (EntityWeapon* w : h->weaponList)
                if (w) ids.push_back(w->getId());
            for (const std::string& id : ids)
                h->removeWeapon(id);
        }
        clear();
        ok = true;
    }
    ~SplitScene() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    SplitScene(const SplitScene&) = delete;
    SplitScene& operator=(const SplitScene&) = delete;

    void frame() {
        bf->frames(1);
        if (GameManager::pauseFlag != 0) GameManager::resume(GameManager::pauseFlag);
    }
    // Everything off the field, the plain monsters back in their pool.
    void clear() {
        GameManager& g = *GameManager::Inst;
        for (IBattleMonster* m : g.monsterList.getList())
            if (auto* s = dynamic_cast<Boss_01*>(&m->entity()); s && !s->isDead) s->dead();
        g.removeAllMonster();
        for (int i = 0; i < 4; ++i)
            frame();
    }
    std::vector<Boss_01*> shells(int n) {
        std::vector<Boss_01*> out;
        for (int i = 0; i < n; ++i) {
            IBattleMonster* m = GameManager::Inst->createBoss(kSlime);
            auto* s = m ? dynamic_cast<Boss_01*>(&m->entity()) : nullptr;
            if (!s) break;
            s->setBossType(Boss_Acid_Type::Empty);
            s->setBornScale(0.5f);
            s->fenLieCount = 5;
            s->setBornPosition(nwbench::monsterStart(i, {0, 0}));
            out.push_back(s);
        }
        frame();
        return out;
    }
};

struct SplitTiming {
    double split = 0, plain = 0, ratio = 0;
    int made = 0;
    bool ok = false;
};

SplitTiming timeSplit(int n) {
    SplitTiming t;
    SplitScene s;
    if (!s.ok) return t;
    // Warm: the template cached, the pools holding 2N plain monsters.
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 2 * n; ++i)
            s.bf->spawnMonster(kPlain, nwbench::monsterStart(i, {0, 0}));
        s.frame();
        s.shells(n);
        s.clear();
    }
    nwbench::PairedSamples p;
    p.run(
        kSamples,
        [&] {
            std::vector<Boss_01*> list = s.shells(n);
            const size_t before = GameManager::Inst->monsterList.getList().size();
            const auto a = Clock::now();
            for (Boss_01* b : list)
                b->hurt(1e9f, 0);
            s.frame();
            const auto b = Clock::now();
            t.made = static_cast<int>(GameManager::Inst->monsterList.getList().size() - before) + n;
            s.clear();
            return seconds(a, b);
        },
        [&] {
            const auto a = Clock::now();
            for (int i = 0; i < 2 * n; ++i)
                s.bf->spawnMonster(kPlain, nwbench::monsterStart(i, {0, 0}));
            s.frame();
            const auto b = Clock::now();
            s.clear();
            return seconds(a, b);
        });
    t.split = nwbench::median(p.measured);
    t.plain = nwbench::median(p.reference);
    t.ratio = nwbench::median(p.ratios);
    t.ok = true;
    return t;
}

void BM_SlimeSplit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SplitTiming t;
    for (auto _ : state)
        t = timeSplit(n);
    if (!t.ok) {
        state.SkipWithError("the shipped library battle did not start");
        return;
    }
    state.counters["shells"] = n;
    state.counters["children"] = t.made;
    state.counters["split_ms"] = t.split * 1e3;
    state.counters["plain_ms"] = t.plain * 1e3;
    nwbench::reportRatio(state, t.ratio, 3.0);
}
BENCHMARK(BM_SlimeSplit)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
