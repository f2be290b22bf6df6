/*
 * Implements the tree side of scene objects: attaching components, activity, reparenting, sibling
 * order and lookup by name. activeInHierarchy_ is a cached value, so setActive and setParent both
 * end in refreshActive, which updates the subtree and tells the world what changed. Ownership of
 * an object moves as a unique_ptr between a parent's child list and a scene's root list.
 */
#include "platform/scene/SceneObject.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

namespace plat {

SceneObject::SceneObject(World& w, std::string name)
    : world_(&w), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

// Climbs to the root, since children keep a null scene_. Moving a subtree to another scene
// therefore changes one pointer.
Scene* SceneObject::scene() const {
    const SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->scene_;
}

void SceneObject::setLayerRecursively(int32_t l) {
    layer_ = l;
    for (auto& c : children_)
        c->setLayerRecursively(l);
}

void SceneObject::attach(std::unique_ptr<Component> c, const detail::ComponentType& type) {
    Component* raw = c.get();
    raw->type_ = &type;
    raw->typeName_ = ComponentRegistry::nameOf(type.type);
    world_->registerComponent(*this, raw);
    // A component added to an object already marked for destruction takes the mark over, so it
    // never counts as active and enabled.
    raw->markedDestroy_ = markedDestroy_;
    components_.push_back(std::move(c));
    if (world_->buildDepth_ == 0 && activeInHierarchy_) world_->activate(*raw);
}

void SceneObject::setActive(bool on) {
    if (released_ || activeSelf_ == on) return;
    activeSelf_ = on;
    // A root has no parent to switch it off, so it counts as having an active one.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActive(bool parentActive) {
    // Flags first for the whole subtree, then the hooks, so hooks see a consistent hierarchy. The
    // changed objects go on the world's stack (hooks may change activity again), not a new vector.
    std::vector<ObjRef>& changed = world_->activityChanges_;
    // A nested call from a hook pushes above this call's entries and shrinks back to its own
    // start, so the range from here stays intact.
    const size_t from = changed.size();
    auto walk = [&](auto& self, SceneObject& o, bool pa) -> void {
        bool now = pa && o.activeSelf_;
        if (now != o.activeInHierarchy_) {
            o.activeInHierarchy_ = now;
            changed.push_back(o.ref());
        }
        for (auto& ch : o.children_)
            self(self, *ch, now);
    };
    walk(walk, *this, parentActive);
    // During a build the range is empty: flags change, but no hook is called from here.
    const size_t to = world_->buildDepth_ > 0 ? from : changed.size();
    for (size_t i = from; i < to; ++i) {
        // Copied, because a hook may make the vector reallocate. The handle reads null if an
        // earlier hook led to the object's end.
        const ObjRef r = changed[i];
        if (SceneObject* o = r.get()) world_->onActiveChanged(*o, o->activeInHierarchy_);
    }
    changed.resize(from);
}

void SceneObject::setParent(SceneObject* p, bool keepWorld) {
    if (released_ || p == parent_) return;
    // The walk starts at the new parent itself, so making an object its own parent is refused too.
    for (SceneObject* a = p; a; a = a->parent_) {
        if (a == this) {
            Log::error("setParent: {} cannot become a child of its own descendant", name_);
            return;
        }
    }
    // Read before detaching, while the old parent chain still defines the world placement.
    Vec3 wp = transform_.position();
    float wz = transform_.eulerZ();
    Vec3 ws = transform_.lossyScale();
    Scene* sc = scene();
    std::unique_ptr<SceneObject> self = world_->detach(*this);
    if (!self) return;
    if (p) {
        parent_ = p;
        scene_ = nullptr;
        p->children_.push_back(std::move(self));
        p->transform_.childrenStale_ = false;
    } else {
        parent_ = nullptr;
        scene_ = sc ? sc : &world_->activeScene();
        scene_->roots_.push_back(std::move(self));
    }
    if (keepWorld) {
        transform_.setPosition(wp);
        transform_.setEulerZ(wz);
        Vec3 ps = p ? p->transform_.lossyScale() : Vec3{1, 1, 1};
        // World scale 6 under parent scale 2 gives local 3. A parent scale of 0 has no inverse, so
        // that axis becomes 0.
        auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        transform_.setLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    transform_.touch();
    refreshActive(p ? p->activeInHierarchy_ : true);
}

size_t SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void SceneObject::setSiblingIndex(size_t i) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    size_t cur = siblingIndex();
    // The index counts after removal: moving a to 2 in a, b, c gives b, c, a.
    if (i >= list.size()) i = list.size() - 1;
    if (i == cur) return;
    auto up = std::move(list[cur]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(cur));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(up));
}

SceneObject* SceneObject::findDirectChild(std::string_view name) const {
    for (auto& c : children_)
        if (!c->released_ && c->name_ == name) return c.get();
    return nullptr;
}

SceneObject* SceneObject::findDescendant(std::string_view name) const {
    // Depth-first pre-order: a child's subtree is searched before its later siblings.
    for (auto& c : children_) {
        if (c->released_) continue;
        if (c->name_ == name) return c.get();
        if (SceneObject* f = c->findDescendant(name)) return f;
    }
    return nullptr;
}

// An empty path returns this object, a missing part gives null, and "a/" finds the same as "a".
SceneObject* SceneObject::findPath(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        cur = cur->findDirectChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

} // namespace plat
