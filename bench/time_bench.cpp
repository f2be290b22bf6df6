// Per-frame cost of the timer service and the routine scheduler, against a plain loop doing the
// same float sums (the reference measured in the same run).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/TimerService.h"

namespace {

constexpr int kCount = 10'000;
constexpr float kFrame = 1.0f / 60.0f;

void perItem(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCount);
    // Seconds per timer or routine (printed with an SI prefix, "n" = ns).
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(kCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reference: the bare arithmetic of 10,000 timers in a flat array.
void BM_ReferenceFloatTimers(benchmark::State& state) {
    struct T {
        float elapsed = 0, interval = 0.5f;
        int fired = 0;
    };
    std::vector<T> timers(kCount);
    for (auto _ : state) {
        for (auto& t : timers) {
            t.elapsed += kFrame;
            if (t.elapsed >= t.interval) {
                t.elapsed -= t.interval;
                if (t.elapsed > 0.03f) t.elapsed = 0;
                ++t.fired;
            }
        }
        benchmark::DoNotOptimize(timers.data());
    }
    perItem(state);
}
BENCHMARK(BM_ReferenceFloatTimers);

void BM_TimerServiceTick(benchmark::State& state) {
    const float interval = state.range(0) ? 0.001f : 0.5f; // every frame, or now and then
    plat::TimerService timers;
    std::vector<int> keys(kCount);
    int fired = 0;
    for (auto& k : keys)
        timers.add(interval, 0, &k, [&fired](const std::any&) { ++fired; });
    for (auto _ : state)
        timers.tick(kFrame);
    benchmark::DoNotOptimize(fired);
    perItem(state);
}
BENCHMARK(BM_TimerServiceTick)->Arg(0)->Arg(1)->ArgName("every_frame");

void BM_RoutineStep(benchmark::State& state) {
    plat::Time time;
    plat::RoutineScheduler routines(time);
    int64_t resumed = 0;
    auto body = [&resumed]() -> plat::Routine {
        for (;;) {
            co_await plat::wait::nextFrame();
            ++resumed;
        }
    };
    for (int i = 0; i < kCount; ++i)
        routines.startRoutine(body());
    for (auto _ : state) {
        time.advance(kFrame);
        routines.step();
    }
    benchmark::DoNotOptimize(resumed);
    routines.stopEverything();
    perItem(state);
}
BENCHMARK(BM_RoutineStep);

} // namespace
