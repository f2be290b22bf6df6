// A launch of the progression layer: the SDK stand-in behind the bridge, the save record in a
// temporary data folder, the statistics reporter, the real configuration and the base modules
// made by the start-up plan's own creators on a root object, started by one frame. relaunch()
// flushes the record and starts a new engine over the same folder, the wall clock moved on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

class SdkStandin;
namespace plat {
class SceneObject;
}

namespace nwtest {

class ProgressionFixture : public EngineFixture {
  protected:
    using Strings = std::vector<std::string>;
    static constexpr int64_t kDay = 24 * 3600;

    void SetUp() override;
    void TearDown() override;

    // The configuration file; the shipped one unless a derived fixture names another before SetUp.
    std::string cfgPath = shippedConfig();
    static std::string shippedConfig();

    // Starts the engine's services and the base modules; `frames` frames run afterwards.
    void launch(int frames = 1);
    // The record flushed, a new engine on the same folder, the clock `clockShift` seconds later.
    void relaunch(int64_t clockShiftSeconds = 0, int frames = 1);
    // Runs between the services and the modules of every launch (plant save keys here).
    virtual void beforeModules() {}

    // The "/c/postQuorvane" arrays the stand-in received since the last clear.
    std::vector<Strings> statistics() const;
    void clearStatistics();
    // The wall clock in the game's seconds.
    int64_t now() const;
    void advanceClock(int64_t seconds);

    SdkStandin* standin = nullptr;
    plat::SceneObject* root = nullptr;
    // Seconds the wall clock has been moved since the first launch.
    int64_t clockShift = 0;
};

} // namespace nwtest
