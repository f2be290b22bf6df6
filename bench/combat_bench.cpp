// The hit rule and the role step.
// BM_HitRule/N: N hits of a plain weapon's bullet on a monster through the attacking role's
// `attack` (damage from the weapon's cache, a crit draw, the hurt, the feedback checks, the total)
// against BM_HitRuleBare/N, the same steps inline on plain structs (a hash lookup by bullet id,
// the same draw, the subtraction), in the same run; samples alternate which runs first and the
// ratio is the median of the per-sample ratios (target <= 3; no allocation per hit).
// BM_RoleUpdate/N: one step of N roles, each with a plain weapon whose clock runs and five effects
// ticking, against one step of BM_RawBox2DStep's plain Box2D world with N monsters, in the same run
// (target <= 0.5; no allocation per warm frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "battle/DataRole.h"
#include "battle/EntityCycle.h"
#include "battle/GameManager.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/KVMath.h"

namespace {

using nwbench::median;
using nwbench::seconds;

constexpr const char* kAttacker = "8201";
constexpr const char* kWeapon = "8210";
constexpr const char* kTarget = "8213";

// The fixture battle with attacking roles of their own (not stepped by the director).
struct CombatScene {
    nwbench::FixtureBattle fixture{"nightwave-combat-bench"};
    nwtest::BattleFixture* bf = fixture.bf.get();
    std::vector<EntityRole*> roles;
    bool ok = fixture.started;

    CombatScene() { GameManager::setBDamageNumber(false); }
    ~CombatScene() {
        // The battle ends first, as in the game; then the roles of their own go.
        bf->endBattle();
        for (EntityRole* r : roles) {
            if (!r->isDisposed) r->dispose();
            delete r;
        }
    }
    // A role of the attacker row at `at`, not stepped by the director.
    EntityRole* role(plat::Vec2 at) {
        auto* r = new EntityRole();
        r->poolId = "bench";
        r->poolKey = kAttacker;
        r->setBornPosition(at);
        r->init();
        roles.push_back(r);
        return r;
    }
};

// ---- the hit rule ----

struct HitScene : CombatScene {
    EntityRole* attacker = nullptr;
    EntityWeapon* weapon = nullptr;
    EntityRole* target = nullptr;
    EntityBullet* bullet = nullptr;

    HitScene() {
        if (!ok) return;
        attacker = role({-3, 2});
        attacker->roleData->critRate = 0.3f;
        weapon = attacker->addWeapon(kWeapon);
        weapon->isShotEnable = false;
        IBattleMonster* m = bf->spawnMonster(kTarget, {0, 2});
        target = m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr;
        if (!weapon || !target) {
            ok = false;
            return;
        }
        bf->frames(2);
        bullet = dynamic_cast<EntityBullet*>(GameManager::Inst->createBullet(
            weapon->bulletTemplateData->bulletId, weapon, weapon->bulletTemplateData.get(), attacker,
            BulletDataResetMode::FromTemplate));
        ok = bullet != nullptr;
        // Hits never kill: the target can take every hit of a run.
        target->roleData->maxHp = 1e30f;
        target->setCurHp(1e30f);
    }
    void hits(int n) {
        for (int i = 0; i < n; ++i)
            attacker->attack(target, bullet);
    }
};

// The same steps on plain records.
struct BareHits {
    struct Shooter {
        std::unordered_map<std::string, float> cache;
        double total = 0;
    };
    struct Role {
        float hp = 1e30f;
        bool kill = false;
        bool dead = false;
    };
    Shooter shooter;
    Role target;
    std::string bulletId;
    float critRate = 0.3f, critDamage = 2, killRate = 0;

    explicit BareHits(const std::string& id, float damage) : bulletId(id) { shooter.cache[id] = damage; }
    void hits(int n) {
        for (int i = 0; i < n; ++i) {
            if (target.kill && killRate > 0 && killRate >= KVMath::random()) {
                target.dead = true;
                continue;
            }
            float damage = shooter.cache.find(bulletId)->second;
            if (critRate > 0 && critRate >= KVMath::random()) damage *= critDamage;
            target.hp -= damage;
            if (target.hp <= 0) target.dead = true;
            shooter.total += damage;
        }
        benchmark::DoNotOptimize(target);
    }
};

void BM_HitRule(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kSamples = 21;
    std::vector<double> ratios, rule, bare;
    int64_t allocs = -1;
    for (auto _ : state) {
        HitScene s;
        if (!s.ok) {
            state.SkipWithError("the fixture battle did not start with its roles");
            return;
        }
        BareHits b(s.bullet->bulletId, s.weapon->getBulletDamage(s.bullet->bulletId));
        s.hits(n);
        b.hits(n);
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return seconds([&] { s.hits(n); }); },
            [&] { return seconds([&] { b.hits(n); }); });
        rule = p.measured;
        bare = p.reference;
        ratios = p.ratios;
        // The fewest allocations of a few batches: other engine threads allocate now and then.
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope scope;
            s.hits(n);
            if (allocs < 0 || scope.count() < allocs) allocs = scope.count();
        }
    }
    state.counters["rule_us"] = median(rule) * 1e6;
    state.counters["bare_us"] = median(bare) * 1e6;
    state.counters["allocs_per_hit"] = static_cast<double>(allocs) / n;
    if (allocs > 0) {
        state.SkipWithError("the hit rule allocates");
        return;
    }
    nwbench::reportRatio(state, median(ratios), 3.0);
}
BENCHMARK(BM_HitRule)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reference alone: the same hits on plain records.
void BM_HitRuleBare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BareHits b("8201", 10);
    for (auto _ : state)
        b.hits(n);
}
BENCHMARK(BM_HitRuleBare)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- the role step ----

using nwbench::kFrameDt;

struct RoleScene : CombatScene {
    explicit RoleScene(int n) {
        if (!ok) return;
        for (int i = 0; i < n; ++i) {
            // Far from every monster: the weapons' clocks run and find nothing to shoot.
            EntityRole* r =
                role({-40.0f - static_cast<float>(i % 100) * 0.5f, static_cast<float>(i / 100) * 0.5f});
            if (!r->addWeapon(kWeapon)) {
                ok = false;
                return;
            }
        }
        // The views bind once their template has come.
        bf->framesUntil(
            [this] {
                return std::all_of(roles.begin(), roles.end(), [](EntityRole* r) { return r->bLoaded; });
            },
            120);
        for (EntityRole* r : roles) {
            if (!r->fireBuff) {
                ok = false;
                return;
            }
            for (EntityBuff* b : {r->fireBuff.get(), r->eleBuff.get(), r->coldBuff.get(), r->frozenBuff.get(),
                                  r->smallBuff.get()}) {
                b->lifeCount = 1 << 30;
                b->start();
            }
        }
        frame();
    }
    void frame() {
        for (EntityRole* r : roles)
            r->Update(kFrameDt);
    }
};

void BM_RoleUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kSamples = 11;
    constexpr int kFrames = 5;
    std::vector<double> ratios, step, raw;
    double allocsPerFrame = -1;
    for (auto _ : state) {
        RoleScene s(n);
        if (!s.ok) {
            state.SkipWithError("the roles did not come up with their weapons and effects");
            return;
        }
        // The plain world of the battle benchmark: as many monsters around the hero.
        nwbench::RawBattle w(n, s.fixture.heroPosition(), nwbench::FixtureBattle::monsterSpeed());
        for (int f = 0; f < 10; ++f) {
            s.frame();
            w.frame();
        }
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return nwbench::frameSeconds(s, kFrames); },
            [&] { return nwbench::frameSeconds(w, kFrames); });
        step = p.measured;
        raw = p.reference;
        ratios = p.ratios;
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope scope;
            for (int f = 0; f < kFrames; ++f)
                s.frame();
            const double per = static_cast<double>(scope.count()) / kFrames;
            if (allocsPerFrame < 0 || per < allocsPerFrame) allocsPerFrame = per;
        }
    }
    state.counters["roles_ms"] = median(step) * 1e3;
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    if (allocsPerFrame > 0) {
        state.SkipWithError("the role step allocates");
        return;
    }
    nwbench::reportRatio(state, median(ratios), 0.5);
}
BENCHMARK(BM_RoleUpdate)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
