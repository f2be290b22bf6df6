/*
 * Reads typed values out of JSON members and falls back to the caller's default. For the scalar
 * readers a wrong type counts as a missing key, while vec2, rect and color also report a malformed
 * value through ok. They never set ok to true, so the caller starts it at true and can share one
 * flag among several reads.
 */
#include "platform/ui/JsonUtil.h"

#include <cctype>
#include <cstdlib>

namespace plat::ui::detail {

float num(const Json& j, const char* k, float def) {
    if (!has(j, k) || !j[k].is_number()) return def;
    return j[k].get<float>();
}

int integer(const Json& j, const char* k, int def) {
    if (!has(j, k) || !j[k].is_number()) return def;
    // A fraction is cut off: 2.7 reads as 2.
    return j[k].get<int>();
}

bool flag(const Json& j, const char* k, bool def) {
    if (!has(j, k)) return def;
    if (j[k].is_boolean()) return j[k].get<bool>();
    if (j[k].is_number()) return j[k].get<double>() != 0;
    return def;
}

std::string str(const Json& j, const char* k, const std::string& def) {
    if (!has(j, k) || !j[k].is_string()) return def;
    return j[k].get<std::string>();
}

Vec2 vec2(const Json& j, const char* k, Vec2 def, bool* ok) {
    if (!has(j, k)) return def;
    const Json& v = j[k];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        if (ok) *ok = false;
        return def;
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

Rect rect(const Json& j, const char* k, Rect def, bool* ok) {
    if (!has(j, k)) return def;
    const Json& v = j[k];
    if (!v.is_array() || v.size() != 4) {
        if (ok) *ok = false;
        return def;
    }
    for (auto& e : v)
        if (!e.is_number()) {
            if (ok) *ok = false;
            return def;
        }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

// The # is optional, and out stays untouched on failure.
bool parseColorText(const std::string& s, Color& out) {
    std::string h = s;
    if (!h.empty() && h[0] == '#') h = h.substr(1);
    if (h.size() != 6 && h.size() != 8) return false;
    // strtoul alone would accept signs, spaces and a 0x prefix, so each character is checked
    // first.
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    unsigned long x = std::strtoul(h.c_str(), nullptr, 16);
    // Six digits get an opaque alpha: 336699 becomes 336699FF.
    if (h.size() == 6) x = (x << 8) | 0xFF;
    out = Color::fromHex(static_cast<uint32_t>(x));
    return true;
}

Color color(const Json& j, const char* k, Color def, bool* ok) {
    if (!has(j, k)) return def;
    const Json& v = j[k];
    Color c = def;
    if (v.is_string() && parseColorText(v.get<std::string>(), c)) return c;
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Array entries are taken as they are, without clamping, and three entries get alpha 1.
        // Text that fails to parse falls through to the error below.
        bool good = true;
        for (auto& e : v)
            good = good && e.is_number();
        if (good)
            return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                    v.size() == 4 ? v[3].get<float>() : 1.0f};
    }
    if (ok) *ok = false;
    return def;
}

} // namespace plat::ui::detail
