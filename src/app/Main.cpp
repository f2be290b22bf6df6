/*
 * Takes the game from a bare engine to the splash scene as one chain in which each asynchronous
 * step starts the next from its callback. onStart sets up the SDK side and requests the bundle
 * manifest; its callback starts the orientation wait, which leads to the UI setup, the font, the
 * language package and finally the scene. Inst and isInited are static, so a second component does
 * nothing, and an engine reset hook clears them for the next boot.
 */
#include "app/Main.h"

#include "app/SceneBase.h"
#include "core/AssetBundleManager.h"
#include "core/KVEventDispatcher.h"
#include "core/ResLoader.h"
#include "core/mgrLanguage.h"
#include "platform/app/Platform.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/assets/BundleManifest.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/render/Font.h"
#include "platform/render/MediaDecoders.h"
#include "platform/sys/Log.h"
#include "platform/time/Routine.h"
#include "platform/ui/Package.h"
#include "platform/ui/UiSystem.h"
#include "services/RecordFilesHook.h"
#include "services/SdkBridge.h"
#include "services/mgrSdk.h"
#include "ui/Director.h"
#include "ui/KVGLoader.h"
#include "ui/PanelLoading.h"
#include "ui/RegisterFui.h"
#include "ui/ToolsUI.h"

using plat::Log;

namespace {
// Kept apart from isInited because reset() clears that one. This flag stays set, so later boots in
// the same process do not add the hook again.
bool resetHooked = false;

bool landscape() {
    plat::Orientation o = plat::Platform::get().orientation();
    return o == plat::Orientation::LandscapeLeft;
}
} // namespace

std::string Main::engineVersion() {
    return "nightwave-engine 1.0 bnd1";
}

void Main::reset() {
    Inst = nullptr;
    isInited = false;
}

Main* Main::boot() {
    plat::World& w = plat::Engine::get().world();
    plat::SceneObject* root = w.createObject("Main");
    return root->addComponent<Main>();
}

void Main::onStart() {
    // A second Main returns before touching Inst, and the comparison in onDestroyed keeps it from
    // clearing the first one's pointer when it goes.
    if (isInited) return;
    isInited = true;
    Inst = this;
    if (!resetHooked) {
        resetHooked = true;
        plat::Engine::addResetHook([] { Main::reset(); });
    }
    world().dontDestroyOnLoad(&object());
    // The save record's files go through the SDK middleware.
    KVSDK::installRecordFiles();
    SdkBridge::init();
    object().addComponent<mgrSdk>();
    mgrSdk::getBaseChannelInfo();
    Log::info("time:" + plat::Fmt::toString(plat::Engine::get().time().realtimeSinceStartup()));
    // The lambda reads the channel info when it is called, not now, so an answer that arrives
    // later is still picked up. Until then it returns nullopt; a missing name or licence becomes
    // an empty string.
    PanelLoading::baseChannelInfo = []() -> std::optional<LoadingChannelInfo> {
        if (!mgrSdk::baseChannelInfo) return std::nullopt;
        LoadingChannelInfo info;
        info.gameName = mgrSdk::baseChannelInfo->gameName.value_or("");
        info.licenceInfo = mgrSdk::baseChannelInfo->licenceInfo.value_or("");
        return info;
    };
    auto* bundles = object().addComponent<AssetBundleManager>();
    bundles->Initialize(plat::kManifestResourceName, [this] { checkOrientation(); });
}

void Main::onUpdate() {
    KVEventDispatcher::Update();
}

void Main::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void Main::checkOrientation() {
    // Checks every 0.1 s with no time limit, and only LandscapeLeft ends the wait. Another 0.5 s
    // then passes, so startGame comes at least 0.6 s after the manifest callback.
    startRoutine(plat::routineOf([this]() -> plat::Routine {
        for (;;) {
            co_await plat::wait::seconds(0.1);
            if (landscape()) break;
        }
        co_await plat::wait::seconds(0.5);
        startGame();
    }));
}

void Main::startGame() {
    Log::info("------------------ startGame ------------------");
    auto& ui = plat::Engine::get().service<plat::ui::UiSystem>();
    ui.root().setDesignSize(GConst::designWidth, GConst::designHeight, plat::ui::Match::WidthOrHeight);
    Director::init();
    RegisterFui::registerClass();
    plat::ui::Factory::setLoaderClass<KVGLoader>();
    loadFont();
}

void Main::loadFont() {
    ResLoader::loadRes<plat::TextAsset>(RegisterFui::UI_FONT_KEY, [](std::shared_ptr<plat::TextAsset> raw) {
        // A missing font is only logged and the boot goes on. Inst is looked up again because Main
        // may have been destroyed while the load was running.
        if (!raw || !RegisterFui::registerUiFont(raw->bytes)) Log::warn("font arial_btg is missing");
        if (Main::Inst) Main::Inst->enterScene();
    });
}

void Main::enterScene() {
    // code is null without channel info and may point to an empty optional; both cases pass
    // nullptr to setLanguage. The language is set before packagePath() is asked for, and the load
    // result is ignored, so the splash scene also runs when the package fails.
    const plat::OptString* code = mgrSdk::baseChannelInfo ? &mgrSdk::baseChannelInfo->gameLanguage : nullptr;
    if (code && *code)
        mgrLanguage::setLanguage(**code);
    else
        mgrLanguage::setLanguage(nullptr);
    ResLoader::loadFuiPackageAsync(mgrLanguage::packagePath(),
                                   [](bool) { Director::runScene<SceneSplash, PanelLoadingFirst>(); });
}
