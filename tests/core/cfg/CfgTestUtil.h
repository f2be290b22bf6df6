#pragma once
#include "core/CfgLoader.h"
#include "core/CfgLog.h"
#include "core/db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Catches the configuration's log lines and gives every test a clean loader and holders.
class CfgTest : public ::testing::Test {
protected:
    struct Line {
        CfgLogLevel level;
        std::string text;
    };
    std::vector<Line> lines;

    void SetUp() override {
        CfgLoader::reset();
        CfgLoader::textSource = nullptr;
        CfgLoader::onLoadFinish = nullptr;
        db::tessel_db::reset();
        CfgLog::sink = [this](CfgLogLevel l, std::string_view t) { lines.push_back({l, std::string(t)}); };
    }
    void TearDown() override {
        CfgLog::sink = nullptr;
        CfgLoader::onLoadFinish = nullptr;
        CfgLoader::textSource = nullptr;
        CfgLoader::reset();
        db::tessel_db::reset();
    }
    bool logged(CfgLogLevel level, const std::string& text) const {
        for (const Line& l : lines)
            if (l.level == level && l.text == text) return true;
        return false;
    }
    bool loggedContaining(CfgLogLevel level, const std::string& part) const {
        for (const Line& l : lines)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::string allLines() const {
        std::string s;
        for (const Line& l : lines) s += l.text + "\n";
        return s;
    }
    static std::string shippedPath() { return std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json"; }
};
