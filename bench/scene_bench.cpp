// Per-frame cost of the scene kernel: updating many components, and object churn.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

using namespace plat;

namespace {

// Its update touches nothing but its own float, so its share of the frame is almost all the cost
// of the engine reaching the component.
struct Spin : Component {
    float angle = 0;
    void onUpdate() override { angle += 0.5f; }
};
struct Drift : Component {
    void onUpdate() override {
        Vec3 p = transform().localPosition();
        transform().setLocalPosition({p.x + 0.01f, p.y, p.z});
    }
};

void BM_UpdateTenThousandObjectsTwoComponents(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 10000; ++i) {
        SceneObject* o = engine.world().createObject("o");
        o->addComponent<Spin>();
        o->addComponent<Drift>();
    }
    // One frame runs before timing, so first-frame work on the new objects stays out of the loop.
    engine.frame(1.0 / 60.0);
    for (auto _ : state)
        engine.frame(1.0 / 60.0);
    // kIsRate with kInvert gives elapsed time per update: 10000 objects times 2 components is
    // 20000 updates, so a 2 ms frame reads as 100 ns.
    state.counters["ns_per_component_update"] = benchmark::Counter(
        20000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_UpdateTenThousandObjectsTwoComponents)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroyThousandObjectsPerFrame(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            SceneObject* o = engine.world().createObject("bullet");
            o->addComponent<Spin>();
            // Destroyed before any frame has run on it, so an object lives only within one
            // iteration.
            engine.world().destroy(o);
        }
        engine.frame(1.0 / 60.0);
    }
}
BENCHMARK(BM_CreateAndDestroyThousandObjectsPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
