/*
 * Builds sequences from named float tweens and marker callbacks, advances them through a
 * TweenManager, and checks the values and the order of events. Each event is stored with the
 * number of the frame in which it fired, so the tests can check timing as well as order. Once a
 * tween is placed in a sequence, the sequence drives it and the manager counts only the sequence.
 * The cases cover placement, loops, replay, delay, killing, dead targets and nesting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/tween/TweenManager.h"

using namespace plat;
using namespace plat::tw;

namespace {

class SequenceTest : public ::testing::Test {
  protected:
    std::shared_ptr<Tweener<float>> tweenOf(const std::string& name, float end, float duration) {
        // Looking the name up creates a zero entry if there is none. Map nodes do not move when
        // others are added, so the pointer stays valid until values is cleared, which is allowed
        // only after the tweens using it have ended. Two tweens with one name share one value.
        float* v = &values[name];
        auto t = mgr.to<float>([v] { return *v; }, [v](const float& x) { *v = x; }, end, duration);
        t->setEase(Ease::Linear);
        t->onStart([this, name] { events.push_back({"start " + name, frame}); });
        t->onComplete([this, name] { events.push_back({"done " + name, frame}); });
        return t;
    }
    Callback mark(const std::string& name) {
        // The name is copied, while the frame number is read through this when the callback fires.
        return [this, name] { events.push_back({name, frame}); };
    }
    void step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Counted before the update, so events from the first update carry frame 1.
            ++frame;
            mgr.update(dt, dt);
        }
    }
    long countOf(const std::string& name) const {
        return std::count_if(events.begin(), events.end(), [&](auto& e) { return e.first == name; });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& e : events)
            out.push_back(e.first);
        return out;
    }

    // A timeline with every kind of placement. Starts: A 0, B 0 (join), interval to 1.5, C 1.5,
    // E 1.5 (join), D 0.25 (insert), F 0.25 (join after the insert); callbacks at 0, 1 and 2.5.
    std::shared_ptr<Sequence> buildTimeline() {
        auto s = mgr.sequence();
        s->append(tweenOf("A", 1, 1));
        s->join(tweenOf("B", 1, 0.5f));
        // A ends at 1 and B at 0.5, so the interval extends the end from 1 to 1.5, where the next
        // append goes.
        s->appendInterval(0.5f);
        s->append(tweenOf("C", 1, 1));
        s->join(tweenOf("E", 1, 0.5f));
        // An insert that ends at 0.75 leaves the sequence end at 2.5, but it does become the
        // placement that the next join lines up with.
        s->insert(0.25f, tweenOf("D", 1, 0.5f));
        s->join(tweenOf("F", 1, 0.25f));
        s->appendCallback(mark("cb end"));
        s->insertCallback(1, mark("cb one"));
        s->insertCallback(0, mark("cb zero"));
        return s;
    }

    TweenManager mgr;
    std::map<std::string, float> values;
    std::vector<std::pair<std::string, int>> events;
    int frame = 0;
};

struct Placement {
    const char* name;
    float start, duration;
};
// Must agree with buildTimeline, since the expected values are computed from these starts and
// durations.
const Placement kTimeline[] = {{"A", 0, 1},       {"B", 0, 0.5f},     {"C", 1.5f, 1},
                               {"E", 1.5f, 0.5f}, {"D", 0.25f, 0.5f}, {"F", 0.25f, 0.25f}};

} // namespace

TEST_F(SequenceTest, PlacementTable) {
    auto s = buildTimeline();
    EXPECT_FLOAT_EQ(s->duration(), 2.5f);
    for (int k = 1; k <= 20; ++k) {
        // An eighth of a second is exact in binary, so twenty steps reach 2.5 s without rounding
        // error.
        step(0.125f);
        const float t = 0.125f * static_cast<float>(k);
        for (const Placement& p : kTimeline) {
            // Before its start a tween leaves the value at 0 and after its end it holds 1. C at t
            // = 2 gives (2 - 1.5) / 1 = 0.5.
            float expected = std::clamp((t - p.start) / p.duration, 0.0f, 1.0f);
            EXPECT_FLOAT_EQ(values[p.name], expected) << p.name << " at " << t;
        }
    }
    EXPECT_FALSE(s->isActive());
}

TEST_F(SequenceTest, EventsComeInTimeOrderOnTheirFrames) {
    // A time divided by 0.125 gives the frame: D starts at 0.25 on frame 2, and C at 1.5 on frame
    // 12. At 1 s the end of A is reported before the callback placed there.
    const std::vector<std::pair<std::string, int>> expected = {
        {"start A", 1},  {"start B", 1},  {"cb zero", 1}, {"start D", 2}, {"start F", 2},
        {"done B", 4},   {"done F", 4},   {"done D", 6},  {"done A", 8},  {"cb one", 8},
        {"start C", 12}, {"start E", 12}, {"done E", 16}, {"done C", 20}, {"cb end", 20},
    };
    // Frames of 0.125 s: each event on the frame whose end reaches it.
    buildTimeline();
    // One frame more than the timeline needs, to show that nothing fires after the end.
    step(0.125f, 21);
    EXPECT_EQ(events, expected);

    // One large step crosses everything, still in time order.
    events.clear();
    // The first timeline has finished by now, so no live tween still points into the map.
    values.clear();
    frame = 0;
    buildTimeline();
    step(10);
    std::vector<std::string> order;
    for (auto& e : expected)
        order.push_back(e.first);
    // All events now fall in a single frame, so only their names are compared.
    EXPECT_EQ(names(), order);
    for (const Placement& p : kTimeline)
        EXPECT_EQ(values[p.name], 1.0f) << p.name;
}

TEST_F(SequenceTest, NestedTweenCapturesWhenThePlayheadEnters) {
    float x = 0;
    auto s = mgr.sequence();
    auto first = mgr.to<float>([&] { return x; }, [&](const float& v) { x = v; }, 5, 1);
    auto second = mgr.to<float>([&] { return x; }, [&](const float& v) { x = v; }, 10, 1);
    first->setEase(Ease::Linear);
    second->setEase(Ease::Linear);
    s->append(first).append(second);
    EXPECT_EQ(mgr.count(), 1); // the nested ones belong to the sequence
    step(0.5f);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FALSE(second->hasStarted());
    // This step crosses the boundary at 1 s. The first tween must land on 5 before the second
    // reads its start, or the second would begin at 2.5. Half of the way from 5 to 10 is then 7.5.
    step(1);
    EXPECT_EQ(second->startValue(), 5.0f);
    EXPECT_FLOAT_EQ(x, 7.5f);
    step(1);
    EXPECT_EQ(x, 10.0f);
}

TEST_F(SequenceTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        float at15, atEnd;
        int zeroCallbacks;
    };
    // At 1.5 s both types are halfway through the second play, one rising and one falling, so the
    // value is 0.5 either way. They differ at the end. Restart passes time 0 twice, while yoyo
    // comes back to 0 only as it finishes and does not fire the callback again.
    for (Case c : {Case{LoopType::Restart, 0.5f, 1, 2}, Case{LoopType::Yoyo, 0.5f, 0, 1}}) {
        values.clear();
        events.clear();
        auto s = mgr.sequence();
        s->append(tweenOf("A", 1, 1));
        s->insertCallback(0, mark("zero"));
        s->setLoops(2, c.type);
        int steps = 0;
        s->onStepComplete([&] { ++steps; });
        step(0.5f, 3);
        EXPECT_FLOAT_EQ(values["A"], c.at15);
        step(0.5f);
        EXPECT_EQ(values["A"], c.atEnd);
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(countOf("zero"), c.zeroCallbacks);
        EXPECT_FALSE(s->isActive());
    }
}

TEST_F(SequenceTest, KeptSequenceRestartsFromCapturedValues) {
    // A toast: rise and fade in, hold, fade out, done; built once and replayed.
    auto s = mgr.sequence();
    s->append(tweenOf("y", -88, 0.2f)->setEase(Ease::Linear));
    s->join(tweenOf("alpha", 1, 0.15f)->setEase(Ease::Linear));
    s->appendInterval(2);
    // Shares its value with the fade in but is a tween of its own, which captures its start only
    // when the playhead gets there, at 2.2 s.
    s->append(tweenOf("alpha", 0, 0.2f));
    s->appendCallback(mark("finished"));
    s->setAutoKill(false);
    // Three seconds outlast the 2.4 s timeline. With auto-kill off, the finished sequence stays
    // active but stands still.
    step(0.1f, 30);
    EXPECT_EQ(values["y"], -88.0f);
    EXPECT_EQ(values["alpha"], 0.0f);
    EXPECT_TRUE(s->isActive());
    EXPECT_FALSE(s->isPlaying());

    values["y"] = 40;
    values["alpha"] = 0.5f;
    // Puts the captured starts back at once, before any update, and overrides the values written
    // just above.
    s->restart();
    EXPECT_EQ(values["y"], 0.0f);
    EXPECT_EQ(values["alpha"], 0.0f);
    step(0.1f);
    EXPECT_FLOAT_EQ(values["y"], -44.0f);
    step(0.1f, 29);
    EXPECT_EQ(countOf("finished"), 2);

    // Recapturing starts from wherever things are when the playhead next enters.
    s->recaptureStartValue();
    values["y"] = 12;
    s->restart();
    EXPECT_EQ(values["y"], 12.0f);
    step(0.1f);
    // Halfway from the new start of 12 to the end at -88 is -38.
    EXPECT_FLOAT_EQ(values["y"], -38.0f);
}

TEST_F(SequenceTest, PauseDelayAndKill) {
    auto s = mgr.sequence();
    s->append(tweenOf("A", 1, 1));
    s->appendCallback(mark("end"));
    s->setDelay(0.5f);
    // The delay uses up this whole step, so the tween has not moved yet.
    step(0.5f);
    EXPECT_EQ(values["A"], 0.0f);
    step(0.25f);
    EXPECT_FLOAT_EQ(values["A"], 0.25f);
    s->pause();
    step(0.25f, 4);
    EXPECT_FLOAT_EQ(values["A"], 0.25f);
    s->play();
    // Completing runs the rest of the timeline, so the callbacks still ahead fire as well as the
    // value reaching its end.
    s->kill(true);
    EXPECT_EQ(values["A"], 1.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"start A", "done A", "end"}));

    // Killed without completing: nothing more happens.
    events.clear();
    auto t = mgr.sequence();
    t->append(tweenOf("B", 1, 1));
    t->appendCallback(mark("never"));
    step(0.5f);
    t->kill();
    step(1);
    EXPECT_FLOAT_EQ(values["B"], 0.5f);
    EXPECT_EQ(names(), (std::vector<std::string>{"start B"}));
}

TEST_F(SequenceTest, NestedTweenOfADeadTargetStopsTouchingIt) {
    bool alive = true;
    int key = 0;
    auto s = mgr.sequence();
    auto a = tweenOf("A", 1, 1);
    a->setTarget(&key, [&] { return alive; });
    s->append(a).join(tweenOf("B", 1, 1));
    step(0.5f);
    alive = false;
    step(0.5f);
    // Only the tween with the dead target stops, at the value it had. The sequence and its other
    // tween play to their end.
    EXPECT_FLOAT_EQ(values["A"], 0.5f);
    EXPECT_EQ(values["B"], 1.0f);
}

TEST_F(SequenceTest, RefusesTweensThatCannotBeNested) {
    auto running = tweenOf("A", 1, 1);
    // Starts the tween, and a tween already under way can't be placed in a sequence.
    step(0.5f);
    auto s = mgr.sequence();
    s->append(running);
    auto fresh = tweenOf("B", 1, 1);
    s->append(fresh);
    s->append(fresh); // already in a sequence
    // Refused tweens are skipped without changing the size or the duration, and the sequence
    // remains usable.
    EXPECT_EQ(s->size(), 1u);
    EXPECT_FLOAT_EQ(s->duration(), 1.0f);
}

TEST_F(SequenceTest, NestedSequencesKeepTimeOrder) {
    auto inner = mgr.sequence();
    inner->append(tweenOf("B", 1, 0.5f));
    inner->appendCallback(mark("inner end"));
    auto outer = mgr.sequence();
    outer->append(tweenOf("A", 1, 0.5f));
    outer->append(inner);
    // Falls inside the inner sequence, which runs from 0.5 to 1. Its event must come between the
    // start and the end of B, so inner and outer events are merged by time.
    outer->insertCallback(0.75f, mark("outer 0.75"));
    outer->appendCallback(mark("outer end"));
    EXPECT_FLOAT_EQ(outer->duration(), 1.0f);
    step(0.25f, 3);
    EXPECT_FLOAT_EQ(values["B"], 0.5f);
    step(5);
    // B, the inner callback and the outer callback all fall at 1 s, and they are reported from the
    // inside out.
    EXPECT_EQ(names(), (std::vector<std::string>{"start A", "done A", "start B", "outer 0.75", "done B",
                                                 "inner end", "outer end"}));
}
