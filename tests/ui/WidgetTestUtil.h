// Set-up of the widget tests: the shipped "main", "base" and "icon" packages with the game's
// widget classes registered, on a UI root of a chosen size, with or without the battle fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/BattleTest.h"
#include "ScreensTestUtil.h"
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "ui/CustomDamageNum.h"
#include "ui/Director.h"
#include "ui/RegisterFui.h"
#include "ui/ViewTipItem.h"

namespace widgettest {

// The widget packages, the factory and the class-wide widget state, around a UI root.
struct WidgetUi {
    std::shared_ptr<plat::ui::Root> root;

    void start(float w = 1024, float h = 576) {
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
        Director::reset();
        root = std::make_shared<plat::ui::Root>();
        root->setScreenSize(w, h);
        root->setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::init();
        RegisterFui::registerClass();
        for (const char* p : {"base", "icon", "main"})
            ASSERT_NE(screentest::addPackage(p), nullptr) << p;
    }
    void stop() {
        ViewTipItem::resetForTest();
        CustomDamageNum::resetForTest();
        Director::disposeAllPanel();
        Director::reset();
        if (root) root->dispose();
        root.reset();
        plat::ui::Ticker::reset();
        plat::ui::Package::removeAllPackages();
        plat::ui::Factory::clear();
    }
    template <class T> std::shared_ptr<T> make(const std::string& url) {
        return std::dynamic_pointer_cast<T>(plat::ui::Package::createObjectFromURL(url));
    }
};

// Widgets without a battle.
class WidgetTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        KVEventDispatcher::reset();
        CfgLoader::reset();
        ASSERT_TRUE(CfgLoader::initFromFile(screentest::assetPath("Assets/Game/cfg/allCfgDb.json")));
        ui.start();
    }
    void TearDown() override {
        ui.stop();
        Pool::resetInst();
        CfgLoader::reset();
        KVEventDispatcher::reset();
        EngineFixture::TearDown();
    }
    // Frames of the engine (tweens, scaled time) and of the UI root (timers, node updates).
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) {
            step();
            ui.root->update(dt);
            KVEventDispatcher::Update();
        }
    }
    WidgetUi ui;
};

// Widgets beside the fixture battle.
class WidgetBattleTest : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        ui.start();
    }
    void TearDown() override {
        ui.stop();
        BattleTest::TearDown();
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            bf().frames(1);
            ui.root->update(kDt);
        }
    }
    WidgetUi ui;
};

// The layout suite of the HUD and its widgets: one fixture class for the suite's files.
class HudLayout : public WidgetTest {};

} // namespace widgettest
