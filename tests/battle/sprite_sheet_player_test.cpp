// Frame-by-frame sprite sequences: frame clock, loops, chained sequences and their callbacks, and
// their frames on screen through the engine's sprite renderer.
#include <cmath>

#include "EngineFixture.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

// Has a name but no texture; most tests tell frames apart by name alone.
plat::SpritePtr sprite(const std::string& n) {
    auto s = std::make_shared<plat::Sprite>();
    s->name = n;
    return s;
}

// Frames are named by index, so seq("idle", 3) holds idle0, idle1 and idle2; a count of 0 gives an
// empty sequence.
SpriteSheetData seq(const std::string& name, int frames) {
    SpriteSheetData d;
    d.name = name;
    for (int i = 0; i < frames; ++i)
        d.sprites.push_back(sprite(name + std::to_string(i)));
    return d;
}

class SpriteSheetPlayerTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        auto* obj = world().createObject("view");
        // Added before the player, which draws through the renderer on its own object.
        render = obj->addComponent<plat::SpriteRenderer>();
        player = obj->addComponent<SpriteSheetPlayer>();
        player->anims = {seq("idle", 3), seq("run", 2)};
    }
    // An empty string stands for a renderer without a sprite, so the tests need no null check.
    std::string shown() const { return render->sprite() ? render->sprite()->name : ""; }
    plat::SpriteRenderer* render = nullptr;
    SpriteSheetPlayer* player = nullptr;
};

TEST_F(SpriteSheetPlayerTest, ThreeFramesAtTenFpsCompleteOnce) {
    std::vector<std::string> done;
    player->setComplateCallback([&](const std::string& n) { done.push_back(n); });
    player->play("idle", false);
    // Starts with the frame shown by play() itself, before the first tick.
    std::vector<std::string> frames{shown()};
    for (int i = 0; i < 4; ++i) {
        player->tick(0.1f);
        frames.push_back(shown());
    }
    // Each tick of 0.1 is one frame. The third tick ends the sequence and holds the last frame,
    // and the fourth changes nothing and doesn't call back again.
    EXPECT_EQ(frames, (std::vector<std::string>{"idle0", "idle1", "idle2", "idle2", "idle2"}));
    EXPECT_EQ(done, std::vector<std::string>{"idle"});
    EXPECT_FLOAT_EQ(player->getAnimDuration("idle"), 0.3f);
    player->play("idle", false);
    // Playing the name that has just ended is ignored, so currentSprites stays null; stop() is
    // what lets the same name start again.
    EXPECT_EQ(player->currentSprites, nullptr) << "an ended sequence is still current";
    player->stop();
    player->play("idle", false);
    EXPECT_NE(player->currentSprites, nullptr);
}

TEST_F(SpriteSheetPlayerTest, AtMostOneFramePerTick) {
    player->fps = 60;
    player->play("idle", true);
    player->tick(1.0f / 30);
    // At 60 fps a tick of 1/30 s is worth two frames, yet only one is taken: a long tick doesn't
    // skip to idle2.
    EXPECT_EQ(shown(), "idle1");
}

TEST_F(SpriteSheetPlayerTest, ReplayingTheCurrentLoopDoesNotRestart) {
    player->play("idle", true);
    player->tick(0.1f);
    player->play("idle", true);
    // Still at 1: a second play() of the running loop leaves its position alone.
    EXPECT_EQ(player->currentSpriteIdx, 1);
    player->tick(0.1f);
    player->tick(0.1f);
    EXPECT_EQ(shown(), "idle0") << "loops back";
}

TEST_F(SpriteSheetPlayerTest, ChainedSequenceLoopsAfterTheFirst) {
    std::vector<std::string> done;
    player->setComplateCallback([&](const std::string& n) { done.push_back(n); });
    player->play("idle", "run", true);
    // Three ticks use up the three frames of idle, and the third one switches to run.
    for (int i = 0; i < 3; ++i)
        player->tick(0.1f);
    // The callback gets the name of the sequence that follows, not the one that ended, because the
    // switch comes first.
    EXPECT_EQ(done, std::vector<std::string>{"run"});
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(shown(), "run0");
    for (int i = 0; i < 4; ++i)
        player->tick(0.1f);
    // Four ticks over two frames make two full loops, back at the first.
    EXPECT_EQ(shown(), "run0");
}

TEST_F(SpriteSheetPlayerTest, SpeedZeroFreezes) {
    player->play("idle", true);
    player->setAnimSpeed(0);
    for (int i = 0; i < 10; ++i)
        player->tick(0.1f);
    EXPECT_EQ(shown(), "idle0");
}

TEST_F(SpriteSheetPlayerTest, SwitcherShowsValidIndexesOnly) {
    auto* sw = world().createObject("sw")->addComponent<SpriteSwitcher>();
    auto* r = sw->object().addComponent<plat::SpriteRenderer>();
    sw->render = r->refAs<plat::SpriteRenderer>();
    sw->sprites = {sprite("a"), sprite("b")};
    sw->setIndex(1);
    EXPECT_EQ(r->sprite()->name, "b");
    // Two sprites make 1 the last valid index, so 2 is ignored and the old index stays.
    sw->setIndex(2);
    EXPECT_EQ(sw->spriteIndex, 1);
}

TEST_F(SpriteSheetPlayerTest, RatesAndSequencesThatCannotAdvanceHoldTheirFrame) {
    struct Case {
        const char* what;
        int fps;
        int frames;
        float speed;
        const char* shownAfter; // the frame on the renderer after a second of ticks
        float duration;
    };
    // Duration is frames divided by fps (3 / 10 = 0.3) and 0 where the rate isn't positive or
    // there are no frames. Speed plays no part in it, so the negative speed still has 0.3.
    const Case cases[] = {
        {"fps 0", 0, 3, 1, "seq0", 0},
        {"negative fps", -5, 3, 1, "seq0", 0},
        {"empty sequence", 10, 0, 1, "", 0},
        {"empty sequence at fps 0", 0, 0, 1, "", 0},
        {"negative speed", 10, 3, -1, "seq0", 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* obj = world().createObject(c.what);
        auto* r = obj->addComponent<plat::SpriteRenderer>();
        auto* p = obj->addComponent<SpriteSheetPlayer>();
        p->anims = {seq("seq", c.frames)};
        p->fps = c.fps;
        p->setAnimSpeed(c.speed);
        int completions = 0;
        p->setComplateCallback([&](const std::string&) { ++completions; });
        p->play("seq", false);
        EXPECT_EQ(p->currentAnimName, "seq");
        // Ten ticks make one second, more than enough to finish three frames at 10 fps if the
        // clock moved.
        for (int i = 0; i < 10; ++i)
            p->tick(0.1f);
        EXPECT_EQ(r->sprite() ? r->sprite()->name : "", c.shownAfter);
        EXPECT_EQ(p->currentSpriteIdx, 0);
        // Not looping, yet no completion is reported, since a sequence that can't advance doesn't
        // reach its end.
        EXPECT_EQ(completions, 0);
        EXPECT_FLOAT_EQ(p->duration(), c.duration);
        EXPECT_FLOAT_EQ(p->getAnimDuration("seq"), c.duration);
        // Catches a frame time got by dividing by a rate of 0, which would be infinite.
        EXPECT_TRUE(std::isfinite(p->leftTime));
    }
}

// The frames of a looping sequence reach the screen through the engine's renderer as time passes.
TEST_F(SpriteSheetPlayerTest, AnimatedFramesShowOnScreen) {
    engine().service<plat::Renderer>();
    plat::SceneObject* camObj = world().createObject("MainCamera");
    camObj->transform().setPosition({0, 0, -10});
    auto* cam = camObj->addComponent<plat::Camera>();
    cam->orthographicSize = 2.88f; // 100 screen pixels per world unit at 1024x576
    cam->backgroundColor = {0, 0, 0, 1};

    const plat::Color32 colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    SpriteSheetData walk;
    walk.name = "walk";
    for (const auto& c : colours) {
        auto tex = plat::Texture::solid(40, 40, c, "walk");
        // Point filtering keeps the colours unmixed, so the probe can compare them exactly.
        tex->filter = plat::FilterMode::Point;
        walk.sprites.push_back(plat::Sprite::fromTexture(tex));
    }
    plat::SceneObject* view = world().createObject("walker");
    view->transform().setPosition({1, 0.5f, 0});
    view->addComponent<plat::SpriteRenderer>();
    auto* p = view->addComponent<SpriteSheetPlayer>(); // finds the object's renderer
    p->anims = {walk};
    p->play("walk", true);

    // The middle of the sprite: the world point (1, 0.5) is 100 pixels right of and 50 above the
    // centre (512, 288), which is (612, 238).
    auto probe = [&] { return engine().service<plat::Renderer>().video().readScreen()->pixel(612, 238); };
    // Ten frames a second at sixty game frames: probe in the middle of each sprite frame.
    std::vector<plat::Color32> seen;
    // Each sprite lasts 6 game frames. Three steps land in the middle of the first, and steps of 6
    // keep to the middle at 9, 15 and 21, away from the changes where rounding could pick either
    // colour.
    step(3);
    seen.push_back(probe());
    for (int i = 0; i < 3; ++i) {
        step(6);
        seen.push_back(probe());
    }
    // The fourth probe sees the first colour again, which shows the loop.
    EXPECT_EQ(seen, (std::vector<plat::Color32>{colours[0], colours[1], colours[2], colours[0]}));
    // 88 pixels right of the sprite's centre, where only the black background should show.
    EXPECT_EQ(engine().service<plat::Renderer>().video().readScreen()->pixel(700, 238),
              (plat::Color32{0, 0, 0, 255}))
        << "outside the sprite";
}

} // namespace
