// Reading the package description: typed look-ups with defaults (private to the toolkit).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace plat::ui::detail {

using Json = nlohmann::ordered_json;

inline bool has(const Json& j, const char* k) {
    return j.is_object() && j.contains(k) && !j[k].is_null();
}
float num(const Json& j, const char* k, float def);
int integer(const Json& j, const char* k, int def);
bool flag(const Json& j, const char* k, bool def);
std::string str(const Json& j, const char* k, const std::string& def = {});
// [x, y]; a missing key gives def. Sets ok false for a malformed value.
Vec2 vec2(const Json& j, const char* k, Vec2 def, bool* ok = nullptr);
Rect rect(const Json& j, const char* k, Rect def, bool* ok = nullptr);
// "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1.
Color color(const Json& j, const char* k, Color def, bool* ok = nullptr);
bool parseColorText(const std::string& s, Color& out);

} // namespace plat::ui::detail
