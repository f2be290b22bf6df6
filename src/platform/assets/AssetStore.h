// The asset store: loads by key ("Assets/Game/cfg/allCfgDb.json") and kind from one of two
// sources with the same contract: loose files (AssetDatabase) or the packed bundles
// (BundleAssetSource). Both complete in a later frame through AssetQueue::poll().
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/AssetKind.h"
#include "platform/assets/AssetRequest.h"
#include "platform/assets/BundleManifest.h"

namespace plat {

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    virtual AssetRequestPtr loadAsync(const std::string& key, AssetKind kind) = 0;
    virtual bool exists(const std::string& key) const = 0;
    // Synchronous bytes of a key (tools, checks); nullopt when missing.
    virtual std::optional<Bytes> readBytes(const std::string& key) const = 0;
    // Releases every loaded object; handles read null afterwards.
    virtual void unloadAll() = 0;

  protected:
    // Pending loads hold this weakly: a load whose source is gone completes with null.
    std::weak_ptr<bool> lifeToken() const { return alive_; }

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Loose files: key "Assets/Game/x/y.png" is the file <root>/Game/x/y.png. With several roots
// (the asset folder, then the build's generated files) a later root wins, as in the packer.
class AssetDatabase : public AssetSource {
  public:
    explicit AssetDatabase(std::filesystem::path root);
    explicit AssetDatabase(std::vector<std::filesystem::path> roots);

    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // The existing file of a key, or nullopt (also for a key outside "Assets/" or one that
    // climbs out of the roots).
    std::optional<std::filesystem::path> pathOf(const std::string& key) const;

    AssetRequestPtr loadAsync(const std::string& key, AssetKind kind) override;
    bool exists(const std::string& key) const override;
    std::optional<Bytes> readBytes(const std::string& key) const override;
    void unloadAll() override { objects_.clear(); }

  private:
    std::vector<std::filesystem::path> roots_;
    std::map<std::pair<std::string, AssetKind>, AssetObject> objects_;
};

// Packed bundles in a folder, found through the manifest by the bundle-name rule: the key's
// folder bundle when the manifest has it, else the key's own per-file bundle.
class BundleAssetSource : public AssetSource {
  public:
    BundleAssetSource(std::filesystem::path bundleDir, BundleManifest manifest);
    // With the manifest's bytes (the built-in "StreamingAssets"); null when they are malformed.
    static std::shared_ptr<BundleAssetSource> open(std::filesystem::path bundleDir,
                                                   const Bytes& manifestBytes);

    const BundleManifest& manifest() const { return manifest_; }
    // The full manifest name of the bundle that holds a key, or nullopt.
    std::optional<std::string> bundleOf(const std::string& key) const;

    // Opens a bundle (and first its dependencies) from the folder; null when missing, invalid or
    // not matching its manifest hash. Opened bundles are kept until unloaded.
    AssetBundlePtr openBundle(const std::string& fullName);
    AssetBundlePtr openedBundle(const std::string& fullName) const;
    void unloadBundle(const std::string& fullName, bool unloadAllLoadedObjects);

    AssetRequestPtr loadAsync(const std::string& key, AssetKind kind) override;
    bool exists(const std::string& key) const override;
    std::optional<Bytes> readBytes(const std::string& key) const override;
    void unloadAll() override;

  private:
    AssetBundlePtr openOne(const std::string& fullName);
    // The opened bundle of a key, else a temporary open of it (for exists and readBytes).
    AssetBundlePtr peek(const std::string& key) const;

    std::filesystem::path dir_;
    BundleManifest manifest_;
    std::map<std::string, AssetBundlePtr> opened_;
    std::map<std::string, bool> refused_;
};

// The store the engine boots with: "bundle" mode reads the packed bundles with the built-in
// manifest, "loose" mode the asset folder. Both behave the same.
class AssetStore {
  public:
    static void use(std::shared_ptr<AssetSource> source);
    static AssetSource* source();
    static void reset();

    // Null request never: without a source the load completes with null and a warning.
    static AssetRequestPtr load(const std::string& key, AssetKind kind);
    static bool exists(const std::string& key);
};

} // namespace plat
