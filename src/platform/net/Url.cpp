/*
 * Checks and splits absolute http(s) URLs and converts text to and from percent-escaped form.
 * Parsing narrows views of the input and fills a Url only once host and port have passed. Three
 * escapings differ in the bytes they keep: a lenient one for whole URLs and stricter ones for
 * query parts and form fields. Query decoding splits before it unescapes. The functions share no
 * state.
 */
#include "platform/net/Url.h"

#include <cstdio>

#include "platform/assets/AssetKind.h"

namespace plat {

namespace {
bool isIllegalInUrl(unsigned char c) {
    if (c <= 0x20 || c >= 0x7f) return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

void appendPercent(std::string& out, unsigned char c) {
    // Room for "%", two hex digits and the terminator; an unsigned char never needs a third digit.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
}
} // namespace

std::optional<Url> Url::parseAbsolute(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string scheme = asciiLower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view afterScheme = url.substr(colon + 3);
    auto end = afterScheme.find_first_of("/?#");
    std::string_view authority = afterScheme.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view{} : afterScheme.substr(end);
    // User info ends at the last "@", so an earlier one belongs to it.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    int port = 0;
    // A bracketed host has colons of its own, so the port is looked for after "]": "[::1]:80"
    // gives host "[::1]", brackets included, and leaves ":80".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        authority = authority.substr(close + 1);
        if (!authority.empty() && authority.front() != ':') return std::nullopt;
    } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
        host = authority.substr(0, c);
        authority = authority.substr(c);
    } else {
        authority = {};
    }
    if (!authority.empty()) { // ":port"
        std::string_view digits = authority.substr(1);
        // Five digits at most keep the sum below from overflowing an int.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        for (char ch : digits) {
            if (ch < '0' || ch > '9') return std::nullopt;
            port = port * 10 + (ch - '0');
        }
        // An explicit port 0 is refused, so 0 in the result means only that none was given.
        if (port < 1 || port > 65535) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (char ch : host)
        if (isIllegalInUrl(static_cast<unsigned char>(ch)) || ch == '%') return std::nullopt;
    Url u;
    u.scheme = scheme;
    u.host = asciiLower(host);
    u.port = port;
    u.rest = rest.empty() ? std::string("/") : escapeIllegal(rest);
    u.text = escapeIllegal(url);
    return u;
}

// Since "%" is kept, escaping a second time changes nothing: "a b" becomes "a%20b" and stays so.
std::string Url::escapeIllegal(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (isIllegalInUrl(c))
            appendPercent(out, c);
        else
            out += ch;
    }
    return out;
}

// A literal "+" becomes "%2B", which keeps it distinct from a space: "a b+c" gives "a+b%2Bc".
std::string formEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '*')
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            appendPercent(out, c);
    }
    return out;
}

// Unlike formEscape, keeps "~" and escapes "*": "a b~*" gives "a%20b~%2A".
std::string queryEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~')
            out += ch;
        else
            appendPercent(out, c);
    }
    return out;
}

std::string withQuery(std::string_view baseUrl,
                      const std::vector<std::pair<std::string, std::string>>& query) {
    std::string out(baseUrl);
    bool first = true;
    for (const auto& [key, value] : query) {
        out += first ? '?' : '&';
        first = false;
        out += queryEscape(key);
        out += '=';
        out += queryEscape(value);
    }
    return out;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text; a "%" too near the end is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // With the loop's own step this passes the whole escape, so decoded output is not
                // decoded again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first "=" splits: "k=a=b" has the value "a=b". Decoding comes after the splits,
        // so an escaped "&" or "=" stays inside its key or value.
        auto eq = pair.find('=');
        std::string_view key = pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        // "+" stays a plus here, which matches queryEscape rather than formEscape.
        pairs.emplace_back(percentDecode(key), percentDecode(value));
    }
    return pairs;
}

std::string HttpForm::encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Each pair writes at least "=", so out is empty only before the first one, even when
        // names are empty.
        if (!out.empty()) out += '&';
        out += formEscape(name);
        out += '=';
        out += formEscape(value);
    }
    return out;
}

} // namespace plat
