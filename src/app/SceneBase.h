// The application's scenes: plain objects run by the screen director. A scene hands the director
// a loading task, is entered when the task is done, and is exited and disposed when the next
// scene starts loading. Handlers registered with a scene as owner lapse when it is disposed.
#pragma once

#include <any>
#include <memory>

#include "core/IEventListener.h"
#include "core/TaskManager.h"
#include "ui/SceneRunner.h"

class SceneBase : public IScene, public IEventListener {
  public:
    bool isDisposed = false;
    bool isListenerValid() const override { return !isDisposed; }
    virtual std::shared_ptr<TaskManager> getTaskManager() { return nullptr; }
    void dispose() override { isDisposed = true; }
};

// Every start-up step behind the first loading screen.
class SceneSplash : public SceneBase {
  public:
    std::shared_ptr<TaskManager> curTask;

    std::shared_ptr<TaskManager> getTaskManager() override;
    void onEnter(std::any param) override;
    void onExit() override {}

    // The steps, in the order the task runs them.
    static void initNative(SuccessCallback cb);
    static void initFileRecord(SuccessCallback cb);
    static void initOstrelVersion(SuccessCallback cb);
    static void initGameCfg(SuccessCallback cb);
    static void initBaseModule(SuccessCallback cb);
    static void initManager(SuccessCallback cb);
    void initGameRes(SuccessCallback cb);
    static void enterPrivacyTip(SuccessCallback cb) { cb(true); }
};

// Loads the main engine scene and opens the main menu.
class SceneMain : public SceneBase {
  public:
    std::shared_ptr<TaskManager> getTaskManager() override;
    void onEnter(std::any param) override;
    void onExit() override;
    static void enterScene(SuccessCallback cb);
};
