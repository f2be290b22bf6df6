/*
 * Runs the engine with an input script named in its config and checks what a component gets to
 * see, then that unusable scripts are logged and leave the engine running. Each script is written
 * to the data folder and its path stored in the config before the engine is reset, so that the
 * service starts with it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "platform/input/InputService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

// Notes focus changes and input edges in one list, so that their order is checked as well as their
// content.
class FocusProbe : public Component {
  public:
    std::vector<std::string> seen;
    void onAppFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void onUpdate() override {
        Input& in = InputService::get();
        if (in.getKeyDown(Key::Escape)) seen.push_back("esc");
        if (in.pointerDown())
            seen.push_back(::fmt::format("tap {} {}", in.pointerPosition().x, in.pointerPosition().y));
    }
};

class InputServiceTest : public nwtest::EngineFixture {};

TEST_F(InputServiceTest, ScriptFileDrivesUpdatesAndFocusHooks) {
    std::string path = (dataDir.path() / "play.jsonl").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the engine reads it.
    std::ofstream(path) << R"({"frame": 2, "key": 27, "down": true}
{"frame": 2, "key": 27, "down": false}
{"frame": 3, "touch": 0, "phase": "began", "x": 100, "y": 76}
{"frame": 4, "focus": false}
{"frame": 5, "focus": true}
)";
    config.inputFile = path;
    resetEngine();
    auto& svc = engine().service<InputService>();
    EXPECT_TRUE(svc.scripted());
    auto* probe = world().createObject("probe")->addComponent<FocusProbe>();
    step(6);
    // Key 27 goes down and up within frame 2 and still counts as a press. The tap's y of 76 is
    // measured from the top; on a screen 576 high it comes out as 500.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"esc", "tap 100 500", "blur", "focus"}));
}

TEST_F(InputServiceTest, BadScriptIsLoggedAndIgnored) {
    struct Case {
        const char* name;
        const char* file;   // written into the data folder; nullptr: no file
        const char* logged; // after "input script: <path>"
    };
    const Case cases[] = {
        {"bad line", "{\"frame\": 1}\n", ": line 1: no \"key\", \"touch\" or \"focus\""},
        {"not json", "{\"frame\": 1, \"key\": 27, \"down\": true}\nnope\n", ": line 2: not a JSON object"},
        {"missing file", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dataDir.path() / (std::string(c.name) + ".jsonl")).string();
        if (c.file) std::ofstream(path) << c.file;
        config.inputFile = path;
        // Cleared before the reset, as the comparison below expects exactly one error.
        log.clear();
        resetEngine();
        EXPECT_FALSE(engine().service<InputService>().scripted());
        const std::string expected =
            c.file ? "input script: " + path + c.logged : "input script: cannot read " + path;
        EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{expected}));
        step(3); // the engine runs on without a script
    }
}

} // namespace
} // namespace plat
