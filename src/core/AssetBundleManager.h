// The asset bundles of the application: the manifest, the bundles loaded so far with their
// reference counts, the downloads in flight and their errors, and the queue of asset requests.
//
// Bundles come from the resource server (at most five downloads at a time) and stay in the
// persistent data folder, reused while the engine version is unchanged. A build without a
// resource server reads the bundles shipped beside the executable and downloads nothing.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetKind.h"
#include "platform/assets/AssetRequest.h"
#include "platform/assets/BundleManifest.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Routine.h"

// Static paths of the asset pipeline.
struct AppConst {
    static constexpr const char* PublishAssetDirName = "StreamingAssets";
    static constexpr const char* ResourceNameSplit = "_";
    // Path of the bundles on the resource server.
    static constexpr const char* ResServerPath = "/h5_games_res/game407/android/StreamingAssets/";
};

class LoadedAssetBundle {
  public:
    explicit LoadedAssetBundle(plat::AssetBundlePtr bundle) : m_AssetBundle(std::move(bundle)) {}

    plat::AssetBundlePtr m_AssetBundle; // null in a placeholder
    int m_ReferencedCount = 1;
    std::vector<std::function<void()>> unload; // fired after the bundle is unloaded

    // Unloads the bundle together with every object loaded from it, then fires `unload`.
    void OnUnload();
};
using LoadedAssetBundlePtr = std::shared_ptr<LoadedAssetBundle>;

class AssetBundleLoadOperation {
  public:
    virtual ~AssetBundleLoadOperation() = default;
    // True while the manager must keep updating it.
    virtual bool Update() = 0;
    virtual bool IsDone() = 0;
};
using AssetBundleLoadOperationPtr = std::shared_ptr<AssetBundleLoadOperation>;

class AssetBundleDownloadOperation : public AssetBundleLoadOperation {
  public:
    explicit AssetBundleDownloadOperation(std::string name) : assetBundleName(std::move(name)) {}
    bool Update() override;
    bool IsDone() override { return done; }
    virtual bool downloadIsDone() = 0;
    virtual void FinishDownload() = 0;
    virtual std::string GetSourceURL() = 0;

    bool done = false;
    std::string assetBundleName;
    LoadedAssetBundlePtr assetBundle; // on success
    std::string error;
};

class AssetBundleDownloadFromWebOperation : public AssetBundleDownloadOperation {
  public:
    AssetBundleDownloadFromWebOperation(std::string name, std::string url,
                                        std::optional<std::uint32_t> expectedHash);
    ~AssetBundleDownloadFromWebOperation() override;

    bool downloadIsDone() override;
    void FinishDownload() override;
    std::string GetSourceURL() override { return m_Url; }

    plat::HttpRequestPtr m_WWW;
    std::string m_Url;
    double startTime = 0;
    static int startCount; // downloads running

  private:
    std::filesystem::path target_, temp_;
    std::optional<std::uint32_t> hash_;
    std::string startError_; // the request could not be sent
    bool counted_ = false;
    bool timedOut_ = false;
};

class AssetBundleLoadAssetOperation : public AssetBundleLoadOperation {
  public:
    template <class T> std::shared_ptr<T> GetAsset() { return GetOriginAsset().get<T>(); }
    virtual plat::AssetHandle GetOriginAsset() = 0;
};
using AssetBundleLoadAssetOperationPtr = std::shared_ptr<AssetBundleLoadAssetOperation>;

class AssetBundleLoadAssetOperationFull : public AssetBundleLoadAssetOperation {
  public:
    AssetBundleLoadAssetOperationFull(std::string bundleName, std::string assetName, plat::AssetKind type)
        : m_AssetBundleName(std::move(bundleName)), m_AssetName(std::move(assetName)), m_Type(type) {}
    bool Update() override;
    bool IsDone() override;
    plat::AssetHandle GetOriginAsset() override;

    std::string m_AssetBundleName;
    std::string m_AssetName;
    std::string m_DownloadingError;
    plat::AssetKind m_Type;
    plat::AssetRequestPtr m_Request;

  private:
    bool errorLogged_ = false;
};

// A ready object (or a load from the loose asset folder when bundles are simulated).
class AssetBundleLoadAssetOperationSimulation : public AssetBundleLoadAssetOperation {
  public:
    explicit AssetBundleLoadAssetOperationSimulation(plat::AssetRequestPtr request)
        : m_Request(std::move(request)) {}
    bool Update() override { return false; }
    bool IsDone() override { return !m_Request || m_Request->isDone(); }
    plat::AssetHandle GetOriginAsset() override {
        return m_Request ? m_Request->asset() : plat::AssetHandle{};
    }

    plat::AssetRequestPtr m_Request;
};

class AssetBundleLoadLevelOperation : public AssetBundleLoadOperation {
  public:
    AssetBundleLoadLevelOperation(std::string bundleName, std::string levelName, bool isAdditive,
                                  bool allowSceneActivation)
        : m_AssetBundleName(std::move(bundleName)), m_LevelName(std::move(levelName)),
          m_IsAdditive(isAdditive), m_AllowSceneActivation(allowSceneActivation) {}
    bool Update() override;
    bool IsDone() override;

    std::string m_AssetBundleName;
    std::string m_LevelName;
    bool m_IsAdditive;
    bool m_AllowSceneActivation;
    std::string m_DownloadingError;
    std::shared_ptr<plat::SceneLoadOp> m_Request;

  private:
    bool errorLogged_ = false;
};
using AssetBundleLoadLevelOperationPtr = std::shared_ptr<AssetBundleLoadLevelOperation>;

// Where the saved engine version lives ("ostrelVersion" in the save record). Bound by start-up.
struct EngineVersionStore {
    std::function<std::string(const std::string& key)> get;
    std::function<void(const std::string& key, const std::string& value)> set;
};

class AssetBundleManager : public plat::Component {
  public:
    enum class LogMode { All = 0, JustErrors = 1 };
    enum class LogType { Info = 0, Warning = 1, Error = 2 };

    static constexpr int max_download_count = 5;
    static constexpr const char* kVersionKey = "ostrelVersion";

    static AssetBundleManager* Inst;
    static LogMode m_LogMode;
    static bool canReadFromLocal;

    // The build's resource server ("https://host"; empty: read the shipped bundles) and the
    // download time-out in seconds. Tests change them before starting.
    static std::string buildResServer();
    static double buildDownloadTimeout();
    static void setResServer(std::string schemeAndHost);
    static const std::string& resServer();
    static void setDownloadTimeout(double seconds);
    static double downloadTimeout();
    // The folder of the shipped bundles (no resource server); the packer's output by default.
    static void setBundleDir(std::filesystem::path dir);
    static const std::filesystem::path& bundleDir();
    // Serve assets from the loose asset folder instead of bundles (the loose asset mode).
    static void setSimulation(bool on);
    static bool simulation();

    // Sets up the manifest from the built-in "StreamingAssets" and calls onLoaded.
    void Initialize(const std::string& manifestName, std::function<void()> onLoaded);

    // Queues an asset request; func later receives the asset as a T or null.
    template <class T>
    void LoadAsyncPrefab(const std::string& bundleName, const std::string& assetName, plat::AssetKind kind,
                         std::function<void(std::shared_ptr<T>)> func) {
        LoadAsyncPrefabHandle(bundleName, assetName, kind,
                              [func = std::move(func)](const plat::AssetHandle& h) {
                                  if (func) func(h.get<T>());
                              });
    }
    void LoadAsyncPrefabHandle(const std::string& bundleName, const std::string& assetName,
                               plat::AssetKind kind, std::function<void(const plat::AssetHandle&)> func);

    static AssetBundleLoadAssetOperationPtr
    LoadAssetAsync(const std::string& bundleName, const std::string& assetName, plat::AssetKind type);
    void LoadAsyncLevel(const std::string& bundleName, const std::string& sceneName, bool allowActivation,
                        std::function<void()> func);
    static AssetBundleLoadLevelOperationPtr LoadLevelAsync(const std::string& bundleName,
                                                           const std::string& levelName, bool isAdditive,
                                                           bool allowSceneActivation);

    static void UnloadAssetBundle(const std::string& name);
    static bool IsAssetsBundleNameExists(const std::string& name);
    static LoadedAssetBundlePtr GetLoadedAssetBundle(const std::string& name, std::string& error);
    static void Log(LogType type, const std::string& text);

    // The splash step: local copies may be read when the stored engine version equals the
    // running one; otherwise the running version is stored.
    static void applyEngineVersion(const EngineVersionStore& store, const std::string& runningVersion);

    // Bundle names used in paths and URLs: lower-case letters, digits, "_", "-" and ".", not
    // starting with "."; at most 160 characters.
    static bool isSafeBundleName(const std::string& name);

    // Read-only views for the boot and tests.
    static const plat::BundleManifest* manifest();
    static const std::string& baseDownloadingURL() { return m_BaseDownloadingURLResPath; }
    static const std::map<std::string, LoadedAssetBundlePtr>& loadedBundles() { return m_LoadedAssetBundles; }
    static const std::map<std::string, LoadedAssetBundlePtr>& loadingBundles() {
        return m_LoadingAssetBundles;
    }
    static const std::map<std::string, std::string>& downloadingErrors() { return m_DownloadingErrors; }
    static std::size_t inProgressCount() { return m_InProgressOperations.size(); }
    static std::string appendMd5ToBundle(const std::string& name);
    std::size_t queuedCount() const { return loadQueue.size(); }

    // Clears every static (a fresh engine, tests).
    static void resetStatics();

    void onCreated() override;
    void onUpdate() override;
    void onDestroyed() override;

  private:
    friend class AssetBundleLoadAssetOperationFull;
    friend class AssetBundleLoadLevelOperation;
    friend class AssetBundleDownloadFromWebOperation;

    static void setManifest(plat::BundleManifest manifest);
    static void LoadAssetBundle(const std::string& name, bool isLoadingAssetBundleManifest = false);
    static bool LoadAssetBundleInternal(const std::string& name);
    static void LoadDependencies(const std::string& name, bool alreadyProcessed);
    static void UnloadAssetBundleInternal(const std::string& name);
    static void ProcessFinishedOperation(const AssetBundleLoadOperationPtr& op);
    static void recordError(const std::string& name, std::string error);
    static void installSceneSource();
    static plat::Routine requestRoutine(std::string bundleName, std::string assetName, plat::AssetKind kind,
                                        std::function<void(const plat::AssetHandle&)> func);
    static plat::Routine levelRoutine(std::string bundleName, std::string sceneName, bool allowActivation,
                                      std::function<void()> func);

    static std::optional<plat::BundleManifest> m_AssetBundleManifest;
    static std::map<std::string, std::string> m_AssetBundleHashMap;
    static std::string m_BaseDownloadingURLResPath;
    static std::map<std::string, LoadedAssetBundlePtr> m_LoadedAssetBundles;
    static std::map<std::string, LoadedAssetBundlePtr> m_LoadingAssetBundles;
    static std::map<std::string, std::string> m_DownloadingErrors;
    static std::vector<AssetBundleLoadOperationPtr> m_InProgressOperations;
    static std::map<std::string, std::vector<std::string>> m_Dependencies;
    static std::vector<std::string> m_ActiveVariants;

    std::deque<plat::Routine> loadQueue;
};
