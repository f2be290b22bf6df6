// The runtime's log: "KVSDK/" + tag + ": " + message to the engine log, only while debug is on.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace KVSDK {

class KVLog {
  public:
    static constexpr const char* BASE_TAG = "KVSDK/";
    static constexpr const char* TAG_SPLIT = ": ";

    static void setDebug(bool value) { isDebug = value; }
    static void logInfo(std::string_view tag, std::string_view msg);
    static void logWarning(std::string_view tag, std::string_view msg);
    static void logError(std::string_view tag, std::string_view msg);

    // Work-queue threads log too.
    static inline std::atomic<bool> isDebug{false};

  private:
    static std::string line(std::string_view tag, std::string_view msg);
};

} // namespace KVSDK
