// The engine log: levels, stderr, an optional file in the data folder, and capture for tests.
// Texts are written as given (UTF-8). Safe to call from any thread.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace plat {

enum class LogLevel { Trace, Debug, Info, Warn, Error, Off };

// "trace" "debug" "info" "warn" ("warning") "error" "off", any casing.
std::optional<LogLevel> parseLogLevel(std::string_view text);
const char* logLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

class Log {
  public:
    static void write(LogLevel level, std::string_view text);

    static void trace(std::string_view t) { write(LogLevel::Trace, t); }
    static void debug(std::string_view t) { write(LogLevel::Debug, t); }
    static void info(std::string_view t) { write(LogLevel::Info, t); }
    static void warn(std::string_view t) { write(LogLevel::Warn, t); }
    static void error(std::string_view t) { write(LogLevel::Error, t); }

    // fmt-style forms: Log::info("loaded {} in {} ms", name, ms).
    template <class... A>
    requires(sizeof...(A) > 0) static void trace(::fmt::format_string<A...> f, A&&... a) {
        writef(LogLevel::Trace, f, std::forward<A>(a)...);
    }
    template <class... A>
    requires(sizeof...(A) > 0) static void debug(::fmt::format_string<A...> f, A&&... a) {
        writef(LogLevel::Debug, f, std::forward<A>(a)...);
    }
    template <class... A>
    requires(sizeof...(A) > 0) static void info(::fmt::format_string<A...> f, A&&... a) {
        writef(LogLevel::Info, f, std::forward<A>(a)...);
    }
    template <class... A>
    requires(sizeof...(A) > 0) static void warn(::fmt::format_string<A...> f, A&&... a) {
        writef(LogLevel::Warn, f, std::forward<A>(a)...);
    }
    template <class... A>
    requires(sizeof...(A) > 0) static void error(::fmt::format_string<A...> f, A&&... a) {
        writef(LogLevel::Error, f, std::forward<A>(a)...);
    }

    // Lines below this level go nowhere but to captures (default Info).
    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool enabled(LogLevel level);

    // Also write to this file (appending; folders created). False when it cannot be opened.
    static bool openFile(const std::filesystem::path& path);
    static void closeFile();
    // Stderr output on or off (on by default; captures turn it off while they live).
    static void setStderr(bool on);

  private:
    template <class... A> static void writef(LogLevel level, ::fmt::format_string<A...> f, A&&... a) {
        if (enabled(level)) write(level, ::fmt::format(f, std::forward<A>(a)...));
    }
    friend class LogCapture;
};

// Collects every line written while it lives, whatever the level threshold. Captures nest; each
// live capture sees every line. Stderr stays quiet while one lives unless `echo` is set.
class LogCapture {
  public:
    explicit LogCapture(bool echo = false);
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    std::vector<LogLine> lines() const;
    // Texts of the lines at `level` (all lines when nullopt).
    std::vector<std::string> texts(std::optional<LogLevel> level = std::nullopt) const;
    bool contains(std::string_view text) const;
    std::size_t count(LogLevel level) const;
    void clear();

  private:
    friend class Log;
    void add(LogLevel level, std::string_view text);
    bool echo_;
    std::vector<LogLine> lines_; // guarded by the log's mutex
};

// Logs an exception caught at a dispatch point: the error "exception in <where>: <what>", then
// the catch site's backtrace at debug level.
void logException(std::string_view where, const std::exception& e);
// The same for a caught exception_ptr (catch (...)); "unknown exception" when not a std::exception.
void logException(std::string_view where, std::exception_ptr e);

} // namespace plat
