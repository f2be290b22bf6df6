/*
 * Checks how command-line arguments become an EngineConfig or an error message. Two tables cover
 * the built-in flags: good rows test the parsed config with a small function, bad rows compare the
 * whole message. The other tests cover extra flags that a game adds, either passed as a list to
 * the parser or registered for the whole process. Registered flags outlive a test, so the test
 * that uses them clears them before and after.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/EngineConfig.h"

namespace plat {
namespace {

// Unwraps a parse that should succeed. An error is reported as a test failure and a default config
// is returned, so a table loop can go on to its other rows.
EngineConfig parseOk(const std::vector<std::string>& args) {
    auto r = parseCommandLine(args);
    if (auto* err = std::get_if<CommandLineError>(&r)) {
        ADD_FAILURE() << err->message;
        return {};
    }
    return std::get<EngineConfig>(r);
}

TEST(EngineConfig, DefaultsWithoutFlags) {
    EngineConfig c = parseOk({});
    EXPECT_FALSE(c.headless);
    EXPECT_EQ(c.windowWidth, 1024);
    EXPECT_EQ(c.windowHeight, 576);
    EXPECT_EQ(c.timeScale, 1.0f);
    // These settings are optionals. Unset means that the user did not ask, which is different from
    // asking for 0.
    EXPECT_FALSE(c.frames || c.seconds || c.seed || c.fixedDt || c.clock || c.screenshotAt);
    EXPECT_EQ(c.assetMode, AssetMode::Bundle);
    EXPECT_EQ(c.logLevel, LogLevel::Info);
    EXPECT_TRUE(c.dataDir.empty());
}

TEST(EngineConfig, GoodFlagsTable) {
    // One command line, and a function that tells whether the parsed config is right. Functions
    // are used because each row looks at other fields of other types.
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const EngineConfig&)> check;
    };
    // Besides one or more rows for each flag, the table holds the edges: a value after a space or
    // after "=", a time scale of 0, and the largest 64-bit seed, which a signed or floating-point
    // parse would spoil.
    const Case cases[] = {
        {{"--headless"}, [](auto& c) { return c.headless; }},
        {{"--frames", "120"}, [](auto& c) { return c.frames == 120; }},
        {{"--frames=7"}, [](auto& c) { return c.frames == 7; }},
        {{"--seconds", "2"}, [](auto& c) { return c.seconds == 2.0; }},
        {{"--seconds", "0.5"}, [](auto& c) { return c.seconds == 0.5; }},
        {{"--window", "576x1024"}, [](auto& c) { return c.windowWidth == 576 && c.windowHeight == 1024; }},
        {{"--rotate-at-frame", "30"}, [](auto& c) { return c.rotateAtFrame == 30; }},
        {{"--fixed-dt", "0.02"}, [](auto& c) { return c.fixedDt == 0.02f; }},
        {{"--time-scale", "0"}, [](auto& c) { return c.timeScale == 0.0f; }},
        {{"--time-scale", "2"}, [](auto& c) { return c.timeScale == 2.0f; }},
        {{"--seed", "18446744073709551615"}, [](auto& c) { return c.seed == UINT64_MAX; }},
        {{"--data-dir", "/tmp/d"}, [](auto& c) { return c.dataDir == "/tmp/d"; }},
        {{"--assets", "assets"}, [](auto& c) { return c.assetsDir == "assets"; }},
        {{"--asset-mode", "bundle"}, [](auto& c) { return c.assetMode == AssetMode::Bundle; }},
        {{"--input", "play.jsonl"}, [](auto& c) { return c.inputFile == "play.jsonl"; }},
        {{"--clock", "2024-05-01T09:30:00+08:00"},
         [](auto& c) {
             // The offset +08:00 is 8 * 3600 = 28800 seconds. The ticks keep the time as written,
             // 09:30, and are not moved to UTC.
             return c.clock && c.clock->utcOffsetSeconds == 28800 &&
                    c.clock->localTicks == *ticksFromDateTime(2024, 5, 1, 9, 30);
         }},
        {{"--sdk-standin", "offline"}, [](auto& c) { return c.sdkStandin == "offline"; }},
        {{"--no-audio"}, [](auto& c) { return c.noAudio; }},
        {{"--screenshot", "shot.png"}, [](auto& c) { return c.screenshot == "shot.png" && !c.screenshotAt; }},
        {{"--screenshot", "s.png", "--screenshot-at", "5"}, [](auto& c) { return c.screenshotAt == 5; }},
        {{"--log-level", "debug"}, [](auto& c) { return c.logLevel == LogLevel::Debug; }},
        {{"--help"}, [](auto& c) { return c.help; }},
        {{"--headless", "--frames", "3", "--seed", "1", "--no-audio"},
         [](auto& c) { return c.headless && c.frames == 3 && c.seed == 1u && c.noAudio; }},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args)
            joined += a + " ";
        // If the parse itself fails, parseOk has already reported its message; this line adds the
        // arguments, so the row can be found.
        EXPECT_TRUE(c.check(parseOk(c.args))) << joined;
    }
}

// Every row must give an error with exactly this text, so a change of wording in the parser has to
// be made here too.
TEST(EngineConfig, BadFlagsTable) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Some flags fail in two ways with different texts: "1024" lacks the shape of a window size,
    // while "0x10" has the shape, read as width 0 and height 10, but is out of range. The last row
    // is about two flags together: a screenshot frame is no use without a file to write.
    const Case cases[] = {
        {{"--fly"}, "unknown flag --fly (see --help)"},
        {{"frames"}, "unexpected argument 'frames' (see --help)"},
        {{"--frames"}, "--frames needs a value (N) (see --help)"},
        {{"--frames", "abc"},
         "bad value for --frames: 'abc' (expected a whole number of at least 1) (see --help)"},
        {{"--frames", "0"},
         "bad value for --frames: '0' (expected a whole number of at least 1) (see --help)"},
        {{"--frames", "1.5"},
         "bad value for --frames: '1.5' (expected a whole number of at least 1) (see --help)"},
        {{"--seconds", "-1"},
         "bad value for --seconds: '-1' (expected a number of seconds above 0) (see --help)"},
        {{"--seconds", "inf"},
         "bad value for --seconds: 'inf' (expected a number of seconds above 0) (see --help)"},
        {{"--window", "1024"},
         "bad value for --window: '1024' (expected WIDTHxHEIGHT, such as 1024x576) (see --help)"},
        {{"--window", "0x10"},
         "bad value for --window: '0x10' (expected WIDTHxHEIGHT with sides from 1 to 16384, such as "
         "1024x576) (see --help)"},
        {{"--time-scale", "-2"},
         "bad value for --time-scale: '-2' (expected a number from 0 to 100) (see --help)"},
        {{"--seed", "-1"},
         "bad value for --seed: '-1' (expected a whole number from 0 to 18446744073709551615) (see --help)"},
        {{"--asset-mode", "zip"},
         "bad value for --asset-mode: 'zip' (expected loose or bundle) (see --help)"},
        {{"--clock", "noon"},
         "bad value for --clock: 'noon' (expected a date and time such as 2024-05-01T09:30:00 or "
         "2024-05-01T09:30:00+08:00) (see --help)"},
        {{"--log-level", "loud"},
         "bad value for --log-level: 'loud' (expected trace, debug, info, warn or error) (see --help)"},
        {{"--data-dir="}, "bad value for --data-dir: '' (expected a non-empty value) (see --help)"},
        {{"--headless=yes"}, "--headless takes no value (see --help)"},
        {{"--screenshot-at", "3"}, "--screenshot-at needs --screenshot FILE (see --help)"},
    };
    for (const Case& c : cases) {
        auto r = parseCommandLine(c.args);
        auto* err = std::get_if<CommandLineError>(&r);
        // Stops the test at the first row that parses without an error, since the next line reads
        // through the pointer.
        ASSERT_NE(err, nullptr) << c.message;
        EXPECT_EQ(err->message, c.message);
    }
}

TEST(EngineConfig, ExtraFlagsOfTheGame) {
    // One flag for each way of taking a value: it may have one, it must have one, or it takes
    // none.
    const std::vector<ExtraFlag> extras = {
        {"--check-content", ExtraFlag::Value::Optional, "DIR", "check the content and exit"},
        {"--ui-preview", ExtraFlag::Value::Required, "pkg/Comp", "show one UI component"},
        {"--cheats", ExtraFlag::Value::None, "", "debug cheats"},
    };
    // Puts a program name in front, because this form of the parser takes argc and argv as main
    // gets them. The form with a vector, used above, takes only the arguments.
    auto parse = [&](std::vector<const char*> args) {
        args.insert(args.begin(), "nightwave");
        return parseCommandLine(static_cast<int>(args.size()), args.data(), extras);
    };
    // "--check-content" may take a value, but what follows is itself a flag. It must be left
    // alone, or "--headless" would be swallowed as a folder name.
    auto r = parse({"--check-content", "--headless", "--ui-preview", "Main/Shop", "--cheats"});
    ASSERT_TRUE(std::holds_alternative<EngineConfig>(r));
    auto& c = std::get<EngineConfig>(r);
    EXPECT_TRUE(c.headless);
    // Extra options keep the order of the command line, and one without a value is stored with
    // nullopt.
    EXPECT_EQ(c.extras, (std::vector<ExtraOption>{{"--check-content", std::nullopt},
                                                  {"--ui-preview", "Main/Shop"},
                                                  {"--cheats", std::nullopt}}));
    EXPECT_TRUE(c.hasExtra("--check-content"));
    // The flag was given but has no value, so extra() gives nullopt. Use hasExtra to learn whether
    // a flag was given at all.
    EXPECT_EQ(c.extra("--check-content"), std::nullopt);
    EXPECT_EQ(c.extra("--ui-preview"), "Main/Shop");

    // Here the next argument doesn't look like a flag, so it becomes the optional value.
    auto withDir = parse({"--check-content", "content/"});
    EXPECT_EQ(std::get<EngineConfig>(withDir).extra("--check-content"), "content/");

    auto missing = parse({"--ui-preview"});
    // The text in brackets is the value name from the flag's entry in `extras`.
    EXPECT_EQ(std::get<CommandLineError>(missing).message,
              "--ui-preview needs a value (pkg/Comp) (see --help)");
}

TEST(EngineConfig, HelpListsEveryFlagAndRegisteredExtras) {
    // The registered flags are shared by the whole process. Clearing them first keeps flags from
    // elsewhere out of this test, and clearing them at the end keeps this one out of later tests.
    clearExtraFlags();
    addExtraFlag({"--check-content", ExtraFlag::Value::Optional, "DIR", "check the content and exit"});
    const std::string help = helpText();
    for (const char* flag : {"--headless",
                             "--frames N",
                             "--seconds S",
                             "--window WxH",
                             "--rotate-at-frame N",
                             "--fixed-dt S",
                             "--time-scale X",
                             "--seed N",
                             "--data-dir DIR",
                             "--assets DIR",
                             "--asset-mode MODE",
                             "--input FILE",
                             "--clock ISO-TIME",
                             "--sdk-standin PROFILE",
                             "--no-audio",
                             "--screenshot FILE",
                             "--screenshot-at N",
                             "--log-level L",
                             "--help",
                             "--check-content [DIR]"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    // No list is passed, so the parser must know the flag from the registration alone. After the
    // clearing below, the same arguments are an error again.
    EXPECT_TRUE(std::holds_alternative<EngineConfig>(parseCommandLine({"--check-content"})));
    clearExtraFlags();
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseCommandLine({"--check-content"})));
}

} // namespace
} // namespace plat
