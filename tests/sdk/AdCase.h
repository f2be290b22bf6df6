// The ad engine on a started runtime with the fake network: the tree travels in the default remote
// configuration as a text, requests go straight to the manager and their outcomes are collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "platform/time/Random.h"
#include "sdk/FakeAds.h"
#include "sdk/KVStatisStorage.h"
#include "sdk/SdkRuntimeCase.h"
#include "sdk/adv/KVAdvExpManager.h"
#include "sdk/adv/KVAdvManager.h"

namespace nwtest {

// Trees and statistics records as the ad tests write and read them.
struct AdJson {
    using Json = plat::Json;
    static constexpr const char* kStatisOn = "i_sdk_quorvane_mode";

    // One template of `module` over `args`, with extra members.
    static Json tpl(const std::string& module, const std::vector<std::string>& args, Json extra = Json::object()) {
        Json t = {{"moduleName", module}, {"args", args}};
        for (const auto& [k, v] : extra.items())
            t[k] = v;
        return t;
    }
    // A slot of one scheme over these template ids.
    static Json slot(const std::vector<std::string>& tids, Json extra = Json::object(), Json subAids = Json::array()) {
        Json s = {{"schemes", Json::array({{{"tids", tids}}})}, {"subAids", subAids}};
        for (const auto& [k, v] : extra.items())
            s[k] = v;
        return s;
    }
    static Json showList(Json templates, Json slots) { return {{"templates", templates}, {"advSlots", slots}}; }
    // The configuration with these modules and the tree in its default remote configuration (null:
    // no tree).
    static Json withTree(Json c, const Json& list, const std::string& modules) {
        Json tessel = c["t_sdk_tessel_default_tessel"];
        if (list.is_null())
            tessel.erase("o_sdk_adv_show_list");
        else
            tessel["o_sdk_adv_show_list"] = list.is_string() ? list.get<std::string>() : plat::dumpJson(list);
        c["t_sdk_tessel_default_tessel"] = tessel;
        c["s_sdk_module_list"] = modules;
        return c;
    }
    static double counter(const std::string& key) { return KVSDK::KVAdvExpManager::Instance().getStoreValue(key); }

    // The "advInfo" records in the statistics queue, as the 11 texts the engine posted.
    static std::vector<std::vector<std::string>> advInfo() {
        std::vector<std::vector<std::string>> out;
        for (const std::string& s : KVSDK::KVStatisStorage::storedItems()) {
            Json j = Json::parse(s);
            const std::string id = j.value("typeid", "");
            if (id.size() < 2 || id.substr(id.size() - 2) != "-3") continue;
            const auto r = j["updata"].get<std::vector<std::string>>();
            if (r.size() != 15) continue;
            out.push_back({"advInfo", r[3], r[4], r[5], r[6], r[9], r[10], r[11], r[12], r[13], r[14]});
        }
        return out;
    }
    // Their events, "event advId/arg" (or "event advId/arg: failMsg").
    static std::vector<std::string> advEvents() {
        std::vector<std::string> out;
        for (const auto& r : advInfo())
            out.push_back(r[3] + " " + r[6] + "/" + r[9] + (r[4].empty() ? "" : ": " + r[4]));
        return out;
    }
    // Empties the statistics queue (it lives in the data folder, across engines).
    static void clearAdvInfo() {
        uint64_t id = 0;
        while (!KVSDK::KVStatisStorage::popItems(1000, &id).empty())
            KVSDK::KVStatisStorage::batchDone(id, true);
    }
};

class AdCase : public SdkRuntimeCase, public AdJson {
  protected:
    using Json = plat::Json;
    using Item = std::shared_ptr<KVSDK::KVAdvItem>;

    AdCase() { FakeAds::registerModule(); }

    // The shipped configuration with the fake network first and the tree in the default remote one.
    Json configWith(const Json& list, Json over = Json::object(),
                    const std::string& modules = "KVModuleFakeAds,KVModuleCDK") {
        Json c = withTree(shippedConfig(), list, modules);
        for (const auto& [k, v] : over.items())
            c[k] = v;
        return c;
    }
    void startWith(const Json& list, Json over = Json::object(),
                   const std::string& modules = "KVModuleFakeAds,KVModuleCDK") {
        start(configWith(list, std::move(over), modules));
        step(2);
        ASSERT_EQ(started, std::vector<bool>{true});
    }
    // Fixes the engine's draws: each int draw takes the next of `ints`.
    void scriptDraws(std::vector<int> ints) {
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{0.5f}, std::move(ints)));
    }

    void open(const std::string& advId, Json data = Json::object()) {
        KVSDK::KVAdvManager::openAdv(advId, data, [this](const Item& it) { results.push_back(it); });
    }
    static std::vector<std::string> messages(const Item& it) {
        std::vector<std::string> out;
        for (const KVSDK::KVError& e : it->errList)
            out.push_back(e.errMsg);
        return out;
    }
    static int state(const Item& it) { return static_cast<int>(it->state); }
    std::shared_ptr<KVSDK::KVAdvObjectBase> obj(const std::string& cls, const std::string& arg) {
        return FakeAds::object(cls, arg);
    }
    bool warned(const std::string& tag, const std::string& msg) const {
        return log.contains("KVSDK/" + tag + ": " + msg);
    }

    std::vector<Item> results;
};

} // namespace nwtest
