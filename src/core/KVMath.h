// The game's math: random numbers with inclusive integer ranges, segment crossings, easing, rounding.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Math.h"

class KVMath {
  public:
    // 10^0 .. 10^15 as the nearest floats.
    static const std::array<float, 16> roundPower10Double;

    static float random();               // uniform in [0, 1], both ends included
    static int random(int n);            // 1 .. n
    static int random(int min, int max); // min .. max (min <= max)
    static float random(float min, float max);
    static int randomPlusOrMinus();
    static bool randomBool();
    static plat::Vec2 randomOnUnitCircle();

    static float cross_vec2(plat::Vec2 a, plat::Vec2 b) { return a.x * b.y - a.y * b.x; }
    // True and the crossing point when the segments cross strictly; ret untouched otherwise.
    static bool segment_segment(plat::Vec2 a1, plat::Vec2 a2, plat::Vec2 b1, plat::Vec2 b2, plat::Vec2& ret);
    // The first crossed edge in the order left, top, right, bottom (y up).
    static bool segment_rect(plat::Vec2 a1, plat::Vec2 a2, const plat::Rect& rect, plat::Vec2& ret);

    static float sineInOut(float k);
    static float quintInOut(float k);
    static float sineOut(float k);
    static float sineIn(float k);
    static float quadIn(float k) { return k * k; }
    static float cubicIn(float k) { return k * k * k; }
    static float quintIn(float k) { return k * k * k * k * k; }

    // Rounded to digits decimals (0..15), exact halves to even.
    static float round(float value, int digits);
};

// An optional 2D point: a bullet's target when enable is set.
class Vec2 {
  public:
    bool enable = false;
    plat::Vec2 value;

    float x() const { return value.x; }
    float y() const { return value.y; }
    void setX(float v) { value.x = v; }
    void setY(float v) { value.y = v; }
};
