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

Vec3 Transform::position() const {
    Transform* p = parent();
    if (!p) return localPos_;
    // One walk up, then each level from the root down as transformPoint would apply it, so deep
    // objects cost one pass instead of a walk per level.
    constexpr int kMaxDepth = 32;
    const Transform* chain[kMaxDepth];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent()) {
        if (n == kMaxDepth) return p->transformPoint(localPos_);
        chain[n++] = t;
    }
    const Transform* root = chain[n - 1];
    Vec3 pos = root->localPos_;
    Vec3 s = root->localScale_;
    float e = root->localEuler_.z;
    for (int i = n - 2; i >= 0; --i) {
        const Transform* t = chain[i];
        Vec2 xy = rotate({t->localPos_.x * s.x, t->localPos_.y * s.y}, e);
        pos = {pos.x + xy.x, pos.y + xy.y, pos.z + t->localPos_.z * s.z};
        if (i > 0) {
            s = Vec3::scale(s, t->localScale_);
            e = e + t->localEuler_.z;
        }
    }
    return pos;
}

void Transform::setPosition(Vec3 w) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(w) : w);
}

float Transform::eulerZ() const {
    Transform* p = parent();
    return p ? p->eulerZ() + localEuler_.z : localEuler_.z;
}

void Transform::setEulerZ(float z) {
    Transform* p = parent();
    setLocalEulerZ(p ? z - p->eulerZ() : z);
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vec3::scale(p->lossyScale(), localScale_) : localScale_;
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

uint32_t Transform::version() const {
    uint32_t v = version_;
    for (Transform* p = parent(); p; p = p->parent())
        v += p->version_;
    return v;
}

} // namespace plat
