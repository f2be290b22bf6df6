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
