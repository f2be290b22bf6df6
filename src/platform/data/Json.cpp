#include "platform/data/Json.h"

#include <fmt/format.h>

#include "platform/core/Numeric.h"

namespace plat {

namespace {

// Walks a text that the reader refused and says why: its syntax error or its nesting.
struct WhyNot : nlohmann::json_sax<Json> {
    explicit WhyNot(std::size_t limit) : maxDepth(limit) {}
    std::size_t maxDepth;
    std::string why;
    std::size_t depth = 0;
    bool open() {
        if (++depth <= maxDepth) return true;
        why = ::fmt::format("nesting deeper than {} levels", maxDepth);
        return false;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        why = ex.what();
        return false;
    }
};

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

std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits, std::string& why) {
    if (auto v = tryParseJson(text, limits)) return v;
    if (text.empty()) {
        why = "empty text";
    } else if (text.size() > limits.maxBytes) {
        why = ::fmt::format("text of {} bytes is over the limit of {} bytes", text.size(), limits.maxBytes);
    } else {
        // The reader's own message, found without building anything.
        WhyNot sax(limits.maxDepth);
        try {
            Json::sax_parse(text, &sax);
        } catch (const std::exception& e) {
            sax.why = e.what();
        }
        why = sax.why.empty() ? std::string("not a JSON text") : sax.why;
    }
    return std::nullopt;
}

std::optional<Json> readOutsideJson(std::string_view text, std::string& why) {
    return tryParseJson(text, ParseLimits{}, why);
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
