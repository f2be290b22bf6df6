/*
 * Passes each message through emit, which hands it to the installed sink or, when none is set,
 * prints it to stderr with a one-letter tag.
 */
#include "platform/assets/Diag.h"

#include <cstdio>

namespace plat::diag {

namespace {
Sink& sink() {
    static Sink s;
    return s;
}

void emit(Level level, std::string_view text) {
    if (auto& s = sink()) {
        s(level, std::string(text));
        return;
    }
    const char* tag = level == Level::Error ? "E" : level == Level::Warning ? "W" : "I";
    // A string_view need not end in a null character, so its length goes along as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}
}  // namespace

void info(std::string_view text) { emit(Level::Info, text); }
void warning(std::string_view text) { emit(Level::Warning, text); }
void error(std::string_view text) { emit(Level::Error, text); }
void setSink(Sink s) { sink() = std::move(s); }

}  // namespace plat::diag
