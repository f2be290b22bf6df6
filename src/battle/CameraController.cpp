/*
 * Moves the battle camera toward the hero in each late update, sizes and fades the mask sprite,
 * shakes objects, and provides two followers for other objects. The controller looks up its camera
 * and mask once on creation; follow() then blends by the shared factor t, which resetPos() raises
 * to 1 for a single step. Camera, mask, hero and targets are held through handles resolved at each
 * use, so when one is gone the step that needs it does nothing.
 */
#include "battle/ComponentRefs.h"
#include "battle/CameraController.h"

#include <cmath>

#include "battle/EntityBase.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tweener.h"

using plat::Vec3;

void CameraController::onCreated() {
    if (auto* c = object().getComponentInChildren<plat::Camera>(true)) cam = c->refAs<plat::Camera>();
    t = smoothTime;
    if (plat::SceneObject* m = ObjExtentions::FindChild(&object(), "mask")) {
        if (auto* r = m->getComponent<plat::SpriteRenderer>()) mask = r->refAs<plat::SpriteRenderer>();
    }
    // A scene loaded without its textures gets the white mask through the loader.
    if (plat::SpriteRenderer* r = mask.get(); r && !r->sprite())
        ResLoader::loadRes<plat::Texture>(kMaskSprite, [ref = mask](std::shared_ptr<plat::Texture> tex) {
            // The load may answer after the mask is gone or has received another sprite, so the
            // handle is resolved again and an existing sprite is kept.
            if (plat::SpriteRenderer* m = ref.get(); m && tex && !m->sprite())
                m->setSprite(plat::Sprite::fromTexture(tex));
        });
    // Must come after both lookups, as it returns without scaling when either is absent. It need
    // not wait for the texture, since the scale comes from the camera and screen alone.
    fitMask();
}

void CameraController::fitMask() {
    plat::SpriteRenderer* r = mask.get();
    plat::Camera* c = cam.get();
    if (!r || !c) return;
    Vec3 a = c->screenToWorldPoint({0, 0, 0});
    Vec3 b = c->screenToWorldPoint(
        {static_cast<float>(plat::Screen::width()), static_cast<float>(plat::Screen::height()), 0});
    // The two points are opposite screen corners, so their differences give the view's world size;
    // a width of 10.24 gives an x scale of 2.
    float w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
    r->transform().setLocalScale({w / 5.12f, h / 5.12f, 1});
}

void CameraController::follow() {
    EntityBase* hero = currentHero.inst();
    plat::SceneObject* view = hero ? hero->view() : nullptr;
    if (!view) return;
    // Each step closes the fraction t of the remaining gap: at 0.2, a gap of 10 becomes 8, then
    // 6.4. The blend covers z as well, so the camera also approaches the view's depth.
    transform().setPosition(Vec3::lerp(transform().position(), view->transform().position(), t));
}

void CameraController::onLateUpdate() {
    follow();
}

void CameraController::resetPos() {
    t = 1;
    follow();
    // Without this restore, each later frame would snap onto the hero instead of blending.
    t = smoothTime;
}

void CameraController::setMaskAlpha(float value) {
    if (value == curMaskAlpha) return;
    curMaskAlpha = value;
    plat::SpriteRenderer* r = mask.get();
    if (!r) return;
    // At zero or below the renderer is switched off, not drawn fully transparent.
    r->setEnabled(value > 0);
    maskColor.a = value;
    r->color = maskColor;
}

void GShake::SetForce(float time, float str, int count) {
    plat::Transform& tr = transform();
    // A running shake ends where it started, so a new one starts from the same rest.
    if (shaking_ && plat::tw::killTweens(tr) > 0) tr.setLocalPosition(rest_);
    // Read only after a running shake has been stopped and undone; otherwise a displaced position
    // would become the new rest and repeated shakes would drift.
    rest_ = tr.localPosition();
    shaking_ = true;
    if (auto tw = plat::tw::shakePosition(tr, time, str, count, 90.0f, true))
        tw->onComplete([ref = refAs<GShake>()] {
            if (GShake* g = ref.get()) g->shaking_ = false;
        });
}

namespace {
float lerpAngle(float a, float b, float k) {
    // Takes the shorter way round: from 350 to 10 the difference is -340, which becomes 20, so k =
    // 0.5 gives 360. The result is not wrapped back into 0..360.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return a + d * k;
}
} // namespace

void CameraFollow::onLateUpdate() {
    plat::SceneObject* to = target.get();
    if (!to) return;
    plat::Transform& tr = transform();
    // The old position and angle are saved before the turn below, because the blends at the end
    // start from them.
    Vec3 oldPos = tr.position();
    float oldZ = tr.eulerZ();
    // Only the z turn applies in the plane; forward stays +z.
    tr.setEulerZ(euler.z);
    Vec3 p = to->transform().position();
    if (lockY) p.y = 0;
    p = p - tr.forward() * dis;
    // The object already has its final z turn here, so offset.x and offset.y run along the turned
    // axes, not the world's.
    p = p + tr.right() * offset.x + tr.up() * offset.y + tr.forward() * offset.z;
    tr.setPosition(Vec3::lerp(oldPos, p, lerp));
    // Replaces the temporary full turn with the blended angle.
    tr.setEulerZ(lerpAngle(oldZ, euler.z, lerp));
}

void FollowTarget::onStart() {
    offset = {0, -1.1f, 0};
}

void FollowTarget::onLateUpdate() {
    if (plat::SceneObject* to = target.get()) transform().setPosition(to->transform().position() + offset);
}

void registerCameraComponents() {
    plat::ComponentRegistry::add<CameraController>(
        "CameraController",
        plat::PropertyTable<CameraController>().field("smoothTime", &CameraController::smoothTime));
    plat::ComponentRegistry::add<GShake>("GShake", plat::PropertyTable<GShake>());
    auto followTarget = objRef(&CameraFollow::target);
    plat::ComponentRegistry::add<CameraFollow>("CameraFollow",
                                               plat::PropertyTable<CameraFollow>()
                                                   .custom("target", followTarget.first, followTarget.second)
                                                   .field("euler", &CameraFollow::euler)
                                                   .field("dis", &CameraFollow::dis)
                                                   .field("offset", &CameraFollow::offset)
                                                   .field("lockY", &CameraFollow::lockY)
                                                   .field("lerp", &CameraFollow::lerp));
    auto plainTarget = objRef(&FollowTarget::target);
    plat::ComponentRegistry::add<FollowTarget>("FollowTarget",
                                               plat::PropertyTable<FollowTarget>()
                                                   .custom("target", plainTarget.first, plainTarget.second)
                                                   .field("offset", &FollowTarget::offset));
}
