#include "platform/scene/World.h"

#include <algorithm>

#include "platform/core/Diag.h"
#include "platform/core/Engine.h"

namespace plat {

namespace detail {
// Never destroyed: handles held by other statics may be read while the process exits.
SlotTable<SceneObject>& objectSlots() {
    static auto* table = new SlotTable<SceneObject>();
    return *table;
}
SlotTable<Component>& componentSlots() {
    static auto* table = new SlotTable<Component>();
    return *table;
}
} // namespace detail

namespace {
const std::string kNoTypeName;

template <class F> void preOrder(SceneObject& o, F&& fn) {
    fn(o);
    for (size_t i = 0; i < o.childCount(); ++i)
        if (SceneObject* ch = o.child(i)) preOrder(*ch, fn);
}

SceneObject* findIn(const Scene& s, std::string_view name) {
    for (size_t i = 0; i < s.rootCount(); ++i) {
        SceneObject* r = s.root(i);
        if (!r || !r->activeInHierarchy()) continue;
        if (r->name() == name) return r;
        if (SceneObject* f = r->findDescendant(name)) {
            if (f->activeInHierarchy()) return f;
        }
    }
    return nullptr;
}
} // namespace

// ---- Component -------------------------------------------------------------------------------

Transform& Component::transform() const {
    return object_->transform();
}
World& Component::world() const {
    return object_->world();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !markedDestroy_ && !released_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (released_ || markedDestroy_ || object_->world().building()) return;
    if (on) {
        if (object_->activeInHierarchy()) object_->world().activate(*this);
    } else if (live_) {
        live_ = false;
        diag::guarded("onDisabled", [&] { onDisabled(); });
    }
}

uint64_t Component::startRoutine(Routine routine) {
    return Engine::get().routines().startRoutine(this, std::move(routine));
}

void Component::stopAllRoutines() {
    Engine::get().routines().stopAll(this);
}

const std::string& Component::typeName() const {
    return typeName_ ? *typeName_ : kNoTypeName;
}

void Component::registerMessage(std::string method, std::function<void(const std::string&)> handler) {
    for (auto& m : messages_)
        if (m.first == method) {
            m.second = std::move(handler);
            return;
        }
    messages_.emplace_back(std::move(method), std::move(handler));
}

const std::function<void(const std::string&)>* Component::messageHandler(std::string_view method) const {
    for (auto& m : messages_)
        if (m.first == method) return &m.second;
    return nullptr;
}

// ---- World -----------------------------------------------------------------------------------

World::World()
    : persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad", true)),
      active_(std::make_unique<Scene>(*this, "Boot", false)),
      ui_(std::make_unique<Scene>(*this, "UI", true)) {}

World::~World() {
    for (Scene* s : {active_.get(), ui_.get(), persistent_.get()}) {
        while (!s->roots_.empty()) {
            SceneObject* r = s->roots_.back().get();
            destroyImmediate(r);
        }
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

void World::registerObject(SceneObject* o) {
    o->key_ = detail::objectSlots().acquire(o);
    o->seq_ = nextSeq_++;
    ++objectCount_;
}

void World::registerComponent(SceneObject& o, Component* c) {
    c->object_ = &o;
    c->key_ = detail::componentSlots().acquire(c);
    c->seq_ = nextSeq_++;
    c->listIndex_ = components_.size();
    components_.push_back(c);
}

SceneObject* World::createObjectIn(Scene& s, std::string name) {
    std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
    SceneObject* raw = o.get();
    registerObject(raw);
    raw->scene_ = &s;
    raw->activeInHierarchy_ = true;
    s.roots_.push_back(std::move(o));
    return raw;
}

SceneObject* World::createObject(std::string name, SceneObject* parent) {
    if (!parent) return createObjectIn(*active_, std::move(name));
    std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
    SceneObject* raw = o.get();
    registerObject(raw);
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    raw->markedDestroy_ = parent->markedDestroy_;
    parent->children_.push_back(std::move(o));
    return raw;
}

void World::dontDestroyOnLoad(SceneObject* obj) {
    if (!obj || obj->released_) return;
    while (obj->parent_)
        obj = obj->parent_;
    if (obj->scene_ == persistent_.get()) return;
    auto up = detach(*obj);
    obj->scene_ = persistent_.get();
    persistent_->roots_.push_back(std::move(up));
}

std::unique_ptr<SceneObject> World::detach(SceneObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : o.scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &o) {
            std::unique_ptr<SceneObject> up = std::move(*it);
            list.erase(it);
            return up;
        }
    }
    return nullptr;
}

void World::activate(Component& c) {
    if (c.released_ || c.markedDestroy_) return;
    if (!c.created_) {
        c.created_ = true;
        diag::guarded("onCreated", [&] { c.onCreated(); });
        if (!c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(c.ref());
        }
    }
    if (c.enabled_ && !c.live_ && !c.released_ && !c.markedDestroy_ && c.object_->activeInHierarchy_) {
        c.live_ = true;
        diag::guarded("onEnabled", [&] { c.onEnabled(); });
    }
}

void World::deactivate(Component& c) {
    if (c.live_) {
        c.live_ = false;
        diag::guarded("onDisabled", [&] { c.onDisabled(); });
    }
}

void World::notifyLapse(Component& c, Lapse why) {
    for (size_t i = 0; i < lapseListeners_.size(); ++i) {
        auto fn = lapseListeners_[i].second;
        diag::guarded("lapse listener", [&] { fn(c, why); });
    }
}

void World::onActiveChanged(SceneObject& o, bool nowActive) {
    if (o.markedDestroy_ || o.released_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->released_) continue;
        if (nowActive) {
            activate(*c);
        } else {
            deactivate(*c);
            notifyLapse(*c, Lapse::Deactivated);
        }
    }
}

void World::beginBuild() {
    ++buildDepth_;
}

void World::endBuild(SceneObject* root) {
    if (--buildDepth_ > 0 || !root) return;
    // Create and enable hooks, pre-order, once every property has been applied.
    std::vector<ObjRef> order;
    preOrder(*root, [&](SceneObject& o) { order.push_back(o.ref()); });
    for (ObjRef r : order) {
        SceneObject* o = r.get();
        if (!o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i)
            activate(*o->components_[i]);
    }
}

void World::markSubtree(SceneObject& root) {
    preOrder(root, [](SceneObject& o) {
        o.markedDestroy_ = true;
        for (auto& c : o.components_)
            c->markedDestroy_ = true;
    });
}

void World::destroy(SceneObject* o) {
    if (!o || o->released_ || o->markedDestroy_) return;
    markSubtree(*o);
    pendingDestroy_.push_back(o->ref());
}

void World::destroy(Component* c) {
    if (!c || c->released_ || c->markedDestroy_) return;
    c->markedDestroy_ = true;
    pendingDestroyComponents_.push_back(c->ref());
}

void World::destroyAfter(SceneObject* o, float seconds) {
    if (!o || o->released_) return;
    if (seconds <= 0.0f) {
        destroy(o);
        return;
    }
    timedDestroy_.emplace_back(o->ref(), seconds);
}

void World::teardown(SceneObject& root) {
    // 1. Listeners (contact exits) while everything still resolves.
    for (size_t i = 0; i < destroyListeners_.size(); ++i) {
        auto fn = destroyListeners_[i].second;
        diag::guarded("destroy listener", [&] { fn(root); });
    }
    // 2. onDisabled then onDestroyed, pre-order.
    std::vector<ObjRef> order;
    preOrder(root, [&](SceneObject& o) { order.push_back(o.ref()); });
    for (ObjRef r : order) {
        SceneObject* o = r.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->released_) continue;
            deactivate(*c);
            notifyLapse(*c, Lapse::Destroyed);
            if (c->created_) diag::guarded("onDestroyed", [&] { c->onDestroyed(); });
        }
    }
    // 3. Handles read null from here on.
    releaseSubtree(root);
}

void World::releaseSubtree(SceneObject& root) {
    preOrder(root, [&](SceneObject& o) {
        if (o.released_) return;
        o.released_ = true;
        o.markedDestroy_ = true;
        detail::objectSlots().release(o.key_);
        --objectCount_;
        for (auto& c : o.components_) {
            if (c->released_) continue;
            c->released_ = true;
            c->markedDestroy_ = true;
            detail::componentSlots().release(c->key_);
            components_[c->listIndex_] = nullptr;
            ++holes_;
        }
    });
}

void World::teardownComponent(Component& c) {
    if (c.released_) return;
    c.markedDestroy_ = true;
    deactivate(c);
    notifyLapse(c, Lapse::Destroyed);
    if (c.created_) diag::guarded("onDestroyed", [&] { c.onDestroyed(); });
    c.released_ = true;
    detail::componentSlots().release(c.key_);
    components_[c.listIndex_] = nullptr;
    ++holes_;
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void World::destroyImmediate(SceneObject* o) {
    if (!o || o->released_) return;
    markSubtree(*o);
    teardown(*o);
    if (auto up = detach(*o)) graveyard_.push_back(std::move(up));
}

void World::destroyImmediate(Component* c) {
    if (!c || c->released_) return;
    teardownComponent(*c);
}

SceneObject* World::find(std::string_view name) const {
    if (SceneObject* o = findIn(*persistent_, name)) return o;
    if (SceneObject* o = findIn(*active_, name)) return o;
    return findIn(*ui_, name);
}

SceneObject* World::findRoot(std::string_view name) const {
    for (const Scene* s : {persistent_.get(), active_.get(), ui_.get()})
        for (auto& r : s->roots_)
            if (r->activeInHierarchy() && r->name() == name) return r.get();
    return nullptr;
}

Scene& World::beginSceneChange(std::string name) {
    while (!active_->roots_.empty())
        destroyImmediate(active_->roots_.back().get());
    active_->name_ = std::move(name);
    return *active_;
}

void World::addDestroyListener(const void* owner, DestroyListener fn) {
    destroyListeners_.emplace_back(owner, std::move(fn));
}
void World::removeDestroyListeners(const void* owner) {
    std::erase_if(destroyListeners_, [&](auto& p) { return p.first == owner; });
}
void World::addLapseListener(const void* owner, LapseListener fn) {
    lapseListeners_.emplace_back(owner, std::move(fn));
}
void World::removeLapseListeners(const void* owner) {
    std::erase_if(lapseListeners_, [&](auto& p) { return p.first == owner; });
}

void World::runStart() {
    std::vector<CompRef<Component>> keep;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].get();
        if (!c || c->markedDestroy_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            keep.push_back(pendingStart_[i]);
            continue;
        }
        c->started_ = true;
        diag::guarded("onStart", [&] { c->onStart(); });
    }
    pendingStart_.swap(keep);
}

void World::runUpdate() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->live_ || c->markedDestroy_) continue;
        diag::guarded("onUpdate", [&] { c->onUpdate(); });
    }
}

void World::runLateUpdate() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->live_ || c->markedDestroy_) continue;
        diag::guarded("onLateUpdate", [&] { c->onLateUpdate(); });
    }
}

void World::runGui() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->live_ || c->markedDestroy_) continue;
        diag::guarded("onGui", [&] { c->onGui(); });
    }
}

void World::broadcastFocus(bool focused) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && c->live_)
            diag::guarded("onAppFocus", [&] { c->onAppFocus(focused); });
}

void World::broadcastPause(bool paused) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && c->live_)
            diag::guarded("onAppPause", [&] { c->onAppPause(paused); });
}

void World::broadcastQuit() {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && !c->released_ && c->created_)
            diag::guarded("onAppQuit", [&] { c->onAppQuit(); });
}

void World::runDestroy(float scaledDt) {
    for (size_t i = 0; i < timedDestroy_.size();) {
        auto& [ref, left] = timedDestroy_[i];
        left -= scaledDt;
        SceneObject* o = ref.get();
        if (!o || left <= 0.0f) {
            if (o) destroy(o);
            timedDestroy_.erase(timedDestroy_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < pendingDestroyComponents_.size(); ++i)
        if (Component* c = pendingDestroyComponents_[i].get()) teardownComponent(*c);
    pendingDestroyComponents_.clear();
    // Marks made while this runs are processed too.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        SceneObject* o = pendingDestroy_[i].get();
        if (!o) continue;
        teardown(*o);
        if (auto up = detach(*o)) graveyard_.push_back(std::move(up));
        for (size_t j = 0; j < pendingDestroyComponents_.size(); ++j)
            if (Component* c = pendingDestroyComponents_[j].get()) teardownComponent(*c);
        pendingDestroyComponents_.clear();
    }
    pendingDestroy_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    compact();
}

void World::compact() {
    if (holes_ < 64 || holes_ * 4 < components_.size()) return;
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
        if (Component* c = components_[r]) {
            c->listIndex_ = w;
            components_[w++] = c;
        }
    }
    components_.resize(w);
    holes_ = 0;
}

void World::sendMessage(std::string object, std::string method, std::string text) {
    messages_.push_back({std::move(object), std::move(method), std::move(text)});
}

void World::deliverMessages() {
    // Only what was queued before this phase; messages sent while delivering wait a frame.
    size_t n = messages_.size();
    for (size_t k = 0; k < n && !messages_.empty(); ++k) {
        Message m = std::move(messages_.front());
        messages_.pop_front();
        const std::function<void(const std::string&)>* handler = nullptr;
        auto visit = [&](const Scene& s) {
            for (size_t i = 0; i < s.rootCount() && !handler; ++i) {
                SceneObject* r = s.root(i);
                if (!r) continue;
                preOrder(*r, [&](SceneObject& o) {
                    if (handler || !o.activeInHierarchy() || o.name() != m.object) return;
                    for (size_t ci = 0; ci < o.componentCount() && !handler; ++ci) {
                        Component* c = o.componentAt(ci);
                        if (c && !c->isMarkedForDestroy()) handler = c->messageHandler(m.method);
                    }
                });
            }
        };
        visit(*persistent_);
        if (!handler) visit(*active_);
        if (!handler) visit(*ui_);
        if (!handler) {
            Log::warn("message {} to {}: no receiver", m.method, m.object);
            continue;
        }
        auto fn = *handler;
        diag::guarded("engine message", [&] { fn(m.text); });
    }
}

} // namespace plat
