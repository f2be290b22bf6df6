// The steering stick: the direction rules, the keyboard emulation and the on-screen widget's touches.
#include <cmath>

#include "HudHarness.h"
#include "platform/input/Input.h"

using hudtest::HudTest;
using plat::Key;
using V2 = plat::Vec2;

namespace {

// The tolerance applies to x and y separately, so it is a box and not a distance. A NaN coordinate
// makes the result false.
bool near(V2 a, V2 b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

// One fixture for the suite: the keys and the widget need a running engine, the widget a battle.
// Counts the stick's building taps while passing each to the director.
struct TapCounter {
    // Wraps the tap hook for as long as the counter lives. The hook's lambda keeps a pointer to
    // this object, so a counter must stay where it was built: a copy or a move would leave the
    // hook pointing at the old one.
    int taps = 0;
    // Copied before the constructor body runs, so it holds the hook as it was. Taken after the
    // swap it would hold the counting lambda and call itself without end.
    std::function<void()> real = Seams::battle.GameManager_updateClickBuilding;
    TapCounter() {
        Seams::battle.GameManager_updateClickBuilding = [this] {
            ++taps;
            if (real) real();
        };
    }
    // Puts the saved hook back at the end of the test body, before the fixture's TearDown runs.
    ~TapCounter() { Seams::battle.GameManager_updateClickBuilding = real; }
};

class JoyStickRules : public HudTest {
  protected:
    plat::Input& in() { return plat::InputService::get(); }
    // One frame of keys: the edges of this frame, then the stick's step.
    bool frame(std::initializer_list<std::pair<Key, bool>> keys) {
        // Must come before the key events: it closes the previous frame, so that the edges seen by
        // updateKeyDown belong to this one.
        in().beginFrame();
        // Keys not in the list keep their state from earlier frames. An empty list therefore means
        // that nothing changed, not that everything was released.
        for (auto [k, down] : keys)
            in().keyEvent(k, down);
        return JoyStick::updateKeyDown();
    }
    // Dereferences the HUD's widget, so it and at() can be used between openHud and closeHud and
    // not outside them.
    CustomJoyStick& stick() { return *hud->joystick; }
    // A screen point of the stick's own space.
    V2 at(V2 local) { return stick().localToGlobal(local); }
};

// The gesture starts at the origin, so each finger position is also the displacement. Screen y
// grows downwards and world y upwards: {0, -50} is up on the screen and gives the world direction
// {0, 1}. Angles count from up, positive to the right. The offset stops at 100, so {250, 0} gives
// 100, while the direction stays a unit vector. No displacement gives zero for all three.
TEST_F(JoyStickRules, MoveDirGivesAngleWorldDirectionAndOffset) {
    struct Case {
        V2 finger;
        float angle;
        V2 world;
        float offset;
    };
    const Case cases[] = {
        {{0, -50}, 0, {0, 1}, 50},   {{50, 0}, 90, {1, 0}, 50},  {{-50, 0}, -90, {-1, 0}, 50},
        {{0, 50}, 180, {0, -1}, 50}, {{250, 0}, 90, {1, 0}, 100}, {{0, 0}, 0, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.finger.x) + "," + ::testing::PrintToString(c.finger.y));
        // Needed in each round: a start during a running gesture is ignored, so the previous
        // case's gesture has to be cleared first.
        JoyStick::reset();
        JoyStick::startDir({0, 0});
        JoyStick::moveDir(c.finger);
        EXPECT_TRUE(JoyStick::activeDir);
        // Straight down may come out as 180 or -180, which are the same direction. The size of the
        // angle is compared here and the sign is checked below for the other cases.
        EXPECT_NEAR(std::fabs(JoyStick::angle), std::fabs(c.angle), 1e-3f);
        if (c.angle != 180) EXPECT_NEAR(JoyStick::angle, c.angle, 1e-3f);
        EXPECT_TRUE(near(JoyStick::worldDirection, c.world)) << JoyStick::worldDirection.x << " "
                                                              << JoyStick::worldDirection.y;
        EXPECT_FLOAT_EQ(JoyStick::offset, c.offset);
    }
}

TEST_F(JoyStickRules, EndKeepsTheLastShapeButStopsTheDirection) {
    JoyStick::reset();
    JoyStick::moveDir({10, 0}); // no gesture: ignored
    EXPECT_FLOAT_EQ(JoyStick::offset, 0);
    JoyStick::startDir({5, 5});
    JoyStick::startDir({100, 100}); // a second start is ignored
    // From the first start at {5, 5} this is 20 straight down, hence the offset 20 and the
    // uiDirection {0, 1}. Measured from {100, 100} the distance would be about 121 and the offset
    // would stop at 100.
    JoyStick::moveDir({5, 25});
    JoyStick::endDir();
    EXPECT_FALSE(JoyStick::activeDir);
    EXPECT_TRUE(near(JoyStick::worldDirection, {0, 0}));
    EXPECT_TRUE(near(JoyStick::uiDirection, {0, 1}));
    EXPECT_FLOAT_EQ(JoyStick::offset, 20);
    EXPECT_NEAR(std::fabs(JoyStick::angle), 180, 1e-3f);
}

// The steps share one stick and build on each other, so their order matters: W goes down in the
// first and is still down in the second. Two keys give a unit diagonal, 0.7071 on each axis, and
// not {-1, 1}. Opposite keys give a zero direction while the gesture stays active, and
// updateKeyDown still returns true; it returns false once no direction key is held.
TEST_F(JoyStickRules, KeysSteerLikeAFinger) {
    JoyStick::reset();
    struct Step {
        const char* what;
        // The list refers to an array that lives as long as the steps table. A Step copied out of
        // the table must not outlive it.
        std::initializer_list<std::pair<Key, bool>> keys;
        bool moved, active;
        V2 world;
    };
    const Step steps[] = {
        {"W pressed", {{Key::W, true}}, true, true, {0, 1}},
        {"A with W", {{Key::A, true}}, true, true, {-0.70710677f, 0.70710677f}},
        {"W released while A held", {{Key::W, false}}, true, true, {-1, 0}},
        {"D with A cancel out", {{Key::D, true}}, true, true, {0, 0}},
        {"held, no edge", {}, true, true, {0, 0}},
        {"all released", {{Key::A, false}, {Key::D, false}}, false, false, {0, 0}},
        {"nothing", {}, false, false, {0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(frame(s.keys), s.moved);
        EXPECT_EQ(JoyStick::activeDir, s.active);
        EXPECT_TRUE(near(JoyStick::worldDirection, s.world, 1e-5f))
            << JoyStick::worldDirection.x << " " << JoyStick::worldDirection.y;
    }
}

TEST_F(JoyStickRules, SpaceHoldsJump) {
    JoyStick::reset();
    frame({{Key::Space, true}});
    EXPECT_TRUE(JoyStick::jump);
    // A frame without key events shows that jump follows the held key and not just the frame of
    // the press.
    frame({});
    EXPECT_TRUE(JoyStick::jump);
    frame({{Key::Space, false}});
    EXPECT_FALSE(JoyStick::jump);
    EXPECT_FALSE(JoyStick::activeDir);
}

// ---- the on-screen stick --------------------------------------------------------------------

TEST_F(JoyStickRules, OneFingerSteersOthersAreIgnored) {
    GameManager::setBJoyStick(true);
    ASSERT_TRUE(openHud());
    ASSERT_NE(hud->joystick, nullptr);
    EXPECT_TRUE(JoyStick::isUiMode);
    // Made after openHud, so the hook it saves and passes taps on to is the one in force with the
    // HUD open.
    TapCounter counter;
    const V2 start{300, 300};
    root().touchBegin(1, at(start));
    EXPECT_TRUE(JoyStick::activeDir);
    EXPECT_EQ(stick().touchId, 1);
    // The ring moves to where the finger lands, in the stick's own coordinates.
    EXPECT_TRUE(near(stick().spriteBg->xy(), start, 1e-3f));
    // A second finger neither starts nor moves the gesture.
    root().touchBegin(2, at({600, 100}));
    root().touchMove(2, at({600, 400}));
    EXPECT_TRUE(near(JoyStick::touchStart, start, 1e-3f));
    EXPECT_TRUE(near(JoyStick::worldDirection, {0, 0}));
    // 250 to the right of the start, well past the radius of 100. The direction is full right and
    // the knob stops at 300 + 100 = 400.
    root().touchMove(1, at({300 + 250, 300}));
    EXPECT_TRUE(near(JoyStick::worldDirection, {1, 0}, 1e-4f));
    EXPECT_TRUE(near(stick().spriteCenter->xy(), {400, 300}, 1e-2f)); // stops at the radius
    // Lifting the ignored finger must not end the gesture that finger 1 owns.
    root().touchEnd(2, at({600, 400}));
    EXPECT_TRUE(JoyStick::activeDir);
    root().touchEnd(1, at({550, 300}));
    EXPECT_FALSE(JoyStick::activeDir);
    // -1 stands for no finger, which leaves the stick free for the next touch.
    EXPECT_EQ(stick().touchId, -1);
    // The release is also offered to the buildings as a tap.
    EXPECT_EQ(counter.taps, 1);
}

TEST_F(JoyStickRules, RingAndKnobFadeInATenthOfASecondAndOnlyWhenShown) {
    struct Case {
        bool shown;
        float alpha;
    };
    for (Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.shown ? "shown" : "hidden");
        GameManager::setBJoyStick(c.shown);
        ASSERT_TRUE(openHud());
        // Both cases start from transparent, so the alpha reached later comes from the touch.
        EXPECT_FLOAT_EQ(stick().spriteBg->alpha(), 0);
        root().touchBegin(1, at({200, 200}));
        bf().frames(8); // past 0.1 s
        EXPECT_FLOAT_EQ(stick().spriteBg->alpha(), c.alpha);
        EXPECT_FLOAT_EQ(stick().spriteCenter->alpha(), c.alpha);
        // Steering does not depend on the display setting.
        root().touchMove(1, at({200, 100}));
        // The finger went from y 200 to y 100, which is up on the screen and so up in the world.
        EXPECT_TRUE(near(JoyStick::worldDirection, {0, 1}, 1e-4f));
        root().touchEnd(1, at({200, 100}));
        bf().frames(8);
        EXPECT_FLOAT_EQ(stick().spriteBg->alpha(), 0);
        closeHud();
    }
}

TEST_F(JoyStickRules, TapWithoutMovingLeavesTheDirectionAndDisposalStopsTheHero) {
    ASSERT_TRUE(openHud());
    TapCounter counter;
    root().touchBegin(1, at({200, 200}));
    root().touchEnd(1, at({200, 200}));
    EXPECT_TRUE(near(JoyStick::worldDirection, {0, 0}));
    EXPECT_EQ(counter.taps, 1);
    root().touchBegin(1, at({200, 200}));
    root().touchMove(1, at({260, 200}));
    // Closes the HUD while finger 1 is still down, so no touch end reaches the stick.
    closeHud();
    EXPECT_FALSE(JoyStick::activeDir);
    // endDir zeroes this vector, but disposal leaves the last one in place. Code that steers by it
    // has to look at activeDir first.
    EXPECT_TRUE(near(JoyStick::worldDirection, {1, 0}, 1e-4f)); // kept until the next gesture
}

} // namespace
