// A copy of the shipped configuration in a temporary folder, for planting faults and running the
// validator over them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/ContentCheck.h"
#include "platform/sys/FileSys.h"

namespace nwtest {

// One line the validator is expected to give (the message is matched as a part).
// The shipped templates of the rows that spawn as monsters, which the validator always requires.
inline void copyMonsterTemplates(const std::filesystem::path& root) {
    for (const char* dir : {"Game/res/prefab/monster", "Game/res/prefab/object", "Game/res/prefab/boss"}) {
        std::filesystem::create_directories(root / dir);
        std::filesystem::copy(std::filesystem::path(NW_ASSETS_DIR) / dir, root / dir,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
}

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
        copyMonsterTemplates(root);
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
    // A fault planted in the configuration alone.
    struct CfgFault {
        const char* name;
        std::function<void(Json& cfg)> plant;
        std::vector<ProblemLine> lines; // empty: the change is allowed
    };
    // Each planted fault gives exactly its lines.
    void expectCfgFaults(const std::vector<CfgFault>& faults) {
        for (const CfgFault& f : faults) {
            SCOPED_TRACE(f.name);
            Json c = cfg;
            f.plant(c);
            const ContentReport r = check(c);
            EXPECT_EQ(r.problems.size(), f.lines.size()) << list(r);
            for (const ProblemLine& l : f.lines)
                EXPECT_TRUE(has(r, l)) << l.message << "\n" << list(r);
        }
    }

  private:
    std::string prefix_;
};

// The copy with the shipped skill file beside it: faults are planted in either, and each must
// give exactly its own lines.
class SkillContentCopyTest : public ContentCopyTest {
  protected:
    struct Fault {
        const char* name;
        std::function<void(Json& cfg, Json& skills)> plant;
        std::vector<ProblemLine> lines; // empty: the change is allowed
    };

    Json skills;

    using ContentCopyTest::ContentCopyTest;
    void SetUp() override {
        ContentCopyTest::SetUp();
        skills = Json::parse(readFile(shipped("Game/cfg/skill_data.json")));
    }
    ContentReport check(const Json& c, const Json& s) {
        writeFile(root / "Game/cfg/skill_data.json", s.dump(1));
        return ContentCopyTest::check(c);
    }
    // The shipped record of a skill (a failure and an empty record when there is none).
    static Json& skill(Json& list, const std::string& id) {
        for (Json& s : list)
            if (s["id"] == id) return s;
        ADD_FAILURE() << "no shipped skill " << id;
        static Json none;
        return none = Json::object();
    }
    // The shipped content is clean, and each planted fault gives exactly its lines.
    void expectFaults(const std::vector<Fault>& faults) {
        const ContentReport clean = check(cfg, skills);
        ASSERT_TRUE(clean.ok()) << list(clean);
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.name);
            Json c = cfg, s = skills;
            f.plant(c, s);
            const ContentReport r = check(c, s);
            EXPECT_EQ(r.problems.size(), f.lines.size()) << list(r);
            for (const ProblemLine& l : f.lines)
                EXPECT_TRUE(has(r, l)) << l.message << "\n" << list(r);
        }
    }
};

} // namespace nwtest
