// A copy of the shipped configuration in a temporary folder, for planting faults and running the
// validator over them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/ContentCheck.h"
#include "platform/sys/FileSys.h"

namespace nwtest {

// One line the validator is expected to give (the message is matched as a part).
struct ProblemLine {
    const char* table;
    const char* row;
    const char* field;
    const char* message;
};

class ContentCopyTest : public ::testing::Test {
  public:
    static std::filesystem::path shipped(const std::string& rel) {
        return std::filesystem::path(NW_ASSETS_DIR) / rel;
    }
    static std::string readFile(const std::filesystem::path& p) {
        return plat::FileSys::readAllText(p).value_or("");
    }
    static void writeFile(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

  protected:
    using Json = nlohmann::ordered_json;

    std::filesystem::path root;
    Json cfg;

    explicit ContentCopyTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(rd()));
        std::filesystem::create_directories(root / "Game/cfg");
        cfg = Json::parse(readFile(shipped("Game/cfg/allCfgDb.json")));
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Writes the configuration into the copy and checks it.
    ContentReport check(const Json& c) {
        writeFile(root / "Game/cfg/allCfgDb.json", c.dump(1));
        return checkContent(root.string());
    }
    static std::string list(const ContentReport& r) {
        std::string s;
        for (const CfgProblem& p : r.problems)
            s += p.table + " | " + p.row + " | " + p.field + " | " + p.message + "\n";
        return s;
    }
    static bool has(const ContentReport& r, const ProblemLine& l) {
        for (const CfgProblem& p : r.problems)
            if (p.table == l.table && p.row == l.row && p.field == l.field &&
                p.message.find(l.message) != std::string::npos)
                return true;
        return false;
    }

  private:
    std::string prefix_;
};

} // namespace nwtest
