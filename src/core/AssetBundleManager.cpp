/*
 * Turns short bundle names into the manifest's full names, gets the bundles from disk or over
 * HTTP, and hands their assets and scenes to waiting callers. Initialize has to run first, since
 * it fills the manifest, the name map and the base address. A request counts references and starts
 * what is absent; downloads and asset operations then share one list polled by onUpdate, where a
 * finished download ends up in the loaded map or the error map. Waiting operations learn the
 * outcome through GetLoadedAssetBundle, which also holds them back until the recorded dependencies
 * are in. This state is static, so it outlives the component until resetStatics.
 */
#include "core/AssetBundleManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "platform/assets/AssetService.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpService.h"
#include "platform/net/Url.h"
#include "platform/scene/Template.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

#ifndef NW_RES_SERVER
#define NW_RES_SERVER ""
#endif
#ifndef NW_BUNDLE_DOWNLOAD_TIMEOUT
#define NW_BUNDLE_DOWNLOAD_TIMEOUT 120
#endif

using plat::AssetHandle;
using plat::AssetKind;

AssetBundleManager* AssetBundleManager::Inst = nullptr;
AssetBundleManager::LogMode AssetBundleManager::m_LogMode = AssetBundleManager::LogMode::All;
bool AssetBundleManager::canReadFromLocal = true;
std::optional<plat::BundleManifest> AssetBundleManager::m_AssetBundleManifest;
// Short lower-case name to full name as listed in the manifest. The other maps here are keyed by
// the full name, so a short name has to pass through appendMd5ToBundle first.
std::map<std::string, std::string> AssetBundleManager::m_AssetBundleHashMap;
std::string AssetBundleManager::m_BaseDownloadingURLResPath;
std::map<std::string, LoadedAssetBundlePtr> AssetBundleManager::m_LoadedAssetBundles;
// Placeholders without a bundle, one for a download in flight; they gather the references taken
// before the file has arrived.
std::map<std::string, LoadedAssetBundlePtr> AssetBundleManager::m_LoadingAssetBundles;
std::map<std::string, std::string> AssetBundleManager::m_DownloadingErrors;
std::vector<AssetBundleLoadOperationPtr> AssetBundleManager::m_InProgressOperations;
std::map<std::string, std::vector<std::string>> AssetBundleManager::m_Dependencies;
std::vector<std::string> AssetBundleManager::m_ActiveVariants;
int AssetBundleDownloadFromWebOperation::startCount = 0;

namespace {

std::string s_resServer = NW_RES_SERVER;
double s_downloadTimeout = NW_BUNDLE_DOWNLOAD_TIMEOUT;
std::optional<std::filesystem::path> s_bundleDir;
// Unset means "follow the engine's asset mode"; a value set through setSimulation wins over that
// mode, whether true or false.
std::optional<bool> s_simulation;

// Changes ASCII letters only, whatever the locale; bytes of multi-byte characters pass through
// untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

double realNow() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().realtimeSinceStartupD() : 0.0;
}

std::filesystem::path dataFolder() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->files().dataDir() : plat::FileSys::defaultDataDir();
}

// Gives nullopt when there is no manifest yet, so the bundle is then opened without an expected
// checksum.
std::optional<std::uint32_t> hashOf(const std::string& name) {
    const plat::BundleManifest* m = AssetBundleManager::manifest();
    return m ? m->hashOf(name) : std::nullopt;
}

// A template from a scene asset: the decoded template, or parsed from its text.
std::shared_ptr<const plat::Template> templateOf(const AssetHandle& h, const std::string& key) {
    if (auto t = h.get<plat::Template>()) return t;
    if (auto text = h.get<plat::TextAsset>()) {
        std::string err;
        auto tpl = plat::Template::parse(text->text(), key, &err);
        if (!tpl) AssetBundleManager::Log(AssetBundleManager::LogType::Error, err);
        return tpl;
    }
    return nullptr;
}

// The variable exists for its initializer, which registers the hook during static initialization
// without any call from start-up code.
const bool s_resetHook = [] {
    plat::Engine::addResetHook([] { AssetBundleManager::resetStatics(); });
    return true;
}();

} // namespace

// ---- settings

std::string AssetBundleManager::buildResServer() {
    return NW_RES_SERVER;
}
double AssetBundleManager::buildDownloadTimeout() {
    return NW_BUNDLE_DOWNLOAD_TIMEOUT;
}
// Takes effect at the next Initialize, because the base address is built there and kept; downloads
// started before that go on using the old one.
void AssetBundleManager::setResServer(std::string schemeAndHost) {
    s_resServer = std::move(schemeAndHost);
}
const std::string& AssetBundleManager::resServer() {
    return s_resServer;
}
void AssetBundleManager::setDownloadTimeout(double seconds) {
    s_downloadTimeout = seconds;
}
double AssetBundleManager::downloadTimeout() {
    return s_downloadTimeout;
}
void AssetBundleManager::setBundleDir(std::filesystem::path dir) {
    s_bundleDir = std::move(dir);
}
// The default folder is looked up on first use and then kept until setBundleDir or resetStatics
// replaces it.
const std::filesystem::path& AssetBundleManager::bundleDir() {
    if (!s_bundleDir) s_bundleDir = plat::AssetService::defaultBundleDir();
    return *s_bundleDir;
}
void AssetBundleManager::setSimulation(bool on) {
    s_simulation = on;
}
bool AssetBundleManager::simulation() {
    if (s_simulation) return *s_simulation;
    plat::Engine* e = plat::Engine::current();
    return e && e->config().assetMode == plat::AssetMode::Loose;
}

// The operations go first because the destructor of a running download lowers startCount. Were the
// counter zeroed before that, it would end below zero and let too many requests through the gate
// in onUpdate. Loaded bundles are unloaded directly rather than through OnUnload, so their
// `unload` handlers do not fire here.
void AssetBundleManager::resetStatics() {
    m_InProgressOperations.clear();
    m_LoadingAssetBundles.clear();
    for (auto& [name, b] : m_LoadedAssetBundles)
        if (b->m_AssetBundle) b->m_AssetBundle->unload(true);
    m_LoadedAssetBundles.clear();
    m_DownloadingErrors.clear();
    m_Dependencies.clear();
    m_AssetBundleHashMap.clear();
    m_AssetBundleManifest.reset();
    m_BaseDownloadingURLResPath.clear();
    AssetBundleDownloadFromWebOperation::startCount = 0;
    canReadFromLocal = true;
    m_LogMode = LogMode::All;
    s_resServer = NW_RES_SERVER;
    s_downloadTimeout = NW_BUNDLE_DOWNLOAD_TIMEOUT;
    s_bundleDir.reset();
    s_simulation.reset();
    Inst = nullptr;
}

// ---- LoadedAssetBundle

void LoadedAssetBundle::OnUnload() {
    if (m_AssetBundle) m_AssetBundle->unload(true);
    // The loop runs over a copy, so a handler may add to or clear `unload` without invalidating
    // the iteration.
    auto handlers = unload;
    for (auto& fn : handlers)
        if (fn) fn();
}

// ---- downloads

bool AssetBundleDownloadOperation::Update() {
    if (!done && downloadIsDone()) {
        FinishDownload();
        done = true;
        return false;
    }
    return !done;
}

// A failure in here does not throw: it leaves startError_ set and m_WWW null. downloadIsDone then
// reports true at once, and FinishDownload turns the text into the operation's error by the same
// path as a failed transfer.
AssetBundleDownloadFromWebOperation::AssetBundleDownloadFromWebOperation(
    std::string name, std::string url, std::optional<std::uint32_t> expectedHash)
    : AssetBundleDownloadOperation(std::move(name)), m_Url(std::move(url)), hash_(expectedHash) {
    target_ = dataFolder() / assetBundleName;
    temp_ = dataFolder() / (assetBundleName + ".download");
    if (!plat::Url::parseAbsolute(m_Url)) {
        AssetBundleManager::Log(AssetBundleManager::LogType::Error,
                                "AssetBundleDownloadFromWebOperation Uri.TryCreate error:" + m_Url);
        startError_ = "invalid address " + m_Url;
        return;
    }
    plat::FileSys::createDirectories(dataFolder());
    // A partial file left by an interrupted run is removed before the transfer writes to the same
    // path.
    plat::FileSys::remove(temp_);
    plat::HttpRequestInfo desc;
    desc.method = plat::HttpMethod::Get;
    desc.url = m_Url;
    desc.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    desc.timeoutSeconds = AssetBundleManager::downloadTimeout();
    desc.downloadPath = plat::FileSys::toUtf8(temp_);
    m_WWW = plat::Engine::get().service<plat::HttpService>().client().send(std::move(desc));
    if (!m_WWW) {
        startError_ = "the request could not be sent";
        return;
    }
    // Counted only after the request was really sent. `counted_` remembers this, so that the
    // matching decrement happens once, either in FinishDownload or in the destructor.
    ++startCount;
    counted_ = true;
    startTime = realNow();
}

AssetBundleDownloadFromWebOperation::~AssetBundleDownloadFromWebOperation() {
    if (counted_) --startCount;
}

bool AssetBundleDownloadFromWebOperation::downloadIsDone() {
    if (!m_WWW) return true;
    if (m_WWW->isDone()) return true;
    // Our own clock as well as the transport's: a stalled server must not hold the gate.
    if (realNow() - startTime >= AssetBundleManager::downloadTimeout()) {
        timedOut_ = true;
        return true;
    }
    return false;
}

// The first cause wins: a start error, then our own time-out, then whatever the transport reports.
// The slot is given back before the result is examined, so failures free it as well. The request
// is dropped before the temporary file is removed or opened.
void AssetBundleDownloadFromWebOperation::FinishDownload() {
    std::string err = startError_;
    if (err.empty() && timedOut_)
        err = fmt::format("download timed out after {} s", AssetBundleManager::downloadTimeout());
    else if (err.empty() && m_WWW)
        err = m_WWW->error();
    if (counted_) {
        --startCount;
        counted_ = false;
    }
    m_WWW.reset(); // aborts a transfer still running
    if (!err.empty()) {
        error = err;
        plat::FileSys::remove(temp_);
        return;
    }
    // Kept only once the bundle opens and its checksum holds.
    auto bundle = plat::AssetBundle::openFromFile(temp_, hash_);
    if (!bundle) {
        error = fmt::format("{0} is not a valid asset bundle.", assetBundleName);
        plat::FileSys::remove(temp_);
        return;
    }
    std::error_code ec;
    // Writing to a temporary name and renaming at the end means that a file under the final name
    // has passed the check. If the rename fails, only reuse in a later run is lost; the opened
    // bundle still serves this one.
    std::filesystem::rename(temp_, target_, ec);
    if (ec)
        AssetBundleManager::Log(
            AssetBundleManager::LogType::Warning,
            fmt::format("could not keep {}: {}", plat::FileSys::toUtf8(target_), ec.message()));
    assetBundle = std::make_shared<LoadedAssetBundle>(std::move(bundle));
}

// ---- asset operations

bool AssetBundleLoadAssetOperationFull::Update() {
    if (m_Request) return false;
    std::string err;
    LoadedAssetBundlePtr bundle = AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, err);
    if (bundle) {
        m_Request = bundle->m_AssetBundle->loadAssetAsync(m_AssetName, m_Type);
        return false;
    }
    if (!err.empty()) {
        m_DownloadingError = err;
        return false; // failed: off the per-frame list
    }
    return true;
}

// Looks up the error itself as well, so a caller polling before the manager's next update already
// sees a failed bundle. A failure counts as done, otherwise the waiting routine would never
// resume.
bool AssetBundleLoadAssetOperationFull::IsDone() {
    if (m_Request) return m_Request->isDone();
    if (m_DownloadingError.empty())
        AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
    if (!m_DownloadingError.empty()) {
        // IsDone may be polled many times after a failure; the flag keeps the log to one line.
        if (!errorLogged_) AssetBundleManager::Log(AssetBundleManager::LogType::Error, m_DownloadingError);
        errorLogged_ = true;
        return true;
    }
    return false;
}

// An empty handle stands for both "not finished" and "failed", so IsDone has to be true before the
// result means anything.
AssetHandle AssetBundleLoadAssetOperationFull::GetOriginAsset() {
    if (m_Request && m_Request->isDone()) return m_Request->asset();
    return {};
}

bool AssetBundleLoadLevelOperation::Update() {
    if (m_Request) return false;
    std::string err;
    LoadedAssetBundlePtr bundle = AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, err);
    if (bundle) {
        // The scene's asset key from the bundle's index; the scene manager fetches it back
        // through the bundle source.
        const plat::BundleEntry* e = bundle->m_AssetBundle->find(lower(m_LevelName), AssetKind::Scene);
        std::string key = e ? e->key : m_LevelName;
        m_Request = plat::Engine::get().service<plat::SceneManager>().loadAsync(key, m_AllowSceneActivation);
        return false;
    }
    if (!err.empty()) {
        m_DownloadingError = err;
        return false;
    }
    return true;
}

bool AssetBundleLoadLevelOperation::IsDone() {
    if (m_Request) {
        m_Request->allowSceneActivation = m_AllowSceneActivation;
        if (m_AllowSceneActivation) return m_Request->isDone();
        return m_Request->isDone() || m_Request->progress() == 0.9f;
    }
    if (m_DownloadingError.empty())
        AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
    if (!m_DownloadingError.empty()) {
        if (!errorLogged_) AssetBundleManager::Log(AssetBundleManager::LogType::Error, m_DownloadingError);
        errorLogged_ = true;
        return true;
    }
    return false;
}

// ---- the manager

void AssetBundleManager::Log(LogType type, const std::string& text) {
    const std::string line = "[AssetBundleManager] " + text;
    if (type == LogType::Error) {
        plat::Log::error(line);
        return;
    }
    if (m_LogMode != LogMode::All) return;
    if (type == LogType::Warning)
        plat::Log::warn(line);
    else
        plat::Log::info(line);
}

// The name is joined to a folder path and to a download address, so separators, spaces and a
// leading dot are refused. Upper case is refused too, which fits names that were lowered by
// appendMd5ToBundle or LoadDependencies: "ui_main_ab12" passes, "UI/main" does not.
bool AssetBundleManager::isSafeBundleName(const std::string& name) {
    if (name.empty() || name.size() > 160 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

const plat::BundleManifest* AssetBundleManager::manifest() {
    return m_AssetBundleManifest ? &*m_AssetBundleManifest : nullptr;
}

void AssetBundleManager::onCreated() {
    Inst = this;
    // Asset loads complete at the async phase through the engine's asset service.
    plat::Engine::get().service<plat::AssetService>();
}

void AssetBundleManager::onDestroyed() {
    // The comparison keeps an older component, destroyed late, from clearing a newer one's
    // registration.
    if (Inst == this) Inst = nullptr;
}

// onLoaded runs only on success, and before this call returns; with absent or invalid manifest
// bytes the error is logged and the callback is dropped.
void AssetBundleManager::Initialize(const std::string& /*manifestName*/, std::function<void()> onLoaded) {
    auto bytes = plat::Engine::get().builtins().bytes(AppConst::PublishAssetDirName);
    if (!bytes) {
        Log(LogType::Error, "找不到StreamingAssets文件，请先编译资源.");
        return;
    }
    std::string server = s_resServer;
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    std::string base = server.empty() ? std::string() : server + AppConst::ResServerPath;
    if (!base.empty() && base.back() != '/') base += '/';
    m_BaseDownloadingURLResPath = base;
    auto m = plat::BundleManifest::fromBytes(*bytes);
    if (!m) {
        Log(LogType::Error, "StreamingAssets is not a valid manifest.");
        return;
    }
    setManifest(std::move(*m));
    installSceneSource();
    if (onLoaded) onLoaded();
}

void AssetBundleManager::setManifest(plat::BundleManifest manifest) {
    if (m_AssetBundleManifest) Log(LogType::Warning, "AssetBundleManifest is Exists.");
    m_AssetBundleHashMap.clear();
    for (const std::string& full : manifest.allBundles()) {
        // Cuts at the last underscore, so the short name may contain others: "ui_main_ab12" is
        // stored under "ui_main". Names with no underscore, or with their only one in front, get
        // no entry and can be reached by their full name alone.
        auto pos = full.rfind('_');
        if (pos == std::string::npos || pos < 1) continue;
        m_AssetBundleHashMap[full.substr(0, pos)] = full;
    }
    Log(LogType::Info, "init AssetBundleManifestObject");
    m_AssetBundleManifest = std::move(manifest);
}

// In simulation the scene manager keeps the source it already has. The callback captures `key` and
// `done` by value because a request may complete after the source function has returned. `done`
// receives null when the scene cannot be loaded.
void AssetBundleManager::installSceneSource() {
    if (simulation()) return;
    plat::Engine::get().service<plat::SceneManager>().setTemplateSource(
        [](const std::string& key, std::function<void(std::shared_ptr<const plat::Template>)> done) {
            // From the loaded bundle that holds the key, else the engine's store.
            for (auto& [name, lb] : m_LoadedAssetBundles) {
                if (!lb->m_AssetBundle || !lb->m_AssetBundle->findByKey(key)) continue;
                auto req = lb->m_AssetBundle->loadKeyAsync(key, AssetKind::Scene);
                req->onCompleted([key, done](plat::AssetRequest& r) { done(templateOf(r.asset(), key)); });
                return;
            }
            auto req = plat::AssetStore::load(key, AssetKind::Scene);
            req->onCompleted([key, done](plat::AssetRequest& r) { done(templateOf(r.asset(), key)); });
        });
}

// An unknown name comes back merely lowered, so a full name can be passed in again and stays as it
// is.
std::string AssetBundleManager::appendMd5ToBundle(const std::string& name) {
    std::string n = lower(name);
    auto it = m_AssetBundleHashMap.find(n);
    return it != m_AssetBundleHashMap.end() ? it->second : n;
}

// Exact match on the short name; unlike appendMd5ToBundle it does not lower its argument.
bool AssetBundleManager::IsAssetsBundleNameExists(const std::string& name) {
    return m_AssetBundleHashMap.count(name) > 0;
}

// The request waits in loadQueue until onUpdate starts it, which spreads a burst of requests over
// several frames.
void AssetBundleManager::LoadAsyncPrefabHandle(const std::string& bundleName, const std::string& assetName,
                                               AssetKind kind, std::function<void(const AssetHandle&)> func) {
    loadQueue.push_back(requestRoutine(bundleName, assetName, kind, std::move(func)));
}

// The parameters are taken by value because the coroutine outlives the caller's strings;
// references would dangle after the first wait. On failure func is still called, with an empty
// handle.
plat::Routine AssetBundleManager::requestRoutine(std::string bundleName, std::string assetName,
                                                 AssetKind kind,
                                                 std::function<void(const AssetHandle&)> func) {
    AssetBundleLoadAssetOperationPtr op = LoadAssetAsync(bundleName, assetName, kind);
    AssetBundleLoadAssetOperation* raw = op.get(); // kept alive by the frame's `op`
    co_await plat::wait::until([raw] { return raw->IsDone(); });
    AssetHandle asset = op->GetOriginAsset();
    if (func) func(asset);
}

AssetBundleLoadAssetOperationPtr AssetBundleManager::LoadAssetAsync(const std::string& bundleName,
                                                                    const std::string& assetName,
                                                                    AssetKind type) {
    Log(LogType::Info, "Loading " + assetName + " from " + bundleName + " bundle");
    std::string name = appendMd5ToBundle(bundleName);
    // Comes before the asset operation is added, so a download started here stands ahead of it in
    // the list. When that download finishes, the asset operation can find the bundle later in the
    // same pass.
    LoadAssetBundle(name);
    auto op = std::make_shared<AssetBundleLoadAssetOperationFull>(name, lower(assetName), type);
    m_InProgressOperations.push_back(op);
    return op;
}

void AssetBundleManager::LoadAsyncLevel(const std::string& bundleName, const std::string& sceneName,
                                        bool allowActivation, std::function<void()> func) {
    // Started directly instead of through loadQueue, so a level change does not wait for the
    // download limit. func also runs when loading fails and is not told the outcome.
    startRoutine(levelRoutine(bundleName, sceneName, allowActivation, std::move(func)));
}

plat::Routine AssetBundleManager::levelRoutine(std::string bundleName, std::string sceneName,
                                               bool allowActivation, std::function<void()> func) {
    AssetBundleLoadLevelOperationPtr op = LoadLevelAsync(bundleName, sceneName, false, allowActivation);
    AssetBundleLoadLevelOperation* raw = op.get();
    co_await plat::wait::until([raw] { return raw->IsDone(); });
    if (func) func();
}

AssetBundleLoadLevelOperationPtr AssetBundleManager::LoadLevelAsync(const std::string& bundleName,
                                                                    const std::string& levelName,
                                                                    bool isAdditive,
                                                                    bool allowSceneActivation) {
    Log(LogType::Info, "Loading " + levelName + " from " + bundleName + " bundle");
    std::string name = appendMd5ToBundle(bundleName);
    LoadAssetBundle(name);
    auto op =
        std::make_shared<AssetBundleLoadLevelOperation>(name, levelName, isAdditive, allowSceneActivation);
    m_InProgressOperations.push_back(op);
    return op;
}

void AssetBundleManager::LoadAssetBundle(const std::string& name, bool isLoadingAssetBundleManifest) {
    if (!isLoadingAssetBundleManifest && !m_AssetBundleManifest) {
        Log(LogType::Error,
            "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()");
        return;
    }
    bool processed = LoadAssetBundleInternal(name);
    if (!isLoadingAssetBundleManifest) LoadDependencies(name, processed);
}

void AssetBundleManager::recordError(const std::string& name, std::string error) {
    m_DownloadingErrors[name] = std::move(error);
}

// Takes one reference and returns false only when a new download was started. True therefore
// covers loaded, already loading and failed alike; a failure is found in m_DownloadingErrors, not
// in the result.
bool AssetBundleManager::LoadAssetBundleInternal(const std::string& name) {
    if (auto it = m_LoadedAssetBundles.find(name); it != m_LoadedAssetBundles.end()) {
        ++it->second->m_ReferencedCount;
        return true;
    }
    if (auto it = m_LoadingAssetBundles.find(name); it != m_LoadingAssetBundles.end()) {
        ++it->second->m_ReferencedCount;
        return true;
    }
    // A failed bundle is not retried within the run.
    if (m_DownloadingErrors.count(name)) return true;
    if (!isSafeBundleName(name)) {
        recordError(name, fmt::format("Refused bundle name \"{}\"", name));
        return true;
    }
    const auto hash = hashOf(name);

    // No resource server: the bundles shipped beside the executable.
    if (m_BaseDownloadingURLResPath.empty()) {
        const auto file = bundleDir() / name;
        auto bundle = plat::FileSys::fileExists(file) ? plat::AssetBundle::openFromFile(file, hash) : nullptr;
        if (!bundle) {
            recordError(name, fmt::format("{0} is not a valid asset bundle.", name));
            return true;
        }
        // A fresh LoadedAssetBundle starts with a count of 1, which is the reference of this very
        // request.
        m_LoadedAssetBundles[name] = std::make_shared<LoadedAssetBundle>(std::move(bundle));
        return true;
    }

    const auto local = dataFolder() / name;
    // After a change of engine version the local copy is passed over even if it would open, and
    // the new download replaces it.
    if (canReadFromLocal && plat::FileSys::fileExists(local)) {
        if (auto bundle = plat::AssetBundle::openFromFile(local, hash)) {
            m_LoadedAssetBundles[name] = std::make_shared<LoadedAssetBundle>(std::move(bundle));
            return true;
        }
        // Unreadable: fetched again instead of being reopened on every run.
        Log(LogType::Warning, fmt::format("local copy of {} is unreadable; downloading it again", name));
        plat::FileSys::remove(local);
    }

    auto op =
        std::make_shared<AssetBundleDownloadFromWebOperation>(name, m_BaseDownloadingURLResPath + name, hash);
    m_InProgressOperations.push_back(op);
    // The placeholder starts at 1 and each further request adds 1, so three requests during one
    // download leave it at 3. ProcessFinishedOperation hands that number to the real bundle.
    m_LoadingAssetBundles[name] = std::make_shared<LoadedAssetBundle>(nullptr);
    return false;
}

// Each load of a bundle also takes one reference on each listed dependency, which
// UnloadAssetBundle gives back in the same way. Only the manifest's list for `name` is used; the
// dependencies' own lists are not followed here.
void AssetBundleManager::LoadDependencies(const std::string& name, bool alreadyProcessed) {
    if (!m_AssetBundleManifest) {
        Log(LogType::Error,
            "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()");
        return;
    }
    std::vector<std::string> deps = m_AssetBundleManifest->getAllDependencies(name);
    if (deps.empty()) return;
    for (auto& d : deps)
        d = lower(d);
    // Recorded at the bundle's first load, also when it was opened from a local file, so that
    // its release can release them.
    if (!alreadyProcessed || !m_Dependencies.count(name)) m_Dependencies[name] = deps;
    for (const auto& d : deps)
        LoadAssetBundleInternal(d);
}

// Has three outcomes: the bundle, null with `error` filled in, or null with `error` untouched
// while something is still absent. A failed dependency counts as a failure of the bundle itself.
// The reference count does not change, and `error` is not cleared, so callers pass in an empty
// string.
LoadedAssetBundlePtr AssetBundleManager::GetLoadedAssetBundle(const std::string& name, std::string& error) {
    if (auto e = m_DownloadingErrors.find(name); e != m_DownloadingErrors.end()) {
        error = e->second;
        return nullptr;
    }
    auto it = m_LoadedAssetBundles.find(name);
    if (it == m_LoadedAssetBundles.end()) return nullptr;
    auto deps = m_Dependencies.find(name);
    if (deps == m_Dependencies.end()) return it->second;
    for (const auto& d : deps->second) {
        if (auto e = m_DownloadingErrors.find(d); e != m_DownloadingErrors.end()) {
            error = e->second;
            return nullptr;
        }
        if (!m_LoadedAssetBundles.count(d)) return nullptr;
    }
    return it->second;
}

void AssetBundleManager::UnloadAssetBundle(const std::string& name) {
    std::string n = appendMd5ToBundle(name);
    // Taken first: a bundle released to zero releases its dependencies too.
    std::vector<std::string> deps;
    if (auto it = m_Dependencies.find(n); it != m_Dependencies.end()) deps = it->second;
    // The bundle goes before its dependencies: if one of those were already gone,
    // GetLoadedAssetBundle would return null for the bundle and its count would not drop.
    UnloadAssetBundleInternal(n);
    for (const auto& d : deps)
        UnloadAssetBundleInternal(d);
}

void AssetBundleManager::UnloadAssetBundleInternal(const std::string& name) {
    std::string err;
    LoadedAssetBundlePtr bundle = GetLoadedAssetBundle(name, err);
    if (!bundle) return;
    if (--bundle->m_ReferencedCount == 0) {
        // Removed from the maps before OnUnload, so a handler that looks the bundle up no longer
        // finds it. The local pointer keeps the object alive until the handlers have run.
        m_LoadedAssetBundles.erase(name);
        m_Dependencies.erase(name);
        bundle->OnUnload();
    }
}

// Only downloads have anything to hand over; asset and level operations just leave the list.
void AssetBundleManager::ProcessFinishedOperation(const AssetBundleLoadOperationPtr& op) {
    auto download = std::dynamic_pointer_cast<AssetBundleDownloadOperation>(op);
    if (!download) return;
    const std::string& name = download->assetBundleName;
    auto placeholder = m_LoadingAssetBundles.find(name);
    if (!download->error.empty()) {
        recordError(name, fmt::format("Failed downloading bundle {0} from {1}: {2}", name,
                                      download->GetSourceURL(), download->error));
    } else if (download->assetBundle) {
        if (placeholder != m_LoadingAssetBundles.end())
            download->assetBundle->m_ReferencedCount = placeholder->second->m_ReferencedCount;
        m_LoadedAssetBundles[name] = download->assetBundle;
    }
    if (placeholder != m_LoadingAssetBundles.end()) m_LoadingAssetBundles.erase(placeholder);
}

void AssetBundleManager::onUpdate() {
    // At most one queued request starts per frame, and only while fewer than max_download_count
    // downloads are running.
    if (!loadQueue.empty() && AssetBundleDownloadFromWebOperation::startCount < max_download_count) {
        plat::Routine r = std::move(loadQueue.front());
        loadQueue.pop_front();
        startRoutine(std::move(r));
    }
    for (std::size_t i = 0; i < m_InProgressOperations.size();) {
        // A copy of the pointer, since the operation is erased from the list before
        // ProcessFinishedOperation reads it. After an erase `i` stays put, because the next
        // operation has moved into that place.
        AssetBundleLoadOperationPtr op = m_InProgressOperations[i];
        if (!op->Update()) {
            m_InProgressOperations.erase(m_InProgressOperations.begin() + static_cast<std::ptrdiff_t>(i));
            ProcessFinishedOperation(op);
        } else {
            ++i;
        }
    }
}

// With "1.2" stored and "1.3" running, local copies are ignored for this run and "1.3" is saved,
// so the next run may read them again. An empty stored value, as on a first start, is treated the
// same way. Has to run before the first bundle is requested to have an effect on it.
void AssetBundleManager::applyEngineVersion(const EngineVersionStore& store,
                                            const std::string& runningVersion) {
    std::string stored = store.get ? store.get(kVersionKey) : std::string();
    canReadFromLocal = stored == runningVersion;
    if (!canReadFromLocal && store.set) store.set(kVersionKey, runningVersion);
}
