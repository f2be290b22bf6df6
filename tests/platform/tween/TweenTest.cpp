/*
 * Tests single tweens by advancing a local TweenManager with chosen time steps and comparing
 * values, callback order and lifetime. A tween reads its start through a getter when it begins,
 * writes through a setter on each update, and leaves the manager when it ends unless auto-kill is
 * off. Most tests animate the fixture's x and use a linear ease or the default OutQuad, so the
 * expected numbers can be worked out by hand. The later tests cover control from within callbacks,
 * punch, shake, paths and killing by target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween/TweenManager.h"

using namespace plat;
using namespace plat::tw;

namespace {

class TweenTest : public ::testing::Test {
  protected:
    std::shared_ptr<Tweener<float>> toX(float end, float duration) {
        // The getter and setter reach x through the fixture, so tweens made here all write the
        // same variable unless a test gives them another one.
        return mgr.to<float>([this] { return x; }, [this](const float& v) { x = v; }, end, duration);
    }
    void step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            mgr.update(dt, dt);
    }

    TweenManager mgr;
    float x = 0;
    std::vector<std::string> log;
};

} // namespace

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    auto t = toX(1, 1);
    EXPECT_EQ(t->easeType(), Ease::OutQuad);
    step(0.25f);
    // OutQuad is 1 - (1 - t)^2, so 0.25 gives 0.4375 and 0.5 gives 0.75.
    EXPECT_FLOAT_EQ(x, 0.4375f);
    step(0.25f);
    EXPECT_FLOAT_EQ(x, 0.75f);
    step(0.5f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(t->isActive());
}

TEST_F(TweenTest, ScaledAndUnscaledClocks) {
    auto scaled = toX(1, 1);
    float y = 0;
    auto real = mgr.to<float>([&] { return y; }, [&](const float& v) { y = v; }, 1, 1);
    // The manager's update takes the scaled delta first and the unscaled one second, and this
    // setting chooses which of them drives the tween. Four updates of 0.25 and 0.125 give 1 s and
    // 0.5 s.
    real->setUpdate(UpdateType::Unscaled);
    scaled->setEase(Ease::Linear);
    real->setEase(Ease::Linear);

    // Time scale 2: the scaled tween finishes in half the real time.
    for (int i = 0; i < 4; ++i)
        mgr.update(0.25f, 0.125f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(scaled->isActive());
    EXPECT_FLOAT_EQ(y, 0.5f);

    // Time scale 0: the scaled clock stands still, real time goes on.
    auto frozen = toX(5, 1);
    bool started = false;
    frozen->onStart([&] { started = true; });
    // A zero scaled delta does not even start the new tween, so onStart stays silent and no start
    // value is captured.
    mgr.update(0, 0.25f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(started);
    EXPECT_FLOAT_EQ(y, 0.75f);
}

TEST_F(TweenTest, DelayCapturesStartWhenItEnds) {
    auto t = toX(10, 1);
    t->setDelay(0.5f).setEase(Ease::Linear);
    int starts = 0;
    t->onStart([&] { ++starts; });
    step(0.25f);
    EXPECT_EQ(x, 0.0f);
    x = 4; // moved during the delay: the tween starts from here
    // Ends the delay exactly, with no time left to move. The tween starts and captures 4, then
    // half of the remaining 6 gives 7 after the next 0.5 s.
    step(0.25f);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(t->startValue(), 4.0f);
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 7.0f);
    step(0.5f);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, CallbackOrderAndCounts) {
    auto t = toX(1, 0.5f);
    t->setLoops(2);
    t->onStart([&] { log.push_back("start"); })
        .onUpdate([&] { log.push_back("update"); })
        .onStepComplete([&] { log.push_back("step"); })
        .onComplete([&] { log.push_back("complete"); })
        .onKill([&] { log.push_back("kill"); });
    // Two plays of 0.5 s take four updates. The first gives start and update, the second step and
    // update, the third update alone, and the fourth the rest.
    step(0.25f, 4);
    // A loop end is reported while the playhead moves, onUpdate once it stands, completion last.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "step", "update", "update", "step", "update",
                                             "complete", "kill"}));
}

TEST_F(TweenTest, RestartLoopsWithOneLargeStep) {
    auto t = toX(2, 1);
    t->setLoops(3).setEase(Ease::Linear);
    int steps = 0, completes = 0;
    t->onStepComplete([&] { ++steps; }).onComplete([&] { ++completes; });
    // Passes one loop end and stops halfway through the second play, where the value is half of 2.
    step(1.5f);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_EQ(t->completedLoops(), 1);
    // Far more time than the remaining 1.5 s. The two open loop ends are still reported one by
    // one, completion comes once, and the surplus is dropped.
    step(10);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, YoyoThousandLoopsDoesNotDrift) {
    x = 1;
    auto t = toX(3, 0.5f);
    t->setLoops(1000, LoopType::Yoyo).setEase(Ease::InOutSine);
    const float dt = 1.0f / 60;
    float lo = x, hi = x;
    int frames = 0;
    // About 30000 frames are needed, so the limit only keeps a tween that never ends from hanging
    // the test.
    while (t->isActive() && frames < 100000) {
        step(dt);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        ++frames;
    }
    EXPECT_EQ(x, 1.0f); // an even number of plays ends where it began
    EXPECT_GE(lo, 1.0f);
    EXPECT_LE(hi, 3.0f);
    // A thousand plays of 0.5 s take 500 s. The tolerance is little more than one frame, so time
    // left over at a loop end must carry into the next play.
    EXPECT_NEAR(frames * dt, 500.0f, 0.02f);

    // Endless yoyo on exact steps: every loop boundary lands on an end exactly.
    x = 1;
    auto endless = toX(3, 0.5f);
    // A loop count of -1 never completes. The 2000 steps make 1000 plays and end at the start
    // value, and two more steps make one further play, which ends at 3.
    endless->setLoops(-1, LoopType::Yoyo);
    step(0.25f, 2 * 1000);
    EXPECT_EQ(x, 1.0f);
    step(0.25f, 2);
    EXPECT_EQ(x, 3.0f);
    EXPECT_TRUE(endless->isPlaying());
}

TEST_F(TweenTest, KillWithAndWithoutComplete) {
    struct Case {
        bool complete;
        float value;
        bool completed;
    };
    // At half time OutQuad stands at 0.75. A plain kill leaves it there, and a completing kill
    // moves it to 1 and reports completion. Both report the kill.
    for (Case c : {Case{false, 0.75f, false}, Case{true, 1.0f, true}}) {
        x = 0;
        bool completed = false, killed = false;
        auto t = toX(1, 1);
        t->onComplete([&] { completed = true; }).onKill([&] { killed = true; });
        step(0.5f);
        t->kill(c.complete);
        EXPECT_FLOAT_EQ(x, c.value);
        EXPECT_EQ(completed, c.completed);
        EXPECT_TRUE(killed);
        EXPECT_FALSE(t->isActive());
        EXPECT_FALSE(t->isPlaying());
        // A further update must not touch the value, as the tween is no longer driven.
        step(0.5f);
        EXPECT_FLOAT_EQ(x, c.value);
    }
    EXPECT_EQ(mgr.count(), 0);
}

TEST_F(TweenTest, KillByTargetAndId) {
    int keyA = 0, keyB = 0;
    float y = 0, z = 0;
    auto a = toX(1, 1);
    a->setTarget(&keyA);
    auto b = mgr.to<float>([&] { return y; }, [&](const float& v) { y = v; }, 1, 1);
    b->setTarget(&keyA);
    auto c = mgr.to<float>([&] { return z; }, [&](const float& v) { z = v; }, 1, 1);
    c->setTarget(&keyB).setId("bar");
    step(0.5f);
    EXPECT_TRUE(mgr.isTweening(&keyA));
    // Kills both tweens tagged with keyA and returns how many there were. The third has another
    // target and keeps running.
    EXPECT_EQ(mgr.killByTarget(&keyA, true), 2);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(mgr.isTweening(&keyA));
    EXPECT_TRUE(mgr.isTweening(&keyB));
    // Kills by id without completing, so z stays where OutQuad left it at half time.
    EXPECT_EQ(mgr.kill("bar"), 1);
    EXPECT_FLOAT_EQ(z, 0.75f);
    EXPECT_EQ(mgr.count(), 0);
}

TEST_F(TweenTest, DeadTargetKillsSilently) {
    bool alive = true;
    int key = 0, callbacks = 0;
    auto t = toX(1, 1);
    t->setTarget(&key, [&] { return alive; });
    t->onComplete([&] { ++callbacks; }).onKill([&] { ++callbacks; }).onUpdate([&] { ++callbacks; });
    step(0.5f);
    // The one call is onUpdate from the first step.
    EXPECT_EQ(callbacks, 1);
    alive = false;
    // The target is found dead before anything is written, so the value stays and none of the
    // three callbacks run.
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(mgr.count(), 0);
}

TEST_F(TweenTest, KeptTweenPausesAtEndAndRestartsFromCapturedStart) {
    auto t = toX(10, 1);
    t->setAutoKill(false).setEase(Ease::Linear);
    int completes = 0;
    t->onComplete([&] { ++completes; });
    step(1);
    EXPECT_EQ(x, 10.0f);
    EXPECT_TRUE(t->isActive());
    EXPECT_TRUE(t->isComplete());
    EXPECT_FALSE(t->isPlaying());
    t->play(); // a finished tween does not play on
    EXPECT_FALSE(t->isPlaying());

    x = 3;
    t->restart();
    EXPECT_EQ(x, 0.0f); // the captured start, not 3
    EXPECT_TRUE(t->isPlaying());
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 5.0f);
    step(0.5f);
    EXPECT_EQ(completes, 2);

    x = 4;
    // Makes the restart read the current value as the start. The end stays at 10, so halfway from
    // 4 is 7.
    t->recaptureStartValue();
    t->restart();
    EXPECT_EQ(x, 4.0f);
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 7.0f);
}

TEST_F(TweenTest, PauseAndPlay) {
    auto t = toX(1, 1);
    t->setEase(Ease::Linear);
    step(0.25f);
    t->pause();
    EXPECT_FALSE(t->isPlaying());
    // Time that passes during a pause is not made up later, so x moves on from 0.25.
    step(0.25f, 4);
    EXPECT_FLOAT_EQ(x, 0.25f);
    t->play();
    step(0.25f);
    EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(TweenTest, RelativeAndFromValues) {
    x = 2;
    auto rel = toX(3, 1);
    // The end becomes the captured start plus 3, which is 5 here, and halfway lies 3.5.
    rel->setRelative().setEase(Ease::Linear);
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 3.5f);
    step(0.5f);
    EXPECT_EQ(x, 5.0f);

    auto from = toX(1, 1);
    // The given start replaces the current value of 5. A quarter of the way from -1 to 1 is -0.5.
    from->setFrom(-1).setEase(Ease::Linear);
    step(0.25f);
    EXPECT_FLOAT_EQ(x, -0.5f);
}

TEST_F(TweenTest, VectorAndColourValues) {
    Vec3 p{1, 2, 3};
    Color c{0, 0, 0, 0};
    auto tp = mgr.to<Vec3>([&] { return p; }, [&](const Vec3& v) { p = v; }, Vec3{3, 2, 1}, 1);
    auto tc = mgr.to<Color>([&] { return c; }, [&](const Color& v) { c = v; }, Color{1, 0.5f, 0, 1}, 1);
    tp->setEase(Ease::Linear);
    tc->setEase(Ease::Linear);
    // Each component moves on its own: 1 to 3, 2 to 2 and 3 to 1 all meet at 2.
    step(0.5f);
    EXPECT_TRUE(approxEqual(p, Vec3{2, 2, 2}));
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    step(0.5f);
    EXPECT_EQ(p, (Vec3{3, 2, 1}));
    EXPECT_EQ(c, (Color{1, 0.5f, 0, 1}));
}

TEST_F(TweenTest, CreationOrderAndTweensMadeDuringUpdate) {
    // Both write x: the later one wins within a frame.
    toX(10, 1)->setFrom(0).setEase(Ease::Linear);
    toX(-10, 1)->setFrom(0).setEase(Ease::Linear);
    step(0.5f);
    EXPECT_FLOAT_EQ(x, -5.0f);
    // Removes both tweens, which would otherwise go on writing x in the part below.
    mgr.clear();

    float y = 0;
    std::shared_ptr<Tweener<float>> later;
    auto first = toX(1, 0.5f);
    first->onComplete([&] {
        // Created while the manager is updating. It must wait for the next update, or it would
        // receive the time of a frame that began before it existed.
        later = mgr.to<float>([&] { return y; }, [&](const float& v) { y = v; }, 1, 1);
        later->setEase(Ease::Linear);
    });
    step(0.5f);
    // Stops the test if the callback never ran, since the pointer is used below.
    ASSERT_TRUE(later);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(later->hasStarted());
    step(0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(TweenTest, ControlFromItsOwnCallbacks) {
    // Restarting from onComplete keeps the tween alive despite autoKill.
    auto t = toX(1, 0.5f);
    int completes = 0;
    t->setEase(Ease::Linear).onComplete([&] {
        if (++completes < 3) t->restart();
    });
    // Each step is one full play. Two restarts from the callback give three completions, and the
    // third lets the tween end.
    step(0.5f, 3);
    EXPECT_EQ(completes, 3);
    EXPECT_FALSE(t->isActive());

    // Killing with complete from onUpdate runs to the end once.
    x = 0;
    int ends = 0;
    auto k = toX(1, 1);
    // The kill comes from inside the tween's own update. The value jumps to its end, and
    // completion is reported once although the update was still in progress.
    k->onUpdate([&] { k->kill(true); }).onComplete([&] { ++ends; });
    step(0.25f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(k->isActive());
    t.reset();
    k.reset();
}

TEST_F(TweenTest, PunchEndsExactlyAtRest) {
    Vec3 p{1, 2, 0};
    auto t = mgr.punch([&] { return p; }, [&](const Vec3& v) { p = v; }, Vec3{0.5f, 0, 0}, 0.5f, 10, 0.5f);
    // max(2, floor(10 * 0.5)) segments: +0.5, -0.25 * 3/4 ... shrinking to the start.
    ASSERT_EQ(t->offsets().size(), 5u);
    EXPECT_FLOAT_EQ(t->offsets()[0].x, 0.5f);
    // Swings back are reduced by the elasticity of 0.5 and by a fade of 3/4, giving -0.1875. The
    // next swing outward is faded to 1/2 but not reduced by elasticity, giving 0.25.
    EXPECT_FLOAT_EQ(t->offsets()[1].x, -0.5f * 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(t->offsets()[2].x, 0.5f * 0.5f);
    // Five segments share 0.5 s, so this reaches the first peak at 1 + 0.5. No later swing may go
    // beyond it.
    step(0.1f);
    EXPECT_TRUE(approxEqual(p, Vec3{1.5f, 2, 0}));
    float maxX = p.x;
    for (int i = 0; i < 50 && t->isActive(); ++i) {
        step(1.0f / 60);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(p, (Vec3{1, 2, 0}));
    EXPECT_LE(maxX, 1.5f);
}

TEST_F(TweenTest, ShakeAnglesAndRest) {
    struct Case {
        int vibrato;
        float duration;
        size_t segments;
    };
    // The segment count is vibrato times duration, rounded down, but at least 2: 20 * 0.3 gives 6,
    // and 1 * 0.5 is raised to 2.
    for (Case c : {Case{20, 0.3f, 6}, Case{1, 0.5f, 2}, Case{10, 1.0f, 10}}) {
        // A random source that always returns the middle of its range: angles 180, 0, 180, ...
        mgr.setRandom([](float lo, float hi) { return (lo + hi) / 2; });
        Vec3 p{0, 0, 5};
        auto t = mgr.shake([&] { return p; }, [&](const Vec3& v) { p = v; }, c.duration, 0.2f, c.vibrato);
        ASSERT_EQ(t->offsets().size(), c.segments);
        EXPECT_TRUE(approxEqual(t->offsets()[0], Vec3{-0.2f, 0, 0}));
        // With two segments the second is already the return to rest, so there is no faded offset
        // to check. With six, the second offset is 0.2 * 4/5 = 0.16.
        if (c.segments > 2) {
            float fade = 0.2f * static_cast<float>(c.segments - 2) / static_cast<float>(c.segments - 1);
            EXPECT_TRUE(approxEqual(t->offsets()[1], Vec3{fade, 0, 0}));
        }
        bool offPlane = false;
        // Up to 200 frames, about 3.3 s, are enough for the longest case of 1 s.
        for (int i = 0; i < 200 && t->isActive(); ++i) {
            step(1.0f / 60);
            offPlane = offPlane || p.z != 5;
        }
        EXPECT_FALSE(t->isActive());
        EXPECT_FALSE(offPlane);
        EXPECT_EQ(p, (Vec3{0, 0, 5}));
    }

    // Each angle is the previous one - 180 +- randomness.
    std::vector<float> draws = {30, 10, -20};
    size_t k = 0;
    // Ignores the requested range and hands out the listed draws in turn, so the angles can be
    // computed by hand.
    mgr.setRandom([&](float, float) { return draws[k++ % draws.size()]; });
    // Fading is off here, so each offset before the last keeps length 1. The last is zero
    // regardless, which brings the shake back to rest.
    auto offsets = shakeOffsets(1, 4, 90, false, [&](float lo, float hi) { return mgr.random(lo, hi); });
    ASSERT_EQ(offsets.size(), 4u);
    // Works out as 30, -140 and -340 degrees.
    const float angles[] = {30, 30 - 180 + 10, 30 - 180 + 10 - 180 - 20};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            approxEqual(offsets[i], Vec3{fcos(angles[i] * Deg2Rad), fsin(angles[i] * Deg2Rad), 0}, 1e-5f));
    EXPECT_EQ(offsets[3], Vec3{});
}

TEST_F(TweenTest, PathAtConstantSpeed) {
    Vec3 p{0, 0, 0};
    // The legs are 1 and 3 units long, so 4 s means one unit per second and the corner is reached
    // after 1 s. Giving each leg equal time would put the point only halfway along the first leg
    // by then.
    auto t = mgr.path([&] { return p; }, [&](const Vec3& v) { p = v; }, {Vec3{1, 0, 0}, Vec3{1, 3, 0}}, 4);
    t->setEase(Ease::Linear);
    step(1);
    EXPECT_TRUE(approxEqual(p, Vec3{1, 0, 0}));
    step(1);
    EXPECT_TRUE(approxEqual(p, Vec3{1, 1, 0}));
    EXPECT_FLOAT_EQ(t->pathLength(), 4.0f);
    step(2);
    EXPECT_EQ(p, (Vec3{1, 3, 0}));
}

// A kill by target meets the tweens tagged with it now, in creation order: a tag given late
// counts, a tag moved away does not, a tween nested in a sequence is the sequence's, and a
// tween that a kill callback starts on the same target is met too.
TEST_F(TweenTest, KillByTargetFollowsTagsAsTheyAreNow) {
    int keyA = 0, keyB = 0;
    std::vector<std::string> order;
    std::shared_ptr<Tweener<float>> spawned;
    auto a = toX(1, 1);
    // A tween has one target at a time, so the second call replaces the first and only keyA
    // counts.
    a->setTarget(&keyB).setTarget(&keyA);
    a->onKill([&] {
        order.push_back("a");
        // Starts a tween on the same target while the kill is still going through the tweens.
        // Being the newest, it is met last.
        spawned = toX(2, 1);
        spawned->setTarget(&keyA).onKill([&] { order.push_back("spawned"); });
    });
    auto moved = toX(1, 1);
    moved->setTarget(&keyA).setTarget(&keyB);
    auto b = toX(1, 1);
    b->setTarget(&keyA).onKill([&] { order.push_back("b"); });
    auto inner = toX(1, 1);
    inner->setTarget(&keyA);
    auto seq = mgr.sequence();
    seq->append(inner);
    step(0.1f);
    // Counts a, b and the spawned tween. The moved one now belongs to keyB, and the nested one is
    // left to its sequence.
    EXPECT_EQ(mgr.killByTarget(&keyA), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "spawned"}));
    EXPECT_TRUE(moved->isActive());
    EXPECT_TRUE(seq->isActive());
    // False even though the nested tween still carries this key, because tweens inside a sequence
    // are not looked at.
    EXPECT_FALSE(mgr.isTweening(&keyA));
    EXPECT_TRUE(mgr.isTweening(&keyB));
    EXPECT_EQ(mgr.killByTarget(&keyA), 0);
    // Only the moved tween is found, as the first one gave up this key before it was killed.
    EXPECT_EQ(mgr.killByTarget(&keyB), 1);
    step(0.1f);
    EXPECT_EQ(mgr.count(), 1); // the sequence
    // A tween let go by the manager can still be tagged.
    moved->setTarget(&keyA);
    EXPECT_FALSE(mgr.isTweening(&keyA));
}
