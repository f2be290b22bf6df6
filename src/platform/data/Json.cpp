#include "platform/data/Json.h"

#include "platform/core/Numeric.h"

namespace plat {

namespace {

// Nesting depth of the containers in a JSON text, strings skipped. Stops early past `limit`.
std::size_t nestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, maxDepth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth) {
                maxDepth = depth;
                if (maxDepth > limit) return maxDepth;
            }
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return maxDepth;
}

} // namespace

std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    if (text.empty() || text.size() > limits.maxBytes) return std::nullopt;
    if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) return std::nullopt;
    try {
        Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (v.is_discarded()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpJsonPretty(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json jsonFloat(float value) {
    return Json(shortestDouble(value));
}

} // namespace plat
