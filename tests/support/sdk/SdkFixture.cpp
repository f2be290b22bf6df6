/*
 * Gives each SDK test cleared runtime statics and an empty seam record, and applies the debug log
 * and fixed device texts again whenever the engine is renewed.
 */
#include "sdk/SdkFixture.h"

#include "core/Seams.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVTools.h"

namespace nwtest {

SdkFixture::SdkFixture() {
    config.assetsDir = NW_ASSETS_DIR;
    resetEngine();
    KVSDK::KVRuntime::resetStatics();
    // Has to follow the reset, which would clear these settings again.
    applySdkSettings();
}

void SdkFixture::TearDown() {
    EngineFixture::TearDown();
    // Comes after the engine's teardown, so statics touched during it are cleared too.
    KVSDK::KVRuntime::resetStatics();
    Seams::reset();
}

plat::DeviceTexts SdkFixture::fixedDeviceTexts() {
    plat::DeviceTexts t;
    t.model = "Test phone";
    t.name = "test-host";
    t.operatingSystem = "TestOS 1.0";
    t.graphicsDevice = "software";
    t.uniqueIdentifier = "test-device-0001";
    return t;
}

void SdkFixture::setConfigText(const std::string& text) {
    engine().builtins().setOverride("cConfig", text);
}

void SdkFixture::removeConfig() {
    engine().builtins().setMissing("cConfig");
}

void SdkFixture::resetSdkEngine() {
    resetEngine();
    applySdkSettings();
}

void SdkFixture::applySdkSettings() {
    KVSDK::KVLog::setDebug(true);
    // Captures nothing, so the static source stays callable after this fixture is destroyed.
    KVSDK::KVTools::deviceTextsSource = [] { return fixedDeviceTexts(); };
    Seams::reset();
}

} // namespace nwtest
