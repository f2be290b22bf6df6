/*
 * Drains SDL's event queue and sorts what it finds: application events (quit, pause, focus,
 * resize) go into the returned AppEvents, key, mouse and touch events straight into the given
 * Input. A first switch handles the application events, a second the devices, and the second is
 * skipped when a script drives the input. Focus goes both ways and counts as a device event.
 */
#include <SDL.h>

#include "platform/input/Input.h"

namespace plat {

Key keyFromSdl(int32_t k) {
    switch (k) {
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_AC_BACK: return Key::Escape;
    default: break;
    }
    // SDL's codes for F1 to F12 are consecutive, so the offset carries over: F3 is SDLK_F1 + 2 and
    // becomes Key::F1 + 2. Key must keep the same order.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int32_t>(Key::F1) + (k - SDLK_F1));
    // Printable keys, Backspace, Tab, Return, Escape and Delete keep their ASCII codes.
    if (k > 0 && k < 128) return static_cast<Key>(k);
    return Key::None;
}

SdlEventPump::SdlEventPump() {
    // With both hints off, SDL makes no touch events from the mouse and no mouse events from
    // touches, so one press is not reported twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

AppEvents SdlEventPump::poll(Input& in, bool ignoreDevices) {
    AppEvents out;
    SDL_Event e;
    Vec2i scr = in.screenSize();
    while (SDL_PollEvent(&e)) {
        if (hook_) hook_(&e, hookUser_);
        switch (e.type) {
        case SDL_QUIT: out.quit = true; break;
        // The last event wins: going to the background and back within one poll leaves pause
        // false.
        case SDL_APP_WILLENTERBACKGROUND: out.pause = true; break;
        case SDL_APP_DIDENTERFOREGROUND: out.pause = false; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!ignoreDevices) {
                    out.focus = true;
                    in.focusEvent(true);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (!ignoreDevices) {
                    out.focus = false;
                    in.focusEvent(false);
                }
                break;
            case SDL_WINDOWEVENT_MINIMIZED: out.pause = true; break;
            case SDL_WINDOWEVENT_RESTORED: out.pause = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: out.resized = true; break;
            case SDL_WINDOWEVENT_CLOSE: out.quit = true; break;
            default: break;
            }
            break;
        default: break;
        }
        // Quit, pause and resize were already taken above, so a scripted run still reacts to them.
        if (ignoreDevices) continue;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A held key sends further key-down events with repeat set; just the real press and
            // release pass.
            if (e.key.repeat == 0) in.keyEvent(keyFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.mouseButton(e.type == SDL_MOUSEBUTTONDOWN,
                               {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.mouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPhase ph = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                            : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
            // SDL gives finger positions as fractions of the window, so 0.5 on an 800 wide screen
            // becomes 400.
            in.fingerEvent(static_cast<int64_t>(e.tfinger.fingerId), ph,
                           {e.tfinger.x * static_cast<float>(scr.x), e.tfinger.y * static_cast<float>(scr.y)});
            break;
        }
        default: break;
        }
    }
    return out;
}

} // namespace plat
