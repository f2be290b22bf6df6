// Cost of one tween update with 10,000 running tweens, against a plain loop doing the same
// easing and writes through the same kind of setter (the reference, measured in the same run).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/TweenManager.h"

using namespace plat;

namespace {

constexpr int kTweens = 10000;

void perTween(benchmark::State& state) {
    // The rate is tweens per second, and kInvert turns it into seconds per tween, printed with an
    // SI prefix. For example, 100 iterations make 1,000,000 tween updates; in 0.05 s that is 50 ns
    // each.
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(kTweens) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_TweenUpdate_TenThousandFloats(benchmark::State& state) {
    tw::TweenManager mgr;
    std::vector<float> values(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i) {
        // The getter and setter keep this raw pointer, so values is sized in full beforehand and
        // must not grow while the tweens live.
        float* v = &values[static_cast<size_t>(i)];
        // Durations run from 0.5 s to just under 1.5 s, which spreads the loop ends over many
        // frames instead of landing them all on one.
        mgr.to<float>([v] { return *v; }, [v](const float& x) { *v = x; }, 1.0f,
                      0.5f + 0.0001f * static_cast<float>(i))
            ->setLoops(-1, tw::LoopType::Yoyo)
            .setEase(tw::Ease::InOutSine);
    }
    // One update before the loop keeps the cost of the tweens' first step out of the measurement.
    mgr.update(1.0f / 60, 1.0f / 60);
    for (auto _ : state) {
        mgr.update(1.0f / 60, 1.0f / 60);
        benchmark::DoNotOptimize(values.data());
    }
    perTween(state);
}
BENCHMARK(BM_TweenUpdate_TenThousandFloats)->Unit(benchmark::kMicrosecond);

void BM_TweenUpdate_TenThousandTransformMoves(benchmark::State& state) {
    Engine engine;
    tw::TweenManager mgr;
    // localMove takes no manager, so the local one has to be the main manager before the tweens
    // are made. It is unset at the end because mgr dies with this function and the static pointer
    // would dangle.
    tw::TweenManager::setMain(&mgr);
    for (int i = 0; i < kTweens; ++i) {
        SceneObject* o = engine.world().createObject("o");
        tw::localMove(o->transform(), {1, 2, 0}, 0.5f)->setLoops(-1, tw::LoopType::Yoyo);
    }
    mgr.update(1.0f / 60, 1.0f / 60);
    for (auto _ : state)
        mgr.update(1.0f / 60, 1.0f / 60);
    perTween(state);
    tw::TweenManager::setMain(nullptr);
}
BENCHMARK(BM_TweenUpdate_TenThousandTransformMoves)->Unit(benchmark::kMicrosecond);

// Reference: the same yoyo easing written by hand, through std::function setters.
void BM_Reference_TenThousandHandEasedFloats(benchmark::State& state) {
    struct Item {
        double elapsed = 0;
        float duration;
        std::function<void(const float&)> set;
    };
    std::vector<float> values(kTweens, 0.0f);
    std::vector<Item> items;
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        items.push_back({0, 0.5f + 0.0001f * static_cast<float>(i), [v](const float& x) { *v = x; }});
    }
    for (auto _ : state) {
        for (Item& it : items) {
            it.elapsed += 1.0 / 60;
            // elapsed is never wound back; the loop number and the position within it are derived
            // each time. With a duration of 0.5 and elapsed at 0.6, loops is 1 and u is 0.2, and
            // the odd loop mirrors it to 0.8.
            double loops = std::floor(it.elapsed / it.duration);
            float u = static_cast<float>((it.elapsed - loops * it.duration) / it.duration);
            if (static_cast<int64_t>(loops) & 1) u = 1 - u;
            it.set(tw::ease(tw::Ease::InOutSine, u));
        }
        benchmark::DoNotOptimize(values.data());
    }
    perTween(state);
}
BENCHMARK(BM_Reference_TenThousandHandEasedFloats)->Unit(benchmark::kMicrosecond);

} // namespace
