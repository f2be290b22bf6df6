/*
 * Loads assets and scenes by key and keeps each asset result in a cache. A request is answered
 * from the cache, joined to a load already under way, or started as a new load through the asset
 * store in simulation mode and the bundle manager otherwise. Those loads end in onLoadPrefab,
 * which fills the cache and answers the waiting callbacks. The cache and the waiting lists share
 * the same "key|asset name" strings, so both ways of building that string must agree.
 */
#include "core/ResLoader.h"

#include <fmt/format.h>

#include <string_view>

#include "core/AssetBundleManager.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/sys/Log.h"

// Keyed by "key|asset name"; the same file asked for under two asset names has two entries.
std::map<std::string, ResObject> ResLoader::OBJECT_CACHE;
// A key present here means its load is still running; the entry goes away before its callbacks are
// called.
std::map<std::string, std::vector<ResLoader::OnHandle>> ResLoader::loadingRequestCallbackList;

namespace {

// Gives 0 when no engine is running, so the cache can still be used then.
float realNow() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().realtimeSinceStartup() : 0.0f;
}

// Changes ASCII letters only, so the result does not depend on the locale and other bytes, such as
// UTF-8 text, stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The key's folder bundle name: folder lower-cased, "\\", "/", " " and "." made "_".
std::string folderName(const std::string& key) {
    auto slash = key.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : key.substr(0, slash);
    folder = lower(folder);
    for (char& c : folder)
        if (c == '\\' || c == '/' || c == ' ' || c == '.') c = '_';
    return folder;
}

// The variable exists to run the registration during static initialization; the hook itself runs
// at each engine reset.
const bool s_resetHook = [] {
    plat::Engine::addResetHook([] { ResLoader::reset(); });
    return true;
}();

} // namespace

// Waiting callbacks are dropped without being called. A load that finishes after this still gets a
// cache entry, but finds no waiting list and ends in the warning in onLoadPrefab.
void ResLoader::reset() {
    OBJECT_CACHE.clear();
    loadingRequestCallbackList.clear();
}

namespace {

// The file name of a key without its extension, as a view into the key.
std::string_view assetNameOf(const std::string& key) {
    std::string_view file(key);
    // The folder is cut off before the dot is searched, so a dot in a folder name does no harm:
    // "ui.v2/icon.big.png" gives "icon.big".
    if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    if (auto dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
    return file;
}

} // namespace

std::string ResLoader::getAssetNameByKey(const std::string& key) {
    return std::string(assetNameOf(key));
}

std::string ResLoader::getObjectCacheKey(const std::string& key, const std::string& assetName) {
    return fmt::format("{0}|{1}", key, assetName.empty() ? getAssetNameByKey(key) : assetName);
}

// Must build exactly what getObjectCacheKey builds, or cached assets would not be found:
// "ui/icon.png" with no asset name gives "ui/icon.png|icon" in both.
const std::string& ResLoader::scratchCacheKey(const std::string& key, const std::string& assetName) {
    // Reused, so the per-frame look-ups allocate nothing once warm.
    static std::string buf;
    buf.assign(key).append("|").append(assetName.empty() ? assetNameOf(key) : std::string_view(assetName));
    return buf;
}

// A bundle for the whole folder wins over one for the single file. For "UI/Main Menu/icon.png" the
// folder name is "ui_main_menu"; if no such bundle exists, the result is "ui_main_menu_icon_png".
std::string ResLoader::getAssetBundleNameByKey(const std::string& key) {
    std::string folder = folderName(key);
    if (AssetBundleManager::IsAssetsBundleNameExists(folder)) return folder;
    auto slash = key.find_last_of("/\\");
    std::string file = slash == std::string::npos ? key : key.substr(slash + 1);
    for (char& c : file)
        if (c == '.') c = '_';
    return folder + "_" + file;
}

void ResLoader::loadResHandle(const std::string& key, const std::string& assetName, OnHandle onLoaded) {
    // A cached asset is found with the reused key, so repeated loads build no strings.
    if (auto it = OBJECT_CACHE.find(scratchCacheKey(key, assetName)); it != OBJECT_CACHE.end()) {
        // A cached failure takes this path as well, so a failed asset is answered with null and
        // not loaded again until it is unloaded or the cache is reset.
        ++it->second.referencedCount;
        it->second.lastLoadTime = realNow();
        // Copied out first, because the callback may unload this very entry and make the iterator
        // invalid.
        plat::AssetHandle obj = it->second.obj;
        if (onLoaded) onLoaded(obj);
        return;
    }
    const std::string name = assetName.empty() ? getAssetNameByKey(key) : assetName;
    const std::string cacheKey = getObjectCacheKey(key, name);
    // Someone already started this load; the callback waits with the others and no second request
    // is made.
    if (auto it = loadingRequestCallbackList.find(cacheKey); it != loadingRequestCallbackList.end()) {
        it->second.push_back(std::move(onLoaded));
        return;
    }
    // Registered before the load starts, so that onLoadPrefab finds the callback however soon the
    // result comes.
    loadingRequestCallbackList[cacheKey].push_back(std::move(onLoaded));
    const std::string bundleName = getAssetBundleNameByKey(key);
    const plat::AssetKind kind = plat::assetKindForKey(key);

    // Loose asset mode: the asset folder stands in for the bundles.
    if (AssetBundleManager::simulation()) {
        auto req = plat::AssetStore::load(key, kind);
        req->onCompleted(
            [cacheKey, bundleName](plat::AssetRequest& r) { onLoadPrefab(cacheKey, bundleName, r.asset()); });
        return;
    }
    if (!AssetBundleManager::Inst) {
        plat::Log::error("ResLoader: the AssetBundleManager is not started; {} fails", key);
        // Posted to the main thread rather than called here, so the failure does not reach the
        // caller from inside its own request.
        if (plat::Engine* e = plat::Engine::current())
            e->mainThread().post([cacheKey, bundleName] { onLoadPrefab(cacheKey, bundleName, {}); });
        return;
    }
    AssetBundleManager::Inst->LoadAsyncPrefabHandle(
        bundleName, name, kind,
        [cacheKey, bundleName](const plat::AssetHandle& obj) { onLoadPrefab(cacheKey, bundleName, obj); });
}

void ResLoader::onLoadPrefab(const std::string& cacheKey, const std::string& bundleName,
                             const plat::AssetHandle& obj) {
    ResObject& entry = OBJECT_CACHE[cacheKey];
    // Overwrites whatever was stored under this key. The counts start at zero and stay there if
    // nobody is waiting.
    entry = ResObject{bundleName, obj, 0, 0};
    auto it = loadingRequestCallbackList.find(cacheKey);
    if (it == loadingRequestCallbackList.end()) {
        plat::Log::warn("onLoadPrefab: No Loaded Callback Exists, Mark Destroyable Object ! {0}", cacheKey);
        return;
    }
    // The list is moved out and erased before any callback runs. A callback that asks for the same
    // asset then hits the cache instead of joining a list that is being walked, and one that
    // unloads it is not refused as still loading.
    std::vector<OnHandle> callbacks = std::move(it->second);
    loadingRequestCallbackList.erase(it);
    // Each waiting request counts as one use, so three merged requests give 3. It is set before
    // the callbacks run, since one of them may erase the entry.
    entry.referencedCount = static_cast<int>(callbacks.size());
    entry.lastLoadTime = realNow();
    for (auto& cb : callbacks)
        if (cb) cb(obj);
}

// A hit counts as a use, just like a load. An empty handle comes back both for an asset that is
// not cached and for a cached failure; isCached tells the two apart.
plat::AssetHandle ResLoader::getCacheHandle(const std::string& key, const std::string& assetName) {
    auto it = OBJECT_CACHE.find(scratchCacheKey(key, assetName));
    if (it == OBJECT_CACHE.end()) return {};
    ++it->second.referencedCount;
    it->second.lastLoadTime = realNow();
    return it->second.obj;
}

// Simulation passes the whole key to the scene manager, while the bundle path splits it into
// bundle and scene name. Without a bundle manager the error is logged and callback does not run.
void ResLoader::loadSceneAsync(const std::string& key, std::function<void()> callback, bool allowActivation) {
    if (AssetBundleManager::simulation()) {
        plat::Engine::get().service<plat::SceneManager>().loadAsync(
            key, allowActivation, [cb = std::move(callback)](plat::SceneLoadOp&) {
                if (cb) cb();
            });
        return;
    }
    if (!AssetBundleManager::Inst) {
        plat::Log::error("ResLoader: the AssetBundleManager is not started; scene {} not loaded", key);
        return;
    }
    AssetBundleManager::Inst->LoadAsyncLevel(getAssetBundleNameByKey(key), getAssetNameByKey(key),
                                             allowActivation, std::move(callback));
}

void ResLoader::preLoadSceneAsync(const std::string& key, std::function<void()> callback) {
    loadSceneAsync(key, std::move(callback), false);
}

// Loads the description text first, then registers the package, whose own assets come back through
// loadFguiResTask and so share this cache. onLoaded is copied into the inner callback because it
// is needed again below when the package is refused.
void ResLoader::loadFuiPackageAsync(const std::string& path, std::function<void(bool)> onLoaded) {
    loadRes<plat::TextAsset>(path + "_fui.bytes", [path, onLoaded](std::shared_ptr<plat::TextAsset> desc) {
        if (!desc) {
            if (onLoaded) onLoaded(false);
            return;
        }
        bool added = resui::addPackageAndLoad(desc->text(), path, &ResLoader::loadFguiResTask, [onLoaded] {
            if (onLoaded) onLoaded(true);
        });
        if (!added && onLoaded) onLoaded(false);
    });
}

void ResLoader::loadFguiResTask(const std::string& name, const std::string& extension,
                                resui::ResourceType type, resui::LoadDone onLoaded) {
    if (type == resui::ResourceType::Texture) {
        loadResHandle(name + extension, std::string(),
                      [cb = std::move(onLoaded)](const plat::AssetHandle& h) {
                          if (cb) cb(resui::toUiTexture(h));
                      });
        return;
    }
    // Other resource types are answered with null at once, so the toolkit is not left waiting for
    // them.
    plat::Log::error("loadFguiResAsync: 未知资源类型{}", static_cast<int>(type));
    if (onLoaded) onLoaded(nullptr);
}

void ResLoader::unloadRes(const std::string& key, const std::string& assetName) {
    const std::string cacheKey = getObjectCacheKey(key, assetName);
    // While a load is running its result is still owed to the waiting callbacks, so the request to
    // unload is refused.
    if (loadingRequestCallbackList.count(cacheKey)) {
        plat::Log::error("unloadRes 资源正在加载中:{0} 无法卸载", key);
        return;
    }
    auto it = OBJECT_CACHE.find(cacheKey);
    if (it == OBJECT_CACHE.end()) return;
    // In simulation mode the assets came from loose files, so there is no bundle to release.
    if (!AssetBundleManager::simulation())
        AssetBundleManager::UnloadAssetBundle(getAssetBundleNameByKey(key));
    OBJECT_CACHE.erase(it);
}

void ResLoader::preDownload(const std::string& /*url*/, std::function<void()> /*onLoaded*/) {
    plat::Log::error("----preDownload");
}
