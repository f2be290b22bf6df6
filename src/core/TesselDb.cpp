// Assignment of remote configuration to db::tessel_db by field name.
#include "platform/sys/Log.h"
#include "core/Tools.h"
#include "core/db.h"

#include "platform/data/Fmt.h"
#include "platform/data/Json.h"

#include <algorithm>

namespace {

using Json = plat::Json;

// The text a remote value stands for: a JSON string as it is, anything else as written.
std::string valueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Writes one value through the untyped f.ptr, so f.kind must match the real type behind it.
// Returns false, with the field unchanged, when the JSON type does not suit the kind.
bool assignOne(const db::StaticField& f, const Json& v) {
    using K = db_d::FieldKind;
    switch (f.kind) {
        // Numbers go through their text, so 12 and "12" both reach the parser as 12.
        case K::Int: *static_cast<int32_t*>(f.ptr) = Tools::safeParseInt(valueText(v)); return true;
        case K::Float: *static_cast<float*>(f.ptr) = Tools::safeParseFloat(valueText(v)); return true;
        case K::Bool:
            // Only a JSON true or false passes; 1 and "true" are refused.
            if (!v.is_boolean()) return false;
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            return true;
        case K::Text:
            if (!v.is_string()) return false;
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            return true;
        case K::IntArr: {
            // List fields take their elements from one text, so a JSON array or object is refused
            // here, while a lone number such as 5 is parsed as the text 5.
            if (v.is_structured()) return false;
            *static_cast<std::vector<int32_t>*>(f.ptr) = Tools::safeParseIT(valueText(v));
            return true;
        }
        case K::FloatArr: {
            if (v.is_structured()) return false;
            *static_cast<std::vector<float>*>(f.ptr) = Tools::safeParseFT(valueText(v));
            return true;
        }
        case K::TextArr: {
            if (v.is_structured()) return false;
            *static_cast<std::vector<std::string>*>(f.ptr) = Tools::safeParseST(valueText(v));
            return true;
        }
    }
    return false;
}

}  // namespace

// Scans the table for an exact name match and gives null when there is none.
const db::StaticField* db::tessel_db::field(std::string_view name) {
    for (const StaticField& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

// Applies the members one by one with no rollback: unknown names are skipped silently, and a
// refused value is logged while the rest go on. True therefore means that obj was an object, not
// that each member was stored.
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
    std::optional<Json> obj = plat::tryParseJson(text);
    // The test for an empty result must come first, since obj is dereferenced right after it.
    if (!obj || !obj->is_object()) {
        std::string reason = !obj ? "not JSON" : "not a JSON object";
        plat::Log::error("hot fix tessel [" + std::string(text) + "] error:" + reason);
        return false;
    }
    return assign(*obj);
}

std::vector<std::pair<std::string, std::string>> db::tessel_db::listScalars() {
    using K = db_d::FieldKind;
    std::vector<std::pair<std::string, std::string>> out;
    for (const StaticField& f : fields()) {
        std::string v;
        switch (f.kind) {
            case K::Int: v = std::to_string(*static_cast<int32_t*>(f.ptr)); break;
            case K::Float: v = plat::Fmt::toString(*static_cast<float*>(f.ptr)); break;
            case K::Bool: v = plat::Fmt::toString(*static_cast<bool*>(f.ptr)); break;
            case K::Text: v = *static_cast<std::string*>(f.ptr); break;
            // List kinds are left out: continue acts on the for loop, so the emplace_back below is
            // skipped as well.
            default: continue;
        }
        out.emplace_back(std::string(f.name), std::move(v));
    }
    // Sorting by name makes the output independent of the table's order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}
