/*
 * Records where an object has been as a list of ageing points and draws them as a ribbon of
 * triangles. Each update ages and expires the stored points first, then may append the current
 * position. Drawing works on a copy that also gets the live head, so submit leaves the stored
 * trail unchanged.
 */
#include "platform/effects/TrailRenderer.h"

#include <algorithm>

#include "platform/effects/Effects.h"
#include "platform/scene/SceneObject.h"

namespace plat {

void TrailRenderer::onCreated() {
    Effects::ensure();
}

void TrailRenderer::clear() {
    points_.clear();
}

void TrailRenderer::update(float dt) {
    if (dt > 0) {
        for (TrailPoint& p : points_)
            p.age += dt;
        std::erase_if(points_, [this](const TrailPoint& p) { return p.age >= time; });
    }
    if (!emitting) return;
    Vec2 head = transform().position().xy();
    // Measured from the newest stored point, so small steps add up until they reach the distance;
    // an empty list takes the head at once.
    if (points_.empty() || Vec2::distance(points_.back().position, head) >= minVertexDistance)
        points_.push_back({head, 0});
}

void TrailRenderer::submit(DrawList& list, const Affine2& worldToTarget) {
    Vec2 head = transform().position().xy();
    std::vector<TrailPoint> pts(points_.begin(), points_.end());
    if (emitting && (pts.empty() || !(pts.back().position == head))) pts.push_back({head, 0});
    if (pts.size() < 2) return;
    const Material& m = activeMaterial();
    verts_.clear();
    indices_.clear();
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        // Direction along the strip at this point, from its neighbours.
        Vec2 a = pts[i > 0 ? i - 1 : i].position, b = pts[i + 1 < n ? i + 1 : i].position;
        Vec2 d = b - a;
        float len = d.magnitude();
        // Coinciding neighbours give no direction, so a fixed normal avoids dividing by zero.
        Vec2 nrm = len > 0 ? Vec2{-d.y / len, d.x / len} : Vec2{0, 1};
        float k = time > 0 ? clamp01(pts[i].age / time) : 1.0f;
        float w = lerpUnclamped(startWidth, endWidth, k) * 0.5f;
        Color32 c = toColor32(Color::lerp(startColor, endColor, k) * m.tint);
        float u = n > 1 ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 0.0f;
        Vec2 p0 = worldToTarget.apply(pts[i].position + nrm * w);
        Vec2 p1 = worldToTarget.apply(pts[i].position - nrm * w);
        verts_.push_back(Vertex{p0.x, p0.y, c, u, 0});
        verts_.push_back(Vertex{p1.x, p1.y, c, u, 1});
        if (i > 0) {
            // Each point adds two vertices, so for i = 2 the base is 2 and the triangles are 2,3,5
            // and 2,5,4.
            int32_t base = static_cast<int32_t>(2 * (i - 1));
            for (int32_t q : {0, 1, 3, 0, 3, 2})
                indices_.push_back(base + q);
        }
    }
    TexturePtr tex = texture && texture->valid() ? texture : nullptr;
    list.addMesh(tex, verts_, indices_, m.blend, sortingLayer, drawOrder(), transform().position().z);
}

} // namespace plat
