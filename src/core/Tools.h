// The game's static toolbox: tolerant parsing, chance tests and weighted draws, the local clock with
// day and week rules, time and big-number texts, UUIDs, gzip and Base64, files, texture copies and
// fields by name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/FieldTable.h"
#include "platform/data/Json.h"
#include "platform/render/Texture.h"

#include "core/KVMath.h"

class Tools {
  public:
    using Bytes = std::vector<uint8_t>;

    static const std::vector<std::string> unitStr3;
    static const std::vector<std::string> unitStr4;

    // Parsing: never fails; bad input gives the default.
    static int safeParseInt(std::string_view text, int def = 0);
    static int64_t safeParseLong(std::string_view text, int64_t def = 0);
    static float safeParseFloat(std::string_view text, float def = 0);
    static bool safeParseBool(std::string_view text);
    static std::vector<std::string> safeParseST(std::string_view text);
    static std::vector<int> safeParseIT(std::string_view text);
    static std::vector<float> safeParseFT(std::string_view text);

    // The JSON text mapped onto T (records, lists, maps, numbers, texts); def when the text is empty
    // or any value does not fit (no log).
    template <typename T> static T safeParseJson(std::string_view text, T def) {
        if (text.empty()) return def;
        std::optional<T> v = plat::parseRecord<T>(text, plat::MapMode::Strict);
        return v ? std::move(*v) : std::move(def);
    }
    // The object written as JSON and read back as a dynamic value.
    template <typename T> static plat::Json convertToJsonData(const T& obj) {
        return plat::tryParseJson(plat::toJsonText(obj)).value_or(plat::Json());
    }

    // Fields by name of records declared with PLAT_FIELDS (and holders with PLAT_STATIC_FIELDS).
    template <typename T> static bool containField(std::string_view name) { return plat::hasField<T>(name); }
    // The named field as V; the default when the name is empty or unknown or the value is null, and
    // the error "getFieldValue error:..." when the field cannot be read as V.
    template <typename T, typename V> static V getFieldValue(const T& obj, std::string_view name) {
        const auto* f = plat::fieldsOf<T>().find(name);
        if (!f) return V{};
        if (std::optional<V> v = plat::fieldsOf<T>().template getAt<V>(obj, *f)) return std::move(*v);
        if (!plat::fieldsOf<T>().template getAt<plat::Json>(obj, *f).value_or(plat::Json()).is_null())
            logFieldError(name);
        return V{};
    }
    // The static form: a static field of the holder T.
    template <typename T, typename V> static V getFieldValue(std::string_view name) {
        const auto& table = plat::staticFieldsOf<T>();
        const auto* f = table.find(name);
        if (!f) return V{};
        if (std::optional<V> v = table.template get<V>(name)) return std::move(*v);
        if (!f->toJson().is_null()) logFieldError(name);
        return V{};
    }
    template <typename T> static int getIntField(const T& obj, std::string_view name) {
        return getFieldValue<T, int>(obj, name);
    }
    template <typename T> static std::string getStringField(const T& obj, std::string_view name) {
        return getFieldValue<T, std::string>(obj, name);
    }
    // A new T whose fields take the values of the source's fields of equal name.
    template <typename T, typename From> static T convertType(const From& source) {
        return plat::convertType<T>(source);
    }

    // Chances: a percent for an int rate, a probability for a float rate.
    static bool randomEnable(int rate);
    static bool randomEnable(float rate);
    // Weighted index: -1 when the weights sum to 0 or less.
    static int circleRandom(std::span<const int> weights);
    static int circleRandomList(const std::vector<int>& weights) { return circleRandom(weights); }
    // A uniformly drawn element (removed when removeIt); the default value for an empty list.
    template <typename T> static T randomFromArr(std::vector<T>& list, bool removeIt = false) {
        if (list.empty()) return T{};
        const int idx = KVMath::random(0, static_cast<int>(list.size()) - 1);
        T v = list[static_cast<size_t>(idx)];
        if (removeIt) list.erase(list.begin() + idx);
        return v;
    }
    // Fisher-Yates from the last index down.
    template <typename T> static void shuffle(std::vector<T>& list) {
        for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
            const int j = KVMath::random(0, i);
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }
    static std::vector<int> makeArray(int n);
    // comparison(a, b) < 0 puts a first; natural order without one. Equal elements may move.
    template <typename T>
    static void sort(std::vector<T>& arr, const std::function<int(const T&, const T&)>& comparison = nullptr);

    // Local clock since 0001-01-01 00:00.
    static int64_t nowMillisecond();
    static int64_t nowSecond();
    static bool isOneDay(int64_t sec1, int64_t sec2);
    // Both in one Sunday-to-Saturday calendar week.
    static bool isSameWeek(int64_t sec1, int64_t sec2);
    // Sunday 0 .. Saturday 6 of a second count.
    static int dayOfWeek(int64_t sec);
    static std::string formatFullTime();
    static std::string formatTime(int seconds);
    static std::string getBigNumberStr(double count, bool step3);

    static std::string generateUUID();
    static std::string compressUuid(std::string_view uuid);

    // gzip streams; a corrupt or truncated stream unzips to nothing, with an error line.
    static Bytes zipBytes(const Bytes& bytes);
    static Bytes unzipBytes(const Bytes& bytes);
    static Bytes zipString(std::string_view text);
    static std::string unzipString(const Bytes& bytes);
    static std::string zipBytesToBase64(const Bytes& bytes);
    static Bytes unzipBase64ToBytes(std::string_view text);
    // Standard Base64; bad text decodes to nothing, with an error line.
    static std::string toBase64(const Bytes& bytes);
    static Bytes fromBase64(std::string_view text);

    // Plain file-system calls; failures give false or "".
    static bool ExistsDirectory(const std::string& path);
    static bool DeleteDirectory(const std::string& path);
    static bool CreateDirectory(const std::string& path);
    static bool ExistsFile(const std::string& path);
    static bool DeleteFile(const std::string& path);
    static std::string ReadAllText(const std::string& path);
    static bool WriteAllText(const std::string& path, std::string_view text);

    // Readable RGBA copies of a texture's or a render target's pixels, read back through the
    // engine's render device; null without a renderer or for a missing or destroyed source.
    static plat::TexturePtr textureToTexture2D(const plat::TexturePtr& texture);
    static plat::TexturePtr renderTextureToTexture2D(const plat::RenderTexturePtr& renderTexture);

    static void logFieldError(std::string_view name);

    template <typename T> static void debug_log_arr(const std::vector<T>&, std::string_view) {}
};

template <typename T>
void Tools::sort(std::vector<T>& arr, const std::function<int(const T&, const T&)>& comparison) {
    if (comparison) {
        std::sort(arr.begin(), arr.end(), [&](const T& a, const T& b) { return comparison(a, b) < 0; });
    } else {
        std::sort(arr.begin(), arr.end());
    }
}
