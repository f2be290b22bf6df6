/*
 * Passes core log lines to one shared, replaceable sink, or prints them to stderr with a level
 * letter while the sink is empty.
 */
#include "core/CoreLog.h"

#include <cstdio>

namespace corelog {

namespace {
Sink& sink() {
    static Sink s;
    return s;
}
} // namespace

void setSink(Sink s) { sink() = std::move(s); }

void write(Level level, std::string_view text) {
    if (sink()) {
        sink()(level, text);
        return;
    }
    const char* tag = level == Level::Error ? "E" : (level == Level::Warn ? "W" : "I");
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

} // namespace corelog
