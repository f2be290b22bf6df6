// Placement of a scene object: local position, rotation and scale, composed up the parent chain.
// World space is y up, 1 unit = 100 sprite pixels. Rotation is about z only (degrees, counter-clockwise).
// The world placement is kept once worked out: a change marks the transform and everything below it
// stale (a subtree already stale stops the walk), and the next read composes it again from the
// parent's kept placement, so a read of an unchanged chain costs one flag test.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace plat {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) {
        localPos_ = p;
        touch();
    }
    // Euler angles in degrees; only z takes part in the 2D placement, x and y are kept for templates.
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) {
        localEuler_ = e;
        touch();
    }
    float localEulerZ() const { return localEuler_.z; }
    void setLocalEulerZ(float z) {
        localEuler_.z = z;
        touch();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }

    Vec3 position() const {
        if (stale_) refresh();
        return worldPos_;
    }
    void setPosition(Vec3 p);
    float eulerZ() const {
        if (stale_) refresh();
        return worldEuler_;
    }
    void setEulerZ(float z);
    Vec3 lossyScale() const {
        if (stale_) refresh();
        return worldScale_;
    }

    Vec3 right() const;
    Vec3 up() const;
    Vec3 forward() const { return {0, 0, 1}; }
    void setRight(Vec3 v);
    void setUp(Vec3 v);

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const;

    void translate(Vec3 d) { setPosition(position() + d); }
    void rotateZ(float degrees) { setLocalEulerZ(localEuler_.z + degrees); }

    // Bumped on every change of this transform or an ancestor's; lets caches (physics) spot moves.
    // It is the sum of the own change counts up the chain, so the part below an ancestor is
    // version() - ancestor.version().
    uint32_t version() const {
        if (stale_) refresh();
        return worldVersion_;
    }
    // setPosition({xy, position().z}) then version(), in one pass: the physics write-back's move
    // of a body. Only the world position is composed again (rotation and scale stay as kept).
    // With quietSelf the stale hook is not called for this transform itself (the caller is the
    // cache it would tell); transforms below it are hooked as usual.
    uint32_t setPositionXY(Vec2 xy, bool quietSelf);

    // A watched transform also counts its changes, and its object's end, in one count shared by all
    // watched transforms: a cache over many placements sees at once whether any of them moved.
    void watch() { watched_ = true; }
    bool watched() const { return watched_; }
    static uint64_t watchedChanges() { return watchedChanges_; }
    // A hooked transform calls the stale hook each time it goes from fresh to stale (a change of
    // itself or an ancestor), so a cache that reads it fresh hears of its next change.
    using StaleHook = void (*)(Transform&);
    void hookStale() { hooked_ = true; }
    bool staleHooked() const { return hooked_; }
    // Returns the hook it replaces.
    static StaleHook setStaleHook(StaleHook h) {
        StaleHook old = staleHook_;
        staleHook_ = h;
        return old;
    }

  private:
    friend class SceneObject;
    friend class World;
    void touch() {
        ++version_;
        if (watched_) ++watchedChanges_;
        if (!stale_) markStale();
    }
    // Marks this transform and the fresh part of its subtree stale.
    void markStale();
    // Marks the fresh children's subtrees stale.
    void markChildrenStale();
    // Composes the world placement from the parent's (refreshed first when stale).
    void refresh() const;
    // The world position of a local one under the fresh parent p.
    static Vec3 composed(const Transform& p, Vec3 local);

    // What a move and the next read use comes first, close together (the write-back walks
    // thousands of these in a row); the owner's parent pointer sits just before.
    SceneObject* owner_;
    Vec3 localPos_{};
    uint32_t version_ = 0;
    bool watched_ = false;
    bool hooked_ = false;
    // The kept world placement; a fresh transform has fresh ancestors.
    mutable bool stale_ = true;
    // Every child is stale (so is all below them): a new mark need not walk them. A child that
    // refreshes, or joins, clears it.
    mutable bool childrenStale_ = false;
    mutable uint32_t worldVersion_ = 0;
    mutable Vec3 worldPos_{};
    mutable float worldEuler_ = 0;
    mutable Vec3 worldScale_{1, 1, 1};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    inline static uint64_t watchedChanges_ = 0;
    inline static StaleHook staleHook_ = nullptr;
};

} // namespace plat
