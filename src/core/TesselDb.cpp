// Assignment of remote configuration to db::tessel_db by field name.
#include "platform/sys/Log.h"
#include "core/db.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// A whole decimal integer or 0.
int32_t parseIntOr0(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() ? v : 0;
}

// A decimal number or 0.
float parseFloatOr0(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && std::isfinite(v) ? v : 0.f;
}

std::vector<std::string_view> splitList(std::string_view s) {
    std::vector<std::string_view> out;
    if (s.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t semi = s.find(';', start);
        out.push_back(s.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

// The text a remote value stands for: a JSON string as it is, anything else as written.
std::string valueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

bool assignOne(const db::StaticField& f, const Json& v) {
    using K = db_d::FieldKind;
    switch (f.kind) {
        case K::Int: *static_cast<int32_t*>(f.ptr) = parseIntOr0(valueText(v)); return true;
        case K::Float: *static_cast<float*>(f.ptr) = parseFloatOr0(valueText(v)); return true;
        case K::Bool:
            if (!v.is_boolean()) return false;
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            return true;
        case K::Text:
            if (!v.is_string()) return false;
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            return true;
        case K::IntArr: {
            if (v.is_structured()) return false;
            std::vector<int32_t> out;
            std::string text = valueText(v);
            for (std::string_view item : splitList(text)) out.push_back(parseIntOr0(item));
            *static_cast<std::vector<int32_t>*>(f.ptr) = std::move(out);
            return true;
        }
        case K::FloatArr: {
            if (v.is_structured()) return false;
            std::vector<float> out;
            std::string text = valueText(v);
            for (std::string_view item : splitList(text)) out.push_back(parseFloatOr0(item));
            *static_cast<std::vector<float>*>(f.ptr) = std::move(out);
            return true;
        }
        case K::TextArr: {
            if (v.is_structured()) return false;
            std::vector<std::string> out;
            std::string text = valueText(v);
            for (std::string_view item : splitList(text)) out.emplace_back(item);
            *static_cast<std::vector<std::string>*>(f.ptr) = std::move(out);
            return true;
        }
    }
    return false;
}

std::string floatText(float v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

}  // namespace

const db::StaticField* db::tessel_db::field(std::string_view name) {
    for (const StaticField& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

bool db::tessel_db::assign(const Json& obj) {
    if (!obj.is_object()) return false;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const StaticField* f = field(it.key());
        if (!f) continue;
        if (!assignOne(*f, it.value())) plat::Log::warn("解析tessel字段[" + std::string(f->name) + "]失败");
    }
    return true;
}

bool db::tessel_db::assignText(std::string_view text) {
    Json obj = Json::parse(text.begin(), text.end(), nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
        std::string reason = obj.is_discarded() ? "not JSON" : "not a JSON object";
        plat::Log::error("hot fix tessel [" + std::string(text) + "] error:" + reason);
        return false;
    }
    return assign(obj);
}

std::vector<std::pair<std::string, std::string>> db::tessel_db::listScalars() {
    using K = db_d::FieldKind;
    std::vector<std::pair<std::string, std::string>> out;
    for (const StaticField& f : fields()) {
        std::string v;
        switch (f.kind) {
            case K::Int: v = std::to_string(*static_cast<int32_t*>(f.ptr)); break;
            case K::Float: v = floatText(*static_cast<float*>(f.ptr)); break;
            case K::Bool: v = *static_cast<bool*>(f.ptr) ? "true" : "false"; break;
            case K::Text: v = *static_cast<std::string*>(f.ptr); break;
            default: continue;
        }
        out.emplace_back(std::string(f.name), std::move(v));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}
