// 5,000 moving circle triggers: frames through the physics facade against the same bodies and
// contacts stepped by raw Box2D in the same run, whose listener hands each contact to both sides'
// handlers as the facade does. Both scenes are built once and warmed up; then
// samples of a few frames each alternate which scene runs first, and the ratio reported is the
// median of the per-sample facade/raw ratios (target <= 1.15).
// Warm steps of triggers and solid bodies that begin and end thousands of contacts each step
// allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <box2d/box2d.h>
#include <chrono>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "UpdateScene.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

using namespace plat;

namespace {

constexpr int kBodies = 5000;
constexpr int kWarmupFrames = 10;
constexpr int kSamples = 21;
constexpr int kFramesPerSample = 10;
constexpr float kDt = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

// Neighbours start overlapping (0.9 apart, radius 0.5); every frame odd and even bodies move
// 0.3 apart or together, so each frame ends and begins thousands of contacts.
Vec2 start(int i) {
    return {static_cast<float>(i % 100) * 0.9f, static_cast<float>(i / 100) * 0.9f};
}
float shift(int frame, int i) {
    float dx = (frame % 2 ? 0.3f : -0.3f);
    return (i % 2) ? dx : -dx;
}

struct RawScene {
    // What a game on raw Box2D keeps per body: a handler on its own heap object, found through the
    // fixture's user data. Each contact reaches both sides, as through the facade.
    struct Receiver {
        long n = 0;
        virtual ~Receiver() = default;
        virtual void onContact(Receiver&, bool) { ++n; }
    };
    struct Listener : b2ContactListener {
        static Receiver& of(b2Fixture* f) { return *reinterpret_cast<Receiver*>(f->GetUserData().pointer); }
        static void deliver(b2Contact* c, bool begin) {
            Receiver& a = of(c->GetFixtureA());
            Receiver& b = of(c->GetFixtureB());
            a.onContact(b, begin);
            b.onContact(a, begin);
        }
        void BeginContact(b2Contact* c) override { deliver(c, true); }
        void EndContact(b2Contact* c) override { deliver(c, false); }
    };
    b2World world{b2Vec2(0, 0)};
    Listener listener;
    std::vector<b2Body*> bodies;
    std::vector<std::unique_ptr<Receiver>> receivers;
    int frames = 0;

    RawScene() {
        world.SetAllowSleeping(false);
        world.SetContactListener(&listener);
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
            fd.density = 1;
            fd.friction = 0.4f;
            fd.isSensor = true;
            receivers.push_back(std::make_unique<Receiver>());
            fd.userData.pointer = reinterpret_cast<uintptr_t>(receivers.back().get());
            b->CreateFixture(&fd);
            bodies.push_back(b);
        }
        // The facade scene's first engine frame steps once without moving anything.
        world.Step(kDt, 8, 3);
    }
    void frame() {
        for (int i = 0; i < kBodies; ++i) {
            b2Vec2 p = bodies[i]->GetPosition();
            bodies[i]->SetTransform(b2Vec2(p.x + shift(frames, i), p.y), 0);
        }
        world.Step(kDt, 8, 3);
        ++frames;
    }
    long events() const {
        long n = 0;
        for (const auto& r : receivers)
            n += r->n;
        return n;
    }
};

struct Counter : Component {
    long n = 0;
    void onTriggerEnter(Collider2D&) override { ++n; }
    void onTriggerExit(Collider2D&) override { ++n; }
};

struct FacadeScene {
    nwbench::TempDir data{"nightwave-physics-bench"};
    Engine engine;
    std::vector<SceneObject*> objs;
    std::vector<Counter*> counters;
    int frames = 0;

    FacadeScene() : engine(nwbench::headlessConfig(data)) {
        for (int i = 0; i < kBodies; ++i) {
            SceneObject* o = engine.world().createObject("b");
            o->transform().setPosition(start(i));
            auto* c = o->addComponent<CircleCollider>();
            c->setTrigger(true);
            c->setRadius(0.5f);
            counters.push_back(o->addComponent<Counter>());
            objs.push_back(o);
        }
        engine.frame(kDt);
    }
    void frame() {
        for (int i = 0; i < kBodies; ++i)
            objs[i]->transform().translate({shift(frames, i), 0, 0});
        Physics2D::get().simulate(kDt);
        ++frames;
    }
    long events() const {
        long n = 0;
        for (const Counter* c : counters)
            n += c->n;
        return n;
    }
};

template <class Scene> double sampleSeconds(Scene& s, int frames) {
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f)
        s.frame();
    return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_PhysicsFacadeVersusRawBox2D(benchmark::State& state) {
    std::vector<double> raw, facade, ratios;
    long rawEvents = 0, facadeEvents = 0;
    for (auto _ : state) {
        RawScene r;
        FacadeScene f;
        sampleSeconds(r, kWarmupFrames);
        sampleSeconds(f, kWarmupFrames);
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return sampleSeconds(f, kFramesPerSample); },
            [&] { return sampleSeconds(r, kFramesPerSample); });
        facade.insert(facade.end(), p.measured.begin(), p.measured.end());
        raw.insert(raw.end(), p.reference.begin(), p.reference.end());
        ratios.insert(ratios.end(), p.ratios.begin(), p.ratios.end());
        // Both count each contact event once per side.
        rawEvents = r.events();
        facadeEvents = f.events();
    }
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["facade_ms"] = median(facade) * 1e3;
    state.counters["best_of_ratio"] =
        *std::min_element(facade.begin(), facade.end()) / *std::min_element(raw.begin(), raw.end());
    // Both scenes must have seen the same contacts for the ratio to mean anything.
    if (rawEvents != facadeEvents) {
        state.SkipWithError("the facade and raw Box2D saw different contacts");
        return;
    }
    state.counters["contact_events"] = static_cast<double>(rawEvents / 2);
    nwbench::reportRatio(state, median(ratios), 1.15);
}
BENCHMARK(BM_PhysicsFacadeVersusRawBox2D)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Tally : Component {
    long n = 0;
    void onTriggerEnter(Collider2D&) override { ++n; }
    void onTriggerExit(Collider2D&) override { ++n; }
    void onCollisionEnter(const Collision& c) override { n += static_cast<long>(c.contacts.size()); }
    void onCollisionExit(const Collision&) override { ++n; }
};

// Triggers swinging through each other as above, and pairs of dynamic solids put together and
// apart every step, so each step begins and ends solid contacts with their points.
struct MixedScene {
    static constexpr int kTriggers = 3000;
    static constexpr int kPairs = 1000;
    nwbench::TempDir data{"nightwave-physics-bench"};
    Engine engine;
    std::vector<SceneObject*> triggers, solids;
    std::vector<Tally*> tallies;
    int frames = 0;

    MixedScene() : engine(nwbench::headlessConfig(data)) {
        for (int i = 0; i < kTriggers; ++i) {
            SceneObject* o = engine.world().createObject("t");
            o->transform().setPosition(start(i));
            o->addComponent<CircleCollider>()->setTrigger(true);
            tallies.push_back(o->addComponent<Tally>());
            triggers.push_back(o);
        }
        for (int i = 0; i < 2 * kPairs; ++i) {
            SceneObject* o = engine.world().createObject("s");
            o->addComponent<Body2D>()->setGravityScale(0);
            o->addComponent<BoxCollider>();
            tallies.push_back(o->addComponent<Tally>());
            solids.push_back(o);
        }
        place();
        engine.frame(kDt);
    }
    void place() {
        for (int i = 0; i < 2 * kPairs; ++i) {
            float x = static_cast<float>(i / 2) * 4.0f + (i % 2 ? (frames % 2 ? 0.95f : 2.0f) : 0.0f);
            solids[i]->transform().setPosition({x, -10});
            solids[i]->getComponent<Body2D>()->setVelocity({0, 0});
        }
    }
    void frame() {
        for (int i = 0; i < kTriggers; ++i)
            triggers[i]->transform().translate({shift(frames, i), 0, 0});
        place();
        Physics2D::get().simulate(kDt);
        ++frames;
    }
    long events() const {
        long n = 0;
        for (const Tally* t : tallies)
            n += t->n;
        return n;
    }
};

void BM_PhysicsWarmStepAllocations(benchmark::State& state) {
    constexpr int kWarm = 10, kSteps = 50;
    int64_t allocs = 0;
    long events = 0;
    for (auto _ : state) {
        MixedScene s;
        sampleSeconds(s, kWarm);
        long before = s.events();
        nwbench::AllocScope scope;
        sampleSeconds(s, kSteps);
        allocs = scope.count();
        events = s.events() - before;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / kSteps;
    state.counters["deliveries_per_step"] = static_cast<double>(events) / kSteps;
    state.counters["target_met"] = allocs == 0 && events > 0 ? 1 : 0;
}
BENCHMARK(BM_PhysicsWarmStepAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
