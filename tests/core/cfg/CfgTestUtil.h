/*
 * Clears the static configuration state around a test, so that tables, a load result, listeners or
 * a text source left by one test can't reach the next. Capture starts after the resets in SetUp
 * and ends before those in TearDown, which keeps their log lines out of it. The log helpers read
 * through cap, so they work only between those two calls.
 */
#pragma once
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "core/db.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Catches the configuration's log lines and gives every test a clean loader and holders.
class CfgTest : public ::testing::Test {
protected:
    std::unique_ptr<plat::LogCapture> cap;

    void SetUp() override {
        CfgLoader::reset();
        KVEventDispatcher::reset();
        CfgLoader::textSource = nullptr;
        db::tessel_db::reset();
        cap = std::make_unique<plat::LogCapture>();
    }
    void TearDown() override {
        cap.reset();
        // The source may be a lambda that refers to the test's locals, which are gone by now.
        CfgLoader::textSource = nullptr;
        CfgLoader::reset();
        KVEventDispatcher::reset();
        db::tessel_db::reset();
    }
    bool logged(plat::LogLevel level, const std::string& text) const {
        for (const plat::LogLine& l : cap->lines())
            if (l.level == level && l.text == text) return true;
        return false;
    }
    bool loggedContaining(plat::LogLevel level, const std::string& part) const {
        for (const plat::LogLine& l : cap->lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::string allLines() const {
        std::string s;
        for (const plat::LogLine& l : cap->lines()) s += l.text + "\n";
        return s;
    }
    static std::string shippedPath() { return std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json"; }
};
