/*
 * Brings up the progression layer on a test engine and can do it again over the same saved data.
 * launch() goes from the SDK bridge through save record, statistics and configuration to the base
 * modules, stopping at the first failed assertion. The clock helpers keep a running shift, so that
 * time carries over from one engine to the next.
 */
#include "support/progression/ProgressionFixture.h"

#include "app/StartupPlan.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/Tools.h"
#include "platform/scene/World.h"
#include "services/GameStatistics.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"

namespace nwtest {

std::string ProgressionFixture::shippedConfig() {
    return std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json";
}

void ProgressionFixture::SetUp() {
    launch();
}

void ProgressionFixture::TearDown() {
    EngineFixture::TearDown();
    // The configuration is static state that outlives the engine, so it is cleared for the next
    // test.
    CfgLoader::reset();
}

void ProgressionFixture::launch(int frames) {
    auto profile = SdkStandin::loadProfile(engine(), SdkStandin::kDefaultProfile);
    ASSERT_TRUE(profile) << "no stand-in profile";
    standin = SdkStandin::install(engine(), std::move(*profile));
    SdkBridge::init();
    bool read = false;
    FileRecord::init([&](bool ok) { read = ok; });
    // `read` is checked right after init, with no frame in between, so the record must answer
    // within that call.
    ASSERT_TRUE(read) << "the save record was not read";
    GameStatistics::init();
    CfgLoader::reset();
    ASSERT_TRUE(CfgLoader::initFromFile(cfgPath)) << "configuration " << cfgPath;
    beforeModules();
    root = world().createObject("Main");
    StartupPlan::run(StartupPlan::baseModules(), *root);
    step(frames);
}

void ProgressionFixture::relaunch(int64_t clockShiftSeconds, int frames) {
    ASSERT_TRUE(FileRecord::flush()) << "the save record was not written";
    resetEngine();
    clockShift += clockShiftSeconds;
    // The new engine's clock gets the whole shift, not just this step: after moves of 60 and 3600
    // seconds it is advanced by 3660.
    clock().advanceSeconds(static_cast<double>(clockShift));
    launch(frames);
}

std::vector<ProgressionFixture::Strings> ProgressionFixture::statistics() const {
    std::vector<Strings> out;
    if (!standin) return out;
    for (const auto& r : standin->received())
        if (r.cmd == GameStatistics::CMD) out.push_back(r.quorvane);
    return out;
}

void ProgressionFixture::clearStatistics() {
    if (standin) standin->clearLog();
}

int64_t ProgressionFixture::now() const {
    return Tools::nowSecond();
}

void ProgressionFixture::advanceClock(int64_t seconds) {
    clockShift += seconds;
    clock().advanceSeconds(static_cast<double>(seconds));
}

} // namespace nwtest
