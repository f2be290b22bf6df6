// The run-shaping flags take effect in a real run: the command line is parsed as the executable
// parses it and the app runs headless frames with a probe that reads what the game would read.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "EngineFixture.h"
#include "core/KVMath.h"
#include "core/Tools.h"
#include "platform/app/App.h"
#include "platform/core/EngineConfig.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "platform/time/Clock.h"

namespace {

struct Seen {
    std::vector<int> draws;    // one game random draw per frame
    float time = 0;            // scaled time at the last frame
    float unscaled = 0;        // unscaled time at the last frame
    std::string firstWallTime; // the game's wall clock at the first frame
    int64_t firstWallSecond = 0;
    int32_t utcOffset = 0;
};

class FlagProbe : public plat::Component {
  public:
    Seen* out = nullptr;
    void onUpdate() override {
        plat::Engine& e = plat::Engine::get();
        if (out->draws.empty()) {
            out->firstWallTime = Tools::formatFullTime();
            out->firstWallSecond = Tools::nowSecond();
            out->utcOffset = e.clock().utcOffsetSeconds();
            plat::Log::trace("probe trace line");
            plat::Log::debug("probe debug line");
            plat::Log::info("probe info line");
            plat::Log::warn("probe warn line");
            plat::Log::error("probe error line");
        }
        out->draws.push_back(KVMath::random(1, 1000000));
        out->time = e.time().time();
        out->unscaled = e.time().unscaledTime();
    }
};

class CommandLineFlagsTest : public ::testing::Test {
  protected:
    void TearDown() override { plat::Log::setLevel(plat::LogLevel::Info); }

    // Runs 30 headless frames with the given flags; `stderrText`, when given, gets what the run
    // printed.
    Seen run(const std::vector<std::string>& flags, std::string* stderrText = nullptr) {
        nwtest::TempDir dir;
        std::vector<std::string> args = {"--headless", "--frames",   "30",
                                         "--no-audio", "--data-dir", dir.str()};
        args.insert(args.end(), flags.begin(), flags.end());
        auto parsed = plat::parseCommandLine(args);
        Seen seen;
        auto* config = std::get_if<plat::EngineConfig>(&parsed);
        if (!config) {
            ADD_FAILURE() << std::get<plat::CommandLineError>(parsed).message;
            return seen;
        }
        testing::internal::CaptureStderr();
        int rc = plat::App(*config).run([&](plat::Engine& e) {
            e.world().createObject("probe")->addComponent<FlagProbe>()->out = &seen;
        });
        std::string printed = testing::internal::GetCapturedStderr();
        if (stderrText) *stderrText = std::move(printed);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(seen.draws.size(), 30u);
        return seen;
    }
};

TEST_F(CommandLineFlagsTest, SeedFixesTheRandomSequence) {
    Seen a = run({"--seed", "7"});
    Seen b = run({"--seed", "7"});
    Seen c = run({"--seed", "8"});
    EXPECT_EQ(a.draws, b.draws);
    EXPECT_NE(a.draws, c.draws);
}

TEST_F(CommandLineFlagsTest, TimeScaleSetsTheSpeedOfScaledTimeOnly) {
    struct Case {
        std::vector<std::string> flags;
        float time;
    };
    // 30 frames of 1/60 s: half a second of unscaled time.
    const std::vector<Case> cases = {
        {{}, 0.5f},
        {{"--time-scale", "2"}, 1.0f},
        {{"--time-scale", "0.5"}, 0.25f},
        {{"--time-scale", "0"}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.empty() ? "default" : c.flags[1]);
        Seen s = run(c.flags);
        EXPECT_NEAR(s.time, c.time, 1e-4f);
        EXPECT_NEAR(s.unscaled, 0.5f, 1e-4f);
    }
}

TEST_F(CommandLineFlagsTest, ClockSetsTheWallClockTheGameReads) {
    Seen fixed = run({"--clock", "2024-05-01T09:30:00+08:00"});
    EXPECT_EQ(fixed.firstWallTime, "2024-05-01 09:30:00");
    EXPECT_EQ(fixed.utcOffset, 8 * 3600);
    Seen zoneless = run({"--clock", "2031-12-31T23:59:59"});
    EXPECT_EQ(zoneless.firstWallTime, "2031-12-31 23:59:59");
    EXPECT_EQ(zoneless.utcOffset, 0);
    // Without the flag the device's clock is read.
    plat::LocalClock device;
    Seen real = run({});
    EXPECT_NEAR(static_cast<double>(real.firstWallSecond),
                static_cast<double>(device.nowTicks() / plat::kTicksPerSecond), 60.0);
}

TEST_F(CommandLineFlagsTest, LogLevelChoosesTheLinesThatAreWritten) {
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::string> shown; // of trace, debug, info, warn, error
    };
    const std::vector<Case> cases = {
        {{}, {"info", "warn", "error"}},
        {{"--log-level", "trace"}, {"trace", "debug", "info", "warn", "error"}},
        {{"--log-level", "debug"}, {"debug", "info", "warn", "error"}},
        {{"--log-level", "WARN"}, {"warn", "error"}},
        {{"--log-level", "error"}, {"error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.empty() ? "default" : c.flags[1]);
        std::string out;
        run(c.flags, &out);
        std::vector<std::string> shown;
        for (const char* level : {"trace", "debug", "info", "warn", "error"})
            if (out.find(std::string("probe ") + level + " line") != std::string::npos)
                shown.push_back(level);
        EXPECT_EQ(shown, c.shown) << out;
        // The app's own lines follow the same level.
        const bool infoShown = std::find(c.shown.begin(), c.shown.end(), "info") != c.shown.end();
        EXPECT_EQ(out.find("running headless at 1024x576") != std::string::npos, infoShown);
    }
}

} // namespace
