// The shipped configuration with the role suites' rows laid over it (ids 8700-8799), the base
// modules and the role manager on Main, started by one frame.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileRecord.h"
#include "platform/data/Json.h"
#include "platform/scene/SceneObject.h"
#include "progression/mgrRole.h"
#include "support/progression/ProgressionFixture.h"

namespace nwtest {

class RoleFixture : public ProgressionFixture {
  protected:
    using Json = plat::Json;

    // Rows laid over the shipped tables (table name -> id -> row); set before SetUp.
    Json rows = Json::object();
    // Save keys written before the modules start (key -> text).
    std::vector<std::pair<std::string, std::string>> planted;

    static Json hero(int order, int price, bool locked, std::vector<std::string> includeMap = {}) {
        return Json{
            {"type", -1},         {"order", order},           {"price", price},        {"locked", locked},
            {"skillId", "10001"}, {"includeMap", includeMap}, {"listId", "skillList1"}};
    }

    void SetUp() override {
        writeConfig();
        ProgressionFixture::SetUp();
        launchRoles();
    }
    void beforeModules() override {
        for (const auto& [key, text] : planted)
            FileRecord::setData(key, text);
    }

    // Adds the role manager to this launch's Main and runs its first frame.
    void launchRoles() {
        root->addComponent<mgrRole>();
        step();
    }
    void relaunchRoles() {
        planted.clear();
        relaunch();
        launchRoles();
    }

    void writeConfig() {
        std::ifstream in(shippedConfig(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        Json cfg = Json::parse(s.str());
        for (auto& [table, byId] : rows.items())
            for (auto& [id, row] : byId.items()) {
                Json r = row;
                if (r.is_object()) r["id"] = id;
                cfg[table][id] = r;
            }
        const auto path = dataDir.path() / "role_cfg.json";
        std::ofstream(path, std::ios::binary) << cfg.dump();
        cfgPath = path.string();
    }

    std::string saved(const char* key) const { return FileRecord::getData(key).value_or("<none>"); }
    int logged(plat::LogLevel level, const std::string& part) const {
        int n = 0;
        for (const std::string& t : log.texts(level))
            if (t.find(part) != std::string::npos) ++n;
        return n;
    }
};

} // namespace nwtest
