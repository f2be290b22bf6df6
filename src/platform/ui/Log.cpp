#include "platform/ui/Log.h"

#include <cstdio>

namespace plat::ui {

namespace {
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
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "[ui %s] %s\n", tag, msg.c_str());
}

void setLogHook(std::function<void(LogLevel, const std::string&)> h) { hook() = std::move(h); }

} // namespace plat::ui
