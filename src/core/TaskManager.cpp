/*
 * Runs one loading job in two phases: the queued resource loads are all started together, then
 * weighted steps run one after another. loadAll() begins the first phase, each finished resource
 * counts leftLoadItemCount down, and at zero processCalls() walks the steps, with nextStep()
 * moving on through a timer. Both phases share one progress scale, the resource count plus the
 * step weights, and a task passes its progress up to its parent. loadAll() works once per task,
 * and after onComplete() late callbacks return on the destroyed flag.
 */
#include "core/TaskManager.h"

#include <cmath>

#include "core/Timer.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Template.h"
#include "platform/sys/Log.h"

using plat::Fmt;
using plat::Log;

namespace {
float now() {
    return plat::Engine::get().time().time();
}
// Seconds rounded to two decimals, printed as the game prints a float.
std::string secs(float s) {
    // Under the default rounding mode halves go to the even digit: 0.125 becomes 12.5, then 12,
    // and gives 0.12.
    return Fmt::toString(std::nearbyint(s * 100.0f) / 100.0f);
}
} // namespace

std::shared_ptr<TaskManager> TaskManager::create(const std::string& name, bool bLog) {
    std::shared_ptr<TaskManager> t(new TaskManager());
    // The brackets are stored with the name, so it can be appended to the log prefix directly, and
    // an unnamed task adds nothing.
    t->taskName = name.empty() ? std::string() : "(" + name + ")";
    t->bLog = bLog;
    return t;
}

void TaskManager::addPrefab(const std::string& url) {
    addRes<plat::Template>(url);
}
void TaskManager::addSprite(const std::string& url) {
    addRes<plat::Sprite>(url);
}
void TaskManager::addText(const std::string& url) {
    addRes<plat::TextAsset>(url);
}
void TaskManager::addMaterail(const std::string& url) {
    addRes<plat::Material>(url);
}

// Stores the start action without running it. Both counters rise together here, but only
// leftLoadItemCount falls again; resTotal stays as the resources' share of the progress scale.
void TaskManager::queueRes(const std::string& url, std::function<void(std::function<void()>)> start) {
    if (bLog) Log::info(Fmt::format("TaskManager{0} add:{1}", taskName, url));
    urls.push_back(std::move(start));
    ++resTotal;
    ++leftLoadItemCount;
}

int TaskManager::totalCallWeight() const {
    int w = 0;
    for (auto& c : calls)
        w += c.weight;
    return w;
}

// Sums the weights of the steps ahead of step i: with weights 1, 5 and 1, step 2 gives 6.
float TaskManager::weightBefore(int i) const {
    int w = 0;
    for (int k = 0; k < i && k < static_cast<int>(calls.size()); ++k)
        w += calls[k].weight;
    return static_cast<float>(w);
}

void TaskManager::addCall(std::function<void(SuccessCallback)> call, int weight) {
    calls.push_back({std::move(call), weight});
}

void TaskManager::addFguiPackage(const std::string& resKey) {
    addCall([resKey](SuccessCallback cb) { ResLoader::loadFuiPackageAsync(resKey, std::move(cb)); }, 1);
}

void TaskManager::addScene(const std::string& url) {
    addCall([url](SuccessCallback cb) { ResLoader::preLoadSceneAsync(url, [cb] { cb(true); }); }, 1);
}

void TaskManager::addPreDownload(const std::string& url) {
    // The weight of 5 gives this step five times the progress share of a scene or package step.
    // The loader's callback carries no result, so the step reports true.
    addCall([url](SuccessCallback cb) { ResLoader::preDownload(url, [cb] { cb(true); }); }, 5);
}

void TaskManager::setParent(std::shared_ptr<TaskManager> p) {
    // This only warns; the new parent still replaces the old one.
    if (parent.lock()) Log::warn(Fmt::format("TaskManager{0}.setParent: parent already exists.", taskName));
    parent = p;
}

void TaskManager::setLoadingCallback(SuccessCallback complete, std::function<void(float)> progress) {
    completeCallback = std::move(complete);
    progressCallback = std::move(progress);
}

void TaskManager::loadAll() {
    if (isLoading) return;
    isLoading = true;
    resStartTime = now();
    if (urls.empty()) {
        onResLoadComplete(true);
        return;
    }
    auto self = shared_from_this();
    // Copy: a start action may finish synchronously (a cached asset) and dispose the task.
    auto starts = urls;
    for (auto& start : starts)
        start([self] { self->onResLoaded(); });
}

void TaskManager::onResLoaded() {
    if (destroyed) return;
    --leftLoadItemCount;
    // With 3 resources and steps weighing 1 and 5 the scale is 9, so the first finished resource
    // reports 1/9 and the last 3/9.
    onProgress(static_cast<float>(resTotal - leftLoadItemCount) /
               static_cast<float>(totalCallWeight() + resTotal));
    if (leftLoadItemCount <= 0) onResLoadComplete(true);
}

void TaskManager::onResLoadComplete(bool suc) {
    if (bLog)
        Log::info(Fmt::format("TaskManager{0} 资源加载结束:{1}，耗时：{2}", taskName, suc,
                              secs(now() - resStartTime)));
    if (!suc) {
        onComplete(false);
        return;
    }
    if (bLog) Log::info("TaskManager" + taskName + "开始执行call!");
    callStartTime = now();
    processCalls(0);
}

void TaskManager::processCalls(int i) {
    if (destroyed) return;
    curCallIndex = i;
    const float denom = static_cast<float>(totalCallWeight() + resTotal);
    if (i < static_cast<int>(calls.size())) {
        // Reports the progress at the start of the step. With 3 resources and weights 1 and 5,
        // step 1 starts at (1 + 3) / 9, about 0.44.
        float p = (weightBefore(i) + static_cast<float>(resTotal)) / denom;
        onProgress(p);
        Log::info(Fmt::format("TaskManager{0}执行索引：{1} 进度:{2}", taskName, i, Fmt::fixed(p, 2)));
        auto self = shared_from_this();
        try {
            calls[static_cast<size_t>(i)].fuc([self](bool suc) { self->nextStep(suc); });
        } catch (const std::exception& e) {
            Log::error(Fmt::format("TaskManager{0}._processCalls index:{1} err:{2}", taskName, i, e.what()));
            plat::logException("TaskManager step", e);
            onComplete(false);
        }
        return;
    }
    onProgress(1.0f);
    onComplete(true);
}

// Going through a timer lets the current step's function return before processCalls() runs again,
// which matters because onComplete() clears the list holding that function. The captured self
// keeps the task alive during the wait.
void TaskManager::nextStep(bool) {
    if (destroyed) return;
    auto self = shared_from_this();
    int next = curCallIndex + 1;
    Timer::callLater(0.05f, [self, next] { self->processCalls(next); });
}

// Maps a child's 0 to 1 onto the current step's share: halfway through a step of weight 5, after 3
// resources and a step of weight 1, gives (1 + 2.5 + 3) / 9, about 0.72. Once the task has
// completed, calls is empty and the report is dropped.
void TaskManager::setCallProgress(float p) {
    if (curCallIndex >= static_cast<int>(calls.size())) return;
    const float denom = static_cast<float>(totalCallWeight() + resTotal);
    float w = static_cast<float>(calls[static_cast<size_t>(curCallIndex)].weight);
    onProgress((weightBefore(curCallIndex) + w * p + static_cast<float>(resTotal)) / denom);
}

void TaskManager::onProgress(float p) {
    if (progressCallback) progressCallback(p);
    if (auto par = parent.lock()) par->setCallProgress(p);
    if (bLog) Log::info(Fmt::format("TaskManager{0} 加载进度: [{1}]", taskName, secs(p)));
}

void TaskManager::onComplete(bool finish) {
    Log::info(Fmt::format("TaskManager{0} 执行完成，耗时：{1}", taskName, secs(now() - callStartTime)));
    Log::info(Fmt::format("TaskManager{0} 总耗时：{1}", taskName, secs(now() - resStartTime)));
    isLoaded = true;
    // Moved out first, so the callback is held locally while it runs. An exception from it is
    // logged and goes no further, so the cleanup below still happens.
    auto cb = std::move(completeCallback);
    if (cb) {
        try {
            cb(finish);
        } catch (const std::exception& e) {
            Log::error(Fmt::format("TaskManager{0}.onComplete[{1}], err:{2}", taskName, finish, e.what()));
            plat::logException("TaskManager complete", e);
        }
    }
    destroyed = true;
    urls.clear();
    calls.clear();
    completeCallback = nullptr;
    progressCallback = nullptr;
}
