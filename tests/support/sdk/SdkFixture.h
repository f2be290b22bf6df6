// A fresh SDK runtime per test on a fresh engine: the runtime's statics cleared, its log on, fixed
// device texts, the seam recorder cleared, and the configuration text "cConfig" set per test.
#pragma once

#include <string>

#include "EngineFixture.h"
#include "platform/data/Json.h"
#include "platform/render/VideoBackend.h"

namespace nwtest {

class SdkFixture : public EngineFixture {
  protected:
    SdkFixture();
    void TearDown() override;

    // The device texts every test sees.
    static plat::DeviceTexts fixedDeviceTexts();

    // The built-in text "cConfig" for this test (the shipped one until set).
    void setConfigText(const std::string& text);
    void setConfig(const plat::Json& config) { setConfigText(plat::dumpJson(config)); }
    // Makes "cConfig" read as missing.
    void removeConfig();

    // A new engine with the SDK settings applied again (a reset clears the runtime).
    void resetSdkEngine();

  private:
    void applySdkSettings();
};

} // namespace nwtest
