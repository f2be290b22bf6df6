/*
 * Hands a line to the sink or prints it, bounded by length since a string_view may lack a
 * terminator.
 */
#include "core/CfgLog.h"

#include <cstdio>

void CfgLog::write(CfgLogLevel level, std::string_view text) {
    if (sink) {
        sink(level, text);
        return;
    }
    const char* tag = level == CfgLogLevel::Error ? "E" : level == CfgLogLevel::Warn ? "W" : "I";
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}
