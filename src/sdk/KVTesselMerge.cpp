/*
 * Sorts a service answer into failure, refusal or configuration, and builds the typed settings
 * from defaults and service texts. readAnswer supplies the object that typedMerge later takes as
 * its service layer. Both work on their arguments alone and keep no state, and problems come back
 * as a reason or go to `warn`.
 */
#include "sdk/KVTesselMerge.h"

#include <cmath>
#include <cstdint>

#include "platform/data/Fmt.h"
#include "platform/net/Url.h"

namespace KVSDK::KVTesselMerge {

namespace {
bool isAddressKey(const std::string& key) {
    return key == "s_sdk_tessel_addr" || key == "s_sdk_quorvane_url" || key == "s_sdk_cdk_url";
}

bool isHttpsUrl(const std::string& text) {
    auto url = plat::Url::parseAbsolute(text);
    return url && url->scheme == "https";
}
// "code" as the typed integer read gives it: integers in the 32-bit range, floats truncated.
int64_t codeOf(const plat::Json& body) {
    // A missing, non-numeric or out-of-range code reads as 1 and so does not refuse. Floats lose
    // their fraction first: -1.9 becomes -1 and refuses, while -0.5 becomes 0 and is accepted.
    auto code = body.find("code");
    if (code == body.end()) return 1;
    double v = 0;
    if (code->is_number_integer())
        v = code->is_number_unsigned() ? static_cast<double>(code->get<uint64_t>())
                                       : static_cast<double>(code->get<int64_t>());
    else if (code->is_number_float())
        v = std::trunc(code->get<double>());
    else
        return 1;
    // The test is written as a negation so that NaN, which fails every comparison, also ends here
    // before the cast.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 1;
    return static_cast<int64_t>(v);
}
} // namespace

Answer readAnswer(std::string_view text) {
    // An Answer starts as a Failure, so the early returns below only have to fill in the reason.
    Answer a;
    std::string why;
    std::optional<plat::Json> body = plat::tryParseJson(text, {}, why);
    if (!body) {
        a.reason = "the answer is not JSON: " + why;
        return a;
    }
    if (!body->is_object()) {
        a.reason = "the answer is not a JSON object";
        return a;
    }
    // "code" read as an integer with default 1: a text "-1" is a configuration like any other.
    if (codeOf(*body) == -1) {
        a.kind = Answer::Kind::Refusal;
        // A refusal always says something: an empty or missing text reads as the code.
        auto mess = body->find("mess");
        const bool said = mess != body->end() && mess->is_string() && !mess->get_ref<const std::string&>().empty();
        a.reason = said ? mess->get<std::string>() : "code == -1";
        return a;
    }
    a.kind = Answer::Kind::Configuration;
    a.body = std::move(*body);
    return a;
}

plat::Json typedMerge(const plat::Json& defaults, const std::optional<plat::Json>& service,
                      const Warn& warn) {
    plat::Json combined = defaults.is_object() ? defaults : plat::Json::object();
    if (service && service->is_object())
        for (const auto& [key, value] : service->items()) {
            if (isAddressKey(key) && value.is_string() && !isHttpsUrl(value.get<std::string>())) {
                if (warn) warn("ignored " + key + ": a remote address applies only as an https URL");
                // Skipping the member leaves the default address, if there is one, in place.
                continue;
            }
            // Overriding happens before conversion. With a default "i_n": "5" and a service value
            // "abc", the text "abc" replaces "5", fails to convert, and the key is left out; the
            // default does not come back.
            combined[key] = value;
        }
    plat::Json merged = plat::Json::object();
    for (const auto& [key, value] : combined.items()) {
        if (!value.is_string()) continue;
        const std::string& text = value.get_ref<const std::string&>();
        const std::string prefix = key.size() >= 2 ? key.substr(0, 2) : std::string();
        std::optional<plat::Json> converted;
        if (prefix == "i_") {
            // "i_n": "12" becomes the number 12, while a text that parseInt rejects leaves
            // `converted` empty.
            if (auto n = plat::Fmt::parseInt(text)) converted = plat::Json(*n);
        } else if (prefix == "t_" || prefix == "o_") {
            std::string why;
            converted = plat::tryParseJson(text, {}, why);
            if (!converted && warn) warn("key " + key + " is not JSON: " + why);
        } else {
            // Any other prefix, or a key shorter than two characters, keeps its text unchanged.
            converted = value;
        }
        if (!converted) {
            if (warn) warn("conversion fail: key:" + key + " value:" + text);
            continue;
        }
        merged[key] = std::move(*converted);
    }
    return merged;
}

} // namespace KVSDK::KVTesselMerge
