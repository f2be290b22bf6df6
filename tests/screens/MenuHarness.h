// The main menu and its screens on the battle fixture: the start-up plan's managers, the engine's UI
// service at a chosen window size, the screen director with the game's widget classes and the
// shipped packages, the sound manager on a recording backend, and the desktop SDK stand-in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/StartupPlan.h"
#include "battle/BattleTest.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/UiSystem.h"
#include "progression/mgrMap.h"
#include "progression/mgrSound.h"
#include "services/GameStatistics.h"
#include "services/SdkStandin.h"
#include "services/mgrSdk.h"
#include "ui/Director.h"
#include "ui/KVGLoader.h"
#include "ui/RegisterFui.h"
#include "ui/ScaleButton.h"
#include "ui/ScreensTestUtil.h"

namespace menutest {

using Strings = std::vector<std::string>;

class MenuTest : public nwtest::BattleTest {
  protected:
    // Window pixels; set in a derived constructor before SetUp.
    int windowW = 1024, windowH = 576;

    // The shipped tables: the menu reads the real items, maps and heroes.
    MenuTest() { worldOptions.shippedConfig = true; }

    void SetUp() override {
        if (windowW != config.windowWidth || windowH != config.windowHeight) {
            config.windowWidth = windowW;
            config.windowHeight = windowH;
            resetEngine();
        }
        db::tessel_db::reset();
        mgrLanguage::language = Language::Chinese;
        mgrMap::pata_data.reset();
        nwtest::BattleTest::SetUp();
        if (HasFatalFailure()) return;
        engine().service<plat::AudioService>().useRecording();
        mgrSound::clipLoader = [](const std::string& key, mgrSound::ClipCallback done) {
            done(std::make_shared<plat::AudioClip>(key, std::vector<uint8_t>{}));
        };
        // The SDK facade answers the stand-in's replies; then the start-up plan's managers.
        bf().root->addComponent<mgrSdk>();
        StartupPlan::run(StartupPlan::managers(), *bf().root);
        engine().service<plat::Renderer>();
        auto& ui = engine().service<plat::ui::UiSystem>();
        ui.setScreenSize(static_cast<float>(windowW), static_cast<float>(windowH));
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::reset();
        Director::init();
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
        RegisterFui::registerClass();
        plat::ui::Factory::setLoaderClass<KVGLoader>();
        RegisterFui::registerUiFontFromBundles(std::filesystem::path(NW_BUILD_DIR) / "bundles");
        for (const char* p : {"base", "icon", "main"})
            ASSERT_NE(screentest::addPackage(p), nullptr) << p;
        frames(1);
        Seams::clearCalls();
        clearSdk();
    }
    void TearDown() override {
        Director::disposeAllPanel();
        Director::reset();
        frames(1);
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
        mgrMap::pata_data.reset();
        mgrLanguage::language = Language::Chinese;
        nwtest::BattleTest::TearDown();
        db::tessel_db::reset();
    }

    plat::ui::Root& root() { return engine().service<plat::ui::UiSystem>().root(); }
    void frames(int n = 1) { bf().frames(n); }

    // Opens a screen and runs frames until it has loaded (null, with a failure, when it did not).
    template <class T> std::shared_ptr<T> open(std::any context = {}) {
        auto p = Director::openPanel<T>(std::move(context));
        if (!bf().framesUntil([&] { return p->isLoaded() || p->isDisposed(); }, 300) || !p->isLoaded()) {
            ADD_FAILURE() << "the screen did not load: "
                          << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return nullptr;
        }
        frames(2);
        return p;
    }

    // A tap on a node: its click listeners run as a tap would run them.
    static void tap(plat::ui::Node* n) {
        ASSERT_NE(n, nullptr);
        n->dispatch(plat::ui::EventType::Click);
    }
    static void tap(ScaleButton* b) {
        ASSERT_NE(b, nullptr);
        tap(b->guiNode());
    }

    // The SDK commands the stand-in received (statistics left out), in order.
    Strings sdkCommands() {
        Strings out;
        for (const auto& r : bf().standin->received())
            if (r.cmd != GameStatistics::CMD) out.push_back(r.cmd);
        return out;
    }
    // The statistics arrays as "a-b-c" texts.
    Strings stats() {
        Strings out;
        for (const Strings& s : bf().statistics()) {
            std::string t;
            for (const std::string& p : s)
                t += (t.empty() ? "" : "-") + p;
            out.push_back(t);
        }
        return out;
    }
    // Whether some statistics array starts with these values.
    bool sentStat(const Strings& head) {
        for (const Strings& s : bf().statistics())
            if (s.size() >= head.size() && std::equal(head.begin(), head.end(), s.begin())) return true;
        return false;
    }
    void clearSdk() { bf().standin->clearLog(); }

    // Info lines of the log that contain `text`.
    size_t infoWith(const std::string& text) const { return linesWith(plat::LogLevel::Info, text); }
    size_t errorsWith(const std::string& text) const { return linesWith(plat::LogLevel::Error, text); }
    size_t warningsWith(const std::string& text) const { return linesWith(plat::LogLevel::Warn, text); }
    size_t linesWith(plat::LogLevel level, const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts(level))
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }

    // Whether a node is shown on its screen: its own flag, its gears and groups, and its parents'.
    static bool shown(plat::ui::Node* n) {
        if (!n) return false;
        for (; n; n = n->parent())
            if (!n->effectiveVisible()) return false;
        return true;
    }
    static bool shown(ScaleButton* b) { return b && shown(b->guiNode()); }
};

} // namespace menutest
