// Small value types of the engine: vectors, colours and rectangles in 32-bit float.
#pragma once

#include <cmath>
#include <cstdint>

namespace plat {

// The float nearest to pi lies slightly above it, so fsin(PI) gives about -8.7e-8 and not 0;
// compare such results with approxEqual.
inline constexpr float PI = 3.1415927f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 57.29578f;
// Used both as the shortest length that still has a direction and as the distance of a cosine from
// 1 or -1. As a cosine it is coarse: 1 - 1e-5 is an angle of about 0.0045 radians, a quarter of a
// degree.
inline constexpr float kEpsilonNormal = 1e-5f;

// Transcendentals compute in double and round to float, like the engine the game was written for.
inline float fsin(float r) { return static_cast<float>(std::sin(static_cast<double>(r))); }
inline float fcos(float r) { return static_cast<float>(std::cos(static_cast<double>(r))); }
// Takes y before x; the angle is in radians from -PI to PI, so fatan2(1, 0) is PI / 2.
inline float fatan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
// NaN fails both comparisons and comes back unchanged.
inline float clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
// A t outside [0, 1] extrapolates: from 10 to 20 with t = 1.5 gives 25. At t = 1 rounding in (b -
// a) can leave the result a little off b.
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return fsqrt(sqrMagnitude()); }
    // A vector of length 1e-5 or less gives the zero vector instead of a division by almost
    // nothing, so the result is not always of length 1.
    Vec2 normalized() const {
        float m = magnitude();
        return m > kEpsilonNormal ? Vec2{x / m, y / m} : Vec2{};
    }
    static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
    static Vec2 lerp(Vec2 a, Vec2 b, float t) {
        t = clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of the language rule for one-argument constructors: a Vec2 can be passed
    // wherever a Vec3 is taken, with z = 0. The way back needs xy().
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return fsqrt(sqrMagnitude()); }
    Vec3 normalized() const {
        float m = magnitude();
        return m > kEpsilonNormal ? Vec3{x / m, y / m, z / m} : Vec3{};
    }
    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Right-handed: x cross y is z. The length is |a||b| times the sine of the angle, so it
    // vanishes for parallel and opposite vectors, which is why the turning functions below handle
    // those cases apart.
    static Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    static Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 lerp(Vec3 a, Vec3 b, float t) {
        t = clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
};

// The tolerance is absolute, not relative. Neighbouring floats from 128 upwards are more than 1e-5
// apart, so there the default eps accepts equal values only. NaN never compares equal.
inline bool approxEqual(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }
inline bool approxEqual(Vec2 a, Vec2 b, float eps = 1e-5f) {
    return approxEqual(a.x, b.x, eps) && approxEqual(a.y, b.y, eps);
}
inline bool approxEqual(Vec3 a, Vec3 b, float eps = 1e-5f) {
    return approxEqual(a.x, b.x, eps) && approxEqual(a.y, b.y, eps) && approxEqual(a.z, b.z, eps);
}

// An argument even slightly outside [-1, 1] gives NaN. slerp and rotateTowards deal with cosines
// near 1 and -1 before they call this.
inline float facos(float v) { return static_cast<float>(std::acos(static_cast<double>(v))); }

// Moves `current` towards `target` by at most maxDelta (the target once within reach).
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float m = d.magnitude();
    // The second test keeps the division below away from a zero length even when maxDelta is
    // negative. From (0, 0, 0) to (10, 0, 0) with maxDelta 3 the result is (3, 0, 0).
    if (m <= maxDelta || m < kEpsilonNormal) return target;
    return current + d / m * maxDelta;
}

namespace detail {
// Rotates v about the unit axis k by `angle` radians (Rodrigues).
inline Vec3 rotateAbout(Vec3 v, Vec3 k, float angle) {
    // A positive angle turns x towards y when k is z. k must have length 1: a zero axis would
    // leave only v * c, a shrunken v.
    float c = fcos(angle), s = fsin(angle);
    return v * c + Vec3::cross(k, v) * s + k * (Vec3::dot(k, v) * (1.0f - c));
}
// A unit vector at right angles to the unit vector n.
inline Vec3 orthoNormal(Vec3 n) {
    // Divides by the pair of components that can't both be small: for a unit n either y and z or x
    // and y have squares adding up to at least about 0.5. (0, 0, 1) gives (0, -1, 0) and (1, 0, 0)
    // gives (0, 1, 0).
    if (std::fabs(n.z) > 0.70710678f) {
        float k = 1.0f / fsqrt(n.y * n.y + n.z * n.z);
        return {0, -n.z * k, n.y * k};
    }
    float k = 1.0f / fsqrt(n.x * n.x + n.y * n.y);
    return {-n.y * k, n.x * k, 0};
}
// Steps a number towards `to` without passing it: from 5 to 2 with maxDelta 1 gives 4, with
// maxDelta 10 gives 2.
inline float clampedMove(float from, float to, float maxDelta) {
    float d = to - from;
    return d > 0 ? from + std::fmin(d, maxDelta) : from - std::fmin(-d, maxDelta);
}
} // namespace detail

// Turns `current` towards `target` by at most maxRadians and changes its length by at most
// maxLengthDelta; with either vector (nearly) zero it moves like moveTowards.
inline Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadians, float maxLengthDelta) {
    // Direction and length are handled apart: the unit vector is turned first and then scaled to
    // the new length.
    float cm = current.magnitude(), tm = target.magnitude();
    if (cm <= kEpsilonNormal || tm <= kEpsilonNormal) return moveTowards(current, target, maxLengthDelta);
    Vec3 cn = current / cm, tn = target / tm;
    float dot = Vec3::dot(cn, tn);
    // Almost parallel vectors have no usable cross product for an axis, so the rest of the way is
    // a straight move, limited by maxLengthDelta alone.
    if (dot > 1.0f - kEpsilonNormal) return moveTowards(current, target, maxLengthDelta);
    Vec3 turned;
    // Opposite vectors have no cross product either, and every perpendicular axis is equally
    // short. For (1, 0, 0) orthoNormal picks the y axis, so the turn leaves the xy plane; the Vec2
    // overload therefore handles this case itself.
    if (dot < -1.0f + kEpsilonNormal) {
        turned = detail::rotateAbout(cn, detail::orthoNormal(cn), maxRadians);
    } else {
        float angle = facos(dot);
        // The cross product of the unit vectors turns cn towards tn the short way, and fmin stops
        // at the target: with 90 degrees between them, maxRadians 0.5 turns by 0.5 and 2.0 by only
        // 1.5708.
        turned = detail::rotateAbout(cn, Vec3::cross(cn, tn).normalized(), std::fmin(maxRadians, angle));
    }
    return turned * detail::clampedMove(cm, tm, maxLengthDelta);
}
// In the plane: exactly opposite directions turn about z (counter-clockwise), never out of the plane.
inline Vec2 rotateTowards(Vec2 current, Vec2 target, float maxRadians, float maxLengthDelta) {
    float cm = current.magnitude(), tm = target.magnitude();
    // The lengths are tested first because the cosine divides by both. (1, 0) towards (-1, 0) with
    // PI / 2 and no length change gives about (0, 1).
    if (cm > kEpsilonNormal && tm > kEpsilonNormal &&
        Vec2::dot(current, target) / (cm * tm) < -1.0f + kEpsilonNormal) {
        Vec3 turned = detail::rotateAbout(Vec3(current / cm), {0, 0, 1}, maxRadians);
        return (turned * detail::clampedMove(cm, tm, maxLengthDelta)).xy();
    }
    // Both vectors have z = 0 here, so the axis is along z and xy() drops nothing. Nearly zero
    // vectors also come this way and end in moveTowards.
    return rotateTowards(Vec3(current), Vec3(target), maxRadians, maxLengthDelta).xy();
}

// Spherical interpolation of directions: the angle and the length both move linearly with t in [0, 1].
inline Vec3 slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    float am = a.magnitude(), bm = b.magnitude();
    // A nearly zero vector has no direction to turn from or to, and its length would be a divisor
    // below.
    if (am < kEpsilonNormal || bm < kEpsilonNormal) return Vec3::lerp(a, b, t);
    float length = lerpUnclamped(am, bm, t);
    float dot = Vec3::dot(a, b) / (am * bm);
    // Nearly parallel vectors give no reliable axis; over so small an angle the straight line is
    // almost the same as the arc.
    if (dot > 1.0f - kEpsilonNormal) return Vec3::lerp(a, b, t);
    Vec3 an = a / am;
    // The angle is taken as a full half turn, about an arbitrary perpendicular axis.
    if (dot < -1.0f + kEpsilonNormal) return detail::rotateAbout(an, detail::orthoNormal(an), PI * t) * length;
    // Halfway from (1, 0, 0) to (0, 3, 0) the length is 2 and the turn 45 degrees about z, giving
    // about (1.414, 1.414, 0).
    Vec3 axis = Vec3::cross(a, b).normalized();
    return detail::rotateAbout(an, axis, facos(dot) * t) * length;
}

// Critically damped spring towards `target` (smoothTime: about the time to get there); `velocity`
// carries the state between calls. Never overshoots the target.
inline float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                        float maxSpeed = INFINITY) {
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) without calling it: at x = 1 this is 0.3683 against 0.3679.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by pulling the target closer: from 0 to 100 with maxSpeed 10 and smoothTime 0.5
    // the spring aims at 5. The real target stays in `original` for the overshoot test. The
    // default of INFINITY limits nothing.
    change = std::fmin(std::fmax(change, -maxChange), maxChange);
    target = current - change;
    // Needs the old velocity, so it comes before the update. From 0 to 10 at rest, with smoothTime
    // 1 and dt 0.5: omega is 2, temp is -10, the new velocity 7.37 and the result 2.63.
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the result has passed the target, from either side. Clearing the velocity as well
    // keeps the next call from carrying on beyond it.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = 0.0f;
    }
    return out;
}
inline Vec2 smoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt,
                       float maxSpeed = INFINITY) {
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec2 change = current - target;
    Vec2 original = target;
    float maxChange = maxSpeed * smoothTime;
    float sq = change.sqrMagnitude();
    // The limit applies to the length of the offset, not to each axis, so the direction is kept:
    // (30, 40) with maxChange 5 becomes (3, 4).
    if (sq > maxChange * maxChange) change = change / fsqrt(sq) * maxChange;
    target = current - change;
    Vec2 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec2 out = target + (change + temp) * e;
    // A positive dot product means the result lies beyond the target along the line of approach.
    // Purely sideways movement doesn't count as overshoot.
    if (Vec2::dot(original - current, out - original) > 0.0f) {
        out = original;
        velocity = {};
    }
    return out;
}

// Colours are floats in [0, 1]; they reach the renderer as round(clamp(c) * 255).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Alpha is multiplied too, so white() leaves a colour unchanged and clear() wipes it out.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // All four channels move separately, with no premultiplying by alpha: halfway from clear() to
    // white() is (0.5, 0.5, 0.5, 0.5), a half-transparent grey.
    static Color lerp(Color x, Color y, float t) {
        t = clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBBAA
    static constexpr Color fromHex(uint32_t rgba) {
        // 0xFF8000FF gives (1, 0.502, 0, 1). The alpha digits can't be left out: 0xFF8000 reads as
        // red 0, green 1, blue 0.502 and alpha 0.
        return {((rgba >> 24) & 0xFF) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
                (rgba & 0xFF) / 255.0f};
    }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const Rect&) const = default;
    // The low edges belong to the rectangle and the high ones don't, so a point on the border of
    // two neighbours is in one only. A zero or negative size contains nothing.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    constexpr float xMax() const { return x + w; }
    constexpr float yMax() const { return y + h; }
};

struct IntRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const IntRect&) const = default;
};

struct Vec2i {
    int32_t x = 0, y = 0;
    constexpr bool operator==(const Vec2i&) const = default;
    // Orders by y and then by x, row by row: (5, 1) comes before (0, 2). It agrees with ==, as
    // sorted containers need.
    constexpr bool operator<(const Vec2i& o) const { return y != o.y ? y < o.y : x < o.x; }
};

} // namespace plat
