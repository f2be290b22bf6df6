// The bullets' hot paths.
// BM_BulletStep/N: one engine frame of the fixture battle with N monsters following the hero and N
// bullets among them: a third straight and piercing, a third homing on a monster and ending on
// their first hit, a third standing areas that hit every monster inside on a clock. Bullets that
// end are made again in the frame, as weapons would. Against a plain Box2D world of the same
// monster circles and as many moving and standing sensors, in the same run (target <= 1.5 at
// 10000; no heap allocation per warm frame).
// BM_BounceHits/N: a thousand bounce searches (`tanShe`) among N monsters, each bullet having hit
// one monster already, against as many of the director's nearest-monster searches from the same
// points with the same exclusion (target per search <= 1.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "battle/BattleFixture.h"
#include "battle/BattleRoles.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/KVMath.h"
#include "platform/physics/Physics2D.h"

namespace {

using nwbench::frameSeconds;
using nwbench::kFrameDt;
using nwbench::median;
using nwbench::monsterStart;
using nwbench::RawBattle;

// The bench rows (tests/data/battle/Game/cfg/overlays/bench.json).
constexpr const char* kMonster = "9801";
constexpr const char* kStraight = "9801";
constexpr const char* kHoming = "9802";
constexpr const char* kArea = "9803";
constexpr const char* kBounce = "9804";
constexpr float kBulletRadius = 0.15f;
constexpr float kStraightSpeed = 6.0f, kStraightLife = 1.0f;
// Bullets live on the screen: they are born among the monsters of the inner crowd, which lies
// within the bullet bounds at every size (a larger crowd reaches past them).
constexpr int kInnerCrowd = 600;
int innerMonster(int n) {
    return KVMath::random(0, std::min(n, kInnerCrowd) - 1);
}

EntityRole* roleOf(IBattleMonster* m) {
    return m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr;
}

// The fixture battle with n monsters of the bench row around the hero and the bench weapons on the
// hero, none of them firing on its own.
struct BulletBattle {
    nwbench::FixtureBattle fixture{"nightwave-bullet-bench"};
    plat::Vec2 hero{0, 0};
    float speed = 0;
    std::vector<EntityRole*> monsters;
    EntityRole* heroRole = nullptr;
    bool ok = false;

    explicit BulletBattle(int n) {
        if (!fixture.started) return;
        hero = fixture.heroPosition();
        speed = 1.5f * GameManager::moveSpeedAdd;
        heroRole = dynamic_cast<EntityRole*>(&GameManager::Inst->hero->entity());
        for (int i = 0; i < n; ++i)
            if (EntityRole* r = roleOf(fixture.bf->spawnMonster(kMonster, monsterStart(i, hero))))
                monsters.push_back(r);
        ok = heroRole && static_cast<int>(monsters.size()) == n;
    }
    EntityWeapon* weapon(const char* id) {
        EntityWeapon* w = heroRole ? heroRole->addWeapon(id) : nullptr;
        if (w) w->isShotEnable = false;
        return w;
    }
    EntityBullet* bullet(EntityWeapon* w, plat::Vec2 at) {
        auto* b = dynamic_cast<EntityBullet*>(GameManager::Inst->createBullet(
            w->bulletTemplateData->bulletId, w, w->bulletTemplateData.get(), heroRole,
            BulletDataResetMode::FromTemplate));
        if (b) b->setBornPosition(at);
        return b;
    }
};

// N bullets in the battle: areas made once, straight and homing bullets made again as they end.
struct BulletScene {
    BulletBattle battle;
    int n = 0;
    EntityWeapon *straight = nullptr, *homing = nullptr, *area = nullptr;
    int moving = 0; // straight and homing bullets wanted
    int64_t remade = 0;
    size_t next = 0;
    bool ok = false;

    explicit BulletScene(int count) : battle(count), n(count) {
        if (!battle.ok) return;
        straight = battle.weapon(kStraight);
        homing = battle.weapon(kHoming);
        area = battle.weapon(kArea);
        if (!straight || !homing || !area || !straight->canFire() || !homing->canFire() || !area->canFire()) return;
        const int areas = n / 3;
        for (int i = 0; i < areas; ++i)
            battle.bullet(area, monsterStart(innerMonster(n), battle.hero));
        moving = n - areas;
        ok = true;
        topUp();
    }
    int live() const { return GameManager::Inst->bulletList.Count(); }
    // Straight and homing bullets in turn until the battle holds n bullets again.
    void topUp() {
        const std::vector<EntityRole*>& ms = battle.monsters;
        for (int have = live(); have < n; ++have) {
            const bool even = (next++ % 2) == 0;
            const plat::Vec2 at = monsterStart(innerMonster(n), battle.hero);
            if (even) {
                if (EntityBullet* b = battle.bullet(straight, at)) b->resetDirection(KVMath::randomOnUnitCircle());
            } else if (EntityBullet* b = battle.bullet(homing, at)) {
                b->setTarget(ms[next % ms.size()]);
            }
            ++remade;
        }
    }
    void frame() {
        topUp();
        battle.fixture.engine->frame(kFrameDt);
    }
    // The monsters' hit points now; what they lose between two readings is the bullets' damage.
    double hitPoints() const {
        double hp = 0;
        for (EntityRole* m : battle.monsters)
            hp += m->curHp();
        return hp;
    }
};

// The plain world: the monster circles of RawBattle and n kinematic sensors moved by their
// transforms as the engine moves a bullet: a third standing among the monsters, the rest flying
// straight from a point of the crowd and starting again at another after a bullet's lifetime.
struct RawBullets {
    RawBattle raw;
    std::vector<b2Body*> sensors;
    std::vector<plat::Vec2> dirs;
    std::vector<float> age;
    plat::Vec2 hero;

    RawBullets(int n, plat::Vec2 heroAt, float speed) : raw(n, heroAt, speed), hero(heroAt) {
        const int areas = n / 3;
        for (int i = 0; i < n; ++i) {
            const bool standing = i < areas;
            const plat::Vec2 at = monsterStart(innerMonster(n), heroAt);
            sensors.push_back(sensor(at));
            dirs.push_back(standing ? plat::Vec2{0, 0} : KVMath::randomOnUnitCircle());
            age.push_back(standing ? 0.0f : KVMath::random(0.0f, kStraightLife));
        }
        raw.world.Step(kFrameDt, 8, 3);
    }
    b2Body* sensor(plat::Vec2 at) {
        b2BodyDef def;
        def.type = b2_kinematicBody;
        def.fixedRotation = true;
        def.position.Set(at.x, at.y);
        b2Body* b = raw.world.CreateBody(&def);
        b2CircleShape s;
        s.m_radius = kBulletRadius;
        b2FixtureDef fd;
        fd.shape = &s;
        fd.isSensor = true;
        b->CreateFixture(&fd);
        return b;
    }
    void frame() {
        for (size_t i = 0; i < sensors.size(); ++i) {
            if (dirs[i].x == 0 && dirs[i].y == 0) continue;
            age[i] += kFrameDt;
            b2Vec2 p = sensors[i]->GetPosition();
            if (age[i] >= kStraightLife) {
                age[i] = 0;
                const plat::Vec2 at = monsterStart(innerMonster(static_cast<int>(sensors.size())), hero);
                p.Set(at.x, at.y);
            } else {
                p += b2Vec2(dirs[i].x * kStraightSpeed * kFrameDt, dirs[i].y * kStraightSpeed * kFrameDt);
            }
            sensors[i]->SetTransform(p, 0);
        }
        raw.frame();
    }
    int contacts() const { return raw.contacts(); }
};

constexpr int kWarmup = 30;
constexpr int kSamples = 11;
constexpr int kFramesPerSample = 5;

void BM_BulletStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> battle, raw, ratios;
    double allocsPerFrame = -1;
    for (auto _ : state) {
        BulletScene b(n);
        if (!b.ok) {
            state.SkipWithError("the fixture battle did not start with its monsters and bullets");
            return;
        }
        RawBullets r(n, b.battle.hero, b.battle.speed);
        frameSeconds(b, kWarmup);
        frameSeconds(r, kWarmup);
        const double hpBefore = b.hitPoints();
        const int64_t remadeBefore = b.remade;
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return frameSeconds(b, kFramesPerSample); },
            [&] { return frameSeconds(r, kFramesPerSample); });
        battle = p.measured;
        raw = p.reference;
        ratios = p.ratios;
        const double frames = static_cast<double>(kSamples * kFramesPerSample);
        state.counters["damage_per_frame"] = (hpBefore - b.hitPoints()) / frames;
        state.counters["remade_per_frame"] = static_cast<double>(b.remade - remadeBefore) / frames;
        // The quietest of a few batches: other engine threads allocate now and then.
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope allocs;
            frameSeconds(b, kFramesPerSample);
            const double per = static_cast<double>(allocs.count()) / kFramesPerSample;
            if (allocsPerFrame < 0 || per < allocsPerFrame) allocsPerFrame = per;
        }
        state.counters["bullets"] = b.live();
        state.counters["raw_contacts"] = r.contacts();
    }
    const double ratio = median(ratios);
    state.counters["battle_ms"] = median(battle) * 1e3;
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["ratio_vs_raw"] = ratio;
    if (n >= 10000)
        nwbench::reportRatio(state, ratio, 1.5);
    else
        state.SetLabel("no ratio target below 10000");
}
BENCHMARK(BM_BulletStep)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BounceHits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kSearches = 1000;
    std::vector<double> ratios, bounce, find;
    double allocsPerSearch = -1;
    for (auto _ : state) {
        BulletBattle battle(n);
        EntityWeapon* w = battle.ok ? battle.weapon(kBounce) : nullptr;
        if (!w || !w->canFire()) {
            state.SkipWithError("the fixture battle did not start with its monsters");
            return;
        }
        GameManager& gm = *GameManager::Inst;
        std::vector<EntityBullet*> bullets;
        std::vector<MonsterSet> except(kSearches);
        for (int i = 0; i < kSearches; ++i) {
            EntityRole* hit = battle.monsters[static_cast<size_t>(i) % battle.monsters.size()];
            EntityBullet* b = battle.bullet(w, hit->position() + plat::Vec2{0.2f, 0});
            if (!b) continue;
            b->bulletData.bTanShe = true;
            b->triggered.insert(hit);
            except[bullets.size()].insert(dynamic_cast<IBattleMonster*>(hit));
            bullets.push_back(b);
        }
        // The bullets' views are placed by the frame.
        battle.fixture.engine->frame(kFrameDt);
        std::vector<IBattleMonster*> found;
        found.reserve(4);
        int bounced = 0;
        auto bounceAll = [&] {
            for (EntityBullet* b : bullets)
                bounced += b->tanShe() ? 1 : 0;
        };
        auto findAll = [&] {
            for (size_t i = 0; i < bullets.size(); ++i) {
                gm.findNearestMonster(bullets[i]->position(), EntityBullet::bulletShotRadius, 1, found, &except[i]);
                bounced += found.empty() ? 0 : 1;
            }
        };
        auto time = [](auto& f) {
            return nwbench::seconds([&] {
                for (int r = 0; r < 5; ++r)
                    f();
            });
        };
        time(bounceAll);
        time(findAll);
        nwbench::PairedSamples p;
        p.run(21, [&] { return time(bounceAll); }, [&] { return time(findAll); });
        ratios = p.ratios;
        bounce = p.measured;
        find = p.reference;
        for (int k = 0; k < 4; ++k) {
            nwbench::AllocScope allocs;
            bounceAll();
            const double per = static_cast<double>(allocs.count()) / static_cast<double>(bullets.size());
            if (allocsPerSearch < 0 || per < allocsPerSearch) allocsPerSearch = per;
        }
        state.counters["searches"] = static_cast<double>(bullets.size());
        state.counters["found"] = bounced;
    }
    const double perCall = 1e9 / (5.0 * kSearches);
    state.counters["bounce_ns"] = median(bounce) * perCall;
    state.counters["find_ns"] = median(find) * perCall;
    state.counters["allocs_per_search"] = allocsPerSearch;
    nwbench::reportRatio(state, median(ratios), 1.3);
}
BENCHMARK(BM_BounceHits)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
