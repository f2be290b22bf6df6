/*
 * Turns pointer and keyboard input into one shared stick state, with a second gesture for turning
 * a view. updateByTouch reads the keys, then the pointer, and passes both to startDir, moveDir and
 * endDir; updateEuler does the same with the Euler methods. Positions are handled with y growing
 * downwards, and worldDirection flips y for the game world. All state is class-wide, so a move has
 * an effect only between its start and end calls, and reset clears everything.
 */
#include "ui/JoyStick.h"

#include <algorithm>
#include <cmath>

#include "core/Seams.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputService.h"
#include "platform/sys/Log.h"
#include "platform/ui/Root.h"

namespace {
// Asks for the input service only while an engine exists. Callers get null otherwise, and the
// screen sizes become 0.
plat::Input* input() {
    plat::Engine* e = plat::Engine::current();
    return e ? &plat::InputService::get() : nullptr;
}
float screenHeight() {
    plat::Input* in = input();
    return in ? static_cast<float>(in->screenSize().y) : 0.0f;
}
float screenWidth() {
    plat::Input* in = input();
    return in ? static_cast<float>(in->screenSize().x) : 0.0f;
}
// A new engine (tests) starts with no gesture.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { JoyStick::reset(); }), true);
} // namespace

void JoyStick::startDir(plat::Vec2 point) {
    // A gesture already running keeps its starting point; a second start is ignored.
    if (activeDir) return;
    activeDir = true;
    touchStart = point;
}

// Splits the drag into direction, length and angle. From start (0, 0) to (30, -40) the length is
// 50, uiDirection is (0.6, -0.8), the angle is about 36.9 degrees right of up, and worldDirection
// is (0.6, 0.8). A drag of zero length gives zero vectors instead of a division by zero.
void JoyStick::moveDir(plat::Vec2 point) {
    if (!activeDir) return;
    plat::Vec2 d = point - touchStart;
    const float len = d.magnitude();
    d = len > 0 ? d * (1.0f / len) : plat::Vec2{};
    offset = std::min(len, maxOffset);
    uiDirection = d;
    // The unsigned angle between screen-up (0, -1) and d, negative to the left.
    float a = 0;
    // Rounding can push the value slightly past 1, where acos would return NaN, hence the clamp.
    if (len > 0) a = std::acos(std::clamp(-d.y, -1.0f, 1.0f)) * 57.29578f;
    angle = d.x < 0 ? -a : a;
    worldDirection = {d.x, -d.y};
}

void JoyStick::endDir() {
    if (!activeDir) return;
    activeDir = false;
    // Only worldDirection is cleared, so uiDirection, offset and angle keep the last values of the
    // gesture.
    worldDirection = {};
}

bool JoyStick::updateKeyDown() {
    plat::Input* in = input();
    if (!in) return false;
    using plat::Key;
    if (in->getKeyDown(Key::Space))
        jump = true;
    else if (in->getKeyUp(Key::Space))
        jump = false;
    bool moving = false;
    if (in->getKeyDown(Key::A) || in->getKeyDown(Key::D) || in->getKeyDown(Key::W) || in->getKeyDown(Key::S)) {
        // Starting at the origin lets the key vector below serve directly as the drag point.
        startDir({0, 0});
        moving = true;
    }
    plat::Vec2 v{};
    struct Step {
        Key key;
        plat::Vec2 step;
    };
    static constexpr Step kSteps[] = {{Key::A, {-1, 0}}, {Key::D, {1, 0}}, {Key::W, {0, -1}}, {Key::S, {0, 1}}};
    for (const Step& s : kSteps)
        if (in->getKey(s.key)) {
            v += s.step;
            moving = true;
        }
    if (moving) {
        const float len = v.magnitude();
        // Scaling to 100 gives diagonals the same reach as single keys: W and D sum to (1, -1) and
        // become about (70.7, -70.7). Opposite keys cancel to zero, yet still count as moving.
        moveDir(len > 0 ? v * (100.0f / len) : plat::Vec2{});
    }
    const bool released = in->getKeyUp(Key::A) || in->getKeyUp(Key::D) || in->getKeyUp(Key::W) ||
                          in->getKeyUp(Key::S);
    // Letting go of one key while another is held must not end the gesture.
    if (released && !moving) endDir();
    return moving;
}

void JoyStick::updateByTouch() {
    if (isUiMode) return;
    updateKeyDown();
    plat::Input* in = input();
    if (!in) return;
    const plat::Vec2 p = in->pointerPosition();
    // Flips the pointer's y to the downward axis that moveDir expects.
    const plat::Vec2 top{p.x, screenHeight() - p.y};
    if (in->pointerDown())
        startDir(top);
    else if (in->pointerHeld())
        moveDir(top);
    else if (in->pointerUp())
        endDir();
}

void JoyStick::startEuler(plat::Vec3 point) {
    if (activeEuler) return;
    activeEuler = true;
    touchStart2 = point;
}

void JoyStick::moveEuler(plat::Vec3 point) {
    if (!activeEuler) return;
    const plat::Vec3 delta = point - touchStart2;
    // Moving the start along makes each call add only the latest step to the angles.
    touchStart2 = point;
    const float w = screenWidth(), h = screenHeight();
    // A drag across the whole width turns 360 degrees and one across the whole height 90, so 200
    // of 800 pixels adds 90 to euler.y. The pitch stays within 88 degrees either way, and a screen
    // size of 0 is skipped because it is a divisor.
    if (w > 0) euler.y += delta.x / w * 360.0f;
    if (h > 0) euler.x = std::clamp(euler.x + delta.y / h * 90.0f, -88.0f, 88.0f);
    plat::Log::info("d:({}, {}, {})", euler.x, euler.y, euler.z);
}

void JoyStick::endEuler() {
    activeEuler = false;
}

void JoyStick::updateEuler() {
    plat::Input* in = input();
    if (!in) return;
    const plat::Vec2 p = in->pointerPosition();
    const plat::Vec3 q{p.x, screenHeight() - p.y, 0};
    if (in->pointerDown())
        startEuler(q);
    else if (in->pointerHeld())
        moveEuler(q);
    else if (in->pointerUp())
        endEuler();
}

// Also run by the engine's reset hook, so a field added to the shared state needs its starting
// value here too.
void JoyStick::reset() {
    activeDir = false;
    touchStart = {};
    uiDirection = {};
    offset = 0;
    maxOffset = 100;
    angle = 0;
    worldDirection = {};
    jump = false;
    isUiMode = false;
    activeEuler = false;
    touchStart2 = {};
    euler = {};
}

void JoyStick::fillSeam() {
    // The inner lambda drops the bool that updateKeyDown returns.
    Seams::fill([] { Seams::battle.JoyStick_updateKeyDown = [] { JoyStick::updateKeyDown(); }; });
}
