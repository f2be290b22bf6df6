// A scene object: a named node of the scene tree with a transform and components.
// The world owns every object; parents own their children and components, in add order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Prefetch.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Transform.h"

namespace plat {

class Scene;
class World;
struct ComponentRegistryEntry;

class SceneObject {
  public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int32_t layer() const { return layer_; }
    void setLayer(int32_t l) {
        if (l == layer_) return;
        layer_ = l;
        ++layerChanges_;
    }
    // Counts layer changes of every object: caches keyed on layers see at once whether any changed.
    static uint64_t layerChanges() { return layerChanges_; }
    void setLayerRecursively(int32_t l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // Asks for what a move of the transform and its next read use (the parent pointer, the
    // transform's head), without waiting.
    void prefetchPlacement() const { prefetchRange(&parent_, &transform_.worldEuler_); }
    ObjRef ref() const { return ObjRef(key_); }
    World& world() const { return *world_; }
    Scene* scene() const;
    // True once destroy() has marked it (it stays alive until the end of the frame).
    bool isMarkedForDestroy() const { return markedDestroy_; }
    uint64_t sequence() const { return seq_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    void setParent(SceneObject* p, bool keepWorld = true);
    void setSiblingIndex(size_t i);
    size_t siblingIndex() const;
    // A direct child by name.
    SceneObject* findDirectChild(std::string_view name) const;
    // Any object below this one by name, depth-first pre-order (never itself).
    SceneObject* findDescendant(std::string_view name) const;
    // Path of child names separated by "/" ("a/b/c").
    SceneObject* findPath(std::string_view path) const;

    // Components.
    template <class T, class... A> T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c), detail::componentTypeOf<T>());
        return raw;
    }
    Component* addComponentByName(std::string_view typeName);
    // The same for a type already looked up (templates keep the entries they read).
    Component* addComponentOf(const ComponentRegistryEntry& entry);
    // The first component that is a T (a derived type counts), by its type's kind index.
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (!c->released_ && c->template is<T>()) return detail::as<T>(c.get());
        return nullptr;
    }
    template <class T> bool hasComponent() const { return getComponent<T>() != nullptr; }
    template <class T> T* getOrAddComponent() {
        if (T* t = getComponent<T>()) return t;
        return addComponent<T>();
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        collect<T>(out);
        return out;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachInChildren<T>(includeInactive, [&](T& t) { out.push_back(&t); });
        return out;
    }
    // Calls fn(T&) for each T here and below, in the order getComponentsInChildren lists them.
    template <class T, class F> void forEachInChildren(bool includeInactive, F&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->released_ && c->template is<T>()) fn(*detail::as<T>(c.get()));
        for (auto& ch : children_)
            ch->forEachInChildren<T>(includeInactive, fn);
    }
    template <class T> T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    size_t componentCount() const { return components_.size(); }
    Component* componentAt(size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

  private:
    friend class World;
    friend class Scene;
    SceneObject(World& w, std::string name);

    void attach(std::unique_ptr<Component> c, const detail::ComponentType& type);
    template <class T> void collect(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->released_ && c->template is<T>()) out.push_back(detail::as<T>(c.get()));
    }
    void refreshActive(bool parentActive);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    // Next to the transform: a move reads both (see Transform).
    SceneObject* parent_ = nullptr;
    Transform transform_;
    detail::SlotTable<SceneObject>::Key key_{};
    uint64_t seq_ = 0;
    int32_t layer_ = 0;
    inline static uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool markedDestroy_ = false;
    bool released_ = false;
    Scene* scene_ = nullptr; // set on roots only
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Read by every pass over components: defined here, where the object is complete.
inline Transform& Component::transform() const {
    return object_->transform();
}
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !markedDestroy_ && !released_ && object_->activeInHierarchy();
}

} // namespace plat
