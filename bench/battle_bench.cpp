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

// ---- one battle frame ----

constexpr float kFrameDt = 1.0f / 60.0f;
constexpr float kRoleRadius = 0.3f;
constexpr float kFollowTurn = 0.17453294f;

// The i-th starting point: a sunflower disc around the hero, about 0.8 apart.
plat::Vec2 monsterStart(int i, plat::Vec2 hero) {
    const float golden = 2.39996323f;
    const float r = 0.45f * plat::fsqrt(static_cast<float>(i) + 4.0f);
    const float a = golden * static_cast<float>(i);
    return hero + plat::Vec2{plat::fcos(a), plat::fsin(a)} * r;
}
plat::Vec2 dropStart(int i, plat::Vec2 hero) {
    return monsterStart(i, hero) + plat::Vec2{0.4f, 0};
}

struct BattleScene {
    nwbench::TempDir data{"nightwave-battle-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    plat::Vec2 hero{0, 0};
    float speed = 0;
    int monsters = 0;
    int drops = 0;
    bool ok = false;

    explicit BattleScene(int n) {
        plat::registerEngineComponents();
        plat::EngineConfig c = nwbench::headlessConfig(data);
        c.assetMode = plat::AssetMode::Loose;
        engine = std::make_unique<plat::Engine>(c);
        auto http = std::make_shared<plat::FakeHttpTransport>();
        http->setUnmatchedHandler([](const plat::HttpRequestInfo&) {});
        engine->service<plat::HttpService>().useTransport(http);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        if (!bf->setUp() || !bf->startBattle(nwtest::kBattleMap, nwtest::kBattleHero)) return;
        hero = GameManager::Inst->hero->entity().position();
        if (const db_d::role_db* row = db::get_role_db(nwtest::kBattleMonster))
            speed = row->speed * GameManager::moveSpeedAdd;
        for (int i = 0; i < n; ++i)
            if (bf->spawnMonster(nwtest::kBattleMonster, monsterStart(i, hero))) ++monsters;
        for (int i = 0; i < n / 2; ++i)
            if (bf->drop(i < 500 ? EntityDropType::Exp : EntityDropType::Coin, 1, dropStart(i, hero)))
                ++drops;
        ok = monsters == n;
        // No camera drawing: the cameras stay, switched off.
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        for (plat::Camera* cam : cams)
            cam->setEnabled(false);
    }
    ~BattleScene() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    void frame() { engine->frame(kFrameDt); }
};

// The same circles in a plain Box2D world: the hero and the monsters, dynamic and solid, turning
// towards the hero at the monsters' speed as the follow mover does. Drops have no bodies.
struct RawBattle {
    b2World world{b2Vec2(0, 0)};
    b2Body* hero = nullptr;
    std::vector<b2Body*> bodies;
    std::vector<plat::Vec2> dirs;
    float speed;

    RawBattle(int n, plat::Vec2 heroAt, float speed_) : speed(speed_) {
        world.SetAllowSleeping(false);
        hero = body(heroAt, b2_dynamicBody, false);
        for (int i = 0; i < n; ++i)
            bodies.push_back(body(monsterStart(i, heroAt), b2_dynamicBody, false));
        dirs.assign(bodies.size(), plat::Vec2{0, 0});
        world.Step(kFrameDt, 8, 3);
    }
    b2Body* body(plat::Vec2 at, b2BodyType type, bool sensor) {
        b2BodyDef def;
        def.type = type;
        def.gravityScale = 0;
        def.fixedRotation = true;
        def.position.Set(at.x, at.y);
        b2Body* b = world.CreateBody(&def);
        b2CircleShape s;
        s.m_radius = kRoleRadius;
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = 1;
        fd.friction = 0.4f;
        fd.isSensor = sensor;
        b->CreateFixture(&fd);
        return b;
    }
    void frame() {
        const b2Vec2 h = hero->GetPosition();
        for (size_t i = 0; i < bodies.size(); ++i) {
            const b2Vec2 p = bodies[i]->GetPosition();
            const plat::Vec2 want = plat::Vec2{h.x - p.x, h.y - p.y}.normalized();
            dirs[i] = plat::rotateTowards(dirs[i], want, kFollowTurn, 1.0f);
            bodies[i]->SetLinearVelocity(b2Vec2(dirs[i].x * speed, dirs[i].y * speed));
        }
        world.Step(kFrameDt, 8, 3);
    }
    // Takes over the battle world's bodies as they are now (the hero is the body nearest to
    // heroAt), so both worlds step the same crowd; then one untimed step settles the pairs.
    void takeOver(b2World& w, plat::Vec2 heroAt) {
        b2Body* heroSrc = nullptr;
        float best = 1e30f;
        for (b2Body* bd = w.GetBodyList(); bd; bd = bd->GetNext()) {
            if (bd->GetType() != b2_dynamicBody) continue;
            const float d = (b2Vec2(heroAt.x, heroAt.y) - bd->GetPosition()).LengthSquared();
            if (d < best) best = d, heroSrc = bd;
        }
        if (!heroSrc) return;
        copy(*heroSrc, *hero);
        size_t k = 0;
        for (b2Body* bd = w.GetBodyList(); bd && k < bodies.size(); bd = bd->GetNext()) {
            if (bd->GetType() != b2_dynamicBody || bd == heroSrc) continue;
            copy(*bd, *bodies[k]);
            const b2Vec2 v = bd->GetLinearVelocity();
            dirs[k] = plat::Vec2{v.x, v.y}.normalized();
            ++k;
        }
        world.Step(kFrameDt, 8, 3);
    }
    static void copy(const b2Body& from, b2Body& to) {
        to.SetTransform(from.GetPosition(), from.GetAngle());
        to.SetLinearVelocity(from.GetLinearVelocity());
        to.SetAwake(true);
    }
    int contacts() const {
        int c = 0;
        for (const b2Contact* k = world.GetContactList(); k; k = k->GetNext())
            if (k->IsTouching()) ++c;
        return c;
    }
};

template <class Scene> double frameSeconds(Scene& s, int frames) {
    const auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f)
        s.frame();
    return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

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
