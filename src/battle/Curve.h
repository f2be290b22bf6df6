// A Catmull-Rom spline through the children of its object; a view template can carry one to
// describe a path. The first and last children are doubled to give the end tangents.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

class Curve : public plat::Component {
  public:
    // First child, every child, last child again.
    std::vector<plat::ObjRef> points;
    int pointsLength = 0;
    bool refreshPoints = false;

    // Rebuilds `points` when the children changed or a refresh is asked; true when it rebuilt.
    virtual bool UpdatePoints();
    plat::Vec3 GetPosition(float pos) { return GetPosition(pos, true); }
    // The spline point at pos in 0..1; the zero vector when a point no longer exists.
    virtual plat::Vec3 GetPosition(float pos, bool worldSpace);
    // World or local position of points[index]; none when it is gone or out of range.
    std::optional<plat::Vec3> GetPointPosition(int index, bool worldSpace) const;
    // Sum of the straight steps between the real points; 0 with fewer than two or a missing one.
    float GetLength(bool worldSpace) const;
    // The direction of travel at p; zero on a curve of no length or with a missing point.
    plat::Vec3 GetForwardNormal(float p, float sampleDist, bool worldSpace);
    // The same spline over plain positions.
    static plat::Vec3 Interpolate(float p, const std::vector<plat::Vec3>& pos);
    // Logs eleven samples from pos 0 to 1.
    void debug_test();

    void onStart() override;
};

void registerCurveComponent();
