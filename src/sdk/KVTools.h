// The runtime's static tools: typed JSON reads, built-in texts, time, ids, random numbers, device
// texts, files and the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/Json.h"
#include "platform/render/VideoBackend.h"

namespace KVSDK {

class KVTools {
  public:
    static constexpr const char* TAG = "Tools/KVTools";

    // Typed reads: a null json counts as an empty object; a number outside 32 bits gives def.
    static std::optional<plat::Json> GetJsonData(const plat::Json& json, const std::string& key);
    static plat::Json GetJsonData(const plat::Json& json, const std::string& key, const plat::Json& def);
    static std::optional<std::string> getStringValue(const plat::Json& json, const std::string& key);
    static std::string getStringValue(const plat::Json& json, const std::string& key, const std::string& def);
    // An integer as it is, a fraction truncated toward zero.
    static int32_t getIntValue(const plat::Json& json, const std::string& key, int32_t def);
    // Integers only: a fraction or a text of digits gives def.
    static int32_t getParseIntValue(const plat::Json& json, const std::string& key, int32_t def);
    static double getDoubleValue(const plat::Json& json, const std::string& key, double def);
    static bool getBoolValue(const plat::Json& json, const std::string& key, bool def);

    // A built-in text read as JSON; nullopt (logged) when it is missing or not JSON.
    static std::optional<plat::Json> Readjson(const std::string& jsonFileName);

    // The local time in a date-time pattern ("" gives the platform's default text).
    static std::string GetTime(std::string_view format);
    // Milliseconds since 0001-01-01 local, ticks / 10 000 rounded half to even.
    static int64_t GetTimeStamp();
    static int64_t ticksToTimeStamp(int64_t ticks);
    // The Monday of the week of `localTicks`, same time of day (weeks begin on Monday).
    static int64_t GetMondayDate(int64_t localTicks);
    static std::string generateUUID();

    // The engine's random source: [0, 1]; 1..value; min..max-1 (min when equal).
    static float random();
    static int32_t random(int32_t value);
    static int32_t random(int32_t min, int32_t max);

    static std::string DeviceUniqueIdentifier();
    static std::string CurrentDeviceModel();
    static std::string OperatingSystem();
    // Where the device texts come from (the video backend's by default; tests put fixed ones in).
    static inline std::function<plat::DeviceTexts()> deviceTextsSource;

    static std::optional<std::string> ReadAllText(const std::string& path);
    // Atomic; creates the folder. False (logged by the caller) on failure.
    static bool WriteAllText(const std::string& path, std::string_view text);
    // True when the file is gone afterwards.
    static bool DeleteFile(const std::string& path);
    static std::string getCacheKVSDKPath(const std::string& key);
    static std::string getCacheGamePath(const std::string& key);

    // px * 160 / dpi truncated; 0 for a dpi of 0 or less.
    static int32_t Px2Dp(float px);
    static int32_t Px2Dp(float px, float dpi);
    static bool IsLandscape();

    // Records are values: a copy is a deep copy.
    template <class T> static T DeepCopy(const T& obj) { return obj; }
};

} // namespace KVSDK
