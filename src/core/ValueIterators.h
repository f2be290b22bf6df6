// A stat chain: a base value passed through ordered add, subtract, multiply, divide and replace steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/SkillStruct.h"

// Keeps steps in the order they were added, and that order matters: base 100 with add 20 then
// multiply 1.5 gives 180, while the reverse gives 170. Reads go through value(), which refreshes
// the cache when an edit has marked it dirty.
class ValueIterators {
  public:
    struct Opt {
        SkillStruct::ParamFun fun;
        float value;
    };

    ValueIterators() = default;
    explicit ValueIterators(float base) : _baseValue(base) {}

    float baseValue() const { return _baseValue; }
    // Marks the cache dirty even when the number is the same; the steps are kept.
    void setBaseValue(float v) {
        _baseValue = v;
        bDirty = true;
    }
    // Recomputed only after a change.
    float value() const {
        if (bDirty) refresh();
        return _value;
    }

    // Appends a step; the returned index addresses it until clear().
    int addFun(SkillStruct::ParamFun fun, float value);
    // The four shorthands return the step's index, which set() needs to change it later.
    int add(float v) { return addFun(SkillStruct::ParamFun::加, v); }
    int sub(float v) { return addFun(SkillStruct::ParamFun::减, v); }
    int mul(float v) { return addFun(SkillStruct::ParamFun::乘, v); }
    int div(float v) { return addFun(SkillStruct::ParamFun::除, v); }
    void set(int index, float value);
    bool contains(int index) const { return index >= 0 && index < static_cast<int>(optList.size()); }
    // Removes the steps but keeps the base value. Indexes handed out earlier must be dropped,
    // since new steps count from 0 again.
    void clear();
    const std::vector<Opt>& getOptList() const { return optList; }
    bool isDirty() const { return bDirty; }

    std::string ToString() const;
    std::string ToString(std::string_view format) const;

  private:
    void refresh() const;

    // A step's position is its index, so steps are only appended or cleared together.
    std::vector<Opt> optList;
    float _baseValue = 0;
    // Mutable because the const value() stores its result here; valid only while bDirty is false.
    mutable float _value = 0;
    // Starts true so that the first read computes from the base instead of returning the initial
    // 0.
    mutable bool bDirty = true;
};

// The operators read value(), so they may trigger a refresh.
inline float operator+(float a, const ValueIterators& b) {
    return a + b.value();
}
inline float operator+(const ValueIterators& a, float b) {
    return a.value() + b;
}
inline float operator-(float a, const ValueIterators& b) {
    return a - b.value();
}
inline float operator-(const ValueIterators& a, float b) {
    return a.value() - b;
}
inline float operator*(const ValueIterators& a, const ValueIterators& b) {
    return a.value() * b.value();
}
inline float operator*(float a, const ValueIterators& b) {
    return a * b.value();
}
inline float operator*(const ValueIterators& a, float b) {
    return a.value() * b;
}
inline float operator/(float a, const ValueIterators& b) {
    return a / b.value();
}
inline float operator/(const ValueIterators& a, float b) {
    return a.value() / b;
}
