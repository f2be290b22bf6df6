// Kernel diagnostics: the scene kernel's short way into the engine log (levels match LogLevel).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace plat::diag {

enum class Level { Trace, Debug, Info, Warn, Error };

void write(Level level, std::string_view text);
// Logs an exception caught at a dispatch point (a hook, a routine, a callback).
void exception(std::string_view where, const std::exception& e);
void unknownException(std::string_view where);

template <class... A> void info(::fmt::format_string<A...> f, A&&... a) {
    write(Level::Info, ::fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void warn(::fmt::format_string<A...> f, A&&... a) {
    write(Level::Warn, ::fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void error(::fmt::format_string<A...> f, A&&... a) {
    write(Level::Error, ::fmt::format(f, std::forward<A>(a)...));
}

// Runs fn, containing anything it throws: the dispatch-point rule of the engine.
template <class F> bool guarded(std::string_view where, F&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        exception(where, e);
    } catch (...) {
        unknownException(where);
    }
    return false;
}

} // namespace plat::diag
