// Engine configuration from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/DesignSize.h"
#include "platform/sys/Log.h"
#include "platform/time/Clock.h"

namespace plat {

enum class AssetMode { Loose, Bundle };

// A flag the game adds to the engine's ("--check-content [DIR]", "--ui-preview pkg/Comp").
struct ExtraFlag {
    enum class Value { None, Optional, Required };
    std::string name; // with the dashes: "--check-content"
    Value value = Value::None;
    std::string valueName; // for the help text: "DIR"
    std::string help;      // one line
};

// A parsed extra flag; `value` is empty when none was given.
struct ExtraOption {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const ExtraOption&) const = default;
};

struct EngineConfig {
    bool headless = false;
    std::optional<int64_t> frames;       // --frames N: stop after N frames
    std::optional<double> seconds;       // --seconds S: stop after S (virtual) seconds
    int windowWidth = kDesignSize.width; // --window WxH
    int windowHeight = kDesignSize.height;
    std::optional<int64_t> rotateAtFrame;    // --rotate-at-frame N: swap the surface's sides
    std::optional<float> fixedDt;            // --fixed-dt S (headless default 1/60)
    float timeScale = 1.0f;                  // --time-scale X
    std::optional<uint64_t> seed;            // --seed N (else seeded from the clock)
    std::string dataDir;                     // --data-dir DIR (empty: FileSys::defaultDataDir())
    std::string assetsDir;                   // --assets DIR (empty: the default assets folder)
    AssetMode assetMode = AssetMode::Bundle; // --asset-mode loose|bundle
    std::string inputFile;                   // --input FILE (scripted input)
    std::optional<IsoTime> clock;            // --clock ISO-TIME (fake wall clock)
    std::string sdkStandin;                  // --sdk-standin PROFILE
    bool noAudio = false;                    // --no-audio
    std::string screenshot;                  // --screenshot FILE
    std::optional<int64_t> screenshotAt;     // --screenshot-at N
    LogLevel logLevel = LogLevel::Info;      // --log-level L
    bool help = false;                       // --help
    std::vector<ExtraOption> extras;         // the game's flags, in command-line order

    bool hasExtra(std::string_view name) const;
    // The value of an extra flag; nullopt when absent or given without a value.
    std::optional<std::string> extra(std::string_view name) const;
};

// Exit code of a run started with bad flags.
inline constexpr int kExitBadFlags = 2;

// A parse that failed: `message` says which flag and why (exit code 2).
struct CommandLineError {
    std::string message;
};

using CommandLineResult = std::variant<EngineConfig, CommandLineError>;

// Flags added by the game; parseCommandLine and helpText include them.
void addExtraFlag(ExtraFlag flag);
const std::vector<ExtraFlag>& extraFlags();
void clearExtraFlags();

// Accepts "--name value" and "--name=value". argv[0] is the program name.
CommandLineResult parseCommandLine(int argc, const char* const* argv);
CommandLineResult parseCommandLine(int argc, const char* const* argv, const std::vector<ExtraFlag>& extras);
CommandLineResult parseCommandLine(const std::vector<std::string>& args); // without argv[0]

// The --help text (usage and one line per flag).
std::string helpText(std::string_view program = "nightwave");

} // namespace plat
