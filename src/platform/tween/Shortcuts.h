// Shortcuts that tween scene objects and components on TweenManager::main(). Each tween is tagged
// with its transform or component as target (for killByTarget) and dies silently with its object.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenManager.h"

namespace plat::tw {

// Positions: world, local, one axis.
std::shared_ptr<Tweener<Vec3>> move(Transform& t, Vec3 end, float duration);
std::shared_ptr<Tweener<Vec3>> localMove(Transform& t, Vec3 end, float duration);
std::shared_ptr<Tweener<float>> moveX(Transform& t, float x, float duration);
std::shared_ptr<Tweener<float>> moveY(Transform& t, float y, float duration);
std::shared_ptr<Tweener<float>> localMoveX(Transform& t, float x, float duration);
std::shared_ptr<Tweener<float>> localMoveY(Transform& t, float y, float duration);
// Local scale; the float form scales all three axes.
std::shared_ptr<Tweener<Vec3>> scale(Transform& t, Vec3 end, float duration);
std::shared_ptr<Tweener<Vec3>> scale(Transform& t, float end, float duration);
// Euler z in degrees, world or local, interpolated as a number (no wrapping). setRelative() on the
// result turns the end into an amount to turn by.
std::shared_ptr<Tweener<float>> rotateZ(Transform& t, float z, float duration);
std::shared_ptr<Tweener<float>> localRotateZ(Transform& t, float z, float duration);
// Punch and shake of the local position or scale; both end exactly where they started.
std::shared_ptr<WaypointTweener> punchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10,
                                               float elasticity = 1);
std::shared_ptr<WaypointTweener> punchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10,
                                            float elasticity = 1);
std::shared_ptr<WaypointTweener> shakePosition(Transform& t, float duration, float strength = 1,
                                               int vibrato = 10, float randomness = 90, bool fadeOut = true);
// Along the points at constant speed, world or local positions.
std::shared_ptr<PathTweener> path(Transform& t, std::vector<Vec3> points, float duration);
std::shared_ptr<PathTweener> localPath(Transform& t, std::vector<Vec3> points, float duration);
// Kills the tweens whose target is this transform.
int killTweens(Transform& t, bool complete = false);

// Binds a tween to a transform: target, liveness, and accessors that do nothing once it is gone.
template <class T, class Get, class Set>
std::shared_ptr<Tweener<T>> transformTween(Transform& t, Get get, Set set, T end, float duration) {
    ObjRef ref = t.object().ref();
    auto tw = TweenManager::main().to<T>(
        [ref, get]() -> T {
            SceneObject* o = ref.get();
            return o ? static_cast<T>(get(o->transform())) : T{};
        },
        [ref, set](const T& v) {
            if (SceneObject* o = ref.get()) set(o->transform(), v);
        },
        end, duration);
    tw->setTarget(&t, [ref] { return ref.get() != nullptr; });
    return tw;
}

// A property of a component through its getter and setter (member functions or callables taking
// the component): colours, alphas, orthographic sizes. For example
//   tw::componentTween(cam, &Camera::orthographicSize, &Camera::setOrthographicSize, 5.0f, 0.3f);
template <class T, class C, class Get, class Set>
std::shared_ptr<Tweener<T>> componentTween(C& comp, Get get, Set set, T end, float duration) {
    static_assert(std::is_base_of_v<Component, C>);
    CompRef<C> ref = comp.template refAs<C>();
    auto tw = TweenManager::main().to<T>(
        [ref, get]() -> T {
            C* c = ref.get();
            return c ? static_cast<T>(std::invoke(get, *c)) : T{};
        },
        [ref, set](const T& v) {
            if (C* c = ref.get()) std::invoke(set, *c, v);
        },
        end, duration);
    tw->setTarget(&comp, [ref] { return ref.get() != nullptr; });
    return tw;
}

// The alpha of a component's colour, leaving r, g and b as they are at each step.
template <class C, class GetColor, class SetColor>
std::shared_ptr<Tweener<float>> componentAlpha(C& comp, GetColor getColor, SetColor setColor, float alpha,
                                               float duration) {
    return componentTween<float>(
        comp, [getColor](C& c) { return static_cast<Color>(std::invoke(getColor, c)).a; },
        [getColor, setColor](C& c, float a) {
            Color col = std::invoke(getColor, c);
            col.a = a;
            std::invoke(setColor, c, col);
        },
        alpha, duration);
}

} // namespace plat::tw
