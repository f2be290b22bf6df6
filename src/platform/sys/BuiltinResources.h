// Built-in texts shipped with the game ("StreamingAssets", "cConfig", "build_info" ...), read from
// <root>/resources/<name>, <name>.bytes, <name>.txt or <name>.json. Tests register overrides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class BuiltinResources {
  public:
    BuiltinResources() = default;
    // `assetsRoot` is the folder holding "resources/".
    explicit BuiltinResources(std::filesystem::path assetsRoot) : root_(std::move(assetsRoot)) {}

    void setRoot(std::filesystem::path assetsRoot) { root_ = std::move(assetsRoot); }
    const std::filesystem::path& root() const { return root_; }

    // The text (a UTF-8 byte-order mark dropped); nullopt when there is no such resource.
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::vector<uint8_t>> bytes(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The file that holds it, when it comes from disk.
    std::optional<std::filesystem::path> locate(std::string_view name) const;

    // In-memory content that wins over the files.
    void setOverride(std::string name, std::string content);
    // Makes a resource read as missing even when the file exists.
    void setMissing(std::string name);
    void clearOverride(std::string_view name);
    void clearOverrides();

  private:
    std::optional<std::string> raw(std::string_view name) const;

    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>, std::less<>> overrides_;
};

} // namespace plat
