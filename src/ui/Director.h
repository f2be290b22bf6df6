// The screen director: seven UI layers with a stack of screens each, visibility and focus per
// layer, opening (plain, single instance, behind the wait overlay or a loading screen), closing,
// the wait overlay's reasons, and scene switches behind a transition screen.
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "platform/sys/Log.h"
#include "ui/PanelBase.h"
#include "ui/SceneRunner.h"

struct PANEL_LAYER {
    static constexpr int BOTTOM = 0;
    static constexpr int UI = 1;
    static constexpr int UI_TOP = 2;
    static constexpr int FUNCTION = 3;
    static constexpr int SCENE3D = 4;
    static constexpr int TOP = 5;
    static constexpr int NET_RECONECT = 6;
    static constexpr int COUNT = 7;
    // z of a layer: 1000 for the bottom, 500 less for each one above.
    static constexpr int z(int layer) { return 1000 - 500 * layer; }
};

class PanelWait;

class Director {
  public:
    using PanelPtr = std::shared_ptr<PanelBase>;

    static void init();
    static void initScene();
    static void init2DLayer() { initScene(); }
    static plat::ui::Component* getLayer(int layer);
    static plat::ui::Component* getDialogLayer() { return getLayer(PANEL_LAYER::UI); }

    template <class T> static std::shared_ptr<T> openPanel(std::any context, SuccessCallback callback = {}) {
        auto panel = preparePanel<T>(std::move(context));
        openPanelInstance<T>(panel, std::move(callback));
        return panel;
    }
    template <class T> static std::shared_ptr<T> openPanel(SuccessCallback callback = {}) {
        return openPanel<T>(std::any(), std::move(callback));
    }
    template <class T>
    static void openPanelInstance(const std::shared_ptr<T>& panel, SuccessCallback callback) {
        openInstance(panel, std::move(callback));
    }
    template <class T> static void openPanelWithSingleton(std::any context, SuccessCallback callback = {}) {
        auto it = openedPanel.find(typeid(T));
        if (it != openedPanel.end()) {
            PanelPtr p = it->second.lock();
            if (p && !p->isDisposed()) {
                if (callback) callback(true);
                p->setContext(std::move(context));
                p->setTop();
                return;
            }
            openedPanel.erase(it);
        }
        openPanel<T>(std::move(context), std::move(callback));
    }
    template <class T> static void openPanelByWait(std::any context, SuccessCallback callback = {}) {
        showWait("open_panel");
        openPanel<T>(std::move(context), [callback](bool r) {
            hideWait("open_panel");
            if (callback) callback(r);
        });
    }
    // taskMgr: a pointer to a loading task (setLoadingCallback, loadAll), or nullptr.
    template <class PanelClass, class LoadClass, class Task>
    static void openPanelWithLoading(Task taskMgr, SuccessCallback callback = {}) {
        const int loadId = KVMath::random(10000, 99999);
        openPanel<LoadClass>(std::any(loadId), [taskMgr, callback, loadId](bool) {
            auto next = [callback, loadId] {
                openPanel<PanelClass>(std::any(), [callback, loadId](bool r) {
                    announceLoadEnd(loadId);
                    if (callback) callback(r);
                });
            };
            if (!taskMgr) {
                next();
                return;
            }
            taskMgr->setLoadingCallback(
                [next](bool) { next(); },
                [](float p) { KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_PROGRESS, p); });
            taskMgr->loadAll();
        });
    }

    template <class T> static bool isOpened() {
        auto it = openedPanel.find(typeid(T));
        return it != openedPanel.end() && !it->second.expired();
    }
    template <class T> static bool isOpening(int layer = -1) { return findPanel<T>(layer) != nullptr; }
    template <class T> static std::shared_ptr<T> findPanel(int layer = -1) {
        for (int l = 0; l < PANEL_LAYER::COUNT; ++l) {
            if (layer != -1 && l != layer) continue;
            for (auto& p : view_stack[l])
                if (auto t = std::dynamic_pointer_cast<T>(p)) return t;
        }
        return nullptr;
    }
    static PanelPtr findPanelByName(const std::string& panelName);

    static void closePanel(PanelBase* panel);
    template <class T> static void closePanel() { closePanel(findPanel<T>(-1).get()); }
    static int removeAndDispose(PanelBase* panel);
    static void closeTop(int layer = -1);
    static void closeLayer(int layer = -1);
    static void disposeAllPanel();

    static void addPanel(PanelBase* panel);
    static void pushStack(const PanelPtr& panel, int layer);
    static PanelBase* peekStack(int layer, int fromIdx = -1);
    static void updatePanelVisibleByLayer(int layer);
    static void setPanelToTop(PanelBase* panel);
    static void setPanelToBottom(PanelBase* panel);
    static const std::vector<PanelPtr>& stack(int layer) { return view_stack[layer]; }

    static void showWait(const std::string& router);
    static void hideWait(const std::string& router);

    // Scenes. T derives from IScene and has getTaskManager().
    template <class T, class LoadingClass> static void runScene(std::any param = {}) {
        plat::Log::info("mgrScene startRun.");
        if (_isSceneOpening) {
            plat::Log::error("mgr scene is busy");
            return;
        }
        _isSceneOpening = true;
        initScene();
        ++_sceneOpenId;
        // Known before its creation, which may complete (and start the loading) inside the open.
        auto screen = preparePanel<LoadingClass>(std::any(_sceneOpenId));
        transitionPanel = screen;
        openPanelInstance<LoadingClass>(screen, [param](bool) { startLoading<T>(param); });
    }
    template <class T> static void runScene(std::any param = {}) {
        plat::Log::info("mgrScene startRun.");
        if (_isSceneOpening) {
            plat::Log::error("mgr scene is busy");
            return;
        }
        _isSceneOpening = true;
        initScene();
        startLoading<T>(std::move(param));
    }
    template <class T> static void startLoading(std::any param) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_START, std::string("开始加载"));
        exitRunningScene();
        std::shared_ptr<T> scene;
        try {
            scene = std::make_shared<T>();
        } catch (const std::exception& e) {
            plat::Log::error(std::string("mgrScene.runScene:") + e.what());
            endFailedSwitch();
            return;
        }
        nextScene = scene;
        nextSceneparams = std::move(param);
        auto task = scene->getTaskManager();
        if (!task) {
            onTaskComplete(true);
            return;
        }
        task->setLoadingCallback([](bool suc) { onTaskComplete(suc); }, [](float p) { onTaskProgress(p); });
        task->loadAll();
        plat::Log::info("mgrScene 开始加载.");
    }
    static void onTaskProgress(float progress);
    // Announces "RES_LOAD_END" for a load id and remembers it, so that a transition screen whose
    // layout loads after its load already ended (a task with nothing to do) still closes.
    static void announceLoadEnd(int loadId);
    // True once for an ended load that no screen has taken yet; taking it forgets it.
    static bool takeEndedLoad(int loadId);
    static void onTaskComplete(bool suc);

    static bool isSceneOpening() { return _isSceneOpening; }
    static int sceneOpenId() { return _sceneOpenId; }
    static IScene* getRunningScene() { return runningScene.get(); }

    static void debugPanels();
    // Drops every layer, screen and scene (tests, shutdown).
    static void reset();

    static inline bool _isSceneOpening = false;
    static inline int _sceneOpenId = 0;
    static inline std::shared_ptr<IScene> runningScene;
    static inline std::shared_ptr<IScene> nextScene;
    static inline std::any nextSceneparams;
    static inline std::vector<std::shared_ptr<plat::ui::Component>> layers2D;
    static inline std::vector<PanelPtr> view_stack[PANEL_LAYER::COUNT];
    static inline std::map<std::type_index, std::weak_ptr<PanelBase>> openedPanel;
    static inline std::set<std::string> waitRouters;
    // The transition screen of the running switch; closed by the director when the switch fails.
    static inline std::weak_ptr<PanelBase> transitionPanel;
    // Ended loads not yet taken by their screen, oldest first (a few at most).
    static inline std::deque<int> endedLoads;

  private:
    // The first steps of an open: construct, give the context, record, announce.
    template <class T> static std::shared_ptr<T> preparePanel(std::any context) {
        auto panel = std::make_shared<T>();
        panel->setContext(std::move(context));
        if (!openedPanel.count(typeid(T))) openedPanel[typeid(T)] = panel;
        announceOpen(*panel);
        return panel;
    }
    static void announceOpen(PanelBase& panel);
    static void openInstance(const PanelPtr& panel, SuccessCallback callback);
    static void exitRunningScene();
    // A failed switch: closes its transition screen and leaves the director ready for the next one.
    static void endFailedSwitch();
    static void openWaitOverlay();
};
