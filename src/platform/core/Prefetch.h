// Cache hints for the hot passes over scattered objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Asks for every cache line of n bytes at p, without waiting; the start need not be aligned.
inline void prefetchRange(const void* p, size_t n) {
    if (n == 0) return;
    const auto first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63};
    const auto last = reinterpret_cast<uintptr_t>(p) + n - 1;
    for (uintptr_t a = first; a <= last; a += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(a));
}

// The same for the bytes from `from` up to `to`.
inline void prefetchRange(const void* from, const void* to) {
    const auto a = reinterpret_cast<uintptr_t>(from), b = reinterpret_cast<uintptr_t>(to);
    if (b > a) prefetchRange(from, static_cast<size_t>(b - a));
}

} // namespace plat
