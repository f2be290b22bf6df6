/*
 * Serves random draws, segment crossings, easing curves and decimal rounding as static functions.
 * Every draw ends in source(), so the sequence depends on which generator is current at that call.
 * The sign, bool and circle draws build on the ranged overloads, and the rectangle test runs the
 * segment test once per edge. Apart from the fallback generator, nothing is remembered between
 * calls.
 */
#include "core/KVMath.h"

#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/time/Random.h"

// Entries up to 1e10f are exact; from 1e11f on a float holds only the nearest value.
const std::array<float, 16> KVMath::roundPower10Double = {
    1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f, 1e11f, 1e12f, 1e13f, 1e14f, 1e15f};

namespace {
// The engine's generator; a process-wide one when no engine runs (tools, benchmarks).
plat::IRandom& source() {
    if (plat::Engine* e = plat::Engine::current()) return e->random();
    static plat::Random fallback(plat::Random::clockSeed());
    return fallback;
}
} // namespace

float KVMath::random() {
    return source().value();
}

int KVMath::random(int n) {
    return random(1, n);
}

// With max < min the engine's convention holds: (max + 1, min], so random(0) is 1.
int KVMath::random(int min, int max) {
    plat::IRandom& rng = source();
    // The engine's integer range excludes its top: ask for max + 1 unless that overflows.
    if (max < std::numeric_limits<int>::max()) return rng.range(min, max + 1);
    // Here max is the largest int, so the range is drawn one lower and shifted back up by 1.
    if (min > std::numeric_limits<int>::min()) return rng.range(min - 1, max) + 1;
    const double span = 4294967296.0;
    double v = std::floor(static_cast<double>(rng.value()) * span) + min;
    // value() may return 1, which gives 4294967296 - 2147483648 = 2147483648, one above the
    // largest int.
    if (v > max) v = max;
    return static_cast<int>(v);
}

float KVMath::random(float min, float max) {
    return source().range(min, max);
}

int KVMath::randomPlusOrMinus() {
    // Two int arguments select the inclusive int overload, so 0 and 1 are the only results.
    return random(0, 1) == 0 ? -1 : 1;
}

bool KVMath::randomBool() {
    return random(0, 1) == 1;
}

plat::Vec2 KVMath::randomOnUnitCircle() {
    const float a = random(0.0f, 2.0f * plat::PI);
    return {plat::fcos(a), plat::fsin(a)};
}

bool KVMath::segment_segment(plat::Vec2 a1, plat::Vec2 a2, plat::Vec2 b1, plat::Vec2 b2, plat::Vec2& ret) {
    const plat::Vec2 d = a2 - a1;
    // b1 and b2 must lie strictly on opposite sides of the line through a; touching or parallel
    // segments give a product of 0 or more.
    if (cross_vec2(d, b1 - a1) * cross_vec2(d, b2 - a1) >= 0) return false;
    const plat::Vec2 e = b2 - b1;
    if (cross_vec2(e, a1 - b1) * cross_vec2(e, a2 - b1) >= 0) return false;
    // For (0,0)-(2,2) and (0,2)-(2,0) this is 4 / 8 = 0.5, so ret becomes (1,1).
    const float t = cross_vec2(a1 - b1, e) / cross_vec2(e, d);
    ret = a1 + d * t;
    return true;
}

bool KVMath::segment_rect(plat::Vec2 a1, plat::Vec2 a2, const plat::Rect& rect, plat::Vec2& ret) {
    const float xMin = rect.x, yMin = rect.y, xMax = rect.x + rect.w, yMax = rect.y + rect.h;
    const plat::Vec2 corners[5] = {{xMin, yMin}, {xMin, yMax}, {xMax, yMax}, {xMax, yMin}, {xMin, yMin}};
    // Edge order decides, not distance from a1: going from (3,1) to (-1,1) through a 2 by 2
    // rectangle at the origin gives (0,1), not (2,1). A segment wholly inside crosses no edge.
    for (int i = 0; i < 4; ++i)
        if (segment_segment(a1, a2, corners[i], corners[i + 1], ret)) return true;
    return false;
}

float KVMath::sineInOut(float k) {
    return (1.0f - plat::fcos(plat::PI * k)) / 2.0f;
}

float KVMath::quintInOut(float k) {
    float m = 2.0f * k;
    if (m < 1.0f) return m * m * m * m * m / 2.0f;
    // Shifts the second half to -1..0, so the halves meet: k = 0.5 gives (-1 + 2) / 2 = 0.5, and k
    // = 1 gives 1.
    m -= 2.0f;
    return (m * m * m * m * m + 2.0f) / 2.0f;
}

float KVMath::sineOut(float k) {
    return plat::fsin(plat::PI * k / 2.0f);
}

float KVMath::sineIn(float k) {
    return 1.0f - plat::fcos(plat::PI * k / 2.0f);
}

float KVMath::round(float value, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 15) digits = 15;
    const double p = roundPower10Double[static_cast<size_t>(digits)];
    // A double holds the product of two floats exactly, so the tests for a half below see true
    // ties.
    const double v = static_cast<double>(value) * p;
    double r;
    if (v >= 0) {
        const double i = std::trunc(v);
        if (v - i != 0.5) {
            r = std::floor(v + 0.5);
        } else {
            // With digits = 2, 0.125 becomes 12.5 and goes to the even 12 (0.12), while 0.375
            // becomes 37.5 and goes to 38 (0.38).
            r = std::fmod(i, 2.0) == 0 ? i : i + 1;
        }
    } else {
        const double i = std::trunc(v);
        if (v - i != -0.5) {
            r = std::ceil(v - 0.5);
        } else {
            r = std::fmod(i, 2.0) == 0 ? i : i - 1;
        }
    }
    return static_cast<float>(r / p);
}
