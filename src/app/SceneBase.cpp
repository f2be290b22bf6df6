/*
 * Defines the two start-up scenes as task lists plus the work done on entering them. The splash
 * tasks load packages, open the saved record, settle the resource source and start modules and
 * managers; each step reports through its SuccessCallback, often by handing it on to an
 * asynchronous call. The splash scene's onEnter also registers the event that moves the game to
 * the main scene, which loads the engine scene and opens the menu. Modules are reached by name
 * through StartupPlan, with Main's object as their root.
 */
#include "app/SceneBase.h"

#include "app/Main.h"
#include "app/StartupPlan.h"
#include "core/AssetBundleManager.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/ResLoader.h"
#include "core/Timer.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/sys/Log.h"
#include "services/GameStatistics.h"
#include "services/KVSdkMiddleware.h"
#include "services/KVWebRequest.h"
#include "services/mgrSdk.h"
#include "ui/Director.h"
#include "ui/PanelWait.h"
#include "ui/ViewBase.h"

using plat::Log;

namespace {
// Null once Main is gone. The StartupPlan::run calls are skipped in that case, while
// StartupPlan::call is handed the null.
plat::SceneObject* root() {
    return Main::Inst ? &Main::Inst->object() : nullptr;
}

// Polls a condition on the timer service until it holds, then reports.
void pollUntil(float interval, std::function<bool()> cond, SuccessCallback cb) {
    // The lambda owns copies of cond and cb, so both outlive the caller. The first check waits for
    // a timer tick even if cond already holds. The timer is stopped before cb runs, so the
    // callback is reported once; there is no time limit, so while cond stays false cb is not
    // called.
    auto timer = Timer::create(interval, 0, [cond, cb](Timer& t) {
        if (!cond()) return;
        t.stop();
        cb(true);
    });
    timer->start();
}
} // namespace

// ---- SceneSplash -----------------------------------------------------------------------------

std::shared_ptr<TaskManager> SceneSplash::getTaskManager() {
    // The order matters: the version step reads the saved record, so it is listed after
    // initFileRecord, and managers come after the configuration and base modules.
    auto t = TaskManager::create();
    t->addText("Assets/Game/cfg/skill_data.json");
    t->addFguiPackage("Assets/Game/fgui/base/base");
    t->addFguiPackage("Assets/Game/fgui/channel/channel");
    t->addFguiPackage("Assets/Game/fgui/icon/icon");
    t->addCall(initNative, 1);
    t->addCall(initFileRecord, 1);
    t->addCall(initOstrelVersion, 1);
    t->addCall(initGameCfg, 1);
    t->addCall(initBaseModule, 1);
    t->addCall(initManager, 1);
    // Needs this, unlike the other steps, because initGameRes attaches its own task list to
    // curTask, which is set below before the list is handed out.
    t->addCall([this](SuccessCallback cb) { initGameRes(std::move(cb)); }, 5);
    t->addCall(enterPrivacyTip, 1);
    curTask = t;
    return t;
}

void SceneSplash::initNative(SuccessCallback cb) {
    KVWebRequest::Init();
    pollUntil(
        0.001f, [] { return KVSDK::KVSdkMiddleware::isAllowStartGame; }, std::move(cb));
}

void SceneSplash::initFileRecord(SuccessCallback cb) {
    FileRecord::init(std::move(cb));
}

void SceneSplash::initOstrelVersion(SuccessCallback cb) {
    std::string version = Main::engineVersion();
    if (!version.empty()) {
        // Bundles are read locally only when the saved version equals the running one. On a first
        // start nothing is saved, so "" differs, the version is stored and local reading is off;
        // the next start with the same version turns it on. The step reports success either way.
        AssetBundleManager::canReadFromLocal = FileRecord::getData("ostrelVersion").value_or("") == version;
        if (AssetBundleManager::canReadFromLocal) {
            Log::info("---> use local res.");
        } else {
            FileRecord::setData("ostrelVersion", version);
            Log::info("---> use remote res." + version);
        }
    }
    cb(true);
}

void SceneSplash::initGameCfg(SuccessCallback cb) {
    plat::Engine::get().time().setTargetFrameRate(60);
    GameStatistics::init();
    CfgLoader::init(std::move(cb));
}

void SceneSplash::initBaseModule(SuccessCallback cb) {
    // The modules are started before the version is set, and the step then waits until isChnResult
    // becomes true, checking every 0.05 s.
    if (plat::SceneObject* r = root()) StartupPlan::run(StartupPlan::baseModules(), *r);
    mgrSdk::setVersion();
    pollUntil(
        0.05f, [] { return mgrSdk::isChnResult; }, std::move(cb));
}

void SceneSplash::initManager(SuccessCallback cb) {
    // The managers are started first, so initSetting runs after all of them have been through the
    // plan.
    if (plat::SceneObject* r = root()) StartupPlan::run(StartupPlan::managers(), *r);
    StartupPlan::call("GameManager.initSetting", root());
    cb(true);
}

void SceneSplash::initGameRes(SuccessCallback cb) {
    auto sub = TaskManager::create();
    sub->addFguiPackage("Assets/Game/fgui/main/main");
    sub->setParent(curTask);
    // The callback has to be in place before loadAll, or a load that finishes at once would have
    // nobody to tell. It is the parent step's own callback, so that step ends only when this
    // package list reports.
    sub->setLoadingCallback(std::move(cb), nullptr);
    // Every tutorial guide counts as finished until the guide manager exists, so the guide's
    // package is not loaded.
    sub->loadAll();
}

void SceneSplash::onEnter(std::any) {
    ExportViewTool::setDefaultClickSound("btn.ogg");
    StartupPlan::call("ViewTipItem.init", root());
    plat::Physics2D::get().setGravity({0, 0});
    // Atlases are loaded on request: the tag "icon" asks for
    // "Assets/Game/res/spriteatlas/icon.spriteatlas". The tag is captured by value because resolve
    // needs it after the handler has returned.
    plat::Engine::get().service<plat::SpriteAtlases>().registry.setRequestHandler([](const std::string& tag) {
        std::string key = "Assets/Game/res/spriteatlas/" + tag + ".spriteatlas";
        ResLoader::loadRes<plat::SpriteAtlas>(key, [tag](std::shared_ptr<plat::SpriteAtlas> atlas) {
            plat::Engine::get().service<plat::SpriteAtlases>().registry.resolve(tag, std::move(atlas));
        });
    });
    // The main scene is started by this event, not by the end of the last splash task. Messages
    // held back by mgrSdk are released only after the scene change has been requested.
    KVEventDispatcher::RegisterEvent("WAIT_LOADING_CLOSE", this, [](const std::any&) {
        Director::runScene<SceneMain, PanelWait>();
        mgrSdk::startAllLaterMsg();
    });
}

// ---- SceneMain -------------------------------------------------------------------------------

std::shared_ptr<TaskManager> SceneMain::getTaskManager() {
    auto t = TaskManager::create();
    t->addCall(enterScene, 1);
    return t;
}

void SceneMain::enterScene(SuccessCallback cb) {
    // The load callback carries no result, so the task reports success whenever it fires.
    ResLoader::loadSceneAsync("Assets/Game/SceneMain.scene", [cb] { cb(true); });
}

void SceneMain::onEnter(std::any) {
    // Damage numbers are initialised before the menu is opened, both by name through the plan.
    StartupPlan::call("CustomDamageNum.init", root());
    // The main menu, and the notice when there is one.
    StartupPlan::call("Panel_zhuejiemian", root());
    // The boot benchmark reads the time and frame from this line.
    const plat::Time& time = plat::Engine::get().time();
    Log::info("main scene entered at {:.4f} s (frame {})", time.realtimeSinceStartupD(), time.frameCount());
}

void SceneMain::onExit() {}
