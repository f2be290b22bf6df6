/*
 * Holds one table of the 32 layer names, built on first use, and translates between names, indices
 * and bit masks by reading it.
 */
#include "platform/scene/Layers.h"

#include <array>

namespace plat::Layers {

namespace {
const std::array<std::string, 32>& names() {
    static const std::array<std::string, 32> table = [] {
        std::array<std::string, 32> t{};
        t[0] = "Default";
        t[1] = "TransparentFX";
        t[2] = "Ignore Raycast";
        t[4] = "Water";
        t[UI] = "UI";
        t[Ground] = "Ground";
        t[Body] = "Body";
        t[Foot] = "Foot";
        t[Tower] = "Tower";
        t[Wall] = "Wall";
        t[Shop] = "Shop";
        t[Hero] = "Hero";
        t[HeroBullet] = "HeroBullet";
        t[MonsterBullet] = "MonsterBullet";
        return t;
    }();
    return table;
}
} // namespace

int32_t nameToLayer(std::string_view name) {
    const auto& t = names();
    // The empty test keeps "" from matching an unnamed slot such as 3.
    for (int32_t i = 0; i < 32; ++i)
        if (!t[i].empty() && t[i] == name) return i;
    return -1;
}

const std::string& layerToName(int32_t layer) {
    static const std::string none;
    return layer >= 0 && layer < 32 ? names()[layer] : none;
}

// A name that is no layer adds no bit. "Water" and "UI" give 1 << 4 | 1 << 5, which is 48.
uint32_t mask(std::initializer_list<std::string_view> list) {
    uint32_t m = 0;
    for (auto n : list)
        if (int32_t l = nameToLayer(n); l >= 0) m |= 1u << l;
    return m;
}

} // namespace plat::Layers
