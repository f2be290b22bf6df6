// The engine's JSON value, a tolerant reader and the writer.
//
// Numbers: a literal is a float only when it has a "." or an exponent; every other number stays an
// integer (int64, or uint64 above INT64_MAX), exact above 2^53.
//
// Float fields: a 32-bit float is stored in a Json as the double of its shortest decimal
// (`jsonFloat(0.1f)` holds the double 0.1), so the writer prints "0.1" and reading it back as a
// float gives the same float. Doubles are stored as they are. An integral double or float is
// written with ".0" ("7.0"), so a float field never reads back as an integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plat {

using Json = nlohmann::ordered_json;

struct ParseLimits {
    std::size_t maxDepth = 64;       // nesting of arrays and objects; "[]" is depth 1
    std::size_t maxBytes = 1u << 20; // input size after the BOM
};

// Parses a JSON text. A leading UTF-8 BOM is skipped. Empty, invalid, too deep or too large input
// gives nullopt. Never throws and never logs.
std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits = {});
// The same, with the reason of a refusal in `why`: empty, over the size limit, too deep, or the
// reader's syntax error.
std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits, std::string& why);

// Outside JSON (a service's answer, an SDK message, a configuration text): the default limits,
// nesting 64 and 1 MiB, with the reason of a refusal in `why`. Every reader of outside text
// comes here.
std::optional<Json> readOutsideJson(std::string_view text, std::string& why);

// Compact JSON text, members in their stored order. Invalid UTF-8 in strings is replaced by
// U+FFFD instead of throwing. NaN and infinities are written as null.
std::string dumpJson(const Json& value);
// The same with line breaks and `indent` spaces per level.
std::string dumpJsonPretty(const Json& value, int indent = 2);
// Appends the text dumpJson gives for the JSON string `s`, without building a Json (no allocation
// beyond the room `out` needs, unless `s` holds invalid UTF-8).
void appendJsonString(std::string& out, std::string_view s);
// Appends the text of the JSON integer `v`.
void appendJsonInt(std::string& out, int64_t v);
// Appends the object {"key":value,...} of `items`' (key, value) pairs in their order;
// `writeValue(out, value)` writes each value's text.
template <class Items, class WriteValue>
void appendJsonObject(std::string& out, const Items& items, WriteValue&& writeValue) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : items) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, key);
        out += ':';
        writeValue(out, value);
    }
    out += '}';
}

// A float as a Json number that is written as its shortest float decimal.
Json jsonFloat(float value);

// Type tests used by message parsers.
inline bool isJsonInteger(const Json& v) {
    return v.is_number_integer();
}
inline bool isJsonNumber(const Json& v) {
    return v.is_number();
}

} // namespace plat
