// The two-phase loading task: assets loaded side by side, then an ordered chain of weighted steps,
// with one overall progress value from 0 to 1. Each step starts 0.05 s (real time) after the
// previous one reported; a step that reports false does not stop the chain.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ResLoader.h"

using SuccessCallback = std::function<void(bool)>;

class TaskManager : public std::enable_shared_from_this<TaskManager> {
  public:
    struct CallItem {
        std::function<void(SuccessCallback)> fuc;
        int weight = 1;
    };

    static std::shared_ptr<TaskManager> create(const std::string& name = {}, bool bLog = false);

    template <class T> void addRes(const std::string& url) {
        if (url.empty() || isLoading || ResLoader::isCached<T>(url, ResLoader::getAssetNameByKey(url)))
            return;
        queueRes(url,
                 [url](std::function<void()> done) { ResLoader::preLoadAssets<T>(url, std::move(done)); });
    }
    void addPrefab(const std::string& url);
    void addSprite(const std::string& url);
    void addText(const std::string& url);
    void addMaterail(const std::string& url);

    void addCall(std::function<void(SuccessCallback)> call, int weight);
    void addFguiPackage(const std::string& resKey);
    void addScene(const std::string& url);
    void addPreDownload(const std::string& url);
    void setParent(std::shared_ptr<TaskManager> parent);
    void setLoadingCallback(SuccessCallback completeCallback, std::function<void(float)> progressCallback);
    void loadAll();
    void clearDuplicateRes() {}
    void classifyRes() {}

    // Called by a child task: the progress of the current step.
    void setCallProgress(float p);

    int resCount() const { return static_cast<int>(urls.size()); }
    int totalCallWeight() const;
    bool isEmpty() const { return urls.empty(); }

    std::string taskName;
    bool bLog = false;
    bool isLoading = false;
    bool isLoaded = false;
    bool destroyed = false;
    int curCallIndex = 0;
    int leftLoadItemCount = 0;

  private:
    TaskManager() = default;
    void queueRes(const std::string& url, std::function<void(std::function<void()>)> start);
    void onResLoaded();
    void onResLoadComplete(bool suc);
    void processCalls(int i);
    void nextStep(bool suc);
    void onProgress(float p);
    void onComplete(bool finish);
    float weightBefore(int i) const;

    std::vector<std::function<void(std::function<void()>)>> urls;
    int resTotal = 0;
    std::vector<CallItem> calls;
    float resStartTime = 0;
    float callStartTime = 0;
    std::weak_ptr<TaskManager> parent;
    std::function<void(float)> progressCallback;
    SuccessCallback completeCallback;
};
