// The bundle manifest: every bundle's full name (with its content suffix), hash and
// dependencies. Shipped as the built-in resource "StreamingAssets": a bundle holding the entry
// "AssetBundleManifest" (kind Manifest), whose JSON is {"bundles":{name:{"deps":[...],"hash":"..."}}}.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetKind.h"

namespace plat {

inline constexpr const char* kManifestResourceName = "StreamingAssets";
inline constexpr const char* kManifestAssetName = "AssetBundleManifest";

class BundleManifest {
  public:
    struct Info {
        std::vector<std::string> deps; // full names
        std::uint32_t hash = 0;
    };

    // JSON text, or the bytes of the manifest bundle; nullopt (with a warning) when malformed.
    static std::optional<BundleManifest> parseJson(std::string_view json);
    static std::optional<BundleManifest> fromBytes(const Bytes& bytes);

    std::string toJson() const;
    Bytes toBundleBytes() const;

    void add(const std::string& fullName, std::uint32_t hash, std::vector<std::string> deps);

    bool has(std::string_view fullName) const;
    std::vector<std::string> allBundles() const; // sorted
    std::optional<std::uint32_t> hashOf(std::string_view fullName) const;
    std::vector<std::string> getDirectDependencies(std::string_view fullName) const;
    // Transitive closure, every dependency before the bundles that need it; excludes the bundle.
    std::vector<std::string> getAllDependencies(std::string_view fullName) const;

    // Name without its suffix -> full name.
    bool hasBaseName(std::string_view baseName) const;
    std::optional<std::string> fullNameOf(std::string_view baseName) const;

  private:
    std::map<std::string, Info, std::less<>> bundles_;
    std::map<std::string, std::string, std::less<>> byBase_;
};

} // namespace plat
