// One way for every ratio benchmark to report its ratio against its target.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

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

// Paired timings of a measured run `m` against its reference `r`: `samples` pairs, the order
// alternating so neither side always runs first; `before` runs ahead of each pair, untimed.
struct PairedSamples {
    std::vector<double> measured, reference, ratios;

    template <class M, class R, class Before> void run(int samples, M&& m, R&& r, Before&& before) {
        for (int k = 0; k < samples; ++k) {
            before();
            double ms = 0, rs = 0;
            if (k % 2 == 0) {
                ms = m();
                rs = r();
            } else {
                rs = r();
                ms = m();
            }
            measured.push_back(ms);
            reference.push_back(rs);
            ratios.push_back(ms / rs);
        }
    }
    template <class M, class R> void run(int samples, M&& m, R&& r) {
        run(samples, m, r, [] {});
    }
};

} // namespace nwbench
