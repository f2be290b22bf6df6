#include "platform/render/Drawable.h"

#include <map>
#include <optional>

namespace plat {

namespace {
std::map<std::string, int32_t, std::less<>>& layers() {
    static std::map<std::string, int32_t, std::less<>> m{{"Default", 0}};
    return m;
}
} // namespace

namespace SortingLayers {

void add(std::string name, int32_t value) { layers()[std::move(name)] = value; }

std::optional<int32_t> valueOf(std::string_view name) {
    auto it = layers().find(name);
    if (it == layers().end()) return std::nullopt;
    return it->second;
}

std::string nameOf(int32_t value) {
    for (const auto& [n, v] : layers())
        if (v == value) return n;
    return {};
}

void reset() { layers() = {{"Default", 0}}; }

} // namespace SortingLayers

} // namespace plat
