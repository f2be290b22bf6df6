// The world: every scene, object and component of the running engine, and the lifecycle phases
// that the frame loop drives (start, update, late update, GUI, deferred destruction).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/ComponentList.h"
#include "platform/scene/SceneObject.h"

namespace plat {

class Scene {
  public:
    Scene(World& w, std::string name, bool persistent)
        : world_(&w), name_(std::move(name)), persistent_(persistent) {}
    const std::string& name() const { return name_; }
    bool persistent() const { return persistent_; }
    size_t rootCount() const { return roots_.size(); }
    SceneObject* root(size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }

  private:
    friend class World;
    friend class SceneObject;
    World* world_;
    std::string name_;
    bool persistent_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Scenes: the persistent one (objects kept across scene changes), the active engine scene,
    // and the UI scene that holds the engine objects behind UI nodes (also kept across changes).
    Scene& persistentScene() { return *persistent_; }
    Scene& activeScene() { return *active_; }
    Scene& uiScene() { return *ui_; }

    // A new active root object in the active scene, or under parent (keeping local placement).
    SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
    SceneObject* createObjectIn(Scene& scene, std::string name);
    // Moves a root object into the persistent scene.
    void dontDestroyOnLoad(SceneObject* obj);

    // Destruction at the end of the frame; the object stays alive (handles resolve) until then.
    void destroy(SceneObject* obj);
    void destroy(Component* c);
    // Destruction now; memory is freed at the end of the frame so the caller's `this` stays valid.
    void destroyImmediate(SceneObject* obj);
    void destroyImmediate(Component* c);
    // Destruction after a delay in scaled seconds.
    void destroyAfter(SceneObject* obj, float seconds);

    // Active objects only: the persistent scene first, then the others, depth-first pre-order.
    SceneObject* find(std::string_view name) const;
    SceneObject* findRoot(std::string_view name) const;
    // Calls fn(T&) for every active and enabled component that is a T, in creation order, from the
    // kind's own list (made on first use): the cost follows the live Ts, not the world. Components
    // made while it runs are left for the next walk.
    template <class T, class F> void forEach(F&& fn) {
        ComponentList& list = kindList<T>();
        list.forEach(nextSeq_, [&](Component& c) {
            if (c.isActiveAndEnabled()) fn(*detail::as<T>(&c));
        });
    }
    // The first such component, or null.
    template <class T> T* first() {
        T* found = nullptr;
        kindList<T>().forEach(nextSeq_, [&](Component& c) {
            if (!found && c.isActiveAndEnabled()) found = detail::as<T>(&c);
        });
        return found;
    }
    // The same as a new vector (tools and tests; frame work walks with forEach).
    template <class T> std::vector<T*> findAll() {
        std::vector<T*> out;
        forEach<T>([&](T& t) { out.push_back(&t); });
        return out;
    }

    // Replaces the active scene: every non-persistent root is destroyed (with its hooks) and a new,
    // empty active scene takes its place.
    Scene& beginSceneChange(std::string name);

    // Template building defers onCreated/onEnabled until the whole tree is built.
    void beginBuild();
    void endBuild(SceneObject* root);
    bool building() const { return buildDepth_ > 0; }
    // Bumped when components may have left play with their onDisabled still to come (marked for
    // destroy, or activity changed while building): a cache of live components that only hears
    // onDisabled looks at all of them again when it moves.
    uint64_t quietLapses() const { return quietLapses_; }
    // Creation numbers held back now for objects and components made later (a part of a template
    // built on first use): the first of `n`. While a ReservedSequences is in scope, objects and
    // components made take the held numbers in turn, then fresh ones once they run out.
    uint64_t reserveSequences(uint64_t n) {
        const uint64_t first = nextSeq_;
        nextSeq_ += n;
        return first;
    }
    class ReservedSequences {
      public:
        ReservedSequences(World& w, uint64_t first, uint64_t n)
            : w_(w), next_(w.reservedNext_), end_(w.reservedEnd_) {
            w.reservedNext_ = first;
            w.reservedEnd_ = first + n;
        }
        ~ReservedSequences() {
            w_.reservedNext_ = next_;
            w_.reservedEnd_ = end_;
        }
        ReservedSequences(const ReservedSequences&) = delete;
        ReservedSequences& operator=(const ReservedSequences&) = delete;

      private:
        World& w_;
        uint64_t next_, end_;
    };

    // Listeners told just before an object (and its subtree) is torn down, while every handle
    // still resolves: physics sends its contact exits here.
    using DestroyListener = std::function<void(SceneObject&)>;
    void addDestroyListener(const void* owner, DestroyListener fn);
    void removeDestroyListeners(const void* owner);
    // Listeners told when a component stops being live (disabled, deactivated or destroyed):
    // routines and other owned work lapse here.
    enum class Lapse { Deactivated, Destroyed };
    using LapseListener = std::function<void(Component&, Lapse)>;
    void addLapseListener(const void* owner, LapseListener fn);
    void removeLapseListeners(const void* owner);

    // Frame phases.
    void runStart();
    void runUpdate();
    void runLateUpdate();
    void runGui();
    void runDestroy(float scaledDt);
    void broadcastFocus(bool focused);
    void broadcastPause(bool paused);
    void broadcastQuit();

    // Engine messages: delivered in order at the focus phase to the first active object of that
    // name with a handler for that method.
    void sendMessage(std::string object, std::string method, std::string text);
    void deliverMessages();

    size_t liveComponentCount() const { return componentCount_; }
    size_t objectCount() const { return objectCount_; }

  private:
    friend class SceneObject;
    friend class Component;

    void registerObject(SceneObject* o);
    void registerComponent(SceneObject& o, Component* c);
    void activate(Component& c);
    void deactivate(Component& c);
    // Going live joins the hook lists of the hooks its type overrides and the kind lists it is
    // one of; stopping leaves them.
    void setLive(Component& c, bool on);
    void release(Component& c);
    template <class T> ComponentList& kindList() {
        const uint32_t k = detail::kindIndex<T>();
        if (k < kinds_.size() && kinds_[k]) return kinds_[k]->list;
        return addKind(k, [](const Component& c) { return c.is<T>(); });
    }
    ComponentList& addKind(uint32_t k, bool (*is)(const Component&));
    ComponentList& hookList(Hook h) { return hookLists_[static_cast<size_t>(h)]; }
    template <class F> void runHook(Hook h, const char* where, F&& call);
    void onActiveChanged(SceneObject& o, bool nowActive);
    void markSubtree(SceneObject& o);
    void teardown(SceneObject& o);
    void teardownComponent(Component& c);
    void releaseSubtree(SceneObject& o);
    std::unique_ptr<SceneObject> detach(SceneObject& o);
    void notifyLapse(Component& c, Lapse why);

    std::unique_ptr<Scene> persistent_, active_, ui_;
    ComponentList hookLists_[static_cast<size_t>(Hook::Count)];
    struct KindList {
        ComponentList list;
        bool (*is)(const Component&);
    };
    std::vector<std::unique_ptr<KindList>> kinds_; // by kind index; null until asked for
    std::vector<uint32_t> trackedKinds_;
    size_t componentCount_ = 0;
    std::vector<CompRef<Component>> pendingStart_;
    std::vector<ObjRef> pendingDestroy_;
    std::vector<ObjRef> activityChanges_; // SceneObject::refreshActive's stack
    std::vector<CompRef<Component>> pendingDestroyComponents_;
    std::vector<std::pair<ObjRef, float>> timedDestroy_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    // Shared so that a call survives the list changing under it without copying the function.
    std::vector<std::pair<const void*, std::shared_ptr<DestroyListener>>> destroyListeners_;
    std::vector<std::pair<const void*, std::shared_ptr<LapseListener>>> lapseListeners_;
    struct Message {
        std::string object, method, text;
    };
    std::deque<Message> messages_;
    int buildDepth_ = 0;
    uint64_t quietLapses_ = 0;
    uint64_t nextSeq_ = 1;
    uint64_t reservedNext_ = 0, reservedEnd_ = 0; // held numbers in use (ReservedSequences)
    uint64_t takeSequence() { return reservedNext_ < reservedEnd_ ? reservedNext_++ : nextSeq_++; }
    size_t objectCount_ = 0;
};

} // namespace plat
