// Headless frames are drawn only when their picture is read; whether they were drawn changes
// nothing in the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/app/App.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

using namespace plat;

namespace {

// Point filtering keeps the texture's exact colour when it is drawn, so tests can compare pixels
// without a tolerance.
TexturePtr pointTexture(Color32 c) {
    auto t = Texture::solid(40, 40, c, "box");
    t->filter = FilterMode::Point;
    return t;
}

// 100 screen pixels per world unit at 1024x576.
Camera* makeCamera(World& w) {
    SceneObject* o = w.createObject("MainCamera");
    o->transform().setPosition({0, 0, -10});
    auto* c = o->addComponent<Camera>();
    // Half the height of the view in world units: 576 pixels / 100 per unit / 2 = 2.88.
    c->orthographicSize = 2.88f;
    c->backgroundColor = {0, 0, 0, 1};
    return c;
}

// Walks at random and says where it is now and then.
struct Wanderer : Component {
    // Takes two numbers from the engine's shared random source in each frame. If drawing a frame
    // used that source as well, the positions of the two runs would drift apart. The braces fix
    // the order of the two calls, so x always gets the first number.
    void onUpdate() override {
        IRandom& r = Engine::get().random();
        Vec3 p = transform().position();
        transform().setPosition({p.x + r.range(-0.05f, 0.05f), p.y + r.range(-0.05f, 0.05f), 0});
        // Logs the position from before this frame's move, every 30th frame, so that the logs of
        // the runs can be compared too.
        if (Engine::get().frameCount() % 30 == 0) Log::info("{} at {:.4f} {:.4f}", object().name(), p.x, p.y);
    }
};

// What is left of a run once its engine is gone: everything that must not depend on whether frames
// were drawn, plus the count that must.
struct RunState {
    std::vector<Vec3> positions;
    std::vector<Vec2> particles;
    // One more random number, taken after the last frame. It matches between runs only if both
    // used up equally many before it.
    float nextRandom = 0;
    std::vector<std::string> log;
    TexturePtr picture; // read after the run
    uint64_t framesDrawn = 0;
};

// Runs a fixed scene for 90 frames with a fixed seed and time step, so that reading the screen in
// each frame is the only difference between two runs.
RunState runScene(bool readEveryFrame) {
    nwtest::TempDir data;
    LogCapture log;
    EngineConfig cfg;
    cfg.headless = true;
    cfg.noAudio = true;
    cfg.seed = 7;
    cfg.dataDir = data.str();
    RunState out;
    {
        Engine e(cfg);
        Renderer& r = e.service<Renderer>();
        makeCamera(e.world());
        for (int i = 0; i < 12; ++i) {
            SceneObject* o = e.world().createObject("w" + std::to_string(i));
            // Lays the 12 objects out in three rows of four around the centre: number 5 gets x = 5
            // % 4 - 1.5 = -0.5 and y = 5 / 4 - 1 = 0.
            o->transform().setPosition({static_cast<float>(i % 4) - 1.5f, static_cast<float>(i / 4) - 1, 0});
            o->addComponent<SpriteRenderer>()->setSprite(
                Sprite::fromTexture(pointTexture({200, 40, 40, 255})));
            o->addComponent<Wanderer>();
        }
        auto* ps = e.world().createObject("fx")->addComponent<ParticleSystem>();
        ps->rateOverTime = 20;
        ps->startSpeed = 1;
        e.world().createObject("label")->addComponent<TextMesh>()->text = "score 12";
        std::vector<TexturePtr> captures;
        // Reading the screen at the end of each frame is what forces the frame to be drawn.
        if (readEveryFrame)
            e.addPhaseHook(Phase::EndOfFrame, [&] { captures.push_back(ScreenCapture::capture()); });
        for (int f = 0; f < 90; ++f)
            e.frame(1.0 / 60.0);
        // Must come before readScreen below, which draws the held-back last frame and would raise
        // the count of the undrawn run to 1.
        out.framesDrawn = r.framesRendered();
        for (size_t i = 0; i < e.world().activeScene().rootCount(); ++i)
            out.positions.push_back(e.world().activeScene().root(i)->transform().position());
        for (const Particle& p : ps->particles())
            out.particles.push_back(p.position);
        out.nextRandom = e.random().value();
        out.picture = r.video().readScreen();
    }
    // Taken after the engine has been destroyed, so messages from its shutdown are compared as
    // well.
    out.log = log.texts();
    return out;
}

} // namespace

TEST(FrameDrawingTest, RunsWithAndWithoutDrawingEndInTheSameState) {
    RunState drawn = runScene(true);
    RunState undrawn = runScene(false);
    EXPECT_EQ(drawn.framesDrawn, 90u);
    EXPECT_EQ(undrawn.framesDrawn, 0u);
    // The camera, 12 wanderers, the particle object and the label make 15 root objects.
    ASSERT_EQ(drawn.positions.size(), 15u);
    for (size_t i = 0; i < drawn.positions.size(); ++i) {
        // Compared exactly, without a tolerance: the same steps with the same random numbers must
        // give the same bits.
        EXPECT_EQ(drawn.positions[i].x, undrawn.positions[i].x) << i;
        EXPECT_EQ(drawn.positions[i].y, undrawn.positions[i].y) << i;
    }
    // Without this, two empty particle lists would count as equal and prove nothing.
    ASSERT_FALSE(drawn.particles.empty());
    ASSERT_EQ(drawn.particles.size(), undrawn.particles.size());
    for (size_t i = 0; i < drawn.particles.size(); ++i) {
        EXPECT_EQ(drawn.particles[i].x, undrawn.particles[i].x) << i;
        EXPECT_EQ(drawn.particles[i].y, undrawn.particles[i].y) << i;
    }
    EXPECT_EQ(drawn.nextRandom, undrawn.nextRandom);
    EXPECT_FALSE(drawn.log.empty());
    EXPECT_EQ(drawn.log, undrawn.log);
    // The held-back last frame, drawn when read, is the picture the drawn run showed.
    ASSERT_TRUE(drawn.picture && undrawn.picture);
    EXPECT_EQ(drawn.picture->pixels(), undrawn.picture->pixels());
}

class HeldBackFrameTest : public nwtest::EngineFixture {};

TEST_F(HeldBackFrameTest, AReadDrawsTheLastFrameOnceAndOnlyWhenAsked) {
    Renderer& r = engine().service<Renderer>();
    makeCamera(world());
    SceneObject* box = world().createObject("box");
    box->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(pointTexture({0, 255, 0, 255})));
    step(3);
    EXPECT_EQ(r.framesRendered(), 0u);
    box->transform().setPosition({1, 0, 0}); // after the frame: not in its picture
    // Pixel (512, 288) is the centre of the screen, world position 0, where the box stood during
    // the last frame.
    EXPECT_EQ(r.video().readScreen()->pixel(512, 288), (Color32{0, 255, 0, 255}));
    // One unit to the right is 100 pixels, 512 + 100 = 612. The box is there by now, but the
    // held-back frame must show the scene as it was when the frame ran.
    EXPECT_EQ(r.video().readScreen()->pixel(612, 288), (Color32{0, 0, 0, 255}));
    // Two reads, one drawing: the second read uses the picture made by the first.
    EXPECT_EQ(r.framesRendered(), 1u);
    step();
    // After one more frame the move counts, and that frame needs a drawing of its own.
    EXPECT_EQ(r.video().readScreen()->pixel(612, 288), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(r.framesRendered(), 2u);
}

TEST(FrameDrawingAppTest, ScreenshotAtAFrameShowsThatFrameAndDrawsNoOther) {
    struct Stepper : Component {
        // Moves one unit per frame, so the place of the box in the picture tells which frame was
        // drawn: from -3 it reaches 0 after three.
        void onUpdate() override {
            Vec3 p = transform().position();
            transform().setPosition({p.x + 1, p.y, 0});
        }
    };
    nwtest::TempDir dir;
    EngineConfig c;
    c.headless = true;
    c.noAudio = true;
    c.seed = 1;
    c.dataDir = dir.str();
    // The run goes on for three frames after the screenshot, so an extra drawing before or after
    // it would show in the count.
    c.frames = 6;
    c.screenshotAt = 3;
    c.screenshot = (dir.path() / "shot.png").string();
    App app(c);
    uint64_t drawn = 0;
    EXPECT_EQ(app.run([&](Engine& e) {
        Renderer& r = e.service<Renderer>();
        makeCamera(e.world());
        SceneObject* o = e.world().createObject("mover");
        o->transform().setPosition({-3, 0, 0});
        o->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(pointTexture({255, 0, 0, 255})));
        o->addComponent<Stepper>();
        // Overwritten in each frame, so after the run it holds the count from the last one. It is
        // copied out here because the renderer can't be asked once the run is over.
        e.addPhaseHook(Phase::Present, [&] { drawn = r.framesRendered(); });
    }),
              0);
    EXPECT_EQ(drawn, 1u);
    TexturePtr shot = Texture::loadFile(c.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixel(512, 288), (Color32{255, 0, 0, 255})); // at x 0 after frame 3
    // A picture taken one frame too late would show the box here, at x 1.
    EXPECT_EQ(shot->pixel(612, 288), (Color32{0, 0, 0, 255}));
}
