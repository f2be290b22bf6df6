// URL checks and the two escapings the game relies on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct Url {
    std::string scheme; // "http" or "https", lower case
    std::string host;
    int port = 0;     // 0 when not given
    std::string rest; // path, query and fragment as given ("/" when empty)
    std::string text; // the whole URL after escaping

    // Accepts only http(s) URLs that have a host.
    static std::optional<Url> parseAbsolute(std::string_view url);

    // Percent-encodes only what cannot stand in a URL (spaces, controls, non-ASCII bytes and
    // " < > \ ^ ` { | }); "&", "=", "%" and the rest stay as they are.
    static std::string escapeIllegal(std::string_view url);
};

// Query keys and values: the unreserved A-Z a-z 0-9 - . _ ~ are kept, every other byte
// becomes upper-case "%XX" (a space too).
std::string queryEscape(std::string_view text);
// baseUrl, then "?" and key=value pairs joined by "&" in order, both sides query-escaped;
// baseUrl unchanged when there are no pairs.
std::string withQuery(std::string_view baseUrl,
                      const std::vector<std::pair<std::string, std::string>>& query);
// Undoes "%XX" escapes (and "+" as a space when `plusIsSpace`); a broken escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace = false);
// The pairs of a query text ("a=1&b=%20"), decoded, in order; a pair without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query);

// Form fields: A-Z a-z 0-9 - _ . * are kept, space becomes "+", anything else "%XX".
std::string formEscape(std::string_view text);

// Named form fields in insertion order.
class HttpForm {
  public:
    HttpForm& add(std::string name, std::string value) {
        fields_.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    // "name=value&..." with both sides escaped.
    std::string encode() const;

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

} // namespace plat
