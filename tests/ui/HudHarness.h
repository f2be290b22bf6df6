// The battle HUD on the battle fixture: the engine's UI service at a chosen window size, the screen
// director, the game's widget classes, and a battle opened behind the HUD the way the game opens it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/input/InputService.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/UiSystem.h"
#include "ui/CustomJoyStick.h"
#include "ui/Director.h"
#include "ui/JoyStick.h"
#include "ui/KVGLoader.h"
#include "ui/PanelGame.h"
#include "ui/RegisterFui.h"
#include "ui/ScaleButton.h"

namespace hudtest {

inline constexpr const char* kStartNowMap = "7401";     // tower defence, waves of 20 s pauses, exp 10
inline constexpr const char* kZeroPauseMap = "7402";    // tower defence, pauses of 0 s, exp 10
inline constexpr const char* kClimbMap = "7403";        // tower climb

class HudTest : public nwtest::BattleTest {
  protected:
    // Window pixels; set in a derived constructor before SetUp.
    int windowW = 1024, windowH = 576;

    void SetUp() override {
        if (windowW != config.windowWidth || windowH != config.windowHeight) {
            config.windowWidth = windowW;
            config.windowHeight = windowH;
            resetEngine();
        }
        nwtest::BattleTest::SetUp();
        if (HasFatalFailure()) return;
        engine().service<plat::Renderer>();
        auto& ui = engine().service<plat::ui::UiSystem>();
        ui.setScreenSize(static_cast<float>(windowW), static_cast<float>(windowH));
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::reset();
        Director::init();
        RegisterFui::registerClass();
        plat::ui::Factory::setLoaderClass<KVGLoader>();
        // The interface font from the build's bundles, when they are packed (texts draw as boxes
        // without it).
        RegisterFui::registerUiFontFromBundles(std::filesystem::path(NW_BUILD_DIR) / "bundles");
        PanelGame::resetClassState();
        JoyStick::reset();
    }
    void TearDown() override {
        closeHud();
        Director::reset();
        nwtest::BattleTest::TearDown();
    }

    plat::ui::Root& root() { return engine().service<plat::ui::UiSystem>().root(); }

    // The battle on `mapId` created and preloaded, then the HUD opened, which starts it.
    std::shared_ptr<PanelGame> openHud(const std::string& mapId = nwtest::kBattleMap) {
        if (!bf().create(mapId, nwtest::kBattleHero) || !bf().preload()) {
            ADD_FAILURE() << "the battle was not made: " << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return nullptr;
        }
        hud = Director::openPanel<PanelGame>();
        const bool up = bf().framesUntil([&] { return hud->isLoaded() && GameManager::isStart; }, 600);
        if (!up) ADD_FAILURE() << "the HUD did not start the battle: "
                               << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        return up ? hud : nullptr;
    }
    void closeHud() {
        if (hud && !hud->isDisposed()) hud->close(true);
        hud.reset();
        Director::disposeAllPanel();
        // The director's object goes at the end of the frame.
        bf().frames(1);
    }
    // Screen pixels (y down) of a node's local point.
    plat::Vec2 screenOf(plat::ui::Node& n, plat::Vec2 local = {}) { return n.localToGlobal(local); }
    plat::Vec2 screenCentreOf(plat::ui::Node& n) { return n.localToGlobal({n.width() / 2, n.height() / 2}); }

    // Error lines that contain `text`.
    size_t errorsWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts(plat::LogLevel::Error))
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }

    std::shared_ptr<PanelGame> hud;
};

} // namespace hudtest
