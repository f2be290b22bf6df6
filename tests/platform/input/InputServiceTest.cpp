#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "platform/input/InputService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

class FocusProbe : public Component {
public:
    std::vector<std::string> seen;
    void onAppFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void onUpdate() override {
        Input& in = InputService::get();
        if (in.getKeyDown(Key::Escape)) seen.push_back("esc");
        if (in.pointerDown()) seen.push_back(::fmt::format("tap {} {}", in.pointerPosition().x, in.pointerPosition().y));
    }
};

class InputServiceTest : public nwtest::EngineFixture {};

TEST_F(InputServiceTest, ScriptFileDrivesUpdatesAndFocusHooks) {
    std::string path = (dataDir.path() / "play.jsonl").string();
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
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"esc", "tap 100 500", "blur", "focus"}));
}

TEST_F(InputServiceTest, BadScriptIsLoggedAndIgnored) {
    std::string path = (dataDir.path() / "bad.jsonl").string();
    std::ofstream(path) << "{\"frame\": 1}\n";
    config.inputFile = path;
    resetEngine();
    EXPECT_FALSE(engine().service<InputService>().scripted());
    step();
}

} // namespace
} // namespace plat
