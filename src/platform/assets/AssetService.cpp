/*
 * Ties the shared asset queue and store to an engine. The constructor hooks queue polling into the
 * Async phase and installs the source for the configured mode; the destructor removes the hook,
 * drops pending loads and clears the source. Queue and store are static, so a second service would
 * act on the same ones.
 */
#include "platform/assets/AssetService.h"

#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

namespace plat {

AssetService::AssetService(Engine& engine) : engine_(engine) {
    engine_.addPhaseHook(
        Phase::Async, [] { AssetQueue::poll(); }, 10, this);
    if (engine_.config().assetMode == AssetMode::Bundle)
        useBundles();
    else
        useLoose();
}

AssetService::~AssetService() {
    engine_.removePhaseHooks(this);
    AssetQueue::reset();
    AssetStore::reset();
}

std::filesystem::path AssetService::defaultBundleDir() {
#ifdef NW_BUNDLES_DIR
    return NW_BUNDLES_DIR;
#else
    return "bundles";
#endif
}

void AssetService::useLoose() {
    AssetStore::use(std::make_shared<AssetDatabase>(engine_.assetsRoot()));
}

bool AssetService::useBundles(const std::filesystem::path& dir) {
    // The built-in resource, else the manifest the packer left beside the bundles.
    auto bytes = engine_.builtins().bytes(kManifestResourceName);
    if (!bytes) bytes = FileSys::readAllBytes(dir / kManifestResourceName);
    if (!bytes) {
        Log::error("AssetService: no StreamingAssets manifest; build the bundles first");
        // The previous source is dropped too, so later loads complete with null instead of quietly
        // reading from the old mode.
        AssetStore::reset();
        return false;
    }
    auto source = BundleAssetSource::open(dir, *bytes);
    if (!source) {
        AssetStore::reset();
        return false;
    }
    AssetStore::use(std::move(source));
    return true;
}

} // namespace plat
