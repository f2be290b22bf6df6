/*
 * Exercises the tween helpers for transforms and components inside a running engine, where each
 * step is one frame of 1/60 s. The helpers put their tweens in the shared main TweenManager and
 * tag them with the object they move, which allows killing by transform and ends a tween when its
 * object is destroyed. Midpoints are mostly compared with a tolerance because they come from
 * summed frame times, while end values must match exactly.
 */
#include <gtest/gtest.h>

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Random.h"
#include "platform/tween/Shortcuts.h"
#include "support/EngineFixture.h"

using namespace plat;

namespace {

// Stands in for renderers and cameras: a colour and an orthographic size behind accessors.
class Tinted : public Component {
  public:
    Color color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    float orthographicSize() const { return size_; }
    void setOrthographicSize(float s) { size_ = s; }

  private:
    // The channels differ from zero and partly from each other, so an alpha tween that disturbed
    // the colour would be noticed.
    Color color_{1, 0.5f, 0.25f, 1};
    float size_ = 5;
};

class ShortcutsTest : public nwtest::EngineFixture {
  protected:
    SceneObject* make(Vec3 at = {}) {
        SceneObject* o = world().createObject("thing");
        o->transform().setPosition(at);
        return o;
    }
};

} // namespace

TEST_F(ShortcutsTest, MoveRunsOnTheEngineFrames) {
    SceneObject* o = make({0, 0, 4});
    auto t = tw::move(o->transform(), {2, 0, 4}, 1);
    t->setEase(tw::Ease::Linear);
    step(30);
    EXPECT_NEAR(o->transform().position().x, 1.0f, 1e-4f);
    step(30);
    EXPECT_EQ(o->transform().position(), (Vec3{2, 0, 4}));
    EXPECT_FALSE(t->isActive());
}

TEST_F(ShortcutsTest, TimeScale) {
    SceneObject* a = make();
    SceneObject* b = make();
    tw::moveX(a->transform(), 1, 0.5f)->setEase(tw::Ease::Linear);
    tw::moveX(b->transform(), 1, 0.5f)->setEase(tw::Ease::Linear).setUpdate(tw::UpdateType::Unscaled);
    engine().time().setTimeScale(2);
    // Fifteen frames are 0.25 s of real time. At scale 2 that is the full 0.5 s for a, but only
    // half of it for b.
    step(15);
    EXPECT_EQ(a->transform().position().x, 1.0f); // twice as fast
    EXPECT_NEAR(b->transform().position().x, 0.5f, 1e-4f);
    engine().time().setTimeScale(0);
    SceneObject* c = make();
    tw::moveX(c->transform(), 1, 0.5f);
    step(15);
    EXPECT_EQ(c->transform().position().x, 0.0f); // frozen
    EXPECT_EQ(b->transform().position().x, 1.0f); // real time goes on
}

TEST_F(ShortcutsTest, DestroyedObjectEndsItsTweensQuietly) {
    SceneObject* o = make();
    bool called = false;
    auto t = tw::localMove(o->transform(), {5, 5, 0}, 1);
    // Both callbacks set the same flag, so the test fails if either the completion or the kill is
    // reported.
    t->onComplete([&] { called = true; }).onKill([&] { called = true; });
    step(10);
    world().destroy(o);
    step(2);
    EXPECT_FALSE(t->isActive());
    EXPECT_FALSE(called);
    EXPECT_EQ(tw::TweenManager::main().count(), 0);
}

TEST_F(ShortcutsTest, KillByTransform) {
    SceneObject* o = make();
    Transform& tr = o->transform();
    // A single number scales all three axes.
    tw::scale(tr, 3.0f, 1);
    tw::localRotateZ(tr, 90, 1);
    step(10);
    EXPECT_TRUE(tw::isTweening(&tr));
    // Both tweens carry the transform's address as their target. Passing true moves them to their
    // end values before they are removed.
    EXPECT_EQ(tw::killTweens(tr, true), 2);
    EXPECT_EQ(tr.localScale(), (Vec3{3, 3, 3}));
    EXPECT_EQ(tr.localEulerZ(), 90.0f);
    EXPECT_FALSE(tw::isTweening(&tr));
}

TEST_F(ShortcutsTest, RotationAbsoluteAndRelativeWithoutWrapping) {
    SceneObject* o = make();
    Transform& tr = o->transform();
    tr.setLocalEulerZ(350);
    tw::localRotateZ(tr, 20, 0.5f)->setRelative();
    step(30);
    // The relative turn ends at 350 + 20 and is not wrapped to 10.
    EXPECT_EQ(tr.localEulerZ(), 370.0f);
    tw::rotateZ(tr, -10, 0.5f)->setEase(tw::Ease::Linear);
    step(15);
    // Halfway from 370 to -10 is 180. The short way would have passed through 0 instead.
    EXPECT_NEAR(tr.eulerZ(), 180.0f, 1e-3f); // straight through, not the short way round
}

TEST_F(ShortcutsTest, PunchAndShakeEndAtRest) {
    // Fixed draws make the shake the same on each run.
    engine().setRandom(std::make_unique<ScriptedRandom>(std::vector<float>{0.1f, 0.7f, 0.4f, 0.9f}));
    SceneObject* o = make();
    Transform& tr = o->transform();
    // A rest position away from zero shows that the effects return to where they began, not to the
    // origin.
    tr.setLocalPosition({1, 2, 3});
    tr.setLocalScale({2, 2, 2});
    auto shake = tw::shakePosition(tr, 0.3f, 0.2f, 20);
    auto punch = tw::punchScale(tr, {0.5f, 0.5f, 0}, 0.4f, 8, 0.7f);
    bool moved = false;
    // Thirty frames, or 0.5 s, outlast both the 0.3 s shake and the 0.4 s punch.
    for (int i = 0; i < 30; ++i) {
        step();
        moved = moved || !(tr.localPosition() == Vec3{1, 2, 3});
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(shake->isActive());
    EXPECT_FALSE(punch->isActive());
    EXPECT_EQ(tr.localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(tr.localScale(), (Vec3{2, 2, 2}));
}

TEST_F(ShortcutsTest, PathAndLocalAxis) {
    SceneObject* o = make();
    Transform& tr = o->transform();
    auto p = tw::path(tr, {{3, 0, 0}, {3, 1, 0}}, 1);
    p->setEase(tw::Ease::Linear);
    // The path is 3 + 1 = 4 units long, so three quarters of the time ends at the corner.
    step(45);
    EXPECT_NEAR(tr.position().x, 3.0f, 1e-4f);
    step(15);
    EXPECT_EQ(tr.position(), (Vec3{3, 1, 0}));
    tw::localMoveY(tr, 4, 0.25f);
    step(15);
    EXPECT_EQ(tr.localPosition(), (Vec3{3, 4, 0}));
}

TEST_F(ShortcutsTest, ComponentPropertiesColourAlphaAndSize) {
    SceneObject* o = make();
    Tinted* c = o->addComponent<Tinted>();
    // The tween reads and writes through the two member functions, so a component needs no more
    // than a getter and a setter. Half of the way from 5 to 8 is 6.5.
    tw::componentTween(*c, &Tinted::orthographicSize, &Tinted::setOrthographicSize, 8.0f, 0.5f)
        ->setEase(tw::Ease::Linear);
    tw::componentAlpha(*c, &Tinted::color, &Tinted::setColor, 0.0f, 0.5f)->setEase(tw::Ease::Linear);
    step(15);
    EXPECT_NEAR(c->orthographicSize(), 6.5f, 1e-4f);
    EXPECT_NEAR(c->color().a, 0.5f, 1e-4f);
    EXPECT_EQ(c->color().g, 0.5f);
    step(15);
    EXPECT_EQ(c->orthographicSize(), 8.0f);
    EXPECT_EQ(c->color(), (Color{1, 0.5f, 0.25f, 0}));

    auto col = tw::componentTween(*c, &Tinted::color, &Tinted::setColor, Color{0, 0, 0, 1}, 1);
    EXPECT_EQ(col->target(), c);
    step(10);
    // Destroys only the component. The tween's target is the component, so it ends although the
    // object remains.
    world().destroy(c);
    step(2);
    EXPECT_FALSE(col->isActive());
}
