/*
 * Drives the UI by hand: root->update(seconds) advances time, so a test picks the exact moment at
 * which it looks. The tests cover what that call moves: node ticks, transitions, timers, tweens,
 * movie clips and gear tweens. Most put their nodes under root first, start something, step, and
 * compare values with hand-worked numbers. The later ones check how motion ends: by completion, by
 * an explicit stop or kill, or because the node is disposed or dropped.
 */
#include "UiTestUtil.h"

#include <functional>

namespace uitest {
namespace {

class UiTime : public UiTest {};

// Counts its own updates. The counter goes up before onTick runs, so a hook that changes the tree
// still finds this node's tick counted.
struct Ticking : Component {
    int ticks = 0;
    std::function<void()> onTick;
    void onUpdate(float) override {
        ++ticks;
        if (onTick) onTick();
    }
};

TEST_F(UiTime, OnlyNodesOnStageAndVisibleTick) {
    auto layer = box("layer", 0, 0, 100, 100);
    auto shown = std::make_shared<Ticking>();
    auto hidden = std::make_shared<Ticking>();
    auto underHidden = std::make_shared<Ticking>();
    auto offStage = std::make_shared<Ticking>();
    auto hiddenParent = box("hp", 0, 0, 10, 10);
    hidden->setVisible(false);
    hiddenParent->setVisible(false);
    // underHidden is itself visible, so only its parent's state can keep it from ticking; hidden
    // covers a node's own flag.
    hiddenParent->addChild(underHidden);
    layer->addChild(shown);
    layer->addChild(hidden);
    layer->addChild(hiddenParent);
    layer->addChild(offStage);
    root->addChild(layer);
    root->update(0.016f);
    EXPECT_EQ(offStage->ticks, 1);
    // Taken off the stage by a node that ticks before it in the same frame: no tick that frame.
    shown->onTick = [&] { offStage->removeFromParent(); };
    root->update(0.016f);
    shown->onTick = nullptr;
    root->update(0.016f);
    EXPECT_EQ(shown->ticks, 3);
    EXPECT_EQ(hidden->ticks, 0);
    EXPECT_EQ(underHidden->ticks, 0);
    EXPECT_FALSE(offStage->onStage());
    EXPECT_EQ(offStage->ticks, 1);
    // A group hides its members, a display gear too.
    auto g = std::make_shared<Group>();
    // The group is a sibling, not a parent: shown stays a child of layer and is tied to g by
    // setGroup alone.
    layer->addChild(g);
    shown->setGroup(g);
    g->setVisible(false);
    root->update(0.016f);
    EXPECT_EQ(shown->ticks, 3);
    g->setVisible(true);
    root->update(0.016f);
    EXPECT_EQ(shown->ticks, 4);
}

TEST_F(UiTime, TransitionCompletesOnTheFrameItsLastItemEnds) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    ASSERT_TRUE(main);
    root->addChild(main);
    Transition* in = main->getTransition("in");
    ASSERT_NE(in, nullptr);
    EXPECT_FLOAT_EQ(in->totalDuration(), 0.75f);
    auto caption = main->getChild("caption");
    int done = 0;
    in->play([&] { ++done; });
    EXPECT_FLOAT_EQ(caption->alpha(), 0); // the first values apply at once
    int frames = 0;
    // The cap of 100 frames turns a completion that never comes into a failed check instead of an
    // endless loop.
    while (done == 0 && frames < 100) {
        root->update(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 6); // 6 x 0.125 = 0.75
    EXPECT_FLOAT_EQ(caption->alpha(), 1);
    EXPECT_FLOAT_EQ(main->getChild("gem")->x(), 150);
    EXPECT_FALSE(in->playing());

    // Twice, after a delay: 0.25 + 2 x 0.75.
    done = 0;
    frames = 0;
    // 0.25 + 2 x 0.75 is 1.75 s, which is 14 frames of 0.125 s. These values are exact in binary,
    // so no rounding adds a frame.
    in->play([&] { ++done; }, 2, 0.25f);
    while (done == 0 && frames < 100) {
        root->update(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 14);
    // Stop with completion values and no callback.
    done = 0;
    in->play([&] { ++done; });
    root->update(0.125f);
    in->stop(true, false);
    EXPECT_FLOAT_EQ(caption->alpha(), 1);
    // The stopped play would have ended within this second, so a count of 0 shows the callback was
    // dropped and not merely put off.
    root->update(1);
    EXPECT_EQ(done, 0);
}

TEST_F(UiTime, TimerRules) {
    auto owner = box("owner", 0, 0, 1, 1);
    root->addChild(owner);
    int every = 0, thrice = 0, late = 0, forever = 0;
    Timers::add(owner.get(), 0.001f, 0, [&] { ++every; }); // shorter than a frame: once a frame
    Timers::add(owner.get(), 0.05f, 3, [&] { ++thrice; }); // repeat count
    Timers::callLater(owner.get(), 0.1f, [&] { ++late; });
    Timers::add(nullptr, 0.25f, 0, [&] { ++forever; }); // no owner, forever
    // One second holds twenty intervals of 0.05 s and four of 0.25 s, yet each counter rises by
    // one: missed intervals are not made up.
    root->update(1.0f);                                 // one long frame fires each once
    EXPECT_EQ(every, 1);
    EXPECT_EQ(thrice, 1);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(forever, 1);
    for (int i = 0; i < 10; ++i)
        root->update(0.05f);
    // Ten more frames give 1 + 10 = 11. The counted timer stops at 3, and the 0.25 s timer fires
    // twice in the added 0.5 s, giving 3.
    EXPECT_EQ(every, 11);
    EXPECT_EQ(thrice, 3);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(forever, 3);
    // Owner lapse: disposing the owner ends its timers; others go on.
    owner->dispose();
    for (int i = 0; i < 5; ++i)
        root->update(0.05f);
    EXPECT_EQ(every, 11);
    EXPECT_EQ(forever, 4);
}

TEST_F(UiTime, TimerAddedInsideACallbackStartsNextFrame) {
    auto owner = box("owner", 0, 0, 1, 1);
    int inner = 0;
    // If the inner timer could run in the pass that added it, a zero-delay callback that adds
    // itself again could keep that pass from ending.
    Timers::callLater(owner.get(), 0, [&] { Timers::callLater(owner.get(), 0, [&] { ++inner; }); });
    root->update(0.016f);
    EXPECT_EQ(inner, 0);
    root->update(0.016f);
    EXPECT_EQ(inner, 1);
}

TEST_F(UiTime, TweensEaseRepeatYoyoAndKill) {
    auto n = box("n", 0, 0, 10, 10);
    root->addChild(n);
    auto t = UiTween::move(n.get(), {100, 0}, 1);
    t->setEase(Ease::Linear).setDelay(0.5f);
    // Uses up exactly the delay, so x has not moved. The next 0.25 s is a quarter of the linear
    // second: 25 of 100.
    root->update(0.5f);
    EXPECT_FLOAT_EQ(n->x(), 0);
    root->update(0.25f);
    EXPECT_FLOAT_EQ(n->x(), 25);
    // Runs 0.25 s past the end. The value stays at the target, and a finished tween counts as
    // killed.
    root->update(1);
    EXPECT_FLOAT_EQ(n->x(), 100);
    EXPECT_TRUE(t->isKilled());

    // Default ease is OutQuad.
    n->setAlpha(0);
    UiTween::fade(n.get(), 1, 1);
    // Half way, OutQuad gives 1 - (1 - 0.5)^2 = 0.75; a linear fade would give 0.5.
    root->update(0.5f);
    EXPECT_FLOAT_EQ(n->alpha(), 0.75f);

    // Yoyo: 0 -> 1 -> 0, completing after three plays at the end value of the third.
    int completes = 0;
    auto s = UiTween::scale(n.get(), {2, 2}, 1);
    // The 2 counts the repeats after the first play, so there are three plays: scale 1 to 2, back
    // to 1, and to 2 again.
    s->setEase(Ease::Linear).setRepeat(2, true).onComplete([&] { ++completes; });
    n->setScale(1, 1);
    // 1.5 s is the middle of the second play, 2.5 s the middle of the third, and 3.5 s is past the
    // end at 3 s.
    root->update(1.5f);
    EXPECT_FLOAT_EQ(n->scaleX(), 1.5f); // second play goes back
    root->update(1.0f);
    EXPECT_FLOAT_EQ(n->scaleX(), 1.5f);
    root->update(1.0f);
    EXPECT_FLOAT_EQ(n->scaleX(), 2);
    EXPECT_EQ(completes, 1);

    // Forever until killed.
    auto r = UiTween::rotate(n.get(), 360, 0.5f);
    r->setRepeat(-1);
    // 20 x 0.3 is 6 s, twelve plays of 0.5 s, and the tween is still alive.
    for (int i = 0; i < 20; ++i)
        root->update(0.3f);
    EXPECT_FALSE(r->isKilled());
    r->kill();
    EXPECT_TRUE(r->isKilled());
    float rot = n->rotation();
    root->update(0.1f);
    EXPECT_EQ(n->rotation(), rot);
}

TEST_F(UiTime, DisposeKillsTweensAndTimers) {
    auto n = box("n", 0, 0, 10, 10);
    root->addChild(n);
    auto t = UiTween::fade(n.get(), 0, 1);
    int fired = 0, completed = 0;
    t->onComplete([&] { ++completed; });
    Timers::callLater(n.get(), 0.5f, [&] { ++fired; });
    EXPECT_EQ(Timers::count(), 1u);
    n->dispose();
    EXPECT_TRUE(t->isKilled());
    EXPECT_EQ(Timers::count(), 0u);
    // Passes both the timer's 0.5 s and the fade's 1 s, so either callback would have shown itself
    // by now.
    root->update(1);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(completed, 0);
    // A tween whose node is simply dropped dies too.
    auto m = box("m", 0, 0, 1, 1);
    auto t2 = UiTween::fade(m.get(), 0, 1);
    // The tween was given only a raw pointer, so it does not keep the node alive. t2 still holds
    // the tween, which is why its state can be read afterwards.
    m.reset();
    root->update(0.1f);
    EXPECT_TRUE(t2->isKilled());
}

TEST_F(UiTime, MovieClipPlaysASpanAndFiresPlayEnd) {
    ASSERT_NE(loadSample(), nullptr);
    auto main = std::dynamic_pointer_cast<Component>(Package::createObject("sample", "Main"));
    root->addChild(main);
    auto mc = std::dynamic_pointer_cast<MovieClip>(main->getChild("blink"));
    ASSERT_TRUE(mc);
    ASSERT_EQ(mc->frames.size(), 2u);
    int ends = 0;
    mc->onPlayEnd().add([&](EventContext&) { ++ends; });
    // The clip starts on frame 0, so the first step shows 1. The fourth step ends the second play
    // on the rest frame 0, and the fifth shows that it stays there.
    mc->play(0, -1, 2, 0); // two plays of 2 frames at 0.1 s, then rest on frame 0
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        root->update(0.1f);
        seen.push_back(mc->frame());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(mc->playing());
    // Hidden clips don't advance.
    mc->play();
    mc->setVisible(false);
    root->update(0.1f);
    EXPECT_EQ(mc->frame(), 0);
}

TEST_F(UiTime, GearTweensToThePageValue) {
    auto host = box("host", 0, 0, 100, 100);
    auto c = std::make_shared<Controller>("c", std::vector<std::string>{"a", "b"});
    host->addController(c);
    auto n = box("n", 10, 0, 10, 10);
    host->addChild(n);
    root->addChild(host);
    Gear* g = n->ensureGear(GearType::XY);
    g->setController(c.get());
    // values is indexed by page: 0 is "a", 1 is "b".
    g->values[0].a = 10;
    g->values[1].a = 110;
    g->tween = true;
    g->duration = 1;
    g->ease = Ease::Linear;
    c->selectedIndex(1);
    // The page change only starts the tween. Half a second later x is 10 + 0.5 x (110 - 10) = 60.
    EXPECT_FLOAT_EQ(n->x(), 10);
    root->update(0.5f);
    EXPECT_FLOAT_EQ(n->x(), 60);
    root->update(0.5f);
    EXPECT_FLOAT_EQ(n->x(), 110);
    // A code move while a page is shown becomes that page's value.
    n->setX(200);
    c->setSelectedIndex(0);
    root->update(1);
    c->setSelectedIndex(1);
    root->update(1);
    EXPECT_FLOAT_EQ(n->x(), 200);
}

} // namespace
} // namespace uitest
