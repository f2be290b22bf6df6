/*
 * Links a view's object back to its entity, so that a contact handler can get from a collider to
 * the entity behind it, and checks in each late update whether a renderer's rectangle meets the
 * main camera's. The link is a raw pointer paired with the entity's life token, so a lookup after
 * the entity's deletion gives null, not a dangling pointer.
 */
#include "battle/BehaviourScript.h"

#include <cmath>

#include "battle/EntityBase.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void BehaviourScript::setEntity(EntityBase* e) {
    _entity = e;
    _alive = e ? e->aliveToken() : std::weak_ptr<const void>();
}

EntityBase* BehaviourScript::entityOf(const plat::SceneObject* object) {
    if (!object) return nullptr;
    auto* s = object->getComponentInParent<BehaviourScript>();
    return s ? s->entity() : nullptr;
}

EntityBase* BehaviourScript::entityOf(const plat::Collider2D& collider) {
    return entityOf(&collider.object());
}

namespace {
// The world rectangle a renderer covers: its sprite's, or its object's point without one.
plat::Rect boundsOf(plat::SpriteRenderer* r, const plat::Transform& t) {
    plat::Vec3 p = t.position();
    plat::SpritePtr sp = r ? r->resolvedSprite() : nullptr;
    if (!sp) return {p.x, p.y, 0, 0};
    plat::Vec3 s = t.lossyScale();
    plat::Vec2 size = sp->worldSize();
    float w = std::fabs(size.x * s.x), h = std::fabs(size.y * s.y);
    return {p.x - w * sp->pivot.x, p.y - h * sp->pivot.y, w, h};
}

bool overlaps(const plat::Rect& a, const plat::Rect& b) {
    // Touching edges count as overlap, so a zero-size rectangle on the border does too.
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
} // namespace

void BehaviourVisible::onLateUpdate() {
    auto* r = object().getComponent<plat::SpriteRenderer>();
    plat::Camera* cam = plat::Camera::main();
    bool seen =
        r && r->isActiveAndEnabled() && cam && overlaps(boundsOf(r, transform()), cam->view().worldBounds());
    // Only changes are reported; _seen starts false, so an object that has not yet been in view
    // triggers no call.
    if (seen == _seen) return;
    _seen = seen;
    if (onVisible) onVisible(seen);
}
