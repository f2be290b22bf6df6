// Bundle container ".bnd" and the runtime bundle.
//
// Layout (little-endian): header "BNDL", u32 version (1), u32 entry count, u32 index offset;
// then the entry data; then the index. Index entry: u16 name length + name (lower-case stem),
// u8 kind, u8 flags (bit 0: zlib), u32 CRC-32 of the original bytes, u32 offset, u32 stored
// size, u32 original size, u16 key length + original key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetKind.h"
#include "platform/assets/AssetRequest.h"

namespace plat {

inline constexpr std::uint32_t kBundleFormatVersion = 1;
inline constexpr std::uint8_t kBundleFlagZlib = 1;

struct BundleEntry {
    std::string name; // lower-case stem of the key
    AssetKind kind = AssetKind::Text;
    std::uint8_t flags = 0;
    std::uint32_t crc = 0; // of the original bytes
    std::uint32_t offset = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t size = 0;
    std::string key;
};

// Builds a bundle's bytes. Entries are written in the order added.
class BundleWriter {
  public:
    // compress: store zlib data when that is smaller than the original.
    void add(std::string key, AssetKind kind, const Bytes& data, bool compress);
    Bytes finish() const;
    std::size_t size() const { return items_.size(); }

  private:
    struct Item {
        BundleEntry entry;
        Bytes stored;
    };
    std::vector<Item> items_;
};

// Parses and checks a bundle's index; nullopt (with the reason) for anything malformed.
std::optional<std::vector<BundleEntry>> readBundleIndex(const Bytes& bytes, std::string* why = nullptr);
// Inflates (when needed) and checks one entry's bytes against its CRC.
std::optional<Bytes> readBundleEntry(const Bytes& bytes, const BundleEntry& entry,
                                     std::string* why = nullptr);

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
  public:
    // Null (with a warning) when the bytes are not a valid bundle or, given a hash, when the
    // bytes' CRC-32 differs from it.
    static std::shared_ptr<AssetBundle> openFromFile(const std::filesystem::path& path,
                                                     std::optional<std::uint32_t> expectedCrc = {});
    static std::shared_ptr<AssetBundle> openFromBytes(Bytes bytes, std::string name = {},
                                                      std::optional<std::uint32_t> expectedCrc = {});

    const std::string& name() const { return name_; }
    std::uint32_t crc() const { return crc_; }
    const std::vector<BundleEntry>& entries() const { return entries_; }
    bool isUnloaded() const { return unloaded_; }

    // Lookup by (name, kind); a Text lookup falls back to any entry of that name (raw bytes).
    const BundleEntry* find(std::string_view name, AssetKind kind) const;
    const BundleEntry* findByKey(std::string_view key) const;
    bool contains(std::string_view name, AssetKind kind) const { return find(name, kind) != nullptr; }

    // Synchronous read of an entry's original bytes (the packer and tests use it).
    std::optional<Bytes> readBytes(const BundleEntry& entry) const;

    // Asynchronous loads; the decoded object belongs to the bundle.
    AssetRequestPtr loadAssetAsync(const std::string& name, AssetKind kind);
    AssetRequestPtr loadKeyAsync(const std::string& key, AssetKind kind);

    // The synchronous step behind loadKeyAsync, for sources completing a load inside
    // AssetQueue::poll(); everyone else uses the asynchronous loads.
    AssetHandle loadKeyNow(const std::string& key, AssetKind kind) {
        return loadNow(findByKey(key), key, kind);
    }

    // The object of an entry already loaded as that kind, else null.
    AssetHandle loaded(const std::string& key, AssetKind kind) const;
    std::size_t loadedCount() const { return objects_.size(); }

    // Releases the bundle's data; with true also every object loaded from it, so every handle
    // to them reads null. Later loads complete with null.
    void unload(bool unloadAllLoadedObjects);

  private:
    AssetBundle() = default;
    AssetHandle loadNow(const BundleEntry* entry, const std::string& what, AssetKind kind);

    std::string name_;
    std::uint32_t crc_ = 0;
    Bytes bytes_;
    std::vector<BundleEntry> entries_;
    std::map<std::pair<std::string, AssetKind>, AssetObject> objects_; // (key, kind)
    bool unloaded_ = false;
};

using AssetBundlePtr = std::shared_ptr<AssetBundle>;

} // namespace plat
