// Keyboard and pointer state with per-frame edges, touches with ids, and scripted replays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DesignSize.h"
#include "platform/core/Math.h"

namespace plat {

// Key codes of the game: ASCII for printable keys, then the engine's numbers for the rest.
enum class Key : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    F1 = 282,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
};
inline constexpr int32_t kKeyCount = 512;

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int32_t id = 0; // mouse 0, fingers 1, 2, ...
    Vec2 position;  // screen pixels, origin bottom-left
    Vec2 delta;     // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// One pointer happening of this frame, in arrival order (the UI consumes these).
struct TouchEvent {
    int32_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position; // screen pixels, origin bottom-left
};

class Input {
  public:
    // Input phase: clears this frame's edges and ended touches. Then events (real or scripted) follow.
    void beginFrame();

    // Screen height converts window pixels (top-left) to screen pixels (bottom-left).
    void setScreenSize(Vec2i s) { screen_ = s; }
    Vec2i screenSize() const { return screen_; }

    // Event entry points (window pixels, origin top-left).
    void keyEvent(Key k, bool down);
    void mouseButton(bool down, Vec2 windowPx);
    void mouseMove(Vec2 windowPx);
    // A finger by the device's own id; it takes the lowest free touch id >= 1.
    void fingerEvent(int64_t fingerId, TouchPhase phase, Vec2 windowPx);
    // A touch by touch id (scripts): 0 is the mouse.
    void touchEvent(int32_t touchId, TouchPhase phase, Vec2 windowPx);
    // Focus loss releases every key and touch.
    void focusEvent(bool focused);

    // Keys.
    bool getKeyDown(Key k) const { return flag(k, kDown); }
    bool getKey(Key k) const { return flag(k, kHeld); }
    bool getKeyUp(Key k) const { return flag(k, kUp); }
    bool anyKeyDown() const { return anyDown_; }

    // Touches (mouse included while pressed), by id order.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* touch(int32_t id) const;
    int32_t touchCount() const { return static_cast<int32_t>(touches_.size()); }
    const std::vector<TouchEvent>& touchEvents() const { return events_; }

    // Primary pointer: the mouse, or the first finger down while no other finger is down.
    bool pointerDown() const { return pointerDown_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerUp() const { return pointerUp_; }
    Vec2 pointerPosition() const { return pointerPos_; } // screen pixels, origin bottom-left
    int32_t primaryTouchId() const { return primaryId_; }

    bool focused() const { return focused_; }
    // The focus change of this frame, if any (the engine tells the focus hooks at the Focus phase).
    std::optional<bool> focusChange() const { return focusChange_; }

    // Snapshot for comparing runs.
    std::string stateText() const;

  private:
    static constexpr uint8_t kDown = 1, kHeld = 2, kUp = 4;
    bool flag(Key k, uint8_t f) const;
    Vec2 toScreen(Vec2 windowPx) const { return {windowPx.x, static_cast<float>(screen_.y) - windowPx.y}; }
    Touch* findTouch(int32_t id);
    void applyTouch(int32_t id, TouchPhase phase, Vec2 screenPx);
    void releaseAll();

    uint8_t keys_[kKeyCount] = {};
    bool anyDown_ = false;
    std::vector<Touch> touches_;
    std::vector<TouchEvent> events_;
    std::vector<std::pair<int64_t, int32_t>> fingers_; // device finger -> touch id
    bool mousePressed_ = false;
    Vec2 mousePos_;
    int32_t primaryId_ = -1;
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    Vec2 pointerPos_;
    bool focused_ = true;
    std::optional<bool> focusChange_;
    Vec2i screen_ = kDesignSize.pixels();
};

// A scripted input file: JSON lines applied at the Input phase of their frame (or virtual time):
//   {"frame": 3, "key": 97, "down": true}
//   {"frame": 5, "touch": 0, "phase": "began", "x": 10, "y": 20}   (window pixels, top-left)
//   {"frame": 9, "focus": false}
// "time": seconds may stand in for "frame". Blank lines and lines starting with '#' are skipped.
class InputScript {
  public:
    struct Step {
        int64_t frame = -1;
        double time = -1;
        enum class Kind : uint8_t { Key, Touch, Focus } kind = Kind::Key;
        int32_t code = 0;  // key code or touch id
        bool flag = false; // key down or focused
        TouchPhase phase = TouchPhase::Began;
        Vec2 pos;
    };

    // Null result and `error` ("line N: ...") on a bad script.
    static std::optional<InputScript> parse(std::string_view text, std::string* error = nullptr);
    static std::optional<InputScript> load(const std::string& path, std::string* error = nullptr);

    // Applies every step due at this frame number or virtual time (in file order).
    void apply(Input& in, int64_t frame, double time);
    bool finished() const { return next_ >= steps_.size(); }
    const std::vector<Step>& steps() const { return steps_; }

  private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

class Engine;

// The input of the running engine: the Input phase reads the window's events or the --input script.
class InputService;

// Application events from the window system, surfaced to the engine at the Input phase.
struct AppEvents {
    bool quit = false;
    std::optional<bool> focus; // focus gained / lost
    std::optional<bool> pause; // minimised / restored
    bool resized = false;
};

// Reads SDL's queue: app events always, device input unless a script drives the input.
class SdlEventPump {
  public:
    SdlEventPump(); // turns SDL's mouse <-> touch synthesis off
    // Forwards each SDL event (for example to the immediate GUI) before it is translated.
    void setRawHook(void (*hook)(const void* sdlEvent, void* user), void* user) {
        hook_ = hook;
        hookUser_ = user;
    }
    AppEvents poll(Input& in, bool ignoreDevices);

  private:
    void (*hook_)(const void*, void*) = nullptr;
    void* hookUser_ = nullptr;
};

// SDL keycode -> our key (None when unmapped).
Key keyFromSdl(int32_t sdlKeycode);

} // namespace plat
