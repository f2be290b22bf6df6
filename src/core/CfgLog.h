#pragma once
// The configuration's log lines. Everything goes through one sink so that callers and
// tests can catch the texts; by default they go to stderr.
#include <functional>
#include <string_view>

enum class CfgLogLevel { Info, Warn, Error };

struct CfgLog {
    using Sink = std::function<void(CfgLogLevel, std::string_view)>;
    static inline Sink sink;

    static void info(std::string_view text) { write(CfgLogLevel::Info, text); }
    static void warn(std::string_view text) { write(CfgLogLevel::Warn, text); }
    static void error(std::string_view text) { write(CfgLogLevel::Error, text); }
    static void write(CfgLogLevel level, std::string_view text);
};
