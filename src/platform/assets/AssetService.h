// The engine's asset service: completes asset loads at the Async phase and installs the
// store's source for the asset mode: loose files from the assets root, or the packed bundles
// with the built-in manifest "StreamingAssets".
#pragma once

#include <filesystem>
#include <memory>

#include "platform/assets/AssetStore.h"
#include "platform/core/Engine.h"

namespace plat {

class AssetService : public Service {
  public:
    explicit AssetService(Engine& engine);
    ~AssetService() override;

    // The build's bundle folder (the packer's output); "bundles" beside the working folder
    // when the build does not say.
    static std::filesystem::path defaultBundleDir();

    // Switches the store to loose files or to the bundles in dir; false (and the store left
    // without a source) when the manifest is missing or malformed.
    void useLoose();
    bool useBundles(const std::filesystem::path& dir = defaultBundleDir());

    AssetSource* source() const { return AssetStore::source(); }

  private:
    Engine& engine_;
};

} // namespace plat
