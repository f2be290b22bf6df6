// The kind of a JSON value in words, for messages about bad input, and the checked reads of
// saved values.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

inline const char* jsonKindName(const nlohmann::ordered_json& v) {
    if (v.is_string()) return "text";
    if (v.is_boolean()) return "bool";
    if (v.is_number_integer()) return "integer";
    if (v.is_number()) return "number";
    if (v.is_object()) return "object";
    if (v.is_array()) return "array";
    return "null";
}

// A whole number that fits an int32; false (out untouched) for anything else.
inline bool jsonInt32(const nlohmann::ordered_json& v, int32_t& out) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t{INT32_MAX}
                               : v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v.get<int64_t>());
    return true;
}
