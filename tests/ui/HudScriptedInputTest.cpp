// The HUD driven only by scripted input (the --input path): touches on the stick and W, A, S, D.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "HudHarness.h"
#include "platform/input/Input.h"
#include "platform/time/Random.h"

using V2 = plat::Vec2;

namespace {

// Holds its own battle fixture so that one test can boot several times, each time on a fresh
// engine, and compare the runs. A test calls boot, then script, then steps frames through bf.
class HudScriptedInput : public nwtest::EngineFixture {
  protected:
    // The HUD and the battle go first, while the engine they run on still exists.
    void TearDown() override {
        shutdown();
        EngineFixture::TearDown();
    }
    // A fresh engine seeded with `seed`, the battle fixture and the UI, and the fixture's battle
    // opened behind the HUD.
    bool boot(uint64_t seed) {
        // On a second boot the last HUD and battle are still alive and bound to the old engine, so
        // they must go before it is replaced.
        shutdown();
        resetEngine();
        // Seeded before the battle fixture is made, so that whatever setup and preload draw from
        // the engine's random already follows the seed.
        engine().setRandom(std::make_unique<plat::Random>(seed));
        bf = std::make_unique<nwtest::BattleFixture>(engine());
        if (!bf->setUp()) return false;
        engine().service<plat::Renderer>();
        auto& ui = engine().service<plat::ui::UiSystem>();
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::reset();
        Director::init();
        RegisterFui::registerClass();
        // Class-wide state outlives both the panel and the engine (PanelGame::gameTime keeps the
        // last second shown), so it is cleared for each run to start alike.
        PanelGame::resetClassState();
        JoyStick::reset();
        GameManager::setBJoyStick(true);
        if (!bf->create(nwtest::kBattleMap, nwtest::kBattleHero) || !bf->preload()) return false;
        hud = Director::openPanel<PanelGame>();
        return bf->framesUntil([&] { return hud->isLoaded() && GameManager::isStart; });
    }
    // Works from any stage, including a boot that failed half way or never ran: hud and bf are
    // checked for null, and both are reset, so a second call is harmless.
    void shutdown() {
        if (hud && !hud->isDisposed()) hud->close(true);
        hud.reset();
        Director::disposeAllPanel();
        Director::reset();
        if (bf) bf->endBattle();
        bf.reset();
    }
    // Lines at frames counted from now.
    void script(const std::vector<std::string>& lines) {
        // Booting has already used up frames, so script lines count from the current one.
        const int64_t f0 = static_cast<int64_t>(engine().frameCount());
        std::string text;
        for (const std::string& l : lines) {
            // "{+N,...}" -> "{\"frame\": f0+N, ...}"
            const size_t comma = l.find(',');
            // Skips the two characters "{+" and reads up to the comma: "{+12, ..." has its comma
            // at 4, so substr(2, 2) gives 12, and with f0 = 100 the line is sent as frame 112.
            const int64_t n = std::stoll(l.substr(2, comma - 2));
            text += "{\"frame\": " + std::to_string(f0 + n) + l.substr(comma) + "\n";
        }
        std::string error;
        auto s = plat::InputScript::parse(text, &error);
        ASSERT_TRUE(s) << error;
        engine().service<plat::InputService>().setScript(std::move(s));
    }
    // The touch id is always 1, so the lines of one script describe a single finger.
    static std::string touch(int frame, const char* phase, float x, float y) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "{+%d, \"touch\": 1, \"phase\": \"%s\", \"x\": %.1f, \"y\": %.1f}", frame, phase,
                      static_cast<double>(x), static_cast<double>(y));
        return buf;
    }
    static std::string key(int frame, plat::Key k, bool down) {
        return "{+" + std::to_string(frame) + ", \"key\": " + std::to_string(static_cast<int>(k)) +
               ", \"down\": " + (down ? "true" : "false") + "}";
    }
    V2 heroPos() { return bf->hero()->position(); }

    std::unique_ptr<nwtest::BattleFixture> bf;
    std::shared_ptr<PanelGame> hud;
};

// Hero speed (units per second) over frames 20..50 of a drag of `push` units to the right.
TEST_F(HudScriptedInput, TheHeroFollowsTheDragAtOneSpeedAndTheKnobStopsAtTheRadius) {
    struct Run {
        float push;
        float knob; // knob distance from the ring
    };
    std::vector<float> speeds;
    // A push of 10 lies within the stick's radius and leaves the knob 10 away; a push of 250 is
    // held at 100. Both must move the hero at the same speed.
    for (Run r : {Run{10, 10}, Run{250, 100}}) {
        SCOPED_TRACE(r.push);
        ASSERT_TRUE(boot(7));
        script({touch(1, "began", 300, 300), touch(2, "moved", 300 + r.push, 300), touch(80, "ended", 300 + r.push, 300)});
        bf->frames(3);
        CustomJoyStick& s = *hud->joystick;
        EXPECT_TRUE(JoyStick::activeDir);
        EXPECT_NEAR(V2::distance(s.spriteCenter->xy(), s.spriteBg->xy()), r.knob, 0.01f);
        bf->frames(3); // 0.1 s after the touch began
        EXPECT_NEAR(s.spriteBg->alpha(), 1.0f, 1e-4f);
        EXPECT_NEAR(s.spriteCenter->alpha(), 1.0f, 1e-4f);
        // 3 + 3 + 14 frames make 20, past the start of the drag; the next 30 frames are the
        // measured stretch.
        bf->frames(14);
        const V2 a = heroPos();
        bf->frames(30);
        const V2 b = heroPos();
        EXPECT_GT(b.x - a.x, 0.1f);
        EXPECT_NEAR(b.y, a.y, 1e-3f);
        // 30 frames at 60 per second last 0.5 s.
        speeds.push_back((b.x - a.x) / 0.5f);
        // Reaches frame 90, past the touch's end at frame 80; the 10 frames after that let the
        // ring fade out.
        bf->frames(40);
        EXPECT_FALSE(JoyStick::activeDir);
        bf->frames(10);
        EXPECT_NEAR(s.spriteBg->alpha(), 0.0f, 1e-4f);
    }
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_NEAR(speeds[0], speeds[1], 1e-3f);
}

TEST_F(HudScriptedInput, WMovesTheHeroUpTheScreen) {
    ASSERT_TRUE(boot(7));
    script({key(1, plat::Key::W, true), key(40, plat::Key::W, false)});
    const V2 a = heroPos();
    bf->frames(30);
    // World y grows up the screen, while touch and window pixels grow downwards.
    EXPECT_GT(heroPos().y, a.y + 0.1f);
    EXPECT_NEAR(heroPos().x, a.x, 1e-3f);
    EXPECT_TRUE(JoyStick::activeDir);
    // Frame 50, after the key's release at frame 40.
    bf->frames(20);
    EXPECT_FALSE(JoyStick::activeDir);
}

TEST_F(HudScriptedInput, TheSameScriptGivesTheSameRunFrameByFrame) {
    auto run = [&] {
        std::vector<std::string> trace;
        if (!boot(11)) {
            ADD_FAILURE() << "the battle did not start";
            return trace;
        }
        // A drag right and up, then left and down, then A with S, and S alone from frame 120 to
        // 130. The 160 frames run past the last event, so the standstill is compared too.
        script({touch(2, "began", 500, 300), touch(5, "moved", 560, 260), touch(40, "moved", 420, 330),
                touch(70, "ended", 420, 330), key(80, plat::Key::A, true), key(81, plat::Key::S, true),
                key(120, plat::Key::A, false), key(130, plat::Key::S, false)});
        for (int i = 0; i < 160; ++i) {
            bf->frames(1);
            char buf[160];
            const V2 p = heroPos();
            // Positions are compared to four decimals, along with the clock text and the coin
            // count, or -2 when there is no coin bar.
            std::snprintf(buf, sizeof buf, "%.4f,%.4f|%s|%d", static_cast<double>(p.x), static_cast<double>(p.y),
                          hud->textGameTime->text().c_str(), hud->comBarCoin ? hud->comBarCoin->intValue() : -2);
            trace.push_back(buf);
        }
        return trace;
    };
    const auto first = run();
    const auto second = run();
    // Two failed boots would give equal empty traces, so the length is checked before the
    // comparison.
    ASSERT_EQ(first.size(), 160u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back()); // the hero did move
}

} // namespace
