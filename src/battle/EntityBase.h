// The pooled root of every battle entity: one view object, a state machine that switches at once,
// spawn position and scale, a parent entity and the autoRemove flag the entity lists honour.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ForeachContainer.h"
#include "core/ReuseImp.h"
#include "core/SimpleFSM.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace plat {
class DeferredChild;
class SceneObject;
class Template;
} // namespace plat

class EntityRole;
class SpriteSheetPlayer;

class EntityBase : public ReuseImp, public IAutoRemove {
    // Read by every walk of the entity lists: next to the other fields a frame reads.
    bool _autoRemove = false;

  public:
    // Next object id to hand out; back to 0 with every new engine.
    static int globalObjectId;
    // Whether a world point lies on screen; the live map installs it. Without one nothing is.
    static bool (*screenContains)(plat::Vec2 worldPoint);

    EntityBase();
    ~EntityBase() override;

    // What a frame's step reads first, then the state machine, whose stepping fields lead.
    bool bLoaded = false;
    bool isDead = false;
    bool bUpdateOrder = true;
    int objectId = 0;
    plat::ObjRef gameObject;
    plat::CompRef<SpriteSheetPlayer> animPlayer;
    SimpleFSM fsm{true};
    int originFPS = 0;
    bool alwaysShowArrowInUi = false;
    plat::Vec2 viewScale{1, 1};
    plat::Color originColor = plat::Color::white();

    void init() override;
    void reuse() override;
    void unuse() override;
    void dispose() override;

    bool autoRemove() const override { return _autoRemove; }
    virtual void setAutoRemove(bool v) { _autoRemove = v; }
    virtual plat::Vec2 bornPosition() const { return _bornPosition; }
    virtual void setBornPosition(plat::Vec2 p);
    virtual float bornScale() const { return _bornScale; }
    virtual void setBornScale(float s);
    virtual bool isVisible() const;
    virtual EntityBase* parent() const;
    virtual void setParent(EntityBase* p);
    // Creates and binds the view from the template at `path`; a cached template binds at once.
    virtual void LoadView(const std::string& path);
    virtual void OnEntityLoaded() {}
    // The view template could not be had ("missing", or why it does not parse); logged by default.
    virtual void OnEntityLoadFailed(const std::string& path, const std::string& why);
    virtual void Update(float dt);
    // The view's drawing order: its world height times this, rounded (lower in front).
    static constexpr float kSortPerUnit = -100.0f;
    virtual void updateSortOrder();
    // This entity as a role, or null: what a cast to EntityRole answers, without the cast.
    virtual EntityRole* asRole() { return nullptr; }
    // Children of the view left unbuilt until first needed (those that start hidden), and where
    // they wait: none by default.
    virtual std::span<const std::string_view> lazyViewChildren() const { return {}; }
    virtual std::vector<plat::DeferredChild>* lazyViewParts() { return nullptr; }
    // A lazy child of the view was just built by buildLazyViewChild.
    virtual void onLazyViewChildBuilt(plat::SceneObject&) {}
    // The lazy child of the view by that name, built now; null when there is none left to build.
    plat::SceneObject* buildLazyViewChild(std::string_view name);

    // The view's world position; bornPosition while no view is bound.
    plat::Vec2 position() const;
    void setPosition(plat::Vec2 p);
    plat::Vec3 positionV3() const;
    void setPositionV3(plat::Vec3 p);
    // The view's position plus up to 0.2 on each axis, in steps of 0.02.
    plat::Vec2 getDropPosition() const;
    bool visible() const { return _visible; }
    void setVisible(bool v);

    plat::SceneObject* view() const { return gameObject.get(); }

    // Forgets the parsed view templates (tests, a new engine).
    static void clearTemplateCache();

  private:
    void bindView(plat::SceneObject* view);
    void instantiateView(const std::string& path, const std::shared_ptr<const plat::Template>& tpl);
    void newObjectId();

    plat::Vec2 _bornPosition{0, 0};
    float _bornScale = 1;
    bool _visible = true;
    // The parent by handle: it reads as none once the parent is recycled or deleted.
    EntityBase* _parent = nullptr;
    int _parentId = 0;
    std::weak_ptr<const void> _parentAlive;
};
