// The validator's module-list rule over an assets root: the shipped configuration passes, a list
// naming the demo channel or a module without a class fails naming the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/ContentCheck.h"
#include "core/cfg/ContentCopy.h"
#include "platform/data/Json.h"

namespace fs = std::filesystem;
using plat::Json;

namespace {

class ContentCheckSdkModules : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("nw_modules_check_" + std::to_string(rd()));
        // The folders must exist first: neither copy_file nor ofstream creates missing parents.
        fs::create_directories(root / "Game/cfg");
        fs::create_directories(root / "resources");
        for (const char* f : {"Game/cfg/allCfgDb.json", "Game/cfg/skill_data.json"})
            fs::copy_file(fs::path(NW_ASSETS_DIR) / f, root / f);
        nwtest::copyMonsterTemplates(root);
        std::ifstream in(fs::path(NW_ASSETS_DIR) / "resources/cConfig.json");
        std::stringstream s;
        s << in.rdbuf();
        shipped = Json::parse(s.str());
    }
    void TearDown() override { fs::remove_all(root); }
    std::vector<std::string> moduleProblems(const Json& config) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the check reads it.
        std::ofstream(root / "resources/cConfig.json") << config.dump();
        std::vector<std::string> out;
        // Only the rows of the cConfig table are kept; what the check says about other tables does
        // not count here.
        for (const CfgProblem& p : checkContent(root.string()).problems)
            if (p.table == "cConfig") out.push_back(p.row + ": " + p.message);
        return out;
    }
    fs::path root;
    Json shipped;
};

TEST_F(ContentCheckSdkModules, ModuleLists) {
    struct Case {
        Json list; // null: the key removed
        std::vector<std::string> problems;
    };
    const std::string key = "s_sdk_module_list";
    // A trailing comma leaves an empty last name, which is reported like an unknown module. An
    // empty text and a missing key give the same message.
    const std::vector<Case> cases = {
        {"KVModuleCDK", {}},
        {"KVModuleDemo,KVModuleCDK", {key + ": KVModuleDemo must not ship: it grants every purchase"}},
        {"KVModuleCDK,KVModuleVivo", {key + ": no module class named \"KVModuleVivo\""}},
        {"KVModuleCDK,", {key + ": no module class named \"\""}},
        {"", {key + ": the SDK runtime needs a module list (a text naming its modules)"}},
        {nullptr, {key + ": the SDK runtime needs a module list (a text naming its modules)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.dump());
        Json config = shipped;
        if (c.list.is_null())
            config.erase(key);
        else
            config[key] = c.list;
        EXPECT_EQ(moduleProblems(config), c.problems);
    }
}

} // namespace
