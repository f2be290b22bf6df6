// Shared set-up of the UI toolkit tests: a root at the design size, captured log, clean state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Widgets.h"

namespace uitest {

using plat::Color;
using plat::Rect;
using plat::Vec2;
using plat::Vec3;
using namespace plat::ui;

// Tickers, packages and the factory are global and outlive a test, so they are cleared on both
// sides of it.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ticker::reset();
        Package::removeAllPackages();
        Factory::clear();
        log = std::make_unique<plat::LogCapture>();
        root = std::make_shared<Root>();
        // The window equals the design size, so the content scale is 1 and one UI unit is one
        // pixel until a test changes it.
        root->setScreenSize(1024, 576);
        root->setDesignSize(1024, 576, Match::WidthOrHeight);
    }
    void TearDown() override {
        // The root goes first, while packages and factory are still registered; the log capture
        // goes last, so it spans the whole teardown.
        root->dispose();
        root.reset();
        Ticker::reset();
        Package::removeAllPackages();
        Factory::clear();
        log.reset();
    }

    static std::string dataDir() { return std::string(NW_TEST_DATA) + "/ui"; }
    static std::string readFile(const std::string& path);

    // Registers the sample package; atlases are answered at once from the test data.
    Package* loadSample();
    // Same, but the atlas answers are held until answerAtlases().
    Package* loadSampleDeferred();
    void answerAtlases(bool withTexture = true);

    // The node comes back without a parent; the caller adds it where it belongs.
    std::shared_ptr<Component> box(const std::string& name, float x, float y, float w, float h,
                                   bool opaque = true) {
        auto c = std::make_shared<Component>();
        c->setName(name);
        c->setXY(x, y);
        c->setSize(w, h);
        c->setOpaque(opaque);
        return c;
    }
    // Both halves happen in one call at the same point, with no tick in between.
    void tap(Vec2 p, int id = 0) {
        root->touchBegin(id, p);
        root->touchEnd(id, p);
    }
    bool loggedError(const std::string& part) const {
        for (auto& e : errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> errors() const { return log->texts(plat::LogLevel::Error); }

    std::unique_ptr<plat::LogCapture> log;
    std::shared_ptr<Root> root;
    // Atlas path and its unanswered callback, in request order.
    std::vector<std::pair<std::string, Package::LoadDone>> pendingAtlases;
    // Filled by both loaders; duplicates are kept, so repeated requests for one atlas show up.
    std::vector<std::string> requested;
};

} // namespace uitest
