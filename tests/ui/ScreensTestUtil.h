// Set-up of the screen tests: a UI root at a chosen screen size, a clean director and bus, and
// the game's layout packages registered straight from the asset folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "ui/Director.h"

namespace screentest {

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// "Assets/Game/..." keys read from the source asset folder.
inline std::string assetPath(const std::string& key) {
    const std::string p = "Assets/";
    return std::string(NW_ASSETS_DIR) + "/" + (key.rfind(p, 0) == 0 ? key.substr(p.size()) : key);
}

inline plat::ui::Package* addPackage(const std::string& name) {
    const std::string prefix = "Assets/Game/fgui/" + name + "/" + name;
    return plat::ui::Package::addPackage(
        readFile(assetPath(prefix + "_fui.bytes")), prefix,
        [](const std::string& n, const std::string& ext, plat::ui::ResourceType,
           plat::ui::Package::LoadDone done) { done(plat::ui::UiTexture::fromPngFile(assetPath(n + ext))); });
}

// Runs on a live engine: timers and loading tasks need one.
class ScreenTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override { start(1024, 576); }
    void start(float w, float h) {
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
        KVEventDispatcher::reset();
        Director::reset();
        root = std::make_shared<plat::ui::Root>();
        root->setScreenSize(w, h);
        root->setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::init();
    }
    void TearDown() override {
        stop();
        EngineFixture::TearDown();
    }
    // Drops the screens and the root (a test may start() again).
    void stop() {
        Director::disposeAllPanel();
        Director::reset();
        root->dispose();
        root.reset();
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
        KVEventDispatcher::reset();
    }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            step();
            root->update(dt);
            KVEventDispatcher::Update();
        }
    }
    std::shared_ptr<plat::ui::Root> root;
};

} // namespace screentest
