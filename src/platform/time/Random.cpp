/*
 * Draws random numbers from a seeded generator, or replays scripted ones, with the same mapping
 * onto integer ranges. In Random every draw goes through next(), so one draw more or less shifts
 * all that follow from the same seed.
 */
#include "platform/time/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace plat {

namespace {

uint32_t rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int mapToRange(int a, int b, uint32_t bits) {
    if (a == b) return a;
    // (b, a] when the bounds are given the wrong way round.
    int64_t lo = a < b ? a : int64_t{b} + 1;
    // Computed in 64 bits because the distance between two ints can exceed an int.
    uint64_t span = static_cast<uint64_t>(a < b ? int64_t{b} - a : int64_t{a} - b);
    // Scales the bits to 0..span-1 without a division: for 0 to 10, 0x80000000 gives 5 and the
    // largest value 9.
    return static_cast<int>(lo + static_cast<int64_t>((uint64_t{bits} * span) >> 32));
}

} // namespace

void Random::setSeed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = splitmix64(x), b = splitmix64(x);
    s_ = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
          static_cast<uint32_t>(b >> 32)};
    // From an all-zero state next() would return 0 forever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::next() {
    const uint32_t result = rotl(s_[1] * 5u, 7) * 9u;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

float Random::value() {
    // The top 24 bits fit a float exactly, and dividing by 2^24 - 1 lets 1 occur.
    return static_cast<float>(next() >> 8) / 16777215.0f;
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

int Random::range(int a, int b) {
    // Equal bounds use up no draw.
    if (a == b) return a;
    return mapToRange(a, b, next());
}

uint64_t Random::clockSeed() {
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    auto mono = std::chrono::steady_clock::now().time_since_epoch().count();
    uint64_t x = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(mono) << 17);
    return splitmix64(x);
}

float ScriptedRandom::value() {
    if (values_.empty()) return 0.0f;
    float v = values_[nextValue_];
    nextValue_ = (nextValue_ + 1) % values_.size();
    ++drawnValues_;
    // std::clamp would let a NaN through.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

float ScriptedRandom::range(float a, float b) {
    return a + (b - a) * value();
}

int ScriptedRandom::range(int a, int b) {
    // Scripted ints are returned as given, without regard to a and b.
    if (!ints_.empty()) {
        int v = ints_[nextInt_];
        nextInt_ = (nextInt_ + 1) % ints_.size();
        ++drawnInts_;
        return v;
    }
    if (a == b) return a;
    float v = value();
    // Map [0, 1] onto the 2^32 steps the generator's ints use, so 1 stays inside the range.
    double bits = std::floor(static_cast<double>(v) * 4294967295.0);
    return mapToRange(a, b, static_cast<uint32_t>(bits));
}

} // namespace plat
