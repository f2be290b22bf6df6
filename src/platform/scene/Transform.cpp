/*
 * Converts 2D-rotated placements between local and world space, and caches each object's world
 * position, scale, z angle and version. Writes mark the object and its descendants stale;
 * refresh() recomputes on demand, parent first. The two flags depend on each other: a fresh object
 * has fresh ancestors whose childrenStale_ is false, so marking can stop at any subtree that is
 * already stale.
 */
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
    // A zero scale has no inverse, so that axis maps to 0 instead of infinity or NaN.
    return b == 0.0f ? 0.0f : a / b;
}
} // namespace

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 s = lossyScale();
    // Scale, then rotate, then translate; inverseTransformPoint undoes these in reverse. With
    // position (10,0), scale 2 and 90 degrees, local (1,0) becomes (2,0), then (0,2), then (10,2).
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
    if (!childrenStale_) markChildrenStale();
}

void Transform::markChildrenStale() {
    const size_t n = owner_->childCount();
    for (size_t i = 0; i < n; ++i) {
        Transform& c = owner_->child(i)->transform();
        // A stale child's descendants are stale too, because refreshing one of them would have
        // refreshed the child.
        if (!c.stale_) c.markStale();
    }
    childrenStale_ = true;
}

Vec3 Transform::composed(const Transform& p, Vec3 local) {
    const Vec3 s = p.worldScale_;
    const Vec2 xy = rotate({local.x * s.x, local.y * s.y}, p.worldEuler_);
    return {p.worldPos_.x + xy.x, p.worldPos_.y + xy.y, p.worldPos_.z + local.z * s.z};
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
        // This child is about to become fresh, so the parent's next change must walk its children
        // again.
        if (p.childrenStale_) p.childrenStale_ = false;
        const Vec3 s = p.worldScale_;
        worldPos_ = composed(p, localPos_);
        worldScale_ = Vec3::scale(s, localScale_);
        worldEuler_ = p.worldEuler_ + localEuler_.z;
        // Versions add up along the parent chain: a root at 3 with a child at 2 gives 5, so a
        // change to either shows in the child's sum.
        worldVersion_ = p.worldVersion_ + version_;
    }
    stale_ = false;
}

void Transform::setPosition(Vec3 w) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(w) : w);
}

// Moves to a world x and y, keeps world z, and returns the new world version. quietSelf silences
// only this object's own hook; descendants newly marked stale still call theirs.
uint32_t Transform::setPositionXY(Vec2 xy, bool quietSelf) {
    const SceneObject* po = owner_->parent();
    // The usual body: a fresh root, its children stale already, no hook to call. Nothing else
    // sees it stale in between. Kept free of calls, so it needs no stack.
    if (!po && !stale_ && childrenStale_ && (quietSelf || !hooked_ || !staleHook_)) {
        localPos_ = {xy.x, xy.y, worldPos_.z};
        ++version_;
        if (watched_) ++watchedChanges_;
        worldPos_ = localPos_;
        worldVersion_ = version_;
        return worldVersion_;
    }
    // The rest, out of line: what markStale does, then the position part of refresh. World
    // rotation and scale depend on nothing that changed.
    auto general = [](Transform& t, const SceneObject* po, Vec2 xy, bool quietSelf)
                       __attribute__((noinline)) -> uint32_t {
        if (t.stale_) t.refresh();
        // Fresh, so are its ancestors: the parent's kept placement is current.
        const Transform* p = po ? &po->transform() : nullptr;
        const Vec3 w{xy.x, xy.y, t.worldPos_.z};
        t.localPos_ = p ? p->inverseTransformPoint(w) : w;
        ++t.version_;
        if (t.watched_) ++watchedChanges_;
        // Stale while the hook and the marking of children run, as in markStale; cleared once the
        // world position is rebuilt below.
        t.stale_ = true;
        if (t.hooked_ && staleHook_ && !quietSelf) staleHook_(t);
        if (!t.childrenStale_) t.markChildrenStale();
        if (p) {
            t.worldPos_ = composed(*p, t.localPos_);
            t.worldVersion_ = p->worldVersion_ + t.version_;
        } else {
            t.worldPos_ = t.localPos_;
            t.worldVersion_ = t.version_;
        }
        t.stale_ = false;
        return t.worldVersion_;
    };
    return general(*this, po, xy, quietSelf);
}

void Transform::setEulerZ(float z) {
    Transform* p = parent();
    // Angles simply add, so a world angle of 90 under a parent at 30 is stored as 60.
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
    // A zero vector has no direction, so the rotation stays as it is.
    if (v.x == 0.0f && v.y == 0.0f) return;
    setEulerZ(fatan2(v.y, v.x) * Rad2Deg);
}

void Transform::setUp(Vec3 v) {
    if (v.x == 0.0f && v.y == 0.0f) return;
    // Up at angle a is (-sin a, cos a), hence the swapped and negated arguments: (-1,0) gives 90
    // degrees.
    setEulerZ(fatan2(-v.x, v.y) * Rad2Deg);
}

} // namespace plat
