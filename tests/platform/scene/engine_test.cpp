/*
 * Drives a whole Engine frame by frame and checks what a frame adds up to: time and frame count,
 * resuming a component's routine, quit hooks and the order of phases. Each test builds its own
 * Engine, and frames get fixed time steps, so the results do not depend on the clock. Components
 * record what happened to them, and the test reads that after the frames.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"

using namespace plat;

namespace {
struct Guard {
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    ~Guard() { --*alive; }
};

struct Waiter : Component {
    int64_t resumedAt = -1;
    int alive = 0;
    void onCreated() override { startRoutine(run()); }
    Routine run() {
        Guard g(&alive);
        co_await wait::seconds(0.1);
        resumedAt = static_cast<int64_t>(Engine::get().frameCount());
        // Keeps the routine suspended past the six frames, so g is still alive when the object is
        // deactivated.
        co_await wait::seconds(100);
    }
};
} // namespace

TEST(EngineTest, FramesAdvanceTimeDeterministically) {
    Engine engine;
    for (int i = 0; i < 60; ++i)
        engine.frame(1.0 / 60.0);
    EXPECT_EQ(engine.frameCount(), 60u);
    EXPECT_EQ(engine.time().frameCount(), 60);
    EXPECT_NEAR(engine.time().timeD(), 1.0, 1e-6);
}

TEST(EngineTest, ComponentRoutineResumesOnFrameSixAndEndsWithDeactivation) {
    Engine engine;
    SceneObject* o = engine.world().createObject("w");
    auto* w = o->addComponent<Waiter>();
    // Started before the first frame: 0.1 s has passed when frame 6 runs the routines.
    for (int i = 0; i < 6; ++i)
        engine.frame(1.0f / 60.0f);
    EXPECT_EQ(w->resumedAt, 6);
    EXPECT_EQ(w->alive, 1);
    o->setActive(false);
    // No frame runs in between: deactivation itself destroys the suspended routine, and ~Guard
    // takes alive from 1 to 0.
    EXPECT_EQ(w->alive, 0);
}

TEST(EngineTest, QuitHooksRunOnceAtFrameEnd) {
    struct Quitter : Component {
        int quits = 0;
        void onAppQuit() override { ++quits; }
    };
    Engine engine;
    auto* q = engine.world().createObject("q")->addComponent<Quitter>();
    engine.requestQuit();
    engine.frame(1.0 / 60.0);
    engine.frame(1.0 / 60.0);
    EXPECT_EQ(q->quits, 1);
}

TEST(EngineTest, PhaseHooksRunInPhaseOrder) {
    Engine engine;
    std::vector<int> order;
    engine.addPhaseHook(Phase::Tweens, [&] { order.push_back(12); });
    engine.addPhaseHook(Phase::Physics, [&] { order.push_back(5); });
    // -1 puts this hook ahead of the one added before it in the same phase, so 4 precedes 5.
    engine.addPhaseHook(
        Phase::Physics, [&] { order.push_back(4); }, -1);
    engine.addPhaseHook(Phase::Present, [&] { order.push_back(18); });
    engine.frame(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<int>{4, 5, 12, 18}));
}
