// Base of every behaviour attached to a scene object.
//
// Lifecycle, fixed once for the whole engine:
// - onCreated runs inside addComponent (for an object inactive in the hierarchy: at its first
//   activation; for an instantiated template: once the whole tree is built, pre-order);
// - onEnabled follows whenever the component is enabled and its object active; onDisabled mirrors it;
// - onStart runs once, at the next start phase, in creation order, before the first onUpdate
//   (components created during the start phase start in that same phase);
// - onUpdate / onLateUpdate / onGui run each frame in creation order over the components that exist
//   when the phase begins, skipping disabled ones and those marked for destruction;
// - onDestroyed runs at the end of the frame of a destroy (at once for destroyImmediate).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/ComponentType.h"
#include "platform/scene/Handle.h"

namespace plat {

class SceneObject;
class Transform;
class World;
class Collider2D;
class Routine;
struct Collision;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, its object active in the hierarchy, and not marked for destruction.
    bool isActiveAndEnabled() const;
    bool isMarkedForDestroy() const { return markedDestroy_; }

    CompRef<Component> ref() const { return CompRef<Component>(key_); }
    template <class T> CompRef<T> refAs() const { return CompRef<T>(key_); }
    // Creation order across the engine: the order of start, update and late update.
    uint64_t sequence() const { return seq_; }

    // The registered type name (templates), or "" for unregistered types.
    const std::string& typeName() const;
    // True when this component can be used as a T (its type or one derived from it).
    template <class T> bool is() const;

    // Routines owned by this component: they end when it is deactivated or destroyed.
    uint64_t startRoutine(Routine routine);
    void stopAllRoutines();

    // Named engine message handlers ("android2ostrel" and the like).
    void registerMessage(std::string method, std::function<void(const std::string&)> handler);
    const std::function<void(const std::string&)>* messageHandler(std::string_view method) const;

    // Asks for the first lines of the component (its type, its state flags and the leading fields
    // of its own type), without waiting: what a hook walk reads first.
    void prefetchState() const {
        const char* p = reinterpret_cast<const char*>(this);
        for (int off = 0; off < 320; off += 64)
            __builtin_prefetch(p + off);
    }

    // Lifecycle hooks.
    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onGui() {}
    virtual void onDisabled() {}
    virtual void onDestroyed() {}
    // Application hooks.
    virtual void onAppFocus(bool /*focused*/) {}
    virtual void onAppPause(bool /*paused*/) {}
    virtual void onAppQuit() {}
    // Physics contacts, delivered to every component of both colliders' own objects.
    virtual void onTriggerEnter(Collider2D& /*other*/) {}
    virtual void onTriggerExit(Collider2D& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*c*/) {}
    virtual void onCollisionExit(const Collision& /*c*/) {}

  private:
    friend class SceneObject;
    friend class World;

    SceneObject* object_ = nullptr;
    const detail::ComponentType* type_ = nullptr;
    detail::SlotTable<Component>::Key key_{};
    uint64_t seq_ = 0;
    const std::string* typeName_ = nullptr;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messages_;
    bool enabled_ = true;
    bool created_ = false; // onCreated has run
    bool live_ = false;    // onEnabled has run without a matching onDisabled
    bool started_ = false; // onStart has run
    bool startQueued_ = false;
    bool markedDestroy_ = false;
    bool released_ = false; // handle invalidated, hooks finished
};

template <class T> bool Component::is() const {
    if constexpr (std::is_same_v<T, Component>) {
        return true;
    } else {
        const uint32_t k = detail::kindIndex<T>();
        std::vector<int8_t>& kinds = type_->kinds;
        if (k < kinds.size() && kinds[k] != 0) return kinds[k] > 0;
        // Once per concrete type and kind: every component of one type answers alike.
        const bool yes = dynamic_cast<const T*>(this) != nullptr;
        if (kinds.size() <= k) kinds.resize(k + 1, 0);
        kinds[k] = yes ? 1 : -1;
        return yes;
    }
}

namespace detail {
// c as a T, for a component known to be one.
template <class T> T* as(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}
} // namespace detail

} // namespace plat
