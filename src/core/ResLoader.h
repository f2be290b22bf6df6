// The single door to every asset: derives the bundle and asset name from a key, loads through
// the asset-bundle manager, caches every result (a failure as null) for the rest of the run and
// merges simultaneous requests for the same asset into one load. Also engine scenes and the UI
// toolkit's packages.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ResLoaderUi.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetKind.h"

// One cache entry.
struct ResObject {
    std::string assetBundleName;
    plat::AssetHandle obj; // reads null when the load failed or its bundle was unloaded
    int referencedCount = 0;
    float lastLoadTime = 0;
};

class ResLoader {
  public:
    template <class T> using OnLoaded = std::function<void(std::shared_ptr<T>)>;
    using OnHandle = std::function<void(const plat::AssetHandle&)>;

    // The asset as a T (null when missing or of another type). A cached asset calls back before
    // the call returns; a real load calls back in a later frame.
    template <class T> static void loadRes(const std::string& key, OnLoaded<T> onLoaded) {
        loadRes<T>(key, std::string(), std::move(onLoaded));
    }
    template <class T>
    static void loadRes(const std::string& key, const std::string& assetName, OnLoaded<T> onLoaded) {
        loadResHandle(key, assetName, [cb = std::move(onLoaded)](const plat::AssetHandle& h) {
            if (cb) cb(h.get<T>());
        });
    }
    // The untyped form behind loadRes.
    static void loadResHandle(const std::string& key, const std::string& assetName, OnHandle onLoaded);

    template <class T> static void preLoadAssets(const std::string& url, std::function<void()> onResLoaded) {
        loadResHandle(url, std::string(), [cb = std::move(onResLoaded)](const plat::AssetHandle&) {
            if (cb) cb();
        });
    }

    template <class T> static bool isCached(const std::string& key, const std::string& assetName = {}) {
        return OBJECT_CACHE.count(scratchCacheKey(key, assetName)) > 0;
    }
    template <class T>
    static std::shared_ptr<T> getCache(const std::string& key, const std::string& assetName = {}) {
        return getCacheHandle(key, assetName).get<T>();
    }
    static plat::AssetHandle getCacheHandle(const std::string& key, const std::string& assetName = {});
    // getObjectCacheKey into one reused buffer (valid until the next call).
    static const std::string& scratchCacheKey(const std::string& key, const std::string& assetName);

    // Loads and activates the engine scene named by the key's file name from the key's bundle.
    static void loadSceneAsync(const std::string& key, std::function<void()> callback,
                               bool allowActivation = true);
    // The same with activation held back.
    static void preLoadSceneAsync(const std::string& key, std::function<void()> callback);

    // A UI package from path + "_fui.bytes": true once all its assets are in, false when the
    // description is missing (or refused by the toolkit).
    static void loadFuiPackageAsync(const std::string& path, std::function<void(bool)> onLoaded);
    // The resource function handed to the UI toolkit for a package's own assets.
    static void loadFguiResTask(const std::string& name, const std::string& extension,
                                resui::ResourceType type, resui::LoadDone onLoaded);

    // Forgets a cached asset and releases its bundle.
    static void unloadRes(const std::string& key, const std::string& assetName = {});
    // Not supported: logs and never calls back.
    static void preDownload(const std::string& url, std::function<void()> onLoaded);

    static std::string getAssetNameByKey(const std::string& key);
    static std::string getObjectCacheKey(const std::string& key, const std::string& assetName = {});
    static std::string getAssetBundleNameByKey(const std::string& key);

    // For the boot and tests.
    static const std::map<std::string, ResObject>& cache() { return OBJECT_CACHE; }
    static bool isLoading(const std::string& cacheKey) {
        return loadingRequestCallbackList.count(cacheKey) > 0;
    }
    static void reset();

  private:
    static void onLoadPrefab(const std::string& cacheKey, const std::string& bundleName,
                             const plat::AssetHandle& obj);

    static std::map<std::string, ResObject> OBJECT_CACHE;
    static std::map<std::string, std::vector<OnHandle>> loadingRequestCallbackList;
};
