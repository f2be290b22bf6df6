// Counts the heap allocations of the benchmark process (one global operator new, in
// AllocCounter.cpp), so a benchmark can report allocations per call.
#pragma once

#include <atomic>
#include <cstdint>

namespace nwbench {

std::atomic<int64_t>& allocationCount();

// Allocations made since construction.
struct AllocScope {
    int64_t start = allocationCount().load(std::memory_order_relaxed);
    int64_t count() const { return allocationCount().load(std::memory_order_relaxed) - start; }
};

} // namespace nwbench
