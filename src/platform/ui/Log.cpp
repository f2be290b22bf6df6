/*
 * Passes each message to the installed hook alone, or to the engine log with its level mapped.
 */
#include "platform/ui/Log.h"

#include "platform/sys/Log.h"

namespace plat::ui {

namespace {
// The static inside the function is built on first use, so logging works even during static
// initialization elsewhere.
std::function<void(LogLevel, const std::string&)>& hook() {
    static std::function<void(LogLevel, const std::string&)> h;
    return h;
}
} // namespace

void log(LogLevel level, const std::string& msg) {
    if (hook()) {
        hook()(level, msg);
        return;
    }
    plat::Log::write(level == LogLevel::Error     ? plat::LogLevel::Error
                     : level == LogLevel::Warning ? plat::LogLevel::Warn
                                                  : plat::LogLevel::Info,
                     msg);
}

void setLogHook(std::function<void(LogLevel, const std::string&)> h) { hook() = std::move(h); }

} // namespace plat::ui
