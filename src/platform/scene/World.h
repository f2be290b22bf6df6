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
    // Every component of type T on active objects, in creation order.
    template <class T> std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->released_ && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    // Replaces the active scene: every non-persistent root is destroyed (with its hooks) and a new,
    // empty active scene takes its place.
    Scene& beginSceneChange(std::string name);

    // Template building defers onCreated/onEnabled until the whole tree is built.
    void beginBuild();
    void endBuild(SceneObject* root);
    bool building() const { return buildDepth_ > 0; }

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

    size_t liveComponentCount() const { return components_.size() - holes_; }
    size_t objectCount() const { return objectCount_; }

  private:
    friend class SceneObject;
    friend class Component;

    void registerObject(SceneObject* o);
    void registerComponent(SceneObject& o, Component* c);
    void activate(Component& c);
    void deactivate(Component& c);
    void onActiveChanged(SceneObject& o, bool nowActive);
    void markSubtree(SceneObject& o);
    void teardown(SceneObject& o);
    void teardownComponent(Component& c);
    void releaseSubtree(SceneObject& o);
    std::unique_ptr<SceneObject> detach(SceneObject& o);
    void notifyLapse(Component& c, Lapse why);
    void compact();

    std::unique_ptr<Scene> persistent_, active_, ui_;
    std::vector<Component*> components_; // creation order; nulls are holes
    size_t holes_ = 0;
    std::vector<CompRef<Component>> pendingStart_;
    std::vector<ObjRef> pendingDestroy_;
    std::vector<CompRef<Component>> pendingDestroyComponents_;
    std::vector<std::pair<ObjRef, float>> timedDestroy_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<std::pair<const void*, DestroyListener>> destroyListeners_;
    std::vector<std::pair<const void*, LapseListener>> lapseListeners_;
    struct Message {
        std::string object, method, text;
    };
    std::deque<Message> messages_;
    int buildDepth_ = 0;
    uint64_t nextSeq_ = 1;
    size_t objectCount_ = 0;
};

} // namespace plat
