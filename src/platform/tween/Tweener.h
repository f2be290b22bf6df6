// Value tweens: float, Vec2, Vec3 or Color driven through a getter and a setter.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace plat::tw {

namespace detail {

inline float add(float a, float b) {
    return a + b;
}
inline Vec2 add(Vec2 a, Vec2 b) {
    return a + b;
}
inline Vec3 add(Vec3 a, Vec3 b) {
    return a + b;
}
inline Color add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// Unclamped, so back and elastic eases overshoot.
inline float blend(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec2 blend(Vec2 a, Vec2 b, float t) {
    return {blend(a.x, b.x, t), blend(a.y, b.y, t)};
}
inline Vec3 blend(Vec3 a, Vec3 b, float t) {
    return {blend(a.x, b.x, t), blend(a.y, b.y, t), blend(a.z, b.z, t)};
}
inline Color blend(Color a, Color b, float t) {
    return {blend(a.r, b.r, t), blend(a.g, b.g, t), blend(a.b, b.b, t), blend(a.a, b.a, t)};
}

} // namespace detail

template <class T> class Tweener : public Tween {
  public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    Tweener(Getter getter, Setter setter, T end, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), endParam_(end) {
        duration_ = duration > 0 ? duration : 0;
    }

    // Starts from this value instead of the current one.
    Tweener& setFrom(T start) {
        from_ = start;
        hasFrom_ = true;
        captured_ = false;
        return *this;
    }
    // A new end (or offset, when relative) from the next capture on; at once when already captured.
    Tweener& changeEndValue(T end) {
        endParam_ = end;
        if (captured_) end_ = relative_ ? detail::add(start_, endParam_) : endParam_;
        return *this;
    }

    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }

  protected:
    void enter() override {
        if (!captured_ || recapture_) capture();
    }

    virtual void capture() {
        start_ = hasFrom_ ? from_ : (getter_ ? getter_() : T{});
        end_ = relative_ ? detail::add(start_, endParam_) : endParam_;
        captured_ = true;
    }

    // The value at eased progress e; 0 and 1 give the start and end exactly.
    virtual T valueAt(float e) const {
        if (e == 0) return start_;
        if (e == 1) return end_;
        return detail::blend(start_, end_, e);
    }

    void apply(int64_t loop, double pos) {
        if (!setter_ || !targetAlive()) return;
        float u = duration_ > 0 ? static_cast<float>(pos / duration_) : 1.0f;
        if (loopType_ == LoopType::Yoyo && (loop & 1)) u = 1 - u;
        setter_(valueAt(ease(ease_, u)));
    }

    void advanceTo(Place from, Place to, bool, bool callbacks) override {
        apply(to.loop, to.pos);
        if (!callbacks || !onStepComplete_) return;
        const int n = effectiveLoops();
        int64_t steps = to.loop - from.loop;
        if (to.loop == n - 1 && to.pos >= duration_) ++steps;
        for (int64_t i = 0; i < steps && active_; ++i)
            fireStepComplete();
    }

    void retreatTo(int64_t loop, double, double toPos, bool) override { apply(loop, toPos); }

    void rewindState() override {
        if (captured_ && !recapture_) apply(0, 0);
    }

    void release() override {
        Tween::release();
        getter_ = nullptr;
        setter_ = nullptr;
    }

    Getter getter_;
    Setter setter_;
    T endParam_{};
    T from_{};
    T start_{};
    T end_{};
    bool hasFrom_ = false;
    bool captured_ = false;
};

// Punch and shake: a run of offsets from the start value, one per equal segment, the last one
// zero so that the tween ends exactly where it started.
class WaypointTweener : public Tweener<Vec3> {
  public:
    WaypointTweener(Getter getter, Setter setter, std::vector<Vec3> offsets, float duration);
    const std::vector<Vec3>& offsets() const { return offsets_; }

  protected:
    void capture() override;
    Vec3 valueAt(float e) const override;

    std::vector<Vec3> offsets_;
};

// Movement along the polyline start -> points, at constant speed along its length.
class PathTweener : public Tweener<Vec3> {
  public:
    PathTweener(Getter getter, Setter setter, std::vector<Vec3> points, float duration);
    float pathLength() const { return lengths_.empty() ? 0 : lengths_.back(); }

  protected:
    void capture() override;
    Vec3 valueAt(float e) const override;

    std::vector<Vec3> params_;   // as given (offsets when relative)
    std::vector<Vec3> points_;   // start first
    std::vector<float> lengths_; // cumulative, lengths_[0] = 0
};

// Segments of a punch or shake: max(2, floor(vibrato * duration)).
int vibrationSegments(int vibrato, float duration);
// Alternating +punch and -punch * elasticity, shrinking linearly to the final zero.
std::vector<Vec3> punchOffsets(Vec3 punch, int segments, float elasticity);
// Offsets of length `strength` (shrinking linearly to zero when fadeOut) in the xy plane; each angle
// is the previous one - 180 degrees +- randomness. `random(min, max)` draws the angles in degrees.
std::vector<Vec3> shakeOffsets(float strength, int segments, float randomness, bool fadeOut,
                               const std::function<float(float, float)>& random);

} // namespace plat::tw
