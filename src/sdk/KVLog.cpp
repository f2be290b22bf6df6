/*
 * Puts the common prefix on a message and passes it to the engine log at one of three levels;
 * while isDebug is false nothing is written, errors included.
 */
#include "sdk/KVLog.h"

#include "platform/sys/Log.h"

namespace KVSDK {

std::string KVLog::line(std::string_view tag, std::string_view msg) {
    std::string s(BASE_TAG);
    s.append(tag).append(TAG_SPLIT).append(msg);
    return s;
}

void KVLog::logInfo(std::string_view tag, std::string_view msg) {
    if (isDebug) plat::Log::info(line(tag, msg));
}

void KVLog::logWarning(std::string_view tag, std::string_view msg) {
    if (isDebug) plat::Log::warn(line(tag, msg));
}

void KVLog::logError(std::string_view tag, std::string_view msg) {
    if (isDebug) plat::Log::error(line(tag, msg));
}

} // namespace KVSDK
