// The relays through which entities hear the physics contacts of their colliders, the back-link
// from a collider to its entity, and the class-wide layer values of the battle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"

namespace plat {
class Collider2D;
struct Collision;
} // namespace plat

class EntityBase;

// Every bound view carries one; contact handlers find the entity of a collider through it.
class BehaviourScript : public plat::Component {
  public:
    // Null once the entity is deleted.
    EntityBase* entity() const { return _alive.expired() ? nullptr : _entity; }
    void setEntity(EntityBase* e);

    // The entity of an object: its own back-link or its nearest ancestor's; null when none.
    static EntityBase* entityOf(const plat::SceneObject* object);
    static EntityBase* entityOf(const plat::Collider2D& collider);

  private:
    EntityBase* _entity = nullptr;
    std::weak_ptr<const void> _alive;
};

class BehaviourTrigger : public plat::Component {
  public:
    using Callback = std::function<void(plat::Collider2D&)>;
    void setTriggerCallback(Callback enter, Callback exit) {
        _enter = std::move(enter);
        _exit = std::move(exit);
    }
    void onTriggerEnter(plat::Collider2D& other) override {
        if (_enter) _enter(other);
    }
    void onTriggerExit(plat::Collider2D& other) override {
        if (_exit) _exit(other);
    }

  private:
    Callback _enter, _exit;
};

class BehaviourCollision : public plat::Component {
  public:
    using Callback = std::function<void(const plat::Collision&)>;
    void setCollisionCallback(Callback enter, Callback exit) {
        _enter = std::move(enter);
        _exit = std::move(exit);
    }
    void onCollisionEnter(const plat::Collision& c) override {
        if (_enter) _enter(c);
    }
    void onCollisionExit(const plat::Collision& c) override {
        if (_exit) _exit(c);
    }

  private:
    Callback _enter, _exit;
};

// Tells true when its object's renderer comes into the main camera's view and false when it
// leaves. The engine has no visibility callbacks, so it looks once per frame.
class BehaviourVisible : public plat::Component {
  public:
    std::function<void(bool)> onVisible;
    void setTriggerCallback(std::function<void(bool)> cb) { onVisible = std::move(cb); }
    bool isSeen() const { return _seen; }
    void onLateUpdate() override;

  private:
    bool _seen = false;
};

// Kept for templates that carry it. There is no 3D physics here, so it never fires.
class PhysicsTrigger : public plat::Component {
  public:
    std::function<void(plat::Component&)> triggerCallback;
    void setTriggerCallback(std::function<void(plat::Component&)> enter) {
        triggerCallback = std::move(enter);
    }
};

// One-bit masks of the battle's layers.
struct PhyMask {
    static inline const int32_t Ground = static_cast<int32_t>(plat::Layers::mask({"Ground"}));
    static inline const int32_t Body = static_cast<int32_t>(plat::Layers::mask({"Body"}));
    static inline const int32_t Foot = static_cast<int32_t>(plat::Layers::mask({"Foot"}));
    static inline const int32_t UI = static_cast<int32_t>(plat::Layers::mask({"UI"}));
    static inline const int32_t Tower = static_cast<int32_t>(plat::Layers::mask({"Tower"}));
    static inline const int32_t Wall = static_cast<int32_t>(plat::Layers::mask({"Wall"}));
    static inline const int32_t Shop = static_cast<int32_t>(plat::Layers::mask({"Shop"}));
};

// Layer indexes: effects shown over the interface move onto "UI".
struct LayerMaskValue {
    static inline const int32_t UI = plat::Layers::nameToLayer("UI");
};
