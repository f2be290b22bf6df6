/*
 * Sends log lines to live captures, stderr and an optional file, all under one mutex in a single
 * shared state. A line first reaches the registered captures; only then does the level threshold
 * decide whether it goes on to stderr and the file. Captures register by address when built and
 * leave when destroyed. The exception helpers at the end use the same path, so a capture sees
 * their lines too.
 */
#include "platform/sys/Log.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace plat {

namespace {

struct LogState {
    std::mutex mutex;
    LogLevel level = LogLevel::Info;
    bool toStderr = true;
    std::ofstream file;
    std::vector<LogCapture*> captures;
};

// Built on first use, so logging works even from the initialisers of other static objects.
LogState& state() {
    static LogState s;
    return s;
}

const char* tag(LogLevel l) {
    switch (l) {
    case LogLevel::Trace:
        return "[trace] ";
    case LogLevel::Debug:
        return "[debug] ";
    case LogLevel::Info:
        return "[info] ";
    case LogLevel::Warn:
        return "[warn] ";
    case LogLevel::Error:
        return "[error] ";
    case LogLevel::Off:
        break;
    }
    return "";
}

} // namespace

std::optional<LogLevel> parseLogLevel(std::string_view text) {
    std::string t(text);
    // Lowers ASCII letters only, whatever the locale: 'W' (87) becomes 'w' (119), other bytes
    // stay.
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (t == "trace") return LogLevel::Trace;
    if (t == "debug") return LogLevel::Debug;
    if (t == "info") return LogLevel::Info;
    if (t == "warn" || t == "warning") return LogLevel::Warn;
    if (t == "error") return LogLevel::Error;
    if (t == "off" || t == "none") return LogLevel::Off;
    return std::nullopt;
}

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Trace:
        return "trace";
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warn:
        return "warn";
    case LogLevel::Error:
        return "error";
    case LogLevel::Off:
        return "off";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view text) {
    if (level == LogLevel::Off) return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Captures are served before the threshold test, so a Trace line is recorded even at level
    // Info. The mutex is already held and is not recursive, so add() must not lock it.
    for (LogCapture* c : s.captures)
        c->add(level, text);
    if (level < s.level) return;
    // One echoing capture is enough: with a quiet and an echoing one alive, stderr still gets the
    // line.
    bool echo = s.captures.empty();
    for (LogCapture* c : s.captures)
        echo = echo || c->echo_;
    if (s.toStderr && echo) {
        std::string line = tag(level);
        line.append(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.file.is_open()) {
        s.file << tag(level) << text << '\n';
        // Flushed per line so that the last lines are not lost in the stream's buffer if the
        // program crashes.
        s.file.flush();
    }
}

void Log::setLevel(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().level = level;
}

LogLevel Log::level() {
    std::lock_guard lock(state().mutex);
    return state().level;
}

bool Log::enabled(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A live capture enables every level but Off; otherwise writef would skip formatting lines
    // that the capture has to see.
    return level != LogLevel::Off && (level >= s.level || !s.captures.empty());
}

bool Log::openFile(const std::filesystem::path& path) {
    // A failure to create the folders is not thrown; it shows up as the failed open below.
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A second call switches files. The old one is closed first, so if the new one fails to open,
    // no file is written.
    if (s.file.is_open()) s.file.close();
    s.file.open(path, std::ios::out | std::ios::app | std::ios::binary);
    return s.file.is_open();
}

void Log::closeFile() {
    std::lock_guard lock(state().mutex);
    if (state().file.is_open()) state().file.close();
}

void Log::setStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().toStderr = on;
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard lock(state().mutex);
    state().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(state().mutex);
    auto& caps = state().captures;
    // Removal goes by address, so captures may end in any order.
    caps.erase(std::remove(caps.begin(), caps.end(), this), caps.end());
}

void LogCapture::add(LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(state().mutex);
    return lines_;
}

std::vector<std::string> LogCapture::texts(std::optional<LogLevel> level) const {
    std::vector<std::string> out;
    // Walks a copy taken under the lock, so the mutex is free during the loop.
    for (auto& l : lines())
        if (!level || l.level == *level) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    for (auto& l : lines())
        if (l.text == text) return true;
    return false;
}

std::size_t LogCapture::count(LogLevel level) const {
    std::size_t n = 0;
    for (auto& l : lines())
        if (l.level == level) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(state().mutex);
    lines_.clear();
}

namespace {

void logBacktrace() {
    if (!Log::enabled(LogLevel::Debug)) return;
    void* frames[32];
    int n = backtrace(frames, 32);
    char** names = backtrace_symbols(frames, n);
    std::string text = "backtrace:";
    // Starts at 1 because entry 0 lies in this function.
    for (int i = 1; i < n; ++i) {
        text += "\n  ";
        text += names ? names[i] : "?";
    }
    // The names share one malloc block, so a single free releases them; null is fine too.
    std::free(names);
    Log::debug(text);
}

} // namespace

void logException(std::string_view where, const std::exception& e) {
    Log::error(::fmt::format("exception in {}: {}", where, e.what()));
    logBacktrace();
}

void logException(std::string_view where, std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        logException(where, ex);
    } catch (...) {
        Log::error(::fmt::format("exception in {}: unknown exception", where));
        logBacktrace();
    }
}

} // namespace plat
