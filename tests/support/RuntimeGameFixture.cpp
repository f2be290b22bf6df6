/*
 * Boots the game on the fixture's engine with real HTTP through curl, and tells how far it got
 * from the captured log. Each new engine must go through prepareEngine() before bootGame(), since
 * services belong to the engine they were made in. Configurations are built in layers, with the
 * test's own keys laid on last.
 */
#include "support/RuntimeGameFixture.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "platform/assets/AssetService.h"
#include "platform/net/HttpService.h"
#include "sdk/KVHttp.h"
#include "services/KVSdkMiddleware.h"
#include "services/NativeBridge.h"

namespace nwtest {

RuntimeGameFixture::RuntimeGameFixture() {
    prepareEngine();
}

void RuntimeGameFixture::TearDown() {
    KVSDK::KVHttp::setTimeout(0);
    SdkFixture::TearDown();
}

void RuntimeGameFixture::prepareEngine() {
    engine().service<plat::AssetService>();
    engine().service<plat::HttpService>().useTransport(curl);
}

plat::Json RuntimeGameFixture::demoConfig(const plat::Json& over) {
    std::ifstream in(std::string(NW_TEST_DATA) + "/sdk/cConfig_demo.json");
    std::stringstream s;
    s << in.rdbuf();
    plat::Json c = plat::Json::parse(s.str());
    // The merge is one level deep: a nested object in `over` replaces the whole value under its
    // key.
    for (const auto& [k, v] : over.items()) {
        if (v.is_null())
            c.erase(k);
        else
            c[k] = v;
    }
    return c;
}

plat::Json RuntimeGameFixture::serviceConfig(const plat::Json& over) const {
    plat::Json c = demoConfig({{"s_sdk_tessel_addr", service.tesselUrl()},
                               {"s_sdk_cdk_url", service.cdkUrl()},
                               {"s_sdk_cdk_app_id", "app583"}});
    // Applied after the service addresses, so a test can still replace or remove one of them.
    for (const auto& [k, v] : over.items()) {
        if (v.is_null())
            c.erase(k);
        else
            c[k] = v;
    }
    return c;
}

bool RuntimeGameFixture::mainSceneEntered() const {
    // rfind with position 0 is a prefix test, so any text after the phrase is accepted.
    for (const std::string& t : log.texts())
        if (t.rfind("main scene entered", 0) == 0) return true;
    return false;
}

bool RuntimeGameFixture::bootGame(const plat::Json& cConfig) {
    setConfig(cConfig);
    KVSDK::KVSdkMiddleware::bind(std::make_unique<KVSDK::Reflecter::NativeBridge>());
    ::bootGame(engine());
    return waitFor([this] { return mainSceneEntered(); }, 30.0);
}

bool RuntimeGameFixture::rebootGame(const plat::Json& cConfig) {
    // The record is flushed before the quit so the next boot reads the latest save. The log is
    // cleared because the earlier "main scene entered" line would make the new boot look finished
    // at once.
    FileRecord::flushIfDirty();
    engine().finishQuit();
    log.clear();
    resetSdkEngine();
    prepareEngine();
    return bootGame(cConfig);
}

void RuntimeGameFixture::watch(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        KVEventDispatcher::RegisterCommonEvent(id, [this, id](const std::any& d) {
            const std::string text = describe(d);
            seen.push_back(text.empty() ? id : id + " " + text);
        });
}

// any_cast matches the exact type only, so a float or a long comes out as "?". An int 5 sent with
// event "ID" is seen as "ID 5", and an empty payload leaves just "ID".
std::string RuntimeGameFixture::describe(const std::any& d) {
    if (!d.has_value()) return "";
    if (auto* s = std::any_cast<std::string>(&d)) return *s;
    if (auto* c = std::any_cast<const char*>(&d)) return *c;
    if (auto* i = std::any_cast<int>(&d)) return std::to_string(*i);
    if (auto* j = std::any_cast<plat::Json>(&d)) return plat::dumpJson(*j);
    return "?";
}

} // namespace nwtest
