/*
 * Draws pseudo-random numbers from one process-wide state of four 32-bit words, so a draw made in
 * one place shifts the results seen in another.
 */
#include "core/RandomSource.h"

namespace randomsrc {

namespace {
struct State {
    uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
};
State& st() {
    static State s;
    return s;
}
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint32_t next() {
    auto& s = st().s;
    const uint32_t result = rotl(s[1] * 5, 7) * 9;
    // Taken before the updates below change s[1].
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void seed(uint32_t v) {
    uint64_t x = v;
    for (auto& w : st().s) w = static_cast<uint32_t>(splitmix(x));
}

// The top 24 bits give 0 to 16777215, so the largest draw returns exactly 1.0.
float value() { return static_cast<float>(next() >> 8) / 16777215.0f; }

float range(float min, float max) { return min + (max - min) * value(); }

int rangeInclusive(int min, int max) {
    // Widened to 64 bits so the full int range, a span of 2^32, does not overflow; 3 to 5 gives
    // span 3 and offsets 0 to 2.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    const uint64_t r = ((static_cast<uint64_t>(next()) << 32) | next()) % span;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

} // namespace randomsrc
