/*
 * Runs the lifecycle of scene objects and their components, from creation through per-frame hooks
 * to freeing. Objects are owned by their parent or by a scene's root list, while work queued for
 * later is held as handles that read null once the target is released. A component that goes live
 * joins lists keyed by creation number, and the frame phases walk those lists instead of the tree.
 * Destruction goes in steps: mark, run hooks, release handles, detach into a graveyard, and free
 * at the end of runDestroy. Hooks can create or destroy objects while a walk runs, so loops use
 * indexes, handles and repeated flag checks.
 */
#include "platform/scene/World.h"

#include <algorithm>

#include "platform/core/Diag.h"
#include "platform/core/Engine.h"

namespace plat {

namespace detail {
// Counts up from 0. addKind uses the number as an index into kinds_, so numbers with gaps would
// leave unused null entries there.
uint32_t nextKindIndex() {
    static uint32_t next = 0;
    return next++;
}
} // namespace detail

namespace {
// Lets typeName return a reference that outlives the call when a component has no name set.
const std::string kNoTypeName;

// The pre-order walks of endBuild and teardown, one stack for all: a hook may build or destroy
// again, so each walk reads its own part by index and cuts it off when done.
std::vector<ObjRef>& walkStack() {
    // If an outer walk holds entries 0 to 2, a nested one starts at 3 and cuts the stack back to
    // 3, leaving the outer entries whole. A push may move the storage, so no pointer or iterator
    // into it may be kept across a hook.
    static std::vector<ObjRef> stack;
    return stack;
}

// The child count is read again at each step, and fn must not remove objects from the tree being
// walked. Walks that lead to hooks therefore collect handles here first and call the hooks
// afterwards.
template <class F> void preOrder(SceneObject& o, F&& fn) {
    fn(o);
    for (size_t i = 0; i < o.childCount(); ++i)
        if (SceneObject* ch = o.child(i)) preOrder(*ch, fn);
}

// An inactive root is skipped with its whole subtree, since nothing below it can be active in the
// hierarchy.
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

World& Component::world() const {
    return object_->world();
}

// Setting the value it already has does nothing, so hooks run on real changes alone. Enabling
// under an inactive object just stores the flag; activate reads it when the object becomes active.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // While a tree is being built only the flag changes, and the walk in endBuild acts on it
    // later.
    if (released_ || markedDestroy_ || object_->world().building()) return;
    if (on) {
        if (object_->activeInHierarchy()) object_->world().activate(*this);
    } else if (live_) {
        // It leaves the lists before the hook runs, so an onDisabled that enables the component
        // again finds live_ false and can join them afresh.
        object_->world().setLive(*this, false);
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

// Keeps one handler per method name: registering a name again replaces the earlier handler in
// place.
void Component::registerMessage(std::string method, std::function<void(const std::string&)> handler) {
    for (auto& m : messages_)
        if (m.first == method) {
            m.second = std::move(handler);
            return;
        }
    messages_.emplace_back(std::move(method), std::move(handler));
}

// The pointer leads into messages_, so a later registerMessage can make it dangle or change what
// it points to. Copy the function before calling it, as deliverMessages does.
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

// Each destroyImmediate detaches the last root, which is what shortens the list and ends the loop;
// a root that a hook adds to the same scene is taken as well. Memory is freed after all three
// scenes are torn down, so hooks can still touch objects that went earlier.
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
    o->seq_ = takeSequence();
    ++objectCount_;
}

// Objects and components draw from one counter. In a new world with no reserved numbers, the first
// object gets 1 and a component then added to it gets 2.
void World::registerComponent(SceneObject& o, Component* c) {
    c->object_ = &o;
    c->key_ = detail::componentSlots().acquire(c);
    c->seq_ = takeSequence();
    ++componentCount_;
}

// AppQuit is missing from this set on purpose of the rule that a disabled component still hears of
// quitting: activate joins that list at creation and release leaves it. Joining and leaving use
// the same seq_, which must not change while the component is listed.
void World::setLive(Component& c, bool on) {
    c.live_ = on;
    const uint32_t hooks = c.type_->hooks;
    for (Hook h : {Hook::Update, Hook::LateUpdate, Hook::Gui, Hook::AppFocus, Hook::AppPause}) {
        if (!(hooks & detail::hookBit(h))) continue;
        if (on)
            hookList(h).join(&c, c.seq_);
        else
            hookList(h).leave(&c, c.seq_);
    }
    // Each kind asked for so far adds one type test to every change of live state.
    for (uint32_t k : trackedKinds_) {
        KindList& kl = *kinds_[k];
        if (!kl.is(c)) continue;
        if (on)
            kl.list.join(&c, c.seq_);
        else
            kl.list.leave(&c, c.seq_);
    }
}

// Handles read null from here on; the component leaves every list.
void World::release(Component& c) {
    if (c.live_) setLive(c, false);
    // Joining this list happens together with setting created_, so a component that was never
    // created has no entry to leave.
    if (c.created_ && (c.type_->hooks & detail::hookBit(Hook::AppQuit)))
        hookList(Hook::AppQuit).leave(&c, c.seq_);
    c.released_ = true;
    c.markedDestroy_ = true;
    detail::componentSlots().release(c.key_);
    --componentCount_;
}

// Starts tracking a kind on first use. From then on setLive keeps its list up to date, and the
// walk below fills in components that were already live. Each KindList has its own allocation, so
// a list reference held by a running walk survives kinds_ growing when a callback asks for another
// kind.
ComponentList& World::addKind(uint32_t k, bool (*is)(const Component&)) {
    if (kinds_.size() <= k) kinds_.resize(k + 1);
    kinds_[k] = std::make_unique<KindList>();
    kinds_[k]->is = is;
    trackedKinds_.push_back(k);
    std::vector<std::pair<uint64_t, Component*>> members;
    for (const Scene* s : {persistent_.get(), active_.get(), ui_.get()})
        for (auto& r : s->roots_)
            preOrder(*r, [&](SceneObject& o) {
                for (auto& c : o.components_)
                    if (c->live_ && !c->released_ && is(*c)) members.emplace_back(c->seq_, c.get());
            });
    kinds_[k]->list.assign(std::move(members));
    return kinds_[k]->list;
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

// The new object takes on its parent's activity and destroy mark. No hooks run here, as it has no
// components yet.
SceneObject* World::createObject(std::string name, SceneObject* parent) {
    if (!parent) return createObjectIn(*active_, std::move(name));
    std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
    SceneObject* raw = o.get();
    registerObject(raw);
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    // Under a parent already marked, the child goes down with that parent, and a separate destroy
    // call on it returns at once.
    raw->markedDestroy_ = parent->markedDestroy_;
    // The first child makes room for four, so the next three are added without moving the list.
    if (parent->children_.empty()) parent->children_.reserve(4);
    parent->children_.push_back(std::move(o));
    parent->transform_.childrenStale_ = false;
    return raw;
}

// Given a child, it climbs to the root and moves the whole tree. Nothing is torn down and no hooks
// run.
void World::dontDestroyOnLoad(SceneObject* obj) {
    if (!obj || obj->released_) return;
    while (obj->parent_)
        obj = obj->parent_;
    if (obj->scene_ == persistent_.get()) return;
    // Must come before scene_ changes, because detach uses scene_ to find the root list that holds
    // the object.
    auto up = detach(*obj);
    obj->scene_ = persistent_.get();
    persistent_->roots_.push_back(std::move(up));
}

// Hands ownership to the caller, or gives null when the object is not in its list. Siblings keep
// their order. The object's own parent_ and scene_ are left as they were.
std::unique_ptr<SceneObject> World::detach(SceneObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : o.scene_->roots_;
    // From the end: the objects made last are the ones most often removed.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].get() == &o) {
            std::unique_ptr<SceneObject> up = std::move(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return up;
        }
    }
    return nullptr;
}

// Callers make sure the object is active. onCreated runs once, even for a disabled component,
// while onEnabled also needs enabled_. created_ is set before the hook so that a nested call does
// not run it twice.
void World::activate(Component& c) {
    if (c.released_ || c.markedDestroy_) return;
    if (!c.created_) {
        c.created_ = true;
        if (c.type_->hooks & detail::hookBit(Hook::AppQuit)) hookList(Hook::AppQuit).join(&c, c.seq_);
        diag::guarded("onCreated", [&] { c.onCreated(); });
        if (!c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(c.ref());
        }
    }
    // Everything is checked again because onCreated may have disabled or destroyed the component,
    // deactivated its object, or already made it live through a nested call.
    if (c.enabled_ && !c.live_ && !c.released_ && !c.markedDestroy_ && c.object_->activeInHierarchy_) {
        setLive(c, true);
        diag::guarded("onEnabled", [&] { c.onEnabled(); });
    }
}

// Does nothing for a component that is not live, so teardown can call it whatever the state and
// onDisabled still answers an earlier onEnabled.
void World::deactivate(Component& c) {
    if (c.live_) {
        setLive(c, false);
        diag::guarded("onDisabled", [&] { c.onDisabled(); });
    }
}

// The list size is read at each turn, so a listener added during the loop is told of this lapse
// too.
void World::notifyLapse(Component& c, Lapse why) {
    for (size_t i = 0; i < lapseListeners_.size(); ++i) {
        auto fn = lapseListeners_[i].second;
        diag::guarded("lapse listener", [&] { (*fn)(c, why); });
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
            // Sent even when the component was not live, and after onDisabled where that ran.
            notifyLapse(*c, Lapse::Deactivated);
        }
    }
}

void World::beginBuild() {
    ++buildDepth_;
}

// Builds nest: with a depth of 2 the inner call drops it to 1 and returns, and the outer one
// reaches 0 and runs the hooks. Only the root given to that outermost call is walked; a null root
// closes the build without hooks.
void World::endBuild(SceneObject* root) {
    if (--buildDepth_ > 0) return;
    // Activity changed while building has sent no onDisabled.
    ++quietLapses_;
    if (!root) return;
    // Create and enable hooks, pre-order, once every property has been applied.
    std::vector<ObjRef>& order = walkStack();
    const size_t from = order.size();
    preOrder(*root, [&](SceneObject& o) { order.push_back(o.ref()); });
    const size_t to = order.size();
    // The end is fixed beforehand, so objects made by these hooks are not part of this walk. Ones
    // destroyed by an earlier hook read null and are skipped.
    for (size_t k = from; k < to; ++k) {
        SceneObject* o = order[k].get();
        if (!o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i)
            activate(*o->components_[i]);
    }
    order.resize(from);
}

// The marks take effect at once: activate refuses marked components and the frame hooks pass over
// them, though onDisabled and onDestroyed are still to come.
void World::markSubtree(SceneObject& root) {
    ++quietLapses_;
    preOrder(root, [](SceneObject& o) {
        o.markedDestroy_ = true;
        for (auto& c : o.components_)
            c->markedDestroy_ = true;
    });
}

// A second call does nothing, and neither does a call for a child of an object already marked,
// since the mark covers the subtree.
void World::destroy(SceneObject* o) {
    if (!o || o->released_ || o->markedDestroy_) return;
    markSubtree(*o);
    pendingDestroy_.push_back(o->ref());
}

void World::destroy(Component* c) {
    if (!c || c->released_ || c->markedDestroy_) return;
    c->markedDestroy_ = true;
    ++quietLapses_;
    pendingDestroyComponents_.push_back(c->ref());
}

// Several timers may run for one object. The first to end destroys it, and the others are dropped
// once their handle reads null.
void World::destroyAfter(SceneObject* o, float seconds) {
    if (!o || o->released_) return;
    if (seconds <= 0.0f) {
        destroy(o);
        return;
    }
    timedDestroy_.emplace_back(o->ref(), seconds);
}

// Leaves the object linked to its parent or scene; the caller detaches it afterwards. Handles are
// released after every hook has run, so an onDestroyed can still reach other objects of the same
// subtree.
void World::teardown(SceneObject& root) {
    // 1. Listeners (contact exits) while everything still resolves.
    for (size_t i = 0; i < destroyListeners_.size(); ++i) {
        auto fn = destroyListeners_[i].second;
        diag::guarded("destroy listener", [&] { (*fn)(root); });
    }
    // 2. onDisabled then onDestroyed, pre-order.
    std::vector<ObjRef>& order = walkStack();
    const size_t from = order.size();
    preOrder(root, [&](SceneObject& o) { order.push_back(o.ref()); });
    const size_t to = order.size();
    for (size_t k = from; k < to; ++k) {
        SceneObject* o = order[k].get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->released_) continue;
            deactivate(*c);
            notifyLapse(*c, Lapse::Destroyed);
            // Answers onCreated: a component whose object was never active gets neither.
            if (c->created_) diag::guarded("onDestroyed", [&] { c->onDestroyed(); });
        }
    }
    order.resize(from);
    // 3. Handles read null from here on.
    releaseSubtree(root);
}

void World::releaseSubtree(SceneObject& root) {
    preOrder(root, [&](SceneObject& o) {
        // A hook may have destroyed part of the subtree already. Releasing twice would give back a
        // slot twice and throw off objectCount_.
        if (o.released_) return;
        o.released_ = true;
        o.markedDestroy_ = true;
        // Its handles read null from here: caches of its placement must look again.
        o.transform_.touch();
        detail::objectSlots().release(o.key_);
        --objectCount_;
        for (auto& c : o.components_)
            if (!c->released_) release(*c);
    });
}

void World::teardownComponent(Component& c) {
    if (c.released_) return;
    c.markedDestroy_ = true;
    deactivate(c);
    notifyLapse(c, Lapse::Destroyed);
    if (c.created_) diag::guarded("onDestroyed", [&] { c.onDestroyed(); });
    // The listener or hooks above may have led to its release already, in which case the slot and
    // count are settled.
    if (c.released_) return;
    release(c);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            // Ownership moves to the graveyard, so a component that destroys itself still has
            // valid memory when its hook returns.
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

// Unlike destroy, it accepts an object that is already marked; the entry left in pendingDestroy_
// then reads null and is skipped. Marking first keeps hooks from activating anything in the dying
// subtree.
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

// The Scene object itself is kept and renamed, so references from activeScene stay valid. Roots go
// last to first, and one added by a hook during the loop is destroyed too.
Scene& World::beginSceneChange(std::string name) {
    while (!active_->roots_.empty())
        destroyImmediate(active_->roots_.back().get());
    active_->name_ = std::move(name);
    return *active_;
}

// The owner pointer serves purely as a key for removal and is not followed. One owner may add
// several listeners, and removal drops them all.
void World::addDestroyListener(const void* owner, DestroyListener fn) {
    destroyListeners_.emplace_back(owner, std::make_shared<DestroyListener>(std::move(fn)));
}
void World::removeDestroyListeners(const void* owner) {
    std::erase_if(destroyListeners_, [&](auto& p) { return p.first == owner; });
}
void World::addLapseListener(const void* owner, LapseListener fn) {
    lapseListeners_.emplace_back(owner, std::make_shared<LapseListener>(std::move(fn)));
}
void World::removeLapseListeners(const void* owner) {
    std::erase_if(lapseListeners_, [&](auto& p) { return p.first == owner; });
}

void World::runStart() {
    // Those not yet enabled stay queued, compacted in place; ones queued meanwhile start now too.
    size_t kept = 0;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        // A copy, because onStart may queue more components and move the vector's storage.
        const CompRef<Component> ref = pendingStart_[i];
        Component* c = ref.get();
        if (!c || c->markedDestroy_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            // With A ready, B disabled and C ready, A starts, B is written to slot 0 and C starts,
            // leaving a size of 1. kept cannot pass i, so no unread entry is overwritten.
            pendingStart_[kept++] = ref;
            continue;
        }
        c->started_ = true;
        diag::guarded("onStart", [&] { c->onStart(); });
    }
    pendingStart_.resize(kept);
}

// Only components whose type overrides the hook are on its list; those made while the phase runs
// wait for the next frame.
template <class F> void World::runHook(Hook h, const char* where, F&& call) {
    hookList(h).forEach(
        nextSeq_,
        [&](Component& c) {
            // Earlier calls in the same walk may have changed these flags. Testing started_ also
            // holds back a component enabled after runStart until its onStart has run.
            if (!c.started_ || !c.live_ || c.markedDestroy_) return;
            diag::guarded(where, [&] { call(c); });
        },
        [](const Component* next) { next->prefetchState(); });
}

void World::runUpdate() {
    runHook(Hook::Update, "onUpdate", [](Component& c) { c.onUpdate(); });
}

void World::runLateUpdate() {
    runHook(Hook::LateUpdate, "onLateUpdate", [](Component& c) { c.onLateUpdate(); });
}

void World::runGui() {
    runHook(Hook::Gui, "onGui", [](Component& c) { c.onGui(); });
}

void World::broadcastFocus(bool focused) {
    hookList(Hook::AppFocus).forEach(nextSeq_, [&](Component& c) {
        // started_ is not tested here, so onAppFocus can arrive before onStart.
        if (c.live_) diag::guarded("onAppFocus", [&] { c.onAppFocus(focused); });
    });
}

void World::broadcastPause(bool paused) {
    hookList(Hook::AppPause).forEach(nextSeq_, [&](Component& c) {
        if (c.live_) diag::guarded("onAppPause", [&] { c.onAppPause(paused); });
    });
}

void World::broadcastQuit() {
    hookList(Hook::AppQuit).forEach(nextSeq_, [&](Component& c) {
        // Asks for created_ and not live_, so disabled components are told as well.
        if (!c.released_ && c.created_) diag::guarded("onAppQuit", [&] { c.onAppQuit(); });
    });
}

void World::runDestroy(float scaledDt) {
    for (size_t i = 0; i < timedDestroy_.size();) {
        auto& [ref, left] = timedDestroy_[i];
        left -= scaledDt;
        SceneObject* o = ref.get();
        if (!o || left <= 0.0f) {
            // This only marks and queues, with no hooks, so timedDestroy_ cannot change under the
            // references held here.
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
        // Component destroys requested by the hooks of this teardown are settled before the next
        // object's turn.
        for (size_t j = 0; j < pendingDestroyComponents_.size(); ++j)
            if (Component* c = pendingDestroyComponents_[j].get()) teardownComponent(*c);
        pendingDestroyComponents_.clear();
    }
    pendingDestroy_.clear();
    // Freed last, once no more hooks will run in this phase, so pointers to objects torn down
    // earlier in it stay valid throughout.
    graveyard_.clear();
    componentGraveyard_.clear();
}

void World::sendMessage(std::string object, std::string method, std::string text) {
    messages_.push_back({std::move(object), std::move(method), std::move(text)});
}

void World::deliverMessages() {
    // Only what was queued before this phase; messages sent while delivering wait a frame.
    size_t n = messages_.size();
    // The count is fixed at the start, and the empty test covers a handler that itself drains the
    // queue.
    for (size_t k = 0; k < n && !messages_.empty(); ++k) {
        Message m = std::move(messages_.front());
        messages_.pop_front();
        const std::function<void(const std::string&)>* handler = nullptr;
        auto visit = [&](const Scene& s) {
            for (size_t i = 0; i < s.rootCount() && !handler; ++i) {
                SceneObject* r = s.root(i);
                if (!r) continue;
                preOrder(*r, [&](SceneObject& o) {
                    // An object with the right name but no handler does not end the search; a
                    // later one of that name can still take the message.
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
            // The message is already off the queue, so one without a receiver is dropped and not
            // tried again.
            Log::warn("message {} to {}: no receiver", m.method, m.object);
            continue;
        }
        // The copy keeps the function alive if the handler registers its method anew or destroys
        // its own component.
        auto fn = *handler;
        diag::guarded("engine message", [&] { fn(m.text); });
    }
}

} // namespace plat
