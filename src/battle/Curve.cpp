/*
 * Keeps a list of handles to an object's children, with the first and last doubled, and evaluates
 * a Catmull-Rom spline through them. UpdatePoints() builds the list at start; position and length
 * queries read it without rebuilding, so after children change it must be called again. Each query
 * resolves the handles anew, which lets moved children take effect at once and deleted ones be
 * detected.
 */
#include "battle/Curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

using plat::Vec3;

namespace {

// Runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only shape the tangents.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    const float u2 = u * u, u3 = u2 * u;
    return ((-p0 + p1 * 3 - p2 * 3 + p3) * u3 + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (-p0 + p2) * u +
            p1 * 2) *
           0.5f;
}

// Segment index and local parameter for pos over n points (n >= 4).
int segment(float pos, int n, float& u) {
    pos = plat::clamp01(pos);
    u = pos * static_cast<float>(n - 3);
    // Six points make three segments: pos 0.5 gives u = 1.5, so segment 1 at 0.5. At pos 1, u is 3
    // and the cap keeps segment 2 with local value 1, so the four-point window stays inside the
    // list.
    const int i = std::min(static_cast<int>(std::floor(u)), n - 4);
    u -= static_cast<float>(i);
    return i;
}

} // namespace

bool Curve::UpdatePoints() {
    plat::SceneObject& obj = object();
    if (obj.childCount() == 0) {
        plat::SceneObject* p = obj.world().createObject("Point0", &obj);
        p->transform().setLocalPosition({});
    }
    const int children = static_cast<int>(obj.childCount());
    // Only the count is compared, so reordering or swapping children needs refreshPoints set to be
    // noticed.
    if (pointsLength == children + 2 && !refreshPoints) return false;
    refreshPoints = false;
    points.clear();
    points.reserve(static_cast<size_t>(children) + 2);
    points.push_back(obj.child(0)->ref());
    for (int i = 0; i < children; ++i) {
        plat::SceneObject* c = obj.child(static_cast<size_t>(i));
        // Names follow child order from 1, so the "Point0" created above becomes "Point1".
        const std::string want = "Point" + std::to_string(i + 1);
        if (c->name() != want) c->setName(want);
        points.push_back(c->ref());
    }
    points.push_back(obj.child(static_cast<size_t>(children - 1))->ref());
    pointsLength = static_cast<int>(points.size());
    return true;
}

void Curve::onStart() {
    UpdatePoints();
}

std::optional<Vec3> Curve::GetPointPosition(int index, bool worldSpace) const {
    if (index < 0 || index >= static_cast<int>(points.size())) return std::nullopt;
    plat::SceneObject* o = points[static_cast<size_t>(index)].get();
    if (!o) return std::nullopt;
    return worldSpace ? o->transform().position() : o->transform().localPosition();
}

Vec3 Curve::GetPosition(float pos, bool worldSpace) {
    const int n = static_cast<int>(points.size());
    if (n == 0) return {};
    auto at = [&](int i) { return GetPointPosition(i, worldSpace); };
    // A single child yields three entries, all that same child, so its position is the whole
    // curve.
    if (n < 4) {
        auto p = at(0);
        if (!p) {
            plat::Log::error("Curve.GetPosition: a point no longer exists");
            return {};
        }
        return *p;
    }
    float u = 0;
    const int i = segment(pos, n, u);
    auto p0 = at(i), p1 = at(i + 1), p2 = at(i + 2), p3 = at(i + 3);
    if (!p0 || !p1 || !p2 || !p3) {
        plat::Log::error("Curve.GetPosition: a point no longer exists");
        return {};
    }
    return catmullRom(*p0, *p1, *p2, *p3, u);
}

Vec3 Curve::Interpolate(float p, const std::vector<Vec3>& pos) {
    const int n = static_cast<int>(pos.size());
    if (n == 0) return {};
    // No ends are doubled here: with four or more positions the curve runs from the second to the
    // second last, so callers wanting the outer ones reached must repeat them.
    if (n < 4) return pos[0];
    float u = 0;
    const int i = segment(p, n, u);
    return catmullRom(pos[static_cast<size_t>(i)], pos[static_cast<size_t>(i) + 1],
                      pos[static_cast<size_t>(i) + 2], pos[static_cast<size_t>(i) + 3], u);
}

float Curve::GetLength(bool worldSpace) const {
    // Leaves out the two doubled ends: four children make six entries, and the loop adds the steps
    // 1-2, 2-3 and 3-4.
    const int real = static_cast<int>(points.size()) - 2;
    if (real < 2) return 0;
    float len = 0;
    for (int i = 1; i < real; ++i) {
        auto a = GetPointPosition(i, worldSpace), b = GetPointPosition(i + 1, worldSpace);
        if (!a || !b) return 0;
        len += Vec3::distance(*a, *b);
    }
    return len;
}

Vec3 Curve::GetForwardNormal(float p, float sampleDist, bool worldSpace) {
    const float len = GetLength(worldSpace);
    // A curve of no length (or with a missing point) has no direction.
    if (!(len > 0)) return {};
    const Vec3 here = GetPosition(p, true);
    // Dividing by the length turns a distance into a step of pos: 0.5 on a length of 10 moves it
    // by 0.05. Near the ends the position is clamped.
    const Vec3 ahead = GetPosition(p + sampleDist / len, true);
    const Vec3 behind = GetPosition(p - sampleDist / len, true);
    const Vec3 f = (ahead - here).normalized();
    const Vec3 b = (behind - here).normalized();
    // The backward direction is negated so that both point along the travel before they are
    // blended halfway.
    return plat::slerp(f, -b, 0.5f).normalized();
}

void Curve::debug_test() {
    plat::Log::info("-------- start");
    for (int i = 0; i <= 10; ++i) {
        const Vec3 v = GetPosition(static_cast<float>(i) / 10.0f);
        plat::Log::info("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
    }
    plat::Log::info("-------- end");
}

void registerCurveComponent() {
    plat::ComponentRegistry::add<Curve>("Curve");
}
