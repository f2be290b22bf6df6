// One way for every ratio benchmark to report its ratio against its target.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace nwbench {

// Sets "ratio", "target" and "target_met" (1 or 0) and a label that says it in words.
inline void reportRatio(benchmark::State& state, double ratio, double target) {
    bool met = ratio <= target;
    state.counters["ratio"] = ratio;
    state.counters["target"] = target;
    state.counters["target_met"] = met ? 1 : 0;
    state.SetLabel(fmt::format("ratio {:.3f} {} {:.2f}: target {}", ratio, met ? "<=" : ">", target,
                               met ? "met" : "missed"));
}

} // namespace nwbench
