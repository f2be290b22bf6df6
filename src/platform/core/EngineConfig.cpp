/*
 * Turns command-line arguments into an EngineConfig and writes the help text. Engine flags live in
 * one table, where each entry carries its help and a setter that checks and stores the value;
 * flags added by the game live in a separate registry and end up in config.extras as text. Parsing
 * goes left to right and stops at the first error, which is returned as a CommandLineError. The
 * registry is shared static state, so extra flags must be added before parsing or asking for help.
 */
#include "platform/core/EngineConfig.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/core/DesignSize.h"

namespace plat {

namespace {

using Setter = std::function<std::optional<std::string>(EngineConfig&, std::string_view)>;

// A setter returns nothing on success, or a phrase saying what it expected, which the parser puts
// into its error message. Flags without a value get an empty one.
struct FlagDef {
    const char* name;
    const char* valueName; // nullptr: takes no value
    std::string help;
    Setter set;
};

// The design size as --window writes it.
std::string designSizeText() {
    return fmt::format("{}x{}", kDesignSize.width, kDesignSize.height);
}

std::optional<int64_t> parseInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // from_chars does not accept a leading plus sign, so it is removed here.
    if (s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: 12 passes, while 12a stops early and fails, as does a number
    // too large for 64 bits.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads inf and nan, which would slip through or upset the range checks in the
    // setters, so only finite values pass.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::string> positiveInt(std::string_view s, std::optional<int64_t>& out) {
    auto v = parseInt(s);
    // On failure out keeps its former value.
    if (!v || *v < 1) return "a whole number of at least 1";
    out = *v;
    return std::nullopt;
}

std::optional<std::string> nonEmpty(std::string_view s, std::string& out) {
    // Reached by a form such as --input= where the value is there but empty.
    if (s.empty()) return "a non-empty value";
    out = std::string(s);
    return std::nullopt;
}

const std::vector<FlagDef>& engineFlags() {
    // Built once, on the first call. The order here is also the order in the help text.
    static const std::vector<FlagDef> flags = {
        {"--headless", nullptr, "run without a window (software renderer, fixed 1/60 s frames)",
         [](EngineConfig& c, std::string_view) -> std::optional<std::string> {
             c.headless = true;
             return std::nullopt;
         }},
        {"--frames", "N", "stop after N frames",
         [](EngineConfig& c, std::string_view v) { return positiveInt(v, c.frames); }},
        {"--seconds", "S", "stop after S seconds (virtual seconds when headless)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto s = parseNumber(v);
             if (!s || *s <= 0) return "a number of seconds above 0";
             c.seconds = *s;
             return std::nullopt;
         }},
        {"--window", "WxH", "window or surface size in pixels (default " + designSizeText() + ")",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto x = v.find('x');
             // Either case of the letter works as separator. For 1920x1080 the split is at index
             // 4, giving 1920 and 1080; in 800x600x2 the second part is 600x2, which parseInt
             // refuses.
             if (x == std::string_view::npos) x = v.find('X');
             if (x == std::string_view::npos) return "WIDTHxHEIGHT, such as " + designSizeText();
             auto w = parseInt(v.substr(0, x)), h = parseInt(v.substr(x + 1));
             if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384)
                 return "WIDTHxHEIGHT with sides from 1 to 16384, such as " + designSizeText();
             c.windowWidth = static_cast<int>(*w);
             c.windowHeight = static_cast<int>(*h);
             return std::nullopt;
         }},
        {"--rotate-at-frame", "N", "swap the surface's width and height at frame N",
         [](EngineConfig& c, std::string_view v) { return positiveInt(v, c.rotateAtFrame); }},
        {"--fixed-dt", "S", "fixed frame time in seconds (headless default 1/60)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto s = parseNumber(v);
             // Zero is refused because App::run() takes a fixed step of 0 to mean measured time.
             if (!s || *s <= 0 || *s > 10) return "a frame time above 0 and at most 10 seconds";
             c.fixedDt = static_cast<float>(*s);
             return std::nullopt;
         }},
        {"--time-scale", "X", "initial time scale (default 1)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto s = parseNumber(v);
             // Zero is allowed here, unlike for the frame time.
             if (!s || *s < 0 || *s > 100) return "a number from 0 to 100";
             c.timeScale = static_cast<float>(*s);
             return std::nullopt;
         }},
        {"--seed", "N", "seed of the random source (default: from the clock)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             uint64_t s = 0;
             // Parsed as unsigned because seeds may go beyond the signed range of parseInt. A sign
             // in front, plus or minus, is refused.
             auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
             if (v.empty() || ec != std::errc() || p != v.data() + v.size())
                 return "a whole number from 0 to 18446744073709551615";
             c.seed = s;
             return std::nullopt;
         }},
        {"--data-dir", "DIR", "persistent data folder (default $XDG_DATA_HOME/nightwave)",
         [](EngineConfig& c, std::string_view v) { return nonEmpty(v, c.dataDir); }},
        {"--assets", "DIR", "loose assets folder",
         [](EngineConfig& c, std::string_view v) { return nonEmpty(v, c.assetsDir); }},
        {"--asset-mode", "MODE", "loose or bundle (default bundle)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             // The match is exact, so Loose with a capital is an error.
             if (v == "loose")
                 c.assetMode = AssetMode::Loose;
             else if (v == "bundle")
                 c.assetMode = AssetMode::Bundle;
             else
                 return "loose or bundle";
             return std::nullopt;
         }},
        {"--input", "FILE", "replay scripted input from FILE",
         [](EngineConfig& c, std::string_view v) { return nonEmpty(v, c.inputFile); }},
        {"--clock", "ISO-TIME", "fake wall clock start, such as 2024-05-01T09:30:00+08:00",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto t = parseIsoTime(v);
             if (!t) return "a date and time such as 2024-05-01T09:30:00 or 2024-05-01T09:30:00+08:00";
             c.clock = *t;
             return std::nullopt;
         }},
        {"--sdk-standin", "PROFILE", "answer SDK calls with the stand-in PROFILE",
         [](EngineConfig& c, std::string_view v) { return nonEmpty(v, c.sdkStandin); }},
        {"--no-audio", nullptr, "no sound device",
         [](EngineConfig& c, std::string_view) -> std::optional<std::string> {
             c.noAudio = true;
             return std::nullopt;
         }},
        {"--screenshot", "FILE", "write a PNG of the last frame (or of --screenshot-at) to FILE",
         [](EngineConfig& c, std::string_view v) { return nonEmpty(v, c.screenshot); }},
        {"--screenshot-at", "N", "take the screenshot at frame N",
         [](EngineConfig& c, std::string_view v) { return positiveInt(v, c.screenshotAt); }},
        {"--log-level", "L", "trace, debug, info, warn or error (default info)",
         [](EngineConfig& c, std::string_view v) -> std::optional<std::string> {
             auto l = parseLogLevel(v);
             if (!l) return "trace, debug, info, warn or error";
             c.logLevel = *l;
             return std::nullopt;
         }},
        {"--help", nullptr, "show this text and exit",
         [](EngineConfig& c, std::string_view) -> std::optional<std::string> {
             // Only sets a flag: parsing goes on, and a bad argument further along still gives an
             // error.
             c.help = true;
             return std::nullopt;
         }},
    };
    return flags;
}

std::vector<ExtraFlag>& registry() {
    // Built on first use, so flags can be added during static initialization.
    static std::vector<ExtraFlag> r;
    return r;
}

CommandLineError fail(std::string message) {
    return CommandLineError{std::move(message) + " (see --help)"};
}

} // namespace

bool EngineConfig::hasExtra(std::string_view name) const {
    for (auto& e : extras)
        if (e.name == name) return true;
    return false;
}

std::optional<std::string> EngineConfig::extra(std::string_view name) const {
    for (auto& e : extras)
        if (e.name == name) return e.value;
    return std::nullopt;
}

void addExtraFlag(ExtraFlag flag) {
    for (auto& f : registry())
        if (f.name == flag.name) {
            // A flag with the same name is replaced in its old place, which keeps its position in
            // the help text.
            f = std::move(flag);
            return;
        }
    registry().push_back(std::move(flag));
}

const std::vector<ExtraFlag>& extraFlags() {
    // This is the live list, not a copy, so later additions and clearing show through it.
    return registry();
}
void clearExtraFlags() {
    registry().clear();
}

CommandLineResult parseCommandLine(int argc, const char* const* argv) {
    return parseCommandLine(argc, argv, registry());
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    // The parser skips index 0 as the program name, so a filler goes there. The pointers refer to
    // the strings in args, which outlive the call.
    std::vector<const char*> argv{"nightwave"};
    for (auto& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), registry());
}

CommandLineResult parseCommandLine(int argc, const char* const* argv, const std::vector<ExtraFlag>& extras) {
    EngineConfig config;
    bool screenshotAtGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Needs two dashes and at least one more character, so a bare -- and a short form such as
        // -h are refused.
        if (arg.size() < 3 || arg.substr(0, 2) != "--")
            return fail("unexpected argument '" + std::string(arg) + "'");
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Splits at the first equals sign only: --data-dir=/tmp/a=b gives the name --data-dir and
        // the value /tmp/a=b.
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto nextValue = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            // Moves the main loop's index, so the value is not read again as a flag. The argument
            // is taken as it stands, even if it begins with dashes.
            if (i + 1 < argc) return std::string_view(argv[++i]);
            return std::nullopt;
        };

        const FlagDef* def = nullptr;
        // The engine's table is searched first, so an extra flag with the same name as an engine
        // flag is not reached.
        for (auto& f : engineFlags())
            if (name == f.name) def = &f;
        if (def) {
            std::string_view value;
            if (def->valueName) {
                auto v = nextValue();
                if (!v) return fail(std::string(name) + " needs a value (" + def->valueName + ")");
                value = *v;
            } else if (inlineValue) {
                return fail(std::string(name) + " takes no value");
            }
            // For --frames 0 the message reads: bad value for --frames: '0' (expected a whole
            // number of at least 1) (see --help).
            if (auto err = def->set(config, value))
                return fail("bad value for " + std::string(name) + ": '" + std::string(value) +
                            "' (expected " + *err + ")");
            // Remembered for the check after the loop, so the two screenshot flags may come in
            // either order.
            if (name == "--screenshot-at") screenshotAtGiven = true;
            continue;
        }

        const ExtraFlag* extra = nullptr;
        for (auto& f : extras)
            if (name == f.name) extra = &f;
        if (!extra) return fail("unknown flag " + std::string(name));
        ExtraOption opt{std::string(name), std::nullopt};
        switch (extra->value) {
        case ExtraFlag::Value::None:
            if (inlineValue) return fail(std::string(name) + " takes no value");
            break;
        case ExtraFlag::Value::Required: {
            auto v = nextValue();
            // An empty value counts as missing here.
            if (!v || v->empty())
                return fail(std::string(name) + " needs a value (" +
                            (extra->valueName.empty() ? "VALUE" : extra->valueName) + ")");
            opt.value = std::string(*v);
            break;
        }
        case ExtraFlag::Value::Optional:
            // An inline value is kept even when empty. Otherwise the next argument is taken unless
            // it starts with two dashes, in which case it is left for the loop as a flag of its
            // own and the option has no value.
            if (inlineValue)
                opt.value = std::string(*inlineValue);
            else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                opt.value = std::string(argv[++i]);
            break;
        }
        // Repeated flags are all kept, in the order given.
        config.extras.push_back(std::move(opt));
    }
    if (screenshotAtGiven && config.screenshot.empty())
        return fail("--screenshot-at needs --screenshot FILE");
    return config;
}

std::string helpText(std::string_view program) {
    std::string out = "usage: " + std::string(program) + " [flags]\n\nflags:\n";
    auto line = [&](const std::string& left, const std::string& help) {
        std::string l = "  " + left;
        // Help starts at column 28: the 12 characters of "  --frames N" get 16 spaces. A longer
        // left part gets two spaces and pushes its help to the right.
        if (l.size() < 28)
            l.append(28 - l.size(), ' ');
        else
            l += "  ";
        out += l + help + "\n";
    };
    for (auto& f : engineFlags())
        line(std::string(f.name) + (f.valueName ? std::string(" ") + f.valueName : ""), f.help);
    // Reads the shared registry, so flags passed only to the three-argument parseCommandLine() do
    // not show up here.
    for (auto& f : registry()) {
        std::string left = f.name;
        std::string v = f.valueName.empty() ? "VALUE" : f.valueName;
        if (f.value == ExtraFlag::Value::Required)
            left += " " + v;
        else if (f.value == ExtraFlag::Value::Optional)
            left += " [" + v + "]";
        line(left, f.help);
    }
    return out;
}

} // namespace plat
