/*
 * Replaces the global operator new and delete, counting each allocation and, while a trace scope
 * is on, charging it to its call stack. operator new bumps the counter, then calls record, which
 * files the stack in a fixed hash table. The scope's constructor clears that table before it turns
 * tracing on; its destructor turns tracing off, then sorts the entries and prints them to stderr.
 */
#include "AllocCounter.h"

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace nwbench {

std::atomic<int64_t>& allocationCount() {
    // A function-local static is ready on first use, even when another file's static initialiser
    // allocates first.
    static std::atomic<int64_t> count{0};
    return count;
}

namespace {

// A fixed table of call stacks (no allocation of its own while tracing).
constexpr int kDepth = 14;
constexpr int kSlots = 4096;
struct Stack {
    std::array<void*, kDepth> frames{};
    int depth = 0;
    int64_t count = 0;
    int64_t bytes = 0;
};
Stack g_stacks[kSlots];
std::atomic<bool> g_tracing{false};
// Set while this thread is inside record, so an allocation made by backtrace itself doesn't
// recurse into it.
thread_local bool t_inTrace = false;

void record(size_t bytes) {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[kDepth + 2];
    // A full capture of 16 frames leaves 14 after the two innermost are dropped, which is what a
    // slot can hold.
    int n = backtrace(frames, kDepth + 2) - 2; // without record and operator new
    if (n > 0) {
        size_t h = static_cast<size_t>(n);
        for (int i = 0; i < n; ++i)
            h = h * 1000003u ^ reinterpret_cast<uintptr_t>(frames[i + 2]);
        // Linear probing from the hash, wrapping at the table's end. With all slots taken by other
        // stacks, the allocation stays out of the table but is still in the total.
        for (int probe = 0; probe < kSlots; ++probe) {
            Stack& s = g_stacks[(h + static_cast<size_t>(probe)) % kSlots];
            // Depth 0 marks a free slot. Once claimed, it passes the comparison below, so new and
            // known stacks are tallied by the same code.
            if (s.depth == 0) {
                s.depth = n;
                std::copy(frames + 2, frames + 2 + n, s.frames.begin());
            }
            if (s.depth == n && std::equal(frames + 2, frames + 2 + n, s.frames.begin())) {
                ++s.count;
                s.bytes += static_cast<int64_t>(bytes);
                break;
            }
        }
    }
    t_inTrace = false;
}

} // namespace

AllocTraceScope::AllocTraceScope(const char* name) {
    const char* want = std::getenv("NW_ALLOC_TRACE");
    on = want && std::strcmp(want, name) == 0;
    if (!on) return;
    for (Stack& s : g_stacks)
        s = Stack{};
    g_tracing.store(true);
}

AllocTraceScope::~AllocTraceScope() {
    if (!on) return;
    g_tracing.store(false);
    t_inTrace = true;
    std::vector<const Stack*> used;
    for (const Stack& s : g_stacks)
        if (s.depth > 0) used.push_back(&s);
    auto dump = [&](const char* title) {
        std::fprintf(stderr, "==== by %s\n", title);
        for (size_t i = 0; i < used.size() && i < 40; ++i) {
            std::fprintf(stderr, "== %lld allocations %lld bytes\n", static_cast<long long>(used[i]->count),
                         static_cast<long long>(used[i]->bytes));
            // backtrace_symbols_fd writes straight to descriptor 2, past stdio, so flushing first
            // keeps each heading above its stack.
            std::fflush(stderr);
            backtrace_symbols_fd(used[i]->frames.data(), used[i]->depth, 2);
        }
    };
    std::sort(used.begin(), used.end(), [](const Stack* a, const Stack* b) { return a->count > b->count; });
    dump("count");
    std::sort(used.begin(), used.end(), [](const Stack* a, const Stack* b) { return a->bytes > b->bytes; });
    dump("bytes");
    t_inTrace = false;
}

} // namespace nwbench

void* operator new(std::size_t n) {
    nwbench::allocationCount().fetch_add(1, std::memory_order_relaxed);
    if (nwbench::g_tracing.load(std::memory_order_relaxed)) nwbench::record(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
