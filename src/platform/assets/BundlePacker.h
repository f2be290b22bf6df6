// Turns asset folders into bundles and their manifest (the packer tool and tests use it).
//
// Every folder is one bundle, except the folders listed as "separate" in the rules, whose files
// each get a bundle of their own. A bundle depends on the bundles of the asset keys that its
// templates, scenes, atlases, materials and animator controllers name (a template naming a
// texture, an atlas naming its texture); config tables and other texts add no dependencies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/BundleManifest.h"

namespace plat {

struct PackRules {
    // Folder keys ("Assets/Game/sound") whose files are packed one bundle per file; an entry
    // ending in "/**" also covers every folder below.
    std::vector<std::string> separate;
    // File-name patterns left out ("*.md"); only a leading "*" is a wildcard.
    std::vector<std::string> exclude;

    static std::optional<PackRules> parseJson(std::string_view json);
    static PackRules defaults();
    bool isSeparateFolder(std::string_view folderKey) const;
    bool isExcluded(std::string_view fileName) const;
};

struct PackedAsset {
    std::string key;
    std::filesystem::path file;
};

struct PackedBundle {
    std::string baseName;
    std::string fullName;
    std::uint32_t hash = 0;
    std::vector<PackedAsset> assets; // sorted by key
    std::vector<std::string> deps;   // full names, sorted
    Bytes bytes;
};

struct PackResult {
    bool ok = false;
    std::vector<PackedBundle> bundles; // sorted by base name
    BundleManifest manifest;
    std::vector<std::string> warnings;
};

class BundlePacker {
  public:
    // Later roots override earlier ones for the same key. A missing root is skipped.
    static PackResult pack(const std::vector<std::filesystem::path>& roots, const PackRules& rules,
                           bool compress = true);

    // Writes the bundles (file name = full name) and "StreamingAssets" into dir, leaving files
    // that did not change untouched and deleting bundles of earlier packs.
    static bool writeBundles(const PackResult& result, const std::filesystem::path& dir);
    // The server layout "h5_games_res/game407/android/StreamingAssets/" under dir.
    static std::filesystem::path mirrorDir(const std::filesystem::path& dir);
    // Writes the manifest bundle as the built-in resource file.
    static bool writeResource(const PackResult& result, const std::filesystem::path& file);

    // Asset keys of the files under a root ("Assets/" + path relative to the root), leaving out
    // hidden files, excluded names and the built-in resources folder "resources/".
    static std::map<std::string, std::filesystem::path> scan(const std::filesystem::path& root,
                                                             const PackRules& rules);
    // Keys named by a JSON asset (strings starting with "Assets/", and an atlas's "texture"
    // relative to the atlas's folder).
    static std::vector<std::string> referencedKeys(const std::string& key, const Bytes& bytes);
};

} // namespace plat
