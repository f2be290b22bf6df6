#include "platform/core/Diag.h"

#include <cstdio>

namespace plat::diag {

namespace {
Sink gSink = nullptr;
}

void setSink(Sink sink) { gSink = sink; }

void write(Level level, std::string_view text) {
    if (gSink) {
        gSink(level, text);
        return;
    }
    static const char* names[] = {"trace", "debug", "info", "warn", "error"};
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(text.size()), text.data());
}

void exception(std::string_view where, const std::exception& e) { error("exception in {}: {}", where, e.what()); }

void unknownException(std::string_view where) { error("unknown exception in {}", where); }

} // namespace plat::diag
