// 5,000 moving circle triggers: one frame through the physics facade against the same bodies
// stepped by raw Box2D in the same run. The ratio is reported as facade_over_raw (target <= 1.15).
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>
#include <chrono>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"

using namespace plat;

namespace {

constexpr int kBodies = 5000;

Vec2 start(int i) {
    return {static_cast<float>(i % 100) * 0.9f, static_cast<float>(i / 100) * 0.9f};
}

double rawFrameSeconds(int frames) {
    b2World world(b2Vec2(0, 0));
    world.SetAllowSleeping(false);
    struct Count : b2ContactListener {
        int n = 0;
        void BeginContact(b2Contact*) override { ++n; }
        void EndContact(b2Contact*) override { ++n; }
    } listener;
    world.SetContactListener(&listener);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < kBodies; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.gravityScale = 0;
        def.position.Set(start(i).x, start(i).y);
        b2Body* b = world.CreateBody(&def);
        b2CircleShape s;
        s.m_radius = 0.5f;
        b2FixtureDef fd;
        fd.shape = &s;
        fd.isSensor = true;
        b->CreateFixture(&fd);
        bodies.push_back(b);
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        float dx = (f % 2 ? 0.3f : -0.3f);
        for (int i = 0; i < kBodies; ++i) {
            b2Vec2 p = bodies[i]->GetPosition();
            bodies[i]->SetTransform(b2Vec2(p.x + ((i % 2) ? dx : -dx), p.y), 0);
        }
        world.Step(1.0f / 60.0f, 8, 3);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

struct Counter : Component {
    int n = 0;
    void onTriggerEnter(Collider2D&) override { ++n; }
    void onTriggerExit(Collider2D&) override { ++n; }
};

double facadeFrameSeconds(int frames) {
    Engine engine;
    auto& physics = Physics2D::get();
    (void)physics;
    std::vector<SceneObject*> objs;
    for (int i = 0; i < kBodies; ++i) {
        SceneObject* o = engine.world().createObject("b");
        o->transform().setPosition(start(i));
        auto* c = o->addComponent<CircleCollider>();
        c->setTrigger(true);
        c->setRadius(0.5f);
        o->addComponent<Counter>();
        objs.push_back(o);
    }
    engine.frame(1.0f / 60.0f);
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        float dx = (f % 2 ? 0.3f : -0.3f);
        for (int i = 0; i < kBodies; ++i)
            objs[i]->transform().translate({(i % 2) ? dx : -dx, 0, 0});
        Physics2D::get().simulate(1.0f / 60.0f);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_PhysicsFacadeVersusRawBox2D(benchmark::State& state) {
    double raw = 0, facade = 0;
    for (auto _ : state) {
        raw = rawFrameSeconds(20);
        facade = facadeFrameSeconds(20);
    }
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["facade_ms"] = facade * 1e3;
    state.counters["facade_over_raw"] = facade / raw;
}
BENCHMARK(BM_PhysicsFacadeVersusRawBox2D)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
