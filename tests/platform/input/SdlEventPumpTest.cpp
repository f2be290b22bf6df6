/*
 * Pushes hand-made SDL events into SDL's queue and checks what the pump makes of them. The first
 * fixture polls directly: each frame clears the input's edges, then drains the queue, with keys,
 * mouse and fingers going into the Input and quit, pause and resize coming back as AppEvents; a
 * focus change shows in both. The second fixture leaves polling to the engine's step and watches
 * the hooks a component receives. The queue belongs to the whole process, so SDL's event subsystem
 * is started and stopped around each test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <ostream>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

// Readable positions in failure messages.
static void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

namespace {

// SDL's own queue, fed with SDL_PushEvent; the pump reads it as it reads a real window's events.
class SdlEventPumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before SDL starts, so that no real display is needed.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Drops whatever SDL queued while starting up; the tests count on an empty queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Needed before the first event: finger positions are scaled by this size and y is flipped
        // against its height.
        in.setScreenSize({1024, 576});
    }
    void TearDown() override {
        // Leftovers of a failed test must not reach the next one through the shared queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // SDL_PushEvent returns 1 once the event is queued and 0 if a filter dropped it. A failed
    // assert leaves only this helper; the calling test goes on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void pushType(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        push(e);
    }
    // For size events, data1 and data2 hold the new width and height.
    static void pushWindow(Uint8 event, Sint32 w = 0, Sint32 h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = w;
        e.window.data2 = h;
        push(e);
    }
    // The which field names the source device; SDL_TOUCH_MOUSEID there marks a mouse event that
    // SDL made from a touch.
    static void pushButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = which;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    static void pushMotion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    // Takes x and y as fractions of the window from 0 to 1, as SDL reports fingers, not as pixels.
    static void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    // A non-zero repeat marks the extra presses sent while a key is held down.
    static void pushKey(bool down, SDL_Keycode k, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = k;
        push(e);
    }

    // One frame: clear the edges, then read the queue.
    AppEvents frame(bool ignoreDevices = false) {
        // With ignoreDevices set, the poll still empties the queue and reports quit and pause, but
        // withholds focus, keys, mouse and fingers.
        in.beginFrame();
        return pump.poll(in, ignoreDevices);
    }

    SdlEventPump pump;
    Input in;
};

TEST_F(SdlEventPumpTest, WindowAndAppEventsBecomeAppEvents) {
    struct Case {
        const char* name;
        // Run inside the loop rather than when the table is built, so that each poll finds only
        // its own case's events.
        std::function<void()> push;
        bool ignoreDevices;
        bool quit;
        // Empty when no such event came. Otherwise the last event of the poll wins: lost then
        // gained gives focus true, and minimised then restored gives pause false, which is not the
        // same as empty.
        std::optional<bool> focus, pause;
        bool resized;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false, false, std::nullopt, std::nullopt, false},
        {"quit", [] { pushType(SDL_QUIT); }, false, true, std::nullopt, std::nullopt, false},
        {"close", [] { pushWindow(SDL_WINDOWEVENT_CLOSE); }, false, true, std::nullopt, std::nullopt, false},
        {"focus lost", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_LOST); }, false, false, false, std::nullopt,
         false},
        {"focus lost and back",
         [] {
             pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
             pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
         },
         false, false, true, std::nullopt, false},
        {"minimised", [] { pushWindow(SDL_WINDOWEVENT_MINIMIZED); }, false, false, std::nullopt, true, false},
        {"minimised and restored",
         [] {
             pushWindow(SDL_WINDOWEVENT_MINIMIZED);
             pushWindow(SDL_WINDOWEVENT_RESTORED);
         },
         false, false, std::nullopt, false, false},
        {"to the background", [] { pushType(SDL_APP_WILLENTERBACKGROUND); }, false, false, std::nullopt, true,
         false},
        {"to the foreground", [] { pushType(SDL_APP_DIDENTERFOREGROUND); }, false, false, std::nullopt, false,
         false},
        {"resized", [] { pushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 450); }, false, false, std::nullopt,
         std::nullopt, true},
        // A script drives focus; the window's own focus is not reported, the rest still is.
        {"scripted focus lost", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_LOST); }, true, false, std::nullopt,
         std::nullopt, false},
        {"scripted minimise and close",
         [] {
             pushWindow(SDL_WINDOWEVENT_MINIMIZED);
             pushWindow(SDL_WINDOWEVENT_CLOSE);
         },
         true, true, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        AppEvents ev = frame(c.ignoreDevices);
        EXPECT_EQ(ev.quit, c.quit);
        EXPECT_EQ(ev.focus, c.focus);
        EXPECT_EQ(ev.pause, c.pause);
        EXPECT_EQ(ev.resized, c.resized);
        // The Input has to agree with the returned events, which includes seeing no change when a
        // script is in charge.
        EXPECT_EQ(in.focusChange(), c.focus);
        // The queue is drained each poll.
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
        if (!in.focused()) { // focused again for the next case
            pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
            frame();
        }
    }
}

TEST_F(SdlEventPumpTest, TheLeftMouseButtonIsTouchZeroInScreenPixels) {
    // SDL counts y down from the top edge, so 50 becomes 576 - 50 = 526.
    pushMotion(40, 50);
    frame();
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), (Vec2{40, 526})); // hovering moves the pointer

    pushButton(true, 100, 76);
    frame();
    EXPECT_TRUE(in.pointerDown());
    ASSERT_NE(in.touch(0), nullptr);
    EXPECT_EQ(in.touch(0)->position, (Vec2{100, 500}));

    // The mouse goes up the screen from 76 to 66, so the flipped y rises from 500 to 510 and the
    // delta is positive.
    pushMotion(110, 66);
    frame();
    EXPECT_EQ(in.touch(0)->phase, TouchPhase::Moved);
    EXPECT_EQ(in.touch(0)->delta, (Vec2{10, 10}));

    pushButton(false, 110, 66);
    frame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), (Vec2{110, 510}));
    frame();
    EXPECT_EQ(in.touchCount(), 0);
}

// SDL can send a mouse event alongside the finger event for the same touch. Letting it through
// would count one finger twice, as touch 0 and under its finger id.
TEST_F(SdlEventPumpTest, OtherButtonsAndMouseEventsMadeFromTouchesAreIgnored) {
    pushButton(true, 10, 10, SDL_BUTTON_RIGHT);
    pushButton(true, 10, 10, SDL_BUTTON_MIDDLE);
    pushButton(true, 20, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    pushMotion(30, 30, SDL_TOUCH_MOUSEID);
    frame();
    EXPECT_FALSE(in.pointerDown());
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(in.touchEvents().empty());
    EXPECT_EQ(in.pointerPosition(), (Vec2{0, 0}));
}

TEST_F(SdlEventPumpTest, FingersAreScaledToTheScreenAndTakeTheLowestFreeIds) {
    // Ids follow the order of arrival, not the size of SDL's number: 901 gets 1 and 77 gets 2.
    pushFinger(SDL_FINGERDOWN, 901, 0.5f, 0.25f);
    pushFinger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
    frame();
    ASSERT_EQ(in.touchCount(), 2);
    // Here x is 0.5 * 1024 = 512 and y is 576 - 0.25 * 576 = 432.
    EXPECT_EQ(in.touch(1)->position, (Vec2{512, 432}));
    EXPECT_EQ(in.touch(2)->position, (Vec2{256, 288}));
    EXPECT_EQ(in.primaryTouchId(), 1);
    EXPECT_TRUE(in.pointerDown());

    pushFinger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
    pushFinger(SDL_FINGERUP, 901, 0.5f, 0.25f);
    frame();
    EXPECT_EQ(in.touch(2)->phase, TouchPhase::Moved);
    EXPECT_EQ(in.touch(2)->position, (Vec2{512, 288}));
    EXPECT_EQ(in.touch(1)->phase, TouchPhase::Ended);
    EXPECT_TRUE(in.pointerUp());

    // The freed id goes to the next finger.
    frame();
    // The window's top left corner, which comes out as y 576. Finger 77 is still down with id 2,
    // so two touches are listed afterwards.
    pushFinger(SDL_FINGERDOWN, 5, 0, 0);
    frame();
    ASSERT_NE(in.touch(1), nullptr);
    EXPECT_EQ(in.touch(1)->position, (Vec2{0, 576}));
    EXPECT_EQ(in.touchCount(), 2);
}

TEST_F(SdlEventPumpTest, KeysSkipAutoRepeatAndFocusLossReleasesEverything) {
    pushKey(true, SDLK_a);
    pushKey(true, SDLK_LCTRL);
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::A));
    EXPECT_TRUE(in.getKeyDown(Key::LeftControl));

    // A repeat keeps the key held but must not raise a second down edge, or holding a key would
    // look like tapping it.
    pushKey(true, SDLK_a, 1);
    frame();
    EXPECT_TRUE(in.getKey(Key::A));
    EXPECT_FALSE(in.getKeyDown(Key::A));
    EXPECT_FALSE(in.anyKeyDown());

    // The finger goes down a frame before the focus loss, so the Ended phase below can only come
    // from losing focus.
    pushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    frame();
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::A));
    EXPECT_TRUE(in.getKeyUp(Key::LeftControl));
    EXPECT_FALSE(in.getKey(Key::A));
    ASSERT_NE(in.touch(1), nullptr);
    EXPECT_EQ(in.touch(1)->phase, TouchPhase::Ended);
    EXPECT_FALSE(in.focused());
}

// Device events are taken off the queue and thrown away, not left there, where they would pile up
// during a scripted run.
TEST_F(SdlEventPumpTest, AScriptedRunIgnoresTheDevices) {
    pushKey(true, SDLK_a);
    pushButton(true, 100, 76);
    pushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    AppEvents ev = frame(true);
    EXPECT_FALSE(ev.quit);
    EXPECT_FALSE(in.getKey(Key::A));
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST_F(SdlEventPumpTest, TheRawHookSeesEveryEventFirst) {
    std::vector<Uint32> seen;
    // The lambda captures nothing and reaches the list through the user pointer, so the list has
    // to outlive the polls. The key press arrives here although the poll ignores devices.
    pump.setRawHook(
        [](const void* e, void* user) {
            static_cast<std::vector<Uint32>*>(user)->push_back(static_cast<const SDL_Event*>(e)->type);
        },
        &seen);
    pushKey(true, SDLK_a);
    pushType(SDL_QUIT);
    frame(true);
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_QUIT}));
}

// The running engine: window events reach the focus and pause hooks at their phase, a close
// ends the run.
class FocusPauseProbe : public Component {
  public:
    // Shared by both hooks, so that the order between focus and pause is recorded too.
    std::vector<std::string> seen;
    void onAppFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void onAppPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
};

class SdlEventPumpEngineTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The returned service is not needed here; the test reads the input through
        // InputService::get().
        engine().service<InputService>();
    }
    void TearDown() override {
        // The fixture is torn down while SDL's events are still up, in the reverse order of SetUp.
        EngineFixture::TearDown();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

TEST_F(SdlEventPumpEngineTest, WindowEventsReachTheHooksAndACloseQuits) {
    auto* probe = world().createObject("probe")->addComponent<FocusPauseProbe>();
    step();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL_PushEvent copies the event, so one struct can be changed and pushed again.
    for (Uint8 ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        e.window.event = ev;
        SDL_PushEvent(&e);
    }
    step();
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"blur", "pause"}));
    EXPECT_FALSE(InputService::get().focused());
    // Restoring comes before the focus gain in the queue, yet the probe sees focus before resume:
    // the hooks do not follow the order of the events within a poll.
    for (Uint8 ev : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        e.window.event = ev;
        SDL_PushEvent(&e);
    }
    step();
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"blur", "pause", "focus", "resume"}));
    EXPECT_FALSE(engine().quitRequested());
    // The step that reads the close event is also the one after which the quit request shows.
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    step();
    EXPECT_TRUE(engine().quitRequested());
}

} // namespace
} // namespace plat
