// Quadratic and cubic Bezier points, and a sampled quadratic path (the flying icons use it).
#pragma once

#include <vector>

#include "platform/core/Math.h"

class BezierUtil {
  public:
    static plat::Vec3 Bezier2(plat::Vec3 startPos, plat::Vec3 controlPos, plat::Vec3 endPos, float t);
    static plat::Vec3 Bezier3(plat::Vec3 startPos, plat::Vec3 controlPos1, plat::Vec3 controlPos2,
                              plat::Vec3 endPos, float t);
    // Points at t = 1/count ... 1: the start is left out, the end is the last point.
    static std::vector<plat::Vec3> GetBezier2Path(plat::Vec3 startPos, plat::Vec3 controlPos,
                                                  plat::Vec3 endPos, int _pointCount);
};
