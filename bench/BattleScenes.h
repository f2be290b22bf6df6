// The fixture battle and a plain Box2D world with the same crowd, shared by the battle
// benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "BenchTempDir.h"
#include "UpdateScene.h"
#include "battle/BattleFixture.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "core/db.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"

namespace nwbench {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline constexpr float kFrameDt = 1.0f / 60.0f;
inline constexpr float kRoleRadius = 0.3f;
inline constexpr float kFollowTurn = 0.17453294f;

// The i-th starting point: a sunflower disc around the hero, about 0.8 apart.
inline plat::Vec2 monsterStart(int i, plat::Vec2 hero) {
    const float golden = 2.39996323f;
    const float r = 0.45f * plat::fsqrt(static_cast<float>(i) + 4.0f);
    const float a = golden * static_cast<float>(i);
    return hero + plat::Vec2{plat::fcos(a), plat::fsin(a)} * r;
}
inline plat::Vec2 dropStart(int i, plat::Vec2 hero) {
    return monsterStart(i, hero) + plat::Vec2{0.4f, 0};
}

// A headless engine on loose assets whose web requests go nowhere, for a fixture battle.
inline std::unique_ptr<plat::Engine> battleEngine(const TempDir& data) {
    plat::registerEngineComponents();
    plat::EngineConfig c = headlessConfig(data);
    c.assetMode = plat::AssetMode::Loose;
    auto engine = std::make_unique<plat::Engine>(c);
    auto http = std::make_shared<plat::FakeHttpTransport>();
    http->setUnmatchedHandler([](const plat::HttpRequestInfo&) {});
    engine->service<plat::HttpService>().useTransport(http);
    return engine;
}

// A headless engine with the fixture battle started on its normal map, cameras off (no drawing).
struct FixtureBattle {
    nwbench::TempDir data;
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    bool started = false;

    explicit FixtureBattle(const char* tempPrefix) : data(tempPrefix) {
        engine = battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        started = bf->setUp() && bf->startBattle(nwtest::kBattleMap, nwtest::kBattleHero);
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        for (plat::Camera* cam : cams)
            cam->setEnabled(false);
    }
    ~FixtureBattle() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    FixtureBattle(const FixtureBattle&) = delete;
    FixtureBattle& operator=(const FixtureBattle&) = delete;
    plat::Vec2 heroPosition() const { return GameManager::Inst->hero->entity().position(); }
    // The fixture monster's speed on this map.
    static float monsterSpeed() {
        const db_d::role_db* row = db::get_role_db(nwtest::kBattleMonster);
        return row ? row->speed * GameManager::moveSpeedAdd : 0.0f;
    }
};

// The fixture battle with n monsters around the hero and n / 2 drops.
struct BattleScene {
    FixtureBattle fixture{"nightwave-battle-bench"};
    plat::Vec2 hero{0, 0};
    float speed = 0;
    int monsters = 0;
    int drops = 0;
    bool ok = false;

    explicit BattleScene(int n) {
        if (!fixture.started) return;
        nwtest::BattleFixture& bf = *fixture.bf;
        hero = fixture.heroPosition();
        speed = FixtureBattle::monsterSpeed();
        for (int i = 0; i < n; ++i)
            if (bf.spawnMonster(nwtest::kBattleMonster, monsterStart(i, hero))) ++monsters;
        for (int i = 0; i < n / 2; ++i)
            if (bf.drop(i < 500 ? EntityDropType::Exp : EntityDropType::Coin, 1, dropStart(i, hero))) ++drops;
        ok = monsters == n;
    }
    void frame() { fixture.engine->frame(kFrameDt); }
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
        b2Body* heroSrc = nearestDynamic(w, heroAt);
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
    // The dynamic body nearest to `at`: the hero's.
    static b2Body* nearestDynamic(b2World& w, plat::Vec2 at) {
        b2Body* found = nullptr;
        float best = 1e30f;
        for (b2Body* bd = w.GetBodyList(); bd; bd = bd->GetNext()) {
            if (bd->GetType() != b2_dynamicBody) continue;
            const float d = (b2Vec2(at.x, at.y) - bd->GetPosition()).LengthSquared();
            if (d < best) best = d, found = bd;
        }
        return found;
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

template <class F> double seconds(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <class Scene> double frameSeconds(Scene& s, int frames) {
    const auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f)
        s.frame();
    return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

} // namespace nwbench
