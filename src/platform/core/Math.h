// Small value types of the engine: vectors, colours and rectangles in 32-bit float.
#pragma once

#include <cmath>
#include <cstdint>

namespace plat {

inline constexpr float PI = 3.1415927f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 57.29578f;
inline constexpr float kEpsilonNormal = 1e-5f;

// Transcendentals compute in double and round to float, like the engine the game was written for.
inline float fsin(float r) {
    return static_cast<float>(std::sin(static_cast<double>(r)));
}
inline float fcos(float r) {
    return static_cast<float>(std::cos(static_cast<double>(r)));
}
inline float fatan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float fsqrt(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}
inline float clamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}
inline float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float lerp(float a, float b, float t) {
    return lerpUnclamped(a, b, clamp01(t));
}

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return fsqrt(sqrMagnitude()); }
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
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return fsqrt(sqrMagnitude()); }
    Vec3 normalized() const {
        float m = magnitude();
        return m > kEpsilonNormal ? Vec3{x / m, y / m, z / m} : Vec3{};
    }
    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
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

inline bool approxEqual(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps;
}
inline bool approxEqual(Vec2 a, Vec2 b, float eps = 1e-5f) {
    return approxEqual(a.x, b.x, eps) && approxEqual(a.y, b.y, eps);
}
inline bool approxEqual(Vec3 a, Vec3 b, float eps = 1e-5f) {
    return approxEqual(a.x, b.x, eps) && approxEqual(a.y, b.y, eps) && approxEqual(a.z, b.z, eps);
}

// Colours are floats in [0, 1]; they reach the renderer as round(clamp(c) * 255).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static Color lerp(Color x, Color y, float t) {
        t = clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBBAA
    static constexpr Color fromHex(uint32_t rgba) {
        return {((rgba >> 24) & 0xFF) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
                (rgba & 0xFF) / 255.0f};
    }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const Rect&) const = default;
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
    constexpr bool operator<(const Vec2i& o) const { return y != o.y ? y < o.y : x < o.x; }
};

} // namespace plat
