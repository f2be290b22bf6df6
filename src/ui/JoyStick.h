// The one steering gesture, shared class-wide: the HUD's stick and the W, A, S, D keys feed it,
// the hero's mover reads it.
#pragma once

#include "platform/core/Math.h"

class JoyStick {
  public:
    // A gesture runs.
    static inline bool activeDir = false;
    // Unit vector, x right, y up; zero when none.
    static inline plat::Vec2 worldDirection{};
};
