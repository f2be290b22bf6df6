// Rounding and conversion helpers with the exact results the game's arithmetic expects.
// Game maths is 32-bit float; these take and return float or fixed-width integers.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace plat {

namespace detail {
// Float (or double) to a signed integer type, truncated or rounded already; saturates, NaN gives 0.
template <class I, class F> constexpr I saturateToInt(F v) {
    static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
    if (v != v) return 0;
    // The bounds are powers of two, exact in long double.
    constexpr long double maxPlusOne = static_cast<long double>(std::numeric_limits<I>::max()) + 1.0L;
    constexpr long double minV = static_cast<long double>(std::numeric_limits<I>::min());
    long double w = static_cast<long double>(v);
    if (w >= maxPlusOne) return std::numeric_limits<I>::max();
    if (w < minV) return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}
} // namespace detail

// Round to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4), saturating.
inline int32_t roundToInt(float v) {
    return detail::saturateToInt<int32_t>(std::nearbyint(v));
}
inline int32_t roundToInt(double v) {
    return detail::saturateToInt<int32_t>(std::nearbyint(v));
}
inline int64_t roundToInt64(double v) {
    return detail::saturateToInt<int64_t>(std::nearbyint(v));
}

// Float -> int as a cast does it: toward zero, but saturating instead of undefined behaviour.
inline int32_t truncToInt(float v) {
    return detail::saturateToInt<int32_t>(std::trunc(v));
}
inline int32_t truncToInt(double v) {
    return detail::saturateToInt<int32_t>(std::trunc(v));
}
inline int64_t truncToInt64(double v) {
    return detail::saturateToInt<int64_t>(std::trunc(v));
}

// Floor and ceiling to int, saturating.
inline int32_t floorToInt(float v) {
    return detail::saturateToInt<int32_t>(std::floor(v));
}
inline int32_t ceilToInt(float v) {
    return detail::saturateToInt<int32_t>(std::ceil(v));
}

// Float-only floor and round: the result stays a float, computed in single precision.
inline float floorf32(float v) {
    return std::floor(v);
}
inline float roundf32(float v) {
    return std::nearbyint(v);
}

// value / divisor rounded to the nearest integer, halves to even, in pure integer arithmetic.
// For 100-ns clock ticks (~6.4e17), which must never pass through double. divisor > 0.
constexpr int64_t divRoundHalfEven(int64_t value, int64_t divisor) {
    int64_t q = value / divisor;
    int64_t r = value % divisor;
    if (r < 0) { // floor division for negative values
        r += divisor;
        q -= 1;
    }
    int64_t twice = r * 2;
    if (twice > divisor || (twice == divisor && (q & 1) != 0)) q += 1;
    return q;
}

// The double that prints as the shortest decimal of a float: 0.1f -> 0.1 (not 0.10000000149011612).
// Converting the result back to float gives the same float.
inline double shortestDouble(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

} // namespace plat
