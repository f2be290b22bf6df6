/*
 * Builds the tweens for a Transform's position, scale and z rotation, and hands them to the main
 * manager. Moves, scales and rotations go through transformTween(); punches, shakes and paths take
 * a getter and setter pair from bind() and are given their target afterwards by tag(). Either way
 * the closures hold a handle to the object and look it up at each call, and the key is the
 * Transform's address, which killTweens() uses to find them again.
 */
#include "platform/tween/Shortcuts.h"

namespace plat::tw {

namespace {

// Getter and setter handed to the manager together. Both must be built on the same property,
// because a punch or shake writes back values based on what it read.
struct Accessors {
    std::function<Vec3()> get;
    std::function<void(const Vec3&)> set;
};

// Vec3 accessors for the manager's punch, shake and path, bound to the object's handle.
template <class Get, class Set> Accessors bind(Transform& t, Get get, Set set) {
    // The closures keep the handle and not the Transform reference, since the tween outlives this
    // call and may outlive the object.
    ObjRef ref = t.object().ref();
    return {[ref, get] {
                SceneObject* o = ref.get();
                // With the object gone the getter still has to return something; the zero vector
                // does no harm because the setter below writes nothing in that case.
                return o ? get(o->transform()) : Vec3{};
            },
            [ref, set](const Vec3& v) {
                if (SceneObject* o = ref.get()) set(o->transform(), v);
            }};
}

// Takes and returns the concrete pointer type, because setTarget() returns a plain Tween& and the
// shortcuts must hand back a WaypointTweener or PathTweener.
template <class P> std::shared_ptr<P> tag(std::shared_ptr<P> tw, Transform& t) {
    ObjRef ref = t.object().ref();
    // The manager has already added the tween without a target, so this call is also what files it
    // under &t in the target index.
    tw->setTarget(&t, [ref] { return ref.get() != nullptr; });
    return tw;
}

Accessors localPosition(Transform& t) {
    return bind(
        t, [](Transform& x) { return x.localPosition(); },
        [](Transform& x, Vec3 v) { x.setLocalPosition(v); });
}
Accessors worldPosition(Transform& t) {
    return bind(
        t, [](Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.setPosition(v); });
}
Accessors localScale(Transform& t) {
    return bind(
        t, [](Transform& x) { return x.localScale(); }, [](Transform& x, Vec3 v) { x.setLocalScale(v); });
}

} // namespace

std::shared_ptr<Tweener<Vec3>> move(Transform& t, Vec3 end, float duration) {
    return transformTween<Vec3>(
        t, [](Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.setPosition(v); }, end,
        duration);
}

std::shared_ptr<Tweener<Vec3>> localMove(Transform& t, Vec3 end, float duration) {
    return transformTween<Vec3>(
        t, [](Transform& x) { return x.localPosition(); },
        [](Transform& x, Vec3 v) { x.setLocalPosition(v); }, end, duration);
}

// Each step reads the whole position again and replaces x alone, so a moveY() running at the same
// time keeps its effect. With the object at (1, 2, 3), a step to 5 writes (5, 2, 3).
std::shared_ptr<Tweener<float>> moveX(Transform& t, float x, float duration) {
    return transformTween<float>(
        t, [](Transform& tr) { return tr.position().x; },
        [](Transform& tr, float v) {
            Vec3 p = tr.position();
            p.x = v;
            tr.setPosition(p);
        },
        x, duration);
}

std::shared_ptr<Tweener<float>> moveY(Transform& t, float y, float duration) {
    return transformTween<float>(
        t, [](Transform& tr) { return tr.position().y; },
        [](Transform& tr, float v) {
            Vec3 p = tr.position();
            p.y = v;
            tr.setPosition(p);
        },
        y, duration);
}

// As moveX(), but on the position relative to the parent, so the object still follows a parent
// that moves meanwhile.
std::shared_ptr<Tweener<float>> localMoveX(Transform& t, float x, float duration) {
    return transformTween<float>(
        t, [](Transform& tr) { return tr.localPosition().x; },
        [](Transform& tr, float v) {
            Vec3 p = tr.localPosition();
            p.x = v;
            tr.setLocalPosition(p);
        },
        x, duration);
}

std::shared_ptr<Tweener<float>> localMoveY(Transform& t, float y, float duration) {
    return transformTween<float>(
        t, [](Transform& tr) { return tr.localPosition().y; },
        [](Transform& tr, float v) {
            Vec3 p = tr.localPosition();
            p.y = v;
            tr.setLocalPosition(p);
        },
        y, duration);
}

std::shared_ptr<Tweener<Vec3>> scale(Transform& t, Vec3 end, float duration) {
    return transformTween<Vec3>(
        t, [](Transform& x) { return x.localScale(); }, [](Transform& x, Vec3 v) { x.setLocalScale(v); }, end,
        duration);
}

// Sets the same end on each axis: 2 becomes (2, 2, 2), so a scale of (1, 3, 1) loses its
// proportions on the way.
std::shared_ptr<Tweener<Vec3>> scale(Transform& t, float end, float duration) {
    return scale(t, Vec3{end, end, end}, duration);
}

// The angle runs through the numbers between start and end: from a reading of 350 to an end of 10
// it goes down through 180, not forward by 20 degrees.
std::shared_ptr<Tweener<float>> rotateZ(Transform& t, float z, float duration) {
    return transformTween<float>(
        t, [](Transform& x) { return x.eulerZ(); }, [](Transform& x, float v) { x.setEulerZ(v); }, z,
        duration);
}

std::shared_ptr<Tweener<float>> localRotateZ(Transform& t, float z, float duration) {
    return transformTween<float>(
        t, [](Transform& x) { return x.localEulerZ(); }, [](Transform& x, float v) { x.setLocalEulerZ(v); },
        z, duration);
}

std::shared_ptr<WaypointTweener> punchPosition(Transform& t, Vec3 punch, float duration, int vibrato,
                                               float elasticity) {
    // Local position is used so that the punch adds to the motion of a parent and does not fight
    // it.
    Accessors a = localPosition(t);
    return tag(TweenManager::main().punch(a.get, a.set, punch, duration, vibrato, elasticity), t);
}

std::shared_ptr<WaypointTweener> punchScale(Transform& t, Vec3 punch, float duration, int vibrato,
                                            float elasticity) {
    Accessors a = localScale(t);
    return tag(TweenManager::main().punch(a.get, a.set, punch, duration, vibrato, elasticity), t);
}

std::shared_ptr<WaypointTweener> shakePosition(Transform& t, float duration, float strength, int vibrato,
                                               float randomness, bool fadeOut) {
    Accessors a = localPosition(t);
    return tag(TweenManager::main().shake(a.get, a.set, duration, strength, vibrato, randomness, fadeOut), t);
}

// The points are world positions; the vector is taken by value and moved on, so the caller's own
// copy is not touched.
std::shared_ptr<PathTweener> path(Transform& t, std::vector<Vec3> points, float duration) {
    Accessors a = worldPosition(t);
    return tag(TweenManager::main().path(a.get, a.set, std::move(points), duration), t);
}

std::shared_ptr<PathTweener> localPath(Transform& t, std::vector<Vec3> points, float duration) {
    Accessors a = localPosition(t);
    return tag(TweenManager::main().path(a.get, a.set, std::move(points), duration), t);
}

// Matches by address, so only tweens filed under this Transform are found, not those filed under
// another component of the same object. Returns how many were killed; with complete set, those
// with finite loops jump to their end first.
int killTweens(Transform& t, bool complete) {
    return TweenManager::main().killByTarget(&t, complete);
}

} // namespace plat::tw
