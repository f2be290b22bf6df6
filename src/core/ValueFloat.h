// A stat value: base × (1 + rate) + modify.
#pragma once

// Holds the three parts of a stat and computes the result on each read. Nothing is cached, so the
// public fields can be changed directly and in any order.
class ValueFloat {
  public:
    ValueFloat() = default;
    explicit ValueFloat(float base) : baseValue(base) {}

    // The rate scales only the base, and the flat part is added afterwards: base 100, rate 0.2 and
    // modify 5 give 125.
    float value() const { return valueModify + baseValue * (1.0f + valueRate); }
    // Nearest integer, exact halves to even.
    int intValue() const;

    void reset() { baseValue = valueModify = valueRate = 0; }
    // Starts over from a new base and drops both modifiers.
    void reset(float base) {
        baseValue = base;
        valueModify = valueRate = 0;
    }
    void copyFrom(const ValueFloat& o) {
        baseValue = o.baseValue;
        valueModify = o.valueModify;
        valueRate = o.valueRate;
    }
    // A chance test with value as the probability.
    bool rateEnable() const;

    float baseValue = 0;
    float valueModify = 0;
    // A fraction, not a percent: 0.2 adds a fifth of the base.
    float valueRate = 0;
};

// These operators work on value() and return a plain float, so the operands stay unchanged.
inline float operator+(float a, const ValueFloat& b) {
    return a + b.value();
}
inline float operator+(const ValueFloat& a, float b) {
    return a.value() + b;
}
inline float operator-(float a, const ValueFloat& b) {
    return a - b.value();
}
inline float operator-(const ValueFloat& a, float b) {
    return a.value() - b;
}
inline float operator*(float a, const ValueFloat& b) {
    return a * b.value();
}
inline float operator*(const ValueFloat& a, float b) {
    return a.value() * b;
}
inline float operator/(float a, const ValueFloat& b) {
    return a / b.value();
}
inline float operator/(const ValueFloat& a, float b) {
    return a.value() / b;
}
