/*
 * Replaces the global operator new and delete with malloc and free, bumping one atomic counter
 * that allocCount reads back.
 */
#include "AllocCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocs{0};
} // namespace

long nwbench::allocCount() {
    return gAllocs.load(std::memory_order_relaxed);
}

// Counts every allocation of the benchmark process.
void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null without having failed, so zero asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
