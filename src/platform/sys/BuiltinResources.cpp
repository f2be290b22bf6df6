/*
 * Looks a name up first in the in-memory overrides and then on disk below the root. Text and byte
 * reads both go through raw(), so they see the same content, but text() alone drops a byte-order
 * mark. An override entry without a value hides the file of that name until it is cleared.
 */
#include "platform/sys/BuiltinResources.h"

#include "platform/sys/FileSys.h"

namespace plat {

namespace {

// Names are relative paths inside resources/; nothing may climb out of it.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // Whole segments are compared, so "a..b" passes while "a/../b" stops at its second segment.
    // With "a/" the last round starts at size() and sees an empty segment.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> BuiltinResources::locate(std::string_view name) const {
    if (!safeName(name)) return std::nullopt;
    const auto base = root_ / "resources" / FileSys::fromUtf8(name);
    // The first match wins, so a file with the exact name hides "name.bytes", and that hides
    // "name.txt".
    for (const char* ext : {"", ".bytes", ".txt", ".json"}) {
        auto p = base;
        p += ext;
        if (FileSys::fileExists(p)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> BuiltinResources::raw(std::string_view name) const {
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
    auto p = locate(name);
    if (!p) return std::nullopt;
    return FileSys::readAllText(*p);
}

std::optional<std::string> BuiltinResources::text(std::string_view name) const {
    auto t = raw(name);
    // The casts matter where char is signed: 0xEF would read as -17 and never match.
    if (t && t->size() >= 3 && static_cast<unsigned char>((*t)[0]) == 0xEF &&
        static_cast<unsigned char>((*t)[1]) == 0xBB && static_cast<unsigned char>((*t)[2]) == 0xBF)
        t->erase(0, 3);
    return t;
}

std::optional<std::vector<uint8_t>> BuiltinResources::bytes(std::string_view name) const {
    auto t = raw(name);
    if (!t) return std::nullopt;
    return std::vector<uint8_t>(t->begin(), t->end());
}

bool BuiltinResources::exists(std::string_view name) const {
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second.has_value();
    return locate(name).has_value();
}

void BuiltinResources::setOverride(std::string name, std::string content) {
    overrides_[std::move(name)] = std::move(content);
}

void BuiltinResources::setMissing(std::string name) {
    overrides_[std::move(name)] = std::nullopt;
}

void BuiltinResources::clearOverride(std::string_view name) {
    if (auto it = overrides_.find(name); it != overrides_.end()) overrides_.erase(it);
}

void BuiltinResources::clearOverrides() {
    overrides_.clear();
}

} // namespace plat
