/*
 * Gathers the SDK's typed JSON reads and its helpers for time, random numbers, device texts, files
 * and screen units. The JSON getters share one lookup and return the caller's default, or nullopt,
 * when a member is missing or of the wrong type. Clock, random source and data folder come from
 * the current engine, with a stand-alone fallback when there is none. Readjson has no such
 * fallback and fails without an engine.
 */
#include "sdk/KVTools.h"

#include <cmath>
#include <limits>

#include "core/Tools.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/sys/FileSys.h"
#include "platform/time/Clock.h"
#include "platform/time/Random.h"
#include "sdk/KVLog.h"

using plat::FileSys;
using plat::Json;

namespace KVSDK {

namespace {

// The pointer leads into `json` itself and holds only while that object lives unchanged. A member
// whose value is null is still found, so GetJsonData returns that null and not the default.
const Json* member(const Json& json, const std::string& key) {
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

bool fits32(double v) {
    return v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           v <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

std::optional<int32_t> integer32(const Json& v) {
    // Unsigned values go first because is_number_integer is true for them too. Read as int64_t,
    // 18446744073709551615 would turn into -1 and pass the range test.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int32_t>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

plat::IRandom& source() {
    if (plat::Engine* e = plat::Engine::current()) return e->random();
    // The fallback is seeded once, at its first use, and then carries on its sequence across
    // calls.
    static plat::Random fallback(plat::Random::clockSeed());
    return fallback;
}

int64_t nowTicks() {
    if (plat::Engine* e = plat::Engine::current()) return e->clock().nowTicks();
    return plat::LocalClock().nowTicks();
}

plat::DeviceTexts deviceTexts() {
    // A source set in deviceTextsSource takes precedence over the renderer; with neither, the
    // texts are left at their defaults.
    if (KVTools::deviceTextsSource) return KVTools::deviceTextsSource();
    if (plat::Renderer* r = plat::Renderer::current()) return r->video().deviceTexts();
    return {};
}

std::string dataDir() {
    if (plat::Engine* e = plat::Engine::current()) return FileSys::toUtf8(e->files().dataDir());
    return FileSys::toUtf8(FileSys::defaultDataDir());
}

} // namespace

std::optional<Json> KVTools::GetJsonData(const Json& json, const std::string& key) {
    if (const Json* v = member(json, key)) return *v;
    return std::nullopt;
}

Json KVTools::GetJsonData(const Json& json, const std::string& key, const Json& def) {
    const Json* v = member(json, key);
    return v ? *v : def;
}

std::optional<std::string> KVTools::getStringValue(const Json& json, const std::string& key) {
    const Json* v = member(json, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

std::string KVTools::getStringValue(const Json& json, const std::string& key, const std::string& def) {
    return getStringValue(json, key).value_or(def);
}

int32_t KVTools::getIntValue(const Json& json, const std::string& key, int32_t def) {
    const Json* v = member(json, key);
    if (!v) return def;
    if (v->is_number_float()) {
        // Truncation comes before the range test, so 2147483647.9 still fits as 2147483647, and
        // -1.5 gives -1. NaN and infinities give the default.
        const double d = std::trunc(v->get<double>());
        return std::isfinite(d) && fits32(d) ? static_cast<int32_t>(d) : def;
    }
    return integer32(*v).value_or(def);
}

int32_t KVTools::getParseIntValue(const Json& json, const std::string& key, int32_t def) {
    const Json* v = member(json, key);
    // Unlike getIntValue, this takes no floats: 3.0 gives the default here and 3 there.
    return v ? integer32(*v).value_or(def) : def;
}

double KVTools::getDoubleValue(const Json& json, const std::string& key, double def) {
    const Json* v = member(json, key);
    if (v && v->is_number()) return v->get<double>();
    return def;
}

bool KVTools::getBoolValue(const Json& json, const std::string& key, bool def) {
    const Json* v = member(json, key);
    if (v && v->is_boolean()) return v->get<bool>();
    return def;
}

std::optional<Json> KVTools::Readjson(const std::string& jsonFileName) {
    plat::Engine* e = plat::Engine::current();
    // No engine and an unknown name both end as nullopt and share the message below.
    std::optional<std::string> text = e ? e->builtins().text(jsonFileName) : std::nullopt;
    if (!text) {
        KVLog::logError(TAG, "Readjson 找不到" + jsonFileName + "文件，请先编译资源.");
        return std::nullopt;
    }
    std::string why;
    std::optional<Json> json = plat::tryParseJson(*text, {}, why);
    if (!json) KVLog::logError(TAG, "Readjson " + jsonFileName + " is not JSON: " + why);
    return json;
}

std::string KVTools::GetTime(std::string_view format) {
    return plat::formatDateTime(plat::dateTimeFromTicks(nowTicks()), format);
}

int64_t KVTools::ticksToTimeStamp(int64_t ticks) {
    // Rounds to the nearest millisecond, with halves going to the even one: 2.5 ms gives 2 and 3.5
    // ms gives 4. Division truncates toward zero, so a negative remainder is first moved up and q
    // down by one. For -2.5 ms, q goes from -2 to -3 with half a millisecond left, and being odd
    // it rises to -2.
    int64_t q = ticks / plat::kTicksPerMillisecond;
    int64_t r = ticks % plat::kTicksPerMillisecond;
    if (r < 0) {
        r += plat::kTicksPerMillisecond;
        --q;
    }
    constexpr int64_t half = plat::kTicksPerMillisecond / 2;
    if (r > half || (r == half && (q & 1) != 0)) ++q;
    return q;
}

int64_t KVTools::GetTimeStamp() {
    return ticksToTimeStamp(nowTicks());
}

int64_t KVTools::GetMondayDate(int64_t localTicks) {
    const int weekday = plat::dateTimeFromTicks(localTicks).weekday; // Sunday 0
    // Days since Monday: Monday (1) gives 0, Wednesday (3) gives 2 and Sunday (0) gives 6. Whole
    // days are subtracted, so the result keeps the time of day and is not midnight.
    const int back = (weekday + 6) % 7;
    return localTicks - int64_t{back} * plat::kTicksPerDay;
}

std::string KVTools::generateUUID() {
    return Tools::generateUUID();
}

float KVTools::random() {
    return source().value();
}

int32_t KVTools::random(int32_t value) {
    if (value <= 1) return 1;
    // At the largest int32_t, value + 1 would overflow, so the range is shifted down by one and
    // the 1 is added afterwards. A value of 6 takes the other branch and asks for range(1, 7).
    return value == std::numeric_limits<int32_t>::max() ? 1 + source().range(0, value)
                                                        : source().range(1, value + 1);
}

int32_t KVTools::random(int32_t min, int32_t max) {
    return source().range(min, max);
}

std::string KVTools::DeviceUniqueIdentifier() {
    return deviceTexts().uniqueIdentifier;
}

std::string KVTools::CurrentDeviceModel() {
    return deviceTexts().model;
}

std::string KVTools::OperatingSystem() {
    return deviceTexts().operatingSystem;
}

std::optional<std::string> KVTools::ReadAllText(const std::string& path) {
    const auto p = FileSys::fromUtf8(path);
    if (!FileSys::fileExists(p)) return std::nullopt;
    return FileSys::readAllText(p);
}

bool KVTools::WriteAllText(const std::string& path, std::string_view text) {
    return FileSys::writeAllText(FileSys::fromUtf8(path), text);
}

bool KVTools::DeleteFile(const std::string& path) {
    const auto p = FileSys::fromUtf8(path);
    // A missing file counts as deleted, so deleting twice succeeds both times. A folder is refused
    // and stays.
    if (!FileSys::exists(p)) return true;
    if (FileSys::directoryExists(p)) return false;
    return FileSys::remove(p);
}

std::string KVTools::getCacheKVSDKPath(const std::string& key) {
    // The key is joined as it stands, so callers have to check beforehand that it is a plain name,
    // as KVCacheStorage does.
    return dataDir() + "/kvsdk/" + key;
}

std::string KVTools::getCacheGamePath(const std::string& key) {
    return dataDir() + "/game/" + key;
}

int32_t KVTools::Px2Dp(float px) {
    return Px2Dp(px, plat::Screen::dpi());
}

int32_t KVTools::Px2Dp(float px, float dpi) {
    // The negated test turns away NaN as well as zero and negative densities, before the division.
    if (!(dpi > 0)) return 0;
    // At 320 dpi, 480 px give 240. At 480 dpi, 100 px give 33.3, cut to 33. A result outside the
    // 32-bit range gives 0.
    const double v = std::trunc(static_cast<double>(px) * 160.0 / dpi);
    return std::isfinite(v) && fits32(v) ? static_cast<int32_t>(v) : 0;
}

bool KVTools::IsLandscape() {
    return plat::Screen::orientation() == plat::Orientation::LandscapeLeft;
}

} // namespace KVSDK
