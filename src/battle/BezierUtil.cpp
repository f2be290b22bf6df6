/*
 * Evaluates Bezier curves directly from their weighted control points, and samples the quadratic
 * one at even steps of t, not of distance.
 */
#include "battle/BezierUtil.h"

using plat::Vec3;

Vec3 BezierUtil::Bezier2(Vec3 startPos, Vec3 controlPos, Vec3 endPos, float t) {
    const float u = 1 - t;
    return startPos * (u * u) + controlPos * (2 * t * u) + endPos * (t * t);
}

Vec3 BezierUtil::Bezier3(Vec3 startPos, Vec3 controlPos1, Vec3 controlPos2, Vec3 endPos, float t) {
    const float u = 1 - t;
    return startPos * (u * u * u) + controlPos1 * (3 * t * u * u) + controlPos2 * (3 * t * t * u) +
           endPos * (t * t * t);
}

std::vector<Vec3> BezierUtil::GetBezier2Path(Vec3 startPos, Vec3 controlPos, Vec3 endPos, int _pointCount) {
    std::vector<Vec3> out;
    // A negative count must stop here, because the cast below would turn it into a huge reserve.
    if (_pointCount <= 0) return out;
    out.reserve(static_cast<size_t>(_pointCount));
    for (int k = 0; k < _pointCount; ++k) {
        // Four points give t = 0.25, 0.5, 0.75 and 1.
        const float t = static_cast<float>(k + 1) / static_cast<float>(_pointCount);
        out.push_back(Bezier2(startPos, controlPos, endPos, t));
    }
    return out;
}
