/*
 * Maps asset keys, which are slash-separated paths, to kinds, entry names and bundle names, and
 * supplies the CRC and hex helpers that go with them. The bundle name functions build on each
 * other: folder name, then file name, then a content suffix made from a CRC. Everything here is a
 * plain function without shared mutable state.
 */
#include "platform/assets/AssetKind.h"

#include <zlib.h>

#include <array>
#include <cstdio>

namespace plat {

namespace {
// Indexed by the numeric value of AssetKind, so the order must follow the enum.
constexpr std::array<const char*, kAssetKindCount> kKindNames = {
    "Text",  "Texture", "SpriteAtlas", "Audio",    "Template",
    "Scene", "Font",    "Material",    "Manifest", "AnimatorController",
};

std::string_view fileNameOf(std::string_view key) {
    auto slash = key.find_last_of("/\\");
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// A key without a slash has an empty folder.
std::string_view folderOf(std::string_view key) {
    auto slash = key.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view{} : key.substr(0, slash);
}

std::string underscored(std::string_view text, std::string_view chars) {
    std::string out = asciiLower(text);
    for (char& c : out)
        if (chars.find(c) != std::string_view::npos) c = '_';
    return out;
}
} // namespace

const char* assetKindName(AssetKind kind) {
    auto i = static_cast<std::size_t>(kind);
    return i < kKindNames.size() ? kKindNames[i] : "?";
}

std::optional<AssetKind> assetKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (name == kKindNames[i]) return static_cast<AssetKind>(i);
    return std::nullopt;
}

// Bytes read from a file pass through here because casting an out-of-range value would later index
// past the per-kind tables.
std::optional<AssetKind> assetKindFromByte(std::uint8_t value) {
    if (value >= kAssetKindCount) return std::nullopt;
    return static_cast<AssetKind>(value);
}

// Only the text after the file name's last dot counts, in any letter case: "UI/Icon.PNG" is a
// Texture. Unknown or missing extensions give Text.
AssetKind assetKindForKey(std::string_view key) {
    std::string_view file = fileNameOf(key);
    auto dot = file.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string{} : asciiLower(file.substr(dot + 1));
    if (ext == "png" || ext == "jpg" || ext == "jpeg") return AssetKind::Texture;
    if (ext == "spriteatlas") return AssetKind::SpriteAtlas;
    if (ext == "ogg" || ext == "wav" || ext == "mp3") return AssetKind::Audio;
    if (ext == "prefab") return AssetKind::Template;
    if (ext == "scene" || ext == "unity") return AssetKind::Scene;
    if (ext == "ttf" || ext == "otf") return AssetKind::Font;
    if (ext == "mat") return AssetKind::Material;
    if (ext == "controller") return AssetKind::AnimatorController;
    return AssetKind::Text;
}

std::uint32_t crc32Of(const void* data, std::size_t size) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib takes a 32-bit length here, so larger buffers are fed in pieces of at most 1 GiB,
        // each continuing from the previous CRC.
        auto chunk = static_cast<uInt>(size > 0x40000000u ? 0x40000000u : size);
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::string hex8(std::uint32_t value) {
    // Eight digits and the terminating zero.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", value);
    return buf;
}

// Accepts exactly eight hex digits in either case, without prefix or sign, so the value always
// fits 32 bits.
std::optional<std::uint32_t> parseHex8(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Removes only the last extension: "UI/Panel.v2.prefab" gives "Panel.v2".
std::string assetStem(std::string_view key) {
    std::string_view file = fileNameOf(key);
    auto dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Files that differ only in folder, extension or case get the same entry name.
std::string assetEntryName(std::string_view key) {
    return asciiLower(assetStem(key));
}

// "Game/UI/Panel.prefab" gives "game_ui".
std::string folderBundleName(std::string_view key) {
    return underscored(folderOf(key), "\\/ .");
}

// "Game/UI/Panel.prefab" gives "game_ui_panel_prefab"; a key without a folder gives a name
// starting with an underscore.
std::string fileBundleName(std::string_view key) {
    return folderBundleName(key) + "_" + underscored(fileNameOf(key), ".");
}

std::string withContentSuffix(std::string_view baseName, std::uint32_t crc) {
    return std::string(baseName) + "_" + hex8(crc);
}

// Cuts at the last underscore without looking at what follows, so pass only names that carry a
// suffix: "game_ui_0011aabb" gives "game_ui", but "game_ui" would give "game". A name whose only
// underscore comes first yields nullopt, as the base would be empty.
std::optional<std::string> stripContentSuffix(std::string_view fullName) {
    auto pos = fullName.rfind('_');
    if (pos == std::string_view::npos || pos < 1) return std::nullopt;
    return std::string(fullName.substr(0, pos));
}

} // namespace plat
