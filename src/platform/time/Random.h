// The engine's random source: xoshiro128**, seeded; and a scripted stand-in for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

class IRandom {
  public:
    virtual ~IRandom() = default;
    // Uniform in [0, 1], both ends possible.
    virtual float value() = 0;
    // Inclusive at both ends.
    virtual float range(float a, float b) = 0;
    // a <= r < b; a when a == b; (b, a] when b < a.
    virtual int range(int a, int b) = 0;
};

class Random final : public IRandom {
  public:
    explicit Random(uint64_t seed = 0) { setSeed(seed); }

    void setSeed(uint64_t seed);
    // Raw generator state, for tests and save/restore.
    void setState(const std::array<uint32_t, 4>& s) { s_ = s; }
    const std::array<uint32_t, 4>& state() const { return s_; }

    uint32_t next();
    float value() override;
    float range(float a, float b) override;
    int range(int a, int b) override;

    // A seed taken from the wall clock, for runs without --seed.
    static uint64_t clockSeed();

  private:
    std::array<uint32_t, 4> s_{};
};

// Replays the given values in order (cycling). value() returns them as they are (clamped to
// [0, 1]); range(float) maps them linearly; range(int) takes the next scripted int when ints were
// given, otherwise maps the next value onto [a, b).
class ScriptedRandom final : public IRandom {
  public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> values, std::vector<int> ints = {})
        : values_(std::move(values)), ints_(std::move(ints)) {}

    void setValues(std::vector<float> values) {
        values_ = std::move(values);
        nextValue_ = 0;
    }
    void setInts(std::vector<int> ints) {
        ints_ = std::move(ints);
        nextInt_ = 0;
    }
    // How many values and ints were drawn so far.
    std::size_t valuesDrawn() const { return drawnValues_; }
    std::size_t intsDrawn() const { return drawnInts_; }

    float value() override;
    float range(float a, float b) override;
    int range(int a, int b) override;

  private:
    std::vector<float> values_;
    std::vector<int> ints_;
    std::size_t nextValue_ = 0, nextInt_ = 0;
    std::size_t drawnValues_ = 0, drawnInts_ = 0;
};

} // namespace plat
