#include "AllocCounter.h"

#include <cstdlib>
#include <new>

namespace nwbench {

std::atomic<int64_t>& allocationCount() {
    static std::atomic<int64_t> count{0};
    return count;
}

} // namespace nwbench

void* operator new(std::size_t n) {
    nwbench::allocationCount().fetch_add(1, std::memory_order_relaxed);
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
