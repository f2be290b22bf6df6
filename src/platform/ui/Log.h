// Messages of the toolkit. They go to the engine log unless a hook takes them.
#pragma once

#include <functional>
#include <string>

namespace plat::ui {

enum class LogLevel { Info, Warning, Error };

void log(LogLevel level, const std::string& msg);
inline void logError(const std::string& msg) { log(LogLevel::Error, msg); }
inline void logWarning(const std::string& msg) { log(LogLevel::Warning, msg); }
// Replaces where messages go; an empty hook restores stderr.
void setLogHook(std::function<void(LogLevel, const std::string&)> hook);

} // namespace plat::ui
