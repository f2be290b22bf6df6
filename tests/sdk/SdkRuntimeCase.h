// The runtime started as a game starts it: a configuration laid over the shipped one, Init with a
// reply recorder, requests as the game writes them, and replies read back as JSON.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVSdkManager.h"
#include "sdk/SdkFixture.h"

namespace nwtest {

class SdkRuntimeCase : public SdkFixture {
  protected:
    // The shipped configuration with `over` laid over it, key by key (a null value removes a key).
    static plat::Json shippedConfig(const plat::Json& over = plat::Json::object()) {
        std::ifstream in(std::string(NW_ASSETS_DIR) + "/resources/cConfig.json");
        std::stringstream s;
        s << in.rdbuf();
        plat::Json c = plat::Json::parse(s.str());
        for (const auto& [k, v] : over.items()) {
            if (v.is_null())
                c.erase(k);
            else
                c[k] = v;
        }
        return c;
    }
    static plat::Json demoConfig() {
        std::ifstream in(std::string(NW_TEST_DATA) + "/sdk/cConfig_demo.json");
        std::stringstream s;
        s << in.rdbuf();
        return plat::Json::parse(s.str());
    }

    void start(const plat::Json& config) {
        setConfig(config);
        KVSDK::KVSdkManager::Init([this](bool ok) { started.push_back(ok); },
                                  [this](const std::string& t) { replies.push_back(t); });
    }
    void send(const std::string& cmd, const plat::Json& data = plat::Json::object()) {
        KVSDK::KVSdkManager::JsonAPI(plat::dumpJson(plat::Json{{"cmd", cmd}, {"data", data}}));
    }
    // Sends "/c/setVersion" and runs a few flush ticks.
    void setVersion() {
        send("/c/setVersion");
        step(6);
    }
    // The replies of one path, as JSON "data" members, in arrival order.
    std::vector<plat::Json> repliesOf(const std::string& cmd) const {
        std::vector<plat::Json> out;
        for (const std::string& t : replies) {
            plat::Json j = plat::Json::parse(t);
            if (j["cmd"] == cmd) out.push_back(j["data"]);
        }
        return out;
    }
    std::optional<plat::Json> lastReply(const std::string& cmd) const {
        auto all = repliesOf(cmd);
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    bool logged(const std::string& line) const { return log.contains(line); }
    std::size_t loggedCount(const std::string& line) const {
        std::size_t n = 0;
        for (const std::string& t : log.texts())
            n += t == line ? 1 : 0;
        return n;
    }

    std::vector<bool> started;
    std::vector<std::string> replies;
};

} // namespace nwtest
