#include "platform/core/Diag.h"

#include <cstdio>

namespace plat::diag {

void write(Level level, std::string_view text) {
    static const char* names[] = {"trace", "debug", "info", "warn", "error"};
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(text.size()), text.data());
}

void exception(std::string_view where, const std::exception& e) { error("exception in {}: {}", where, e.what()); }

void unknownException(std::string_view where) { error("unknown exception in {}", where); }

} // namespace plat::diag
