#include "platform/scene/Transform.h"

#include "platform/scene/SceneObject.h"

namespace plat {

namespace {
Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    float r = degrees * Deg2Rad;
    float c = fcos(r), s = fsin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
float safeDiv(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}
} // namespace

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 s = lossyScale();
    Vec2 xy = rotate({local.x * s.x, local.y * s.y}, eulerZ());
    Vec3 p = position();
    return {p.x + xy.x, p.y + xy.y, p.z + local.z * s.z};
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = position();
    Vec3 s = lossyScale();
    Vec2 xy = rotate({world.x - p.x, world.y - p.y}, -eulerZ());
    return {safeDiv(xy.x, s.x), safeDiv(xy.y, s.y), safeDiv(world.z - p.z, s.z)};
}

Vec3 Transform::transformDirection(Vec3 local) const {
    Vec2 xy = rotate({local.x, local.y}, eulerZ());
    return {xy.x, xy.y, local.z};
}

void Transform::markStale() {
    stale_ = true;
    if (hooked_ && staleHook_) staleHook_(*this);
    if (childrenStale_) return;
    const size_t n = owner_->childCount();
    for (size_t i = 0; i < n; ++i) {
        Transform& c = owner_->child(i)->transform();
        if (!c.stale_) c.markStale();
    }
    childrenStale_ = true;
}

void Transform::refresh() const {
    const SceneObject* po = owner_->parent();
    if (!po) {
        worldPos_ = localPos_;
        worldScale_ = localScale_;
        worldEuler_ = localEuler_.z;
        worldVersion_ = version_;
    } else {
        const Transform& p = po->transform();
        if (p.stale_) p.refresh();
        if (p.childrenStale_) p.childrenStale_ = false;
        const Vec3 s = p.worldScale_;
        const Vec2 xy = rotate({localPos_.x * s.x, localPos_.y * s.y}, p.worldEuler_);
        worldPos_ = {p.worldPos_.x + xy.x, p.worldPos_.y + xy.y, p.worldPos_.z + localPos_.z * s.z};
        worldScale_ = Vec3::scale(s, localScale_);
        worldEuler_ = p.worldEuler_ + localEuler_.z;
        worldVersion_ = p.worldVersion_ + version_;
    }
    stale_ = false;
}

void Transform::setPosition(Vec3 w) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(w) : w);
}

void Transform::setEulerZ(float z) {
    Transform* p = parent();
    setLocalEulerZ(p ? z - p->eulerZ() : z);
}

Vec3 Transform::right() const {
    Vec2 r = rotate({1, 0}, eulerZ());
    return {r.x, r.y, 0};
}

Vec3 Transform::up() const {
    Vec2 u = rotate({0, 1}, eulerZ());
    return {u.x, u.y, 0};
}

void Transform::setRight(Vec3 v) {
    if (v.x == 0.0f && v.y == 0.0f) return;
    setEulerZ(fatan2(v.y, v.x) * Rad2Deg);
}

void Transform::setUp(Vec3 v) {
    if (v.x == 0.0f && v.y == 0.0f) return;
    setEulerZ(fatan2(-v.x, v.y) * Rad2Deg);
}

} // namespace plat
