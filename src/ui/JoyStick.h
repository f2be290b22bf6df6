// The one steering gesture, shared class-wide: the HUD's stick and the W, A, S, D keys feed it,
// the hero's mover reads `activeDir` and `worldDirection`.
#pragma once

#include "platform/core/Math.h"

class JoyStick {
  public:
    // A gesture runs.
    static inline bool activeDir = false;
    // Centre of the gesture in the feeding widget's local space (y down).
    static inline plat::Vec2 touchStart{};
    // Unit vector from the centre to the finger, UI axes.
    static inline plat::Vec2 uiDirection{};
    // Distance from the centre to the finger, at most maxOffset.
    static inline float offset = 0;
    static inline float maxOffset = 100;
    // Degrees from screen-up: 0 up, 90 right, -90 left, 180 down.
    static inline float angle = 0;
    // Unit vector, x right, y up; zero when none (z is always 0 in this game).
    static inline plat::Vec2 worldDirection{};
    // Space is held.
    static inline bool jump = false;
    // An on-screen stick widget exists.
    static inline bool isUiMode = false;
    // The orbit drag.
    static inline bool activeEuler = false;
    static inline plat::Vec3 touchStart2{};
    static inline plat::Vec3 euler{};

    static void startDir(plat::Vec2 point);
    static void moveDir(plat::Vec2 point);
    static void endDir();
    // Keyboard emulation, the last step of each battle frame; true when the keys moved the stick.
    static bool updateKeyDown();
    // Mouse steering for builds without the on-screen widget.
    static void updateByTouch();
    static void startEuler(plat::Vec3 point);
    static void moveEuler(plat::Vec3 point);
    static void endEuler();
    static void updateEuler();
    static void updateWheel() {}

    // The battle frame's keyboard step goes here (its seam entry).
    static void fillSeam();
    // Every field back to its start value (tests; the game never calls it).
    static void reset();
};
