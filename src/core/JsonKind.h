// The kind of a JSON value in words, for messages about bad input.
#pragma once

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
