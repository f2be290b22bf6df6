/*
 * Runs whole headless App instances and checks how a run ends, how frames relate to time, and when
 * scripted input and a window rotation take effect. Each test builds its config with headless()
 * and passes App::run a setup callback that attaches counters or recorders to the engine. These
 * write into locals of the test, which are read once run has returned, so the locals must outlive
 * the run.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "platform/app/App.h"
#include "platform/app/Platform.h"
#include "platform/render/Texture.h"

using namespace plat;

namespace {
EngineConfig headless(const nwtest::TempDir& data) {
    EngineConfig c;
    c.headless = true;
    c.dataDir = data.str();
    c.seed = 1;
    return c;
}
} // namespace

TEST(AppTest, HeadlessRunStopsAfterFramesAndWritesTheLastFrame) {
    nwtest::TempDir dir;
    EngineConfig c = headless(dir);
    c.frames = 5;
    c.screenshot = (dir.path() / "shot.png").string();
    App app(c);
    int64_t frames = 0;
    // Counts through a pointer, so the total outlives the component. n has no default and must be
    // set before the first onUpdate.
    struct Counter : Component {
        int64_t* n;
        void onUpdate() override { ++*n; }
    };
    EXPECT_EQ(app.run([&](Engine& e) { e.world().createObject("c")->addComponent<Counter>()->n = &frames; }),
              0);
    EXPECT_EQ(frames, 5);
    TexturePtr shot = Texture::loadFile(c.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 1024);
    EXPECT_EQ(shot->height(), 576);
}

TEST(AppTest, SecondsAreVirtualInHeadlessRuns) {
    nwtest::TempDir dir;
    EngineConfig c = headless(dir);
    c.seconds = 2;
    App app(c);
    uint64_t frames = 0;
    app.run([&](Engine& e) { e.addPhaseHook(Phase::Update, [&] { ++frames; }); });
    // Two virtual seconds give 120 updates, so a headless frame advances the clock by 1/60 s
    // however long it really takes.
    EXPECT_EQ(frames, 120u);
}

// A run that ends at its frame or time limit quits like any other: the quit hooks run once.
TEST(AppTest, RunsEndingAtTheirLimitRunTheQuitHooksOnce) {
    struct QuitCounter : Component {
        int* n;
        void onAppQuit() override { ++*n; }
    };
    for (bool byFrames : {true, false}) {
        SCOPED_TRACE(byFrames ? "frames" : "seconds");
        nwtest::TempDir dir;
        EngineConfig c = headless(dir);
        // Sets one limit per pass and leaves the other at its default, so each limit has to end
        // the run alone.
        if (byFrames)
            c.frames = 3;
        else
            c.seconds = 0.5;
        int quits = 0;
        EXPECT_EQ(App(c).run([&](Engine& e) {
            e.world().createObject("q")->addComponent<QuitCounter>()->n = &quits;
        }),
                  0);
        EXPECT_EQ(quits, 1);
    }
    // A game that asks to quit hears it once too.
    nwtest::TempDir dir;
    EngineConfig c = headless(dir);
    // The quit request comes in the first update; this limit keeps the run finite should the
    // request have no effect.
    c.frames = 100;
    int quits = 0;
    App(c).run([&](Engine& e) {
        e.world().createObject("q")->addComponent<QuitCounter>()->n = &quits;
        e.addPhaseHook(Phase::Update, [&e] { e.requestQuit(); });
    });
    EXPECT_EQ(quits, 1);
}

TEST(AppTest, ScriptedInputReachesTheGame) {
    nwtest::TempDir dir;
    std::ofstream(dir.path() / "in.jsonl")
        << "{\"frame\":2,\"key\":112,\"down\":true}\n{\"frame\":4,\"key\":112,\"down\":false}\n";
    EngineConfig c = headless(dir);
    c.frames = 6;
    c.inputFile = (dir.path() / "in.jsonl").string();
    App app(c);
    std::vector<int64_t> downFrames;
    app.run([&](Engine& e) {
        e.addPhaseHook(Phase::Update, [&] {
            if (Platform::get().input().getKey(Key::P))
                downFrames.push_back(static_cast<int64_t>(e.frameCount()));
        });
    });
    // An event is visible to the update of its own frame: the press counts from frame 2, the
    // release already in frame 4.
    EXPECT_EQ(downFrames, (std::vector<int64_t>{2, 3}));
}

TEST(AppTest, PortraitWindowRotatesAtTheGivenFrame) {
    nwtest::TempDir dir;
    EngineConfig c = headless(dir);
    c.windowWidth = 576;
    c.windowHeight = 1024;
    c.rotateAtFrame = 3;
    c.frames = 4;
    App app(c);
    std::vector<Orientation> seen;
    app.run([&](Engine& e) {
        e.addPhaseHook(Phase::Update, [&] { seen.push_back(Platform::get().orientation()); });
    });
    // The surface turns at the start of frame 3.
    EXPECT_EQ(seen, (std::vector<Orientation>{Orientation::Portrait, Orientation::Portrait,
                                              Orientation::LandscapeLeft, Orientation::LandscapeLeft}));
}
