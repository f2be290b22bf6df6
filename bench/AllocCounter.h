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

// With NW_ALLOC_TRACE=<name> in the environment, the allocations made while the trace scope of that
// name lives are grouped by call stack, and the stacks with the most allocations (and those with the
// most bytes) are written to stderr when it ends, to find where a frame allocates or what holds
// memory. Otherwise a trace scope does nothing.
struct AllocTraceScope {
    explicit AllocTraceScope(const char* name);
    ~AllocTraceScope();
    AllocTraceScope(const AllocTraceScope&) = delete;
    AllocTraceScope& operator=(const AllocTraceScope&) = delete;
    bool on = false;
};

} // namespace nwbench
