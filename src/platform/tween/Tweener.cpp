/*
 * Turns eased progress into positions for two kinds of Vec3 tween: a run of offsets around a start
 * value, and travel along a polyline. Each capture() fixes the start and whatever is derived from
 * it, and valueAt() then reads that state, so a capture has to come first. The free functions
 * build offset lists ending in zero, the form the waypoint tween blends through.
 */
#include "platform/tween/Tweener.h"

#include <algorithm>
#include <cmath>

namespace plat::tw {

WaypointTweener::WaypointTweener(Getter getter, Setter setter, std::vector<Vec3> offsets, float duration)
    : Tweener<Vec3>(std::move(getter), std::move(setter), Vec3{}, duration), offsets_(std::move(offsets)) {
    // The closing zero is added only when it is missing, so a list that already ends in zero gains
    // no extra segment.
    if (offsets_.empty() || !(offsets_.back() == Vec3{})) offsets_.push_back(Vec3{});
    ease_ = Ease::Linear;
}

void WaypointTweener::capture() {
    start_ = hasFrom_ ? from_ : (getter_ ? getter_() : Vec3{});
    end_ = start_;
    captured_ = true;
}

Vec3 WaypointTweener::valueAt(float e) const {
    if (e <= 0 || e >= 1) return start_;
    const size_t n = offsets_.size();
    float s = e * static_cast<float>(n);
    // With 4 offsets, e = 0.375 gives s = 1.5, so i = 1 and the value lies halfway between offsets
    // 0 and 1. The min keeps i in range should the product round up to n.
    size_t i = std::min(static_cast<size_t>(s), n - 1);
    float local = s - static_cast<float>(i);
    Vec3 a = i == 0 ? Vec3{} : offsets_[i - 1];
    return start_ + detail::blend(a, offsets_[i], local);
}

PathTweener::PathTweener(Getter getter, Setter setter, std::vector<Vec3> points, float duration)
    : Tweener<Vec3>(std::move(getter), std::move(setter), points.empty() ? Vec3{} : points.back(), duration),
      params_(std::move(points)) {}

void PathTweener::capture() {
    start_ = hasFrom_ ? from_ : (getter_ ? getter_() : Vec3{});
    // Rebuilt from params_, so a recapture never adds the start twice. Relative points are offsets
    // from the start, not from the point before.
    points_.clear();
    points_.push_back(start_);
    for (const Vec3& p : params_)
        points_.push_back(relative_ ? start_ + p : p);
    end_ = points_.back();
    lengths_.assign(1, 0.0f);
    for (size_t i = 1; i < points_.size(); ++i)
        lengths_.push_back(lengths_.back() + Vec3::distance(points_[i - 1], points_[i]));
    captured_ = true;
}

Vec3 PathTweener::valueAt(float e) const {
    if (e == 0) return start_;
    if (e == 1) return end_;
    const size_t n = points_.size();
    if (n < 2) return start_;
    const float total = lengths_.back();
    if (total <= 0) return e < 1 ? start_ : end_;
    const float s = e * total;
    // The segment holding arc length s; an overshooting ease runs on along the first or last one.
    size_t i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin());
    i = std::clamp<size_t>(i, 1, n - 1);
    const float segLen = lengths_[i] - lengths_[i - 1];
    // With lengths 0, 1, 3 and e = 0.5, s is 1.5, i is 2 and local is 0.25. A zero-length segment,
    // as from a repeated last point, takes its end point instead of dividing by zero.
    const float local = segLen > 0 ? (s - lengths_[i - 1]) / segLen : 1.0f;
    return detail::blend(points_[i - 1], points_[i], local);
}

int vibrationSegments(int vibrato, float duration) {
    int n = static_cast<int>(std::floor(static_cast<float>(vibrato) * duration));
    return std::max(2, n);
}

std::vector<Vec3> punchOffsets(Vec3 punch, int segments, float elasticity) {
    std::vector<Vec3> out;
    const int n = std::max(2, segments);
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n - 1; ++i) {
        // Five segments with elasticity 0.5 scale the punch by 1, -0.375, 0.5, -0.125 and finally
        // 0.
        float decay = static_cast<float>(n - 1 - i) / static_cast<float>(n - 1);
        float sign = (i % 2 == 0) ? 1.0f : -elasticity;
        out.push_back(punch * (decay * sign));
    }
    out.push_back(Vec3{});
    return out;
}

std::vector<Vec3> shakeOffsets(float strength, int segments, float randomness, bool fadeOut,
                               const std::function<float(float, float)>& random) {
    std::vector<Vec3> out;
    const int n = std::max(2, segments);
    out.reserve(static_cast<size_t>(n));
    float angle = random ? random(0.0f, 360.0f) : 0.0f;
    for (int i = 0; i < n - 1; ++i) {
        // Without a random source the angle just flips by 180 degrees, so the shake runs back and
        // forth along x.
        if (i > 0) angle = angle - 180.0f + (random ? random(-randomness, randomness) : 0.0f);
        float len = fadeOut ? strength * static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : strength;
        float r = angle * Deg2Rad;
        out.push_back(Vec3{fcos(r) * len, fsin(r) * len, 0});
    }
    out.push_back(Vec3{});
    return out;
}

} // namespace plat::tw
