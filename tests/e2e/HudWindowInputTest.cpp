// The fixture battle's HUD in a real SDL window, steered by real X input from xdotool: a mouse
// press, a drag past the stick radius and the release, then W, A, S and D held and released. This
// test is its own host (the game has no start-a-battle flag); it runs only under the X server its
// ctest entry starts (NW_HUD_WINDOW set), and skips elsewhere.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../ui/HudHarness.h"
#include "platform/render/Renderer.h"

using V2 = plat::Vec2;

namespace {

struct ScreenSize {
    int w, h;
};

std::string output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 256> buf{};
        while (fgets(buf.data(), buf.size(), p))
            out += buf.data();
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class HudWindowInput : public hudtest::HudTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    void SetUp() override {
        if (!std::getenv("NW_HUD_WINDOW")) GTEST_SKIP() << "runs under its own X server (ctest e2e_hud_window_input)";
        windowW = GetParam().w;
        windowH = GetParam().h;
        config.headless = false;
        config.fixedDt = 1.0f / 60.0f;
        config.windowWidth = windowW;
        config.windowHeight = windowH;
        resetEngine();
        active = true;
        HudTest::SetUp();
    }
    void TearDown() override {
        if (active)
            HudTest::TearDown();
        else
            nwtest::EngineFixture::TearDown();
    }
    bool active = false;
    // Frames with a little wall time between them until `pred` holds (at most 5 s).
    template <class P> bool pump(P pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            bf().frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return pred();
    }
    // A few frames with wall time, for the X events to arrive.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            bf().frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void xdo(const std::string& args) {
        const std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // Window pixels of a point of the stick's own space.
    V2 px(V2 local) { return hud->joystick->localToGlobal(local); }
    std::string at(V2 p) {
        return std::to_string(static_cast<int>(std::lround(p.x))) + " " + std::to_string(static_cast<int>(std::lround(p.y)));
    }
    plat::TexturePtr shoot(const std::string& name) {
        auto shot = engine().service<plat::Renderer>().video().readScreen();
        const char* keep = std::getenv("NW_SHOT_DIR");
        std::filesystem::path dir = keep ? std::filesystem::path(keep) : dataDir.path();
        if (shot) shot->savePng((dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string());
        return shot;
    }
    V2 hero() { return bf().hero()->position(); }
    std::string wid;
};

TEST_P(HudWindowInput, MouseDragAndKeysSteerTheHeroThroughTheRealWindow) {
    GameManager::setBJoyStick(true);
    ASSERT_TRUE(openHud());
    ASSERT_TRUE(pump([&] {
        wid = output("xdotool search --onlyvisible --name Nightwave | head -1");
        return !wid.empty();
    })) << "no window";
    xdo("windowfocus --sync " + wid);
    const float s = root().contentScale();

    // Press, drag 250 units to the right, hold: the stick steers right, the knob stops at 100.
    const V2 start{300, 300};
    // The pointer enters the window first (SDL takes the press once it knows the mouse is in).
    xdo("mousemove --window " + wid + " " + at(px(start)));
    settle();
    xdo("mousedown 1");
    ASSERT_TRUE(pump([] { return JoyStick::activeDir; }))
        << "the press did not reach the stick: window " << wid << " "
        << output("xdotool getwindowgeometry " + wid) << " pointer held "
        << plat::InputService::get().pointerHeld() << " touches " << plat::InputService::get().touchCount()
        << " mouse " << output("xdotool getmouselocation");
    xdo("mousemove --window " + wid + " " + at(px(start + V2{125, 0})));
    xdo("mousemove --window " + wid + " " + at(px(start + V2{250, 0})));
    ASSERT_TRUE(pump([] { return JoyStick::worldDirection.x > 0.99f; }));
    CustomJoyStick& stick = *hud->joystick;
    EXPECT_NEAR(V2::distance(stick.spriteCenter->xy(), stick.spriteBg->xy()), 100, 1.5f);
    const V2 before = hero();
    bf().frames(20);
    EXPECT_GT(hero().x, before.x + 0.1f);
    EXPECT_NEAR(stick.spriteBg->alpha(), 1, 1e-3f);
    // The mid-drag picture: not blank, the ring drawn where the press began, the settings
    // button where the edge rule puts it.
    auto shot = shoot("hud_window_drag");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), windowW);
    const V2 ring = px(start);
    const auto c0 = shot->pixel(static_cast<int>(ring.x), static_cast<int>(ring.y - 76 * s));
    const auto far = shot->pixel(static_cast<int>(ring.x), static_cast<int>(ring.y - 120 * s));
    EXPECT_TRUE(c0.r != far.r || c0.g != far.g || c0.b != far.b) << "the ring's rim";
    const V2 gear = hud->buttonSetting->guiNode()->localToGlobal({0, 0});
    const float offX = (root().width() - 1024) / 2, offY = (std::min(root().height(), 648.0f) - 576) / 2;
    EXPECT_NEAR(gear.x, (950 + (root().width() - 1024) / 2 + offX) * s, 1.0f);
    EXPECT_NEAR(gear.y, (10 + (root().height() - 576) / 2 - offY) * s, 1.0f);
    xdo("mouseup 1");
    ASSERT_TRUE(pump([] { return !JoyStick::activeDir; }));

    // Keys held and released.
    struct Key {
        const char* name;
        V2 dir;
    };
    for (Key k : {Key{"w", {0, 1}}, Key{"a", {-1, 0}}, Key{"s", {0, -1}}, Key{"d", {1, 0}}}) {
        SCOPED_TRACE(k.name);
        xdo(std::string("keydown --window ") + wid + " " + k.name);
        ASSERT_TRUE(pump([&] {
            return JoyStick::activeDir && std::fabs(JoyStick::worldDirection.x - k.dir.x) < 1e-3f &&
                   std::fabs(JoyStick::worldDirection.y - k.dir.y) < 1e-3f;
        }));
        const V2 a = hero();
        bf().frames(20);
        const V2 moved = hero() - a;
        EXPECT_GT(moved.x * k.dir.x + moved.y * k.dir.y, 0.1f);
        xdo(std::string("keyup --window ") + wid + " " + k.name);
        ASSERT_TRUE(pump([] { return !JoyStick::activeDir; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudWindowInput, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
