/*
 * Reads JSON under limits on size and nesting, and writes it as text. Reading checks both limits
 * before the library builds any value, and reports refusal as an empty optional instead of an
 * exception. Only when a reason is wanted is a refused text walked a second time, with a handler
 * that stores nothing but the message. Writing either dumps a whole value or appends single pieces
 * to a caller's string, with broken UTF-8 replaced rather than raising an error.
 */
#include "platform/data/Json.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/core/Numeric.h"

namespace plat {

namespace {

// Walks a text that the reader refused and says why: its syntax error or its nesting.
struct WhyNot : nlohmann::json_sax<Json> {
    explicit WhyNot(std::size_t limit) : maxDepth(limit) {}
    std::size_t maxDepth;
    std::string why;
    // Number of containers open at this point of the walk.
    std::size_t depth = 0;
    // Returning false makes the parser stop, so why keeps the message for the first container past
    // the limit.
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
    // The library hands the error over here instead of throwing it; returning false ends the walk
    // with its message kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        why = ex.what();
        return false;
    }
};

// Nesting depth of the containers in a JSON text, strings skipped. Stops early past `limit`.
std::size_t nestingDepth(std::string_view text, std::size_t limit) {
    // Brackets are counted without matching their kinds, since malformed text is left to the
    // parser. "[[1],[2]]" gives 2, and brackets inside a string do not count.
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
            // A stray closing bracket must not wrap the unsigned depth around to a huge value.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return maxDepth;
}

// Length of the well-formed UTF-8 sequence at s[i] (a lead byte of 0x80 or more), or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the second byte's range
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. Together
    // with stray continuation bytes and anything above 0xF4 they fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90; // no overlong forms
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the reads below can pass
    // the end.
    if (i + n > s.size()) return 0;
    // Only the second byte has a range that depends on the lead byte: ED A0 80 would encode a
    // surrogate and fails here, while E2 82 AC passes and gives 3.
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

} // namespace

std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    // Tested after the byte order mark is gone, so a text holding only the mark counts as empty
    // and the mark does not use up the size limit.
    if (text.empty() || text.size() > limits.maxBytes) return std::nullopt;
    if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) return std::nullopt;
    try {
        // With exceptions off, a syntax error yields a discarded value; the catch below handles
        // whatever else is thrown, such as running out of memory.
        Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (v.is_discarded()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Json> tryParseJson(std::string_view text, ParseLimits limits, std::string& why) {
    // A good text is read just once here and leaves why untouched; only a refused one pays for the
    // search below.
    if (auto v = tryParseJson(text, limits)) return v;
    if (text.empty()) {
        why = "empty text";
    } else if (text.size() > limits.maxBytes) {
        why = ::fmt::format("text of {} bytes is over the limit of {} bytes", text.size(), limits.maxBytes);
    } else {
        // The reader's own message, found without building anything.
        WhyNot sax(limits.maxDepth);
        try {
            // Nesting and syntax are checked in the same walk, so the message names whichever
            // problem comes first in the text.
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

void appendJsonInt(std::string& out, int64_t v) {
    // The longest int64_t text has 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Appends s as a quoted JSON string in one pass, without building a Json value unless the UTF-8 is
// broken. s must not point into out, whose buffer may move as it grows.
void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Remembered so that a broken byte found late can undo this string alone and leave the
    // caller's earlier output in place.
    const std::size_t start = out.size();
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8Length(s, i);
            if (n == 0) {
                // The writer's own replacement rules for broken text.
                out.resize(start);
                // The whole string is written again by the library, quotes included, so nothing
                // from the loop may remain and no closing quote is added.
                out += dumpJson(Json(std::string(s)));
                return;
            }
            out.append(s.data() + i, n);
            i += n;
            // i has already moved past the whole sequence, so the increment at the end of the loop
            // must be skipped.
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(esc, sizeof esc);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

Json jsonFloat(float value) {
    // A plain widening to double would make 0.1f appear as 0.10000000149011612, so the value goes
    // through shortestDouble first.
    return Json(shortestDouble(value));
}

} // namespace plat
