// Asset kinds, bytes and the small name rules shared by the store, the bundles and the packer.
#pragma once

#include "platform/data/Codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Codec.h" // Bytes, asciiLower

namespace plat {

// Stored as one byte in a bundle's index: the order is part of the file format.
enum class AssetKind : std::uint8_t {
    Text,
    Texture,
    SpriteAtlas,
    Audio,
    Template,
    Scene,
    Font,
    Material,
    Manifest,
    AnimatorController,
};
inline constexpr int kAssetKindCount = 10;

const char* assetKindName(AssetKind kind);
std::optional<AssetKind> assetKindFromName(std::string_view name);
std::optional<AssetKind> assetKindFromByte(std::uint8_t value);

// The kind a file is packed as, from its extension (".png" texture, ".prefab" template...).
AssetKind assetKindForKey(std::string_view key);

// CRC-32 (zlib's polynomial) of a byte range.
std::uint32_t crc32Of(const void* data, std::size_t size);
inline std::uint32_t crc32Of(const Bytes& b) {
    return crc32Of(b.data(), b.size());
}
std::string hex8(std::uint32_t value);
std::optional<std::uint32_t> parseHex8(std::string_view text);

// "Assets/Game/cfg/skill_data.json" -> "skill_data"; the name of an entry inside its bundle is
// this stem in lower case.
std::string assetStem(std::string_view key);
std::string assetEntryName(std::string_view key);

// Bundle names: the key's folder in lower case with "\\", "/", " " and "." made "_"
// ("Assets/Game/fgui/base/base_fui.bytes" -> "assets_game_fgui_base").
std::string folderBundleName(std::string_view key);
// A file with a bundle of its own: folder name + "_" + file name with "." made "_", all lower case
// ("Assets/Game/fgui/font/arial_btg.ttf" -> "assets_game_fgui_font_arial_btg_ttf").
std::string fileBundleName(std::string_view key);
// Manifest names carry "_" + 8 hex digits of the bundle's CRC-32.
std::string withContentSuffix(std::string_view baseName, std::uint32_t crc);
// The part before the last "_" when that "_" stands at position 1 or later, else nullopt.
std::optional<std::string> stripContentSuffix(std::string_view fullName);

} // namespace plat
