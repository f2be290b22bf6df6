/*
 * Checks how raw key, mouse, finger and focus events become per-frame key states, touches and a
 * single pointer, without an engine or a window. Each frame starts with beginFrame, which drops
 * the edges of the frame before; events fed after it show up at once. The script tests bring the
 * same events in by two routes, parsed from text and called by hand, and expect equal state after
 * every frame.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace plat {
namespace {

// Input scripts name keys by these numbers, 119 for W for example, so a changed enum value would
// alter what an existing script presses.
TEST(Input, KeyCodesAreTheGamesNumbers) {
    struct Case {
        Key key;
        int32_t code;
    } cases[] = {
        {Key::LeftControl, 306}, {Key::Q, 113},       {Key::W, 119},         {Key::A, 97},
        {Key::E, 101},           {Key::D, 100},       {Key::X, 120},         {Key::P, 112},
        {Key::Escape, 27},       {Key::S, 115},       {Key::Space, 32},      {Key::RightControl, 305},
        {Key::LeftShift, 304},   {Key::UpArrow, 273}, {Key::DownArrow, 274}, {Key::RightArrow, 275},
        {Key::LeftArrow, 276}};
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int32_t>(c.key), c.code);
}

TEST(Input, SdlKeysMapOntoOurCodes) {
    // SDL key codes: ASCII for letters, scancode-based values for the rest.
    struct Case {
        // Bit 30 marks a code built from a scancode: 0x400000E0 is scancode 0xE0, left control. A
        // key without a counterpart here gives Key::None.
        int32_t sdl;
        Key key;
    } cases[] = {{'q', Key::Q},
                 {27, Key::Escape},
                 {0x400000E0, Key::LeftControl},  // SDLK_LCTRL
                 {0x400000E4, Key::RightControl}, // SDLK_RCTRL
                 {0x400000E1, Key::LeftShift},    // SDLK_LSHIFT
                 {0x40000052, Key::UpArrow},      // SDLK_UP
                 {0x40000050, Key::LeftArrow},    // SDLK_LEFT
                 {0x4000010E, Key::Escape},       // SDLK_AC_BACK
                 {0x4000003A, Key::F1},
                 {0x40000075, Key::None}}; // SDLK_HELP
    for (const Case& c : cases)
        EXPECT_EQ(keyFromSdl(c.sdl), c.key) << c.sdl;
}

// Down and up are edges that last for one frame, while held carries over until the release. The
// steps share one Input, so each row starts from the state the row before it left.
TEST(Input, EdgesAcrossFrames) {
    Input in;
    struct Step {
        std::vector<bool> events; // down/up events this frame
        bool down, held, up;
    } steps[] = {
        {{true}, true, true, false},        // pressed
        {{}, false, true, false},           // held
        {{false}, false, false, true},      // released
        {{}, false, false, false},          // idle
        {{true, false}, true, false, true}, // tapped within one frame: pressed and released, not held
        {{}, false, false, false},          {{true, true}, true, true, false}, // repeats are ignored
    };
    int frame = 0;
    for (const Step& s : steps) {
        in.beginFrame();
        for (bool d : s.events)
            in.keyEvent(Key::A, d);
        EXPECT_EQ(in.getKeyDown(Key::A), s.down) << "frame " << frame;
        EXPECT_EQ(in.getKey(Key::A), s.held) << "frame " << frame;
        EXPECT_EQ(in.getKeyUp(Key::A), s.up) << "frame " << frame;
        EXPECT_FALSE(in.getKey(Key::D));
        ++frame;
    }
}

TEST(Input, MouseIsTouchZeroAndThePrimaryPointer) {
    Input in;
    in.setScreenSize({1024, 576});
    in.beginFrame();
    in.mouseButton(true, {10, 76});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].id, 0);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(in.touches()[0].position, (Vec2{10, 500})); // bottom-left origin
    EXPECT_TRUE(in.pointerDown());
    in.beginFrame();
    // Only x changes, from 10 to 20, so the delta is 10, 0. In the next frame, without an event,
    // the touch turns Stationary.
    in.mouseMove({20, 76});
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.touches()[0].delta, (Vec2{10, 0}));
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerDown());
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    // An ended touch stays listed for the rest of its frame, so the release can be seen; the next
    // beginFrame removes it.
    in.mouseButton(false, {20, 76});
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(in.pointerUp());
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    // There is no touch any more, yet the pointer still moves. The top edge, y 0, comes out as
    // 576.
    in.mouseMove({30, 0});
    EXPECT_EQ(in.pointerPosition(), (Vec2{30, 576})); // hover follows the mouse
}

// Finger ids start at 1, as 0 belongs to the mouse. The device's own number, such as 900, serves
// only to match later events to the same touch.
TEST(Input, FingersTakeTheLowestFreeIdAndReuseIt) {
    Input in;
    in.beginFrame();
    in.fingerEvent(900, TouchPhase::Began, {1, 1});
    in.fingerEvent(901, TouchPhase::Began, {2, 2});
    in.fingerEvent(902, TouchPhase::Began, {3, 3});
    EXPECT_EQ(in.primaryTouchId(), 1);
    std::vector<int32_t> ids;
    for (const Touch& t : in.touches())
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    in.beginFrame();
    in.fingerEvent(901, TouchPhase::Ended, {2, 2});
    in.fingerEvent(903, TouchPhase::Began, {4, 4}); // id 2 still shows its end this frame
    EXPECT_NE(in.touch(4), nullptr);
    // Starting the frame removes the ended touch, so finger 904 gets id 2 although 3 and 4 are
    // still in use.
    in.beginFrame();
    in.fingerEvent(904, TouchPhase::Began, {5, 5});
    EXPECT_EQ(in.touch(2)->phase, TouchPhase::Began); // free again
    // Only x is compared: this test sets no screen size, and the flipped y depends on it.
    EXPECT_EQ(in.touch(2)->position.x, 5);
    // Ending the primary finger does not hand the pointer to another finger.
    in.beginFrame();
    in.fingerEvent(900, TouchPhase::Ended, {1, 1});
    EXPECT_TRUE(in.pointerUp());
    in.beginFrame();
    in.fingerEvent(905, TouchPhase::Began, {6, 6});
    EXPECT_FALSE(in.pointerDown()); // other fingers are still down
    // The value -1 means that no finger drives the pointer. A new finger does not become primary
    // while others are down.
    EXPECT_EQ(in.primaryTouchId(), -1);
}

// Whatever is held gets a regular release, an up edge for keys and an Ended phase for touches, so
// code waiting for a release is not left hanging when the window loses focus.
TEST(Input, FocusLossReleasesEverything) {
    Input in;
    in.beginFrame();
    in.keyEvent(Key::LeftControl, true);
    in.keyEvent(Key::W, true);
    in.mouseButton(true, {5, 5});
    in.fingerEvent(7, TouchPhase::Began, {6, 6});
    in.beginFrame();
    in.focusEvent(false);
    EXPECT_FALSE(in.getKey(Key::LeftControl));
    EXPECT_TRUE(in.getKeyUp(Key::LeftControl));
    EXPECT_TRUE(in.getKeyUp(Key::W));
    for (const Touch& t : in.touches())
        EXPECT_EQ(t.phase, TouchPhase::Ended) << t.id;
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.focused());
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FALSE(in.pointerHeld());
    // The old finger is forgotten: its late end does nothing.
    in.fingerEvent(7, TouchPhase::Ended, {6, 6});
    EXPECT_TRUE(in.touchEvents().empty());
}

// A step is due by frame number or by time in seconds. Touch 1 has no end of its own; the focus
// loss in frame 4 ends it. The last step falls in frame 7, the first one to reach 0.11 s: 6 / 60
// is 0.1 and 7 / 60 about 0.117.
const char* kScript = R"(# a short fight
{"frame": 1, "key": 119, "down": true}
{"frame": 1, "touch": 0, "phase": "began", "x": 100, "y": 76}
{"frame": 2, "touch": 0, "phase": "moved", "x": 140, "y": 76}
{"frame": 2, "touch": 1, "phase": "began", "x": 10, "y": 10}
{"frame": 3, "key": 119, "down": false}
{"frame": 3, "touch": 0, "phase": "ended", "x": 140, "y": 76}
{"frame": 4, "focus": false}
{"time": 0.11, "key": 27, "down": true}
)";

// Takes the script by value because applying it moves it forward; the caller's copy stays at its
// start and can be used again.
std::vector<std::string> replay(InputScript sc) {
    Input in;
    in.setScreenSize({1024, 576});
    std::vector<std::string> states;
    // Runs one frame past the last event, so that the fading of the escape key's edge is compared
    // too.
    for (int64_t f = 1; f <= 8; ++f) {
        in.beginFrame();
        sc.apply(in, f, static_cast<double>(f) / 60.0);
        states.push_back(in.stateText());
    }
    return states;
}

// The same events as the script, given live frame by frame.
std::vector<std::string> live() {
    Input in;
    in.setScreenSize({1024, 576});
    std::vector<std::string> states;
    for (int64_t f = 1; f <= 8; ++f) {
        in.beginFrame();
        if (f == 1) {
            in.keyEvent(Key::W, true);
            in.touchEvent(0, TouchPhase::Began, {100, 76});
        } else if (f == 2) {
            in.touchEvent(0, TouchPhase::Moved, {140, 76});
            in.touchEvent(1, TouchPhase::Began, {10, 10});
        } else if (f == 3) {
            in.keyEvent(Key::W, false);
            in.touchEvent(0, TouchPhase::Ended, {140, 76});
        } else if (f == 4) {
            in.focusEvent(false);
        } else if (f == 7) {
            // The script gives this event by time, so the frame is worked out by hand here: 7 / 60
            // s is the first value past 0.11 s.
            in.keyEvent(Key::Escape, true);
        }
        states.push_back(in.stateText());
    }
    return states;
}

TEST(InputScript, ReplaysAtItsFramesLikeTheSameEventsLive) {
    std::string err;
    auto sc = InputScript::parse(kScript, &err);
    ASSERT_TRUE(sc) << err;
    // The line starting with # is a comment and does not count as a step.
    EXPECT_EQ(sc->steps().size(), 8u);
    const auto expected = live();
    // Every frame of the live run leaves a state of its own, except the idle frames 5 and 6.
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        // Index 4 is frame 5, whose state equals that of frame 6.
        if (i != 4) {
            EXPECT_NE(expected[i], expected[i + 1]) << "frame " << i + 1;
        }
    }
    EXPECT_EQ(replay(*sc), expected);
    EXPECT_EQ(replay(*InputScript::parse(kScript)), expected) << "a fresh parse replays the same";

    // Equal texts would not reveal a mistake shared by both runs, so the script is stepped once
    // more against fixed values.
    Input in;
    in.setScreenSize({1024, 576});
    in.beginFrame();
    sc->apply(in, 1, 1 / 60.0);
    EXPECT_TRUE(in.getKeyDown(Key::W));
    EXPECT_EQ(in.pointerPosition(), (Vec2{100, 500}));
    in.beginFrame();
    sc->apply(in, 2, 2 / 60.0);
    // The touch moved from x 100 to 140 since frame 1.
    EXPECT_EQ(in.touch(0)->delta, (Vec2{40, 0}));
    EXPECT_EQ(in.touchCount(), 2);
    in.beginFrame();
    sc->apply(in, 3, 3 / 60.0);
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_TRUE(in.pointerUp());
    in.beginFrame();
    sc->apply(in, 4, 4 / 60.0);
    EXPECT_FALSE(in.focused());
    EXPECT_EQ(in.touch(1)->phase, TouchPhase::Ended);
    // The next step waits for 0.11 s and frame 6 only reaches 0.1 s, so nothing is applied here.
    for (int64_t f = 5; f <= 6; ++f) {
        in.beginFrame();
        sc->apply(in, f, static_cast<double>(f) / 60.0);
        EXPECT_FALSE(in.getKeyDown(Key::Escape));
    }
    in.beginFrame();
    sc->apply(in, 7, 7 / 60.0); // 0.1166 s >= 0.11 s
    // The press counts even though focus has been away since frame 4.
    EXPECT_TRUE(in.getKeyDown(Key::Escape));
    EXPECT_TRUE(sc->finished());
}

// Line numbers start at 1 and include blank lines, as the second case shows. Frames may repeat
// from line to line but must not go back.
TEST(InputScript, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"frame\":1}\n", "line 1: no \"key\""},
        {"\n{\"key\":97,\"down\":true}", "line 2: \"frame\" or \"time\" missing"},
        {"{\"frame\":1,\"touch\":0,\"phase\":\"hover\",\"x\":1,\"y\":1}", "bad \"phase\""},
        {"{\"frame\":3,\"focus\":true}\n{\"frame\":2,\"focus\":false}", "line 2: frames out of order"},
        {"not json", "line 1: not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(InputScript::parse(c.text, &err));
        // The expected text may be just a part of the message, so it is searched for rather than
        // compared.
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

} // namespace
} // namespace plat
