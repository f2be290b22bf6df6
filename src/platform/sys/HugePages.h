// Transparent huge pages for the C library's heap. A battle's objects lie spread over many small
// pages, and walking them each frame costs address-translation misses that huge pages mostly
// spare. glibc takes the setting only when a program starts, so the program starts itself once
// more with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The value GLIBC_TUNABLES should take for huge pages, or none when nothing is to change:
// `current` already says how the heap is to be paged (glibc.malloc.hugetlb), `thpMode` (the
// kernel's "enabled" line) has them off or is unknown, or the C library (`libcVersion`) is older
// than 2.35 and has no such setting. Other tunables in `current` are kept.
std::optional<std::string> hugePageTunables(const char* current, std::string_view thpMode,
                                            std::string_view libcVersion);

// Starts the program again (same arguments, same environment plus the setting) when
// hugePageTunables says so. Returns only when there is nothing to do or the new start failed; the
// program then goes on as it is. Call first thing in main, before any thread starts.
void preferHugePages(char** argv);

} // namespace plat
