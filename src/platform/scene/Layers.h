// The 32 object layers. One layer per object drives physics filtering, ray masks and camera culling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

namespace Layers {
inline constexpr int32_t Default = 0;
inline constexpr int32_t UI = 5;
inline constexpr int32_t Ground = 6;
inline constexpr int32_t Body = 7;
inline constexpr int32_t Foot = 8;
inline constexpr int32_t Tower = 9;
inline constexpr int32_t Wall = 10;
inline constexpr int32_t Shop = 11;
inline constexpr int32_t Hero = 12;
// Bullet triggers by side: the hero's (and towers') bullets, and the monsters'.
inline constexpr int32_t HeroBullet = 13;
inline constexpr int32_t MonsterBullet = 14;

// -1 for a name that is not a layer.
int32_t nameToLayer(std::string_view name);
// "" for an unnamed layer.
const std::string& layerToName(int32_t layer);
// Bit mask of the named layers.
uint32_t mask(std::initializer_list<std::string_view> names);
} // namespace Layers

} // namespace plat
