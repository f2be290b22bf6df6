#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sys/HugePages.h"

namespace plat {
namespace {

struct TunablesCase {
    const char* current;
    const char* thpMode;
    const char* libc;
    std::optional<std::string> expected;
};

TEST(HugePages, TheSettingIsAddedOnlyWhereItIsMissingAndCanWork) {
    const TunablesCase cases[] = {
        {nullptr, "always [madvise] never", "2.36", "glibc.malloc.hugetlb=1"},
        {"", "[always] madvise never", "2.35", "glibc.malloc.hugetlb=1"},
        // Other tunables stay, the setting goes after them.
        {"glibc.malloc.arena_max=2", "always [madvise] never", "2.36",
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // Already said either way: left as it is, so the second start does not start again.
        {"glibc.malloc.hugetlb=1", "always [madvise] never", "2.36", std::nullopt},
        {"glibc.malloc.hugetlb=0", "always [madvise] never", "2.36", std::nullopt},
        // Huge pages off, or the kernel's line unknown.
        {nullptr, "always madvise [never]", "2.36", std::nullopt},
        {nullptr, "", "2.36", std::nullopt},
        // A C library without the setting, or a version that does not read as one.
        {nullptr, "always [madvise] never", "2.34", std::nullopt},
        {nullptr, "always [madvise] never", "1.99", std::nullopt},
        {nullptr, "always [madvise] never", "3.0", "glibc.malloc.hugetlb=1"},
        {nullptr, "always [madvise] never", "2.", std::nullopt},
        {nullptr, "always [madvise] never", "", std::nullopt},
    };
    for (const TunablesCase& c : cases)
        EXPECT_EQ(hugePageTunables(c.current, c.thpMode, c.libc), c.expected)
            << (c.current ? c.current : "(unset)") << " | " << c.thpMode << " | " << c.libc;
}

} // namespace
} // namespace plat
