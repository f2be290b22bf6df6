// Temporary log hook of the core library until the engine log is available.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corelog {

enum class Level { Info, Warn, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink (tests capture lines); an empty sink restores stderr.
void setSink(Sink sink);
void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::Info, text); }
inline void warn(std::string_view text) { write(Level::Warn, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

} // namespace corelog
