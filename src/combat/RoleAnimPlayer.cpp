/*
 * Shows one of two models of a role, front or back, and keeps the animator, gun and firing point
 * of the shown one in the cur handles. Set-up caches the parts of both models, found by template
 * name in onCreated or handed over through bind. After that updateDirection picks the model from
 * the aim angle, use swaps the handles, and play writes the animation state only when it changes.
 * The role's own firing point is moved onto the current model, so its position follows the swap.
 */
#include "combat/RoleAnimPlayer.h"

#include <cmath>

#include "core/Tools3D.h"
#include "platform/effects/Animator.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {

plat::CompRef<plat::Animator> animatorOf(plat::SceneObject* view) {
    if (!view) return {};
    plat::Animator* a = view->getComponent<plat::Animator>();
    if (!a) a = view->getComponentInChildren<plat::Animator>(true);
    return a ? a->refAs<plat::Animator>() : plat::CompRef<plat::Animator>{};
}

plat::ObjRef childOf(plat::SceneObject* view, const char* name) {
    plat::SceneObject* c = view ? Tools3D::findChild(view, name) : nullptr;
    return c ? c->ref() : plat::ObjRef{};
}

} // namespace

void RoleAnimPlayer::onCreated() {
    if (front || back) return; // bound in code
    plat::SceneObject& self = object();
    if (auto* f = Tools3D::findChild(&self, frontName)) front = f->ref();
    if (auto* b = Tools3D::findChild(&self, backName)) back = b->ref();
    // The role's own firing point is a direct child; the views carry their own "ShotPoint".
    if (auto* s = self.findDirectChild(shotPointName)) shotPoint = s->ref();
    // With neither view found nothing is set up and the cur handles stay empty, which the later
    // methods check for.
    if (front || back) setup();
}

void RoleAnimPlayer::bind(plat::ObjRef frontView, plat::ObjRef backView, plat::ObjRef shot) {
    front = frontView;
    back = backView;
    shotPoint = shot;
    setup();
}

void RoleAnimPlayer::setup() {
    if (auto* f = front.get()) f->setActive(true);
    if (auto* b = back.get()) b->setActive(false);
    frontAnim = animatorOf(front.get());
    backAnim = animatorOf(back.get());
    frontGun = childOf(front.get(), "gun");
    backGun = childOf(back.get(), "gun");
    frontPoint = childOf(front.get(), "ShotPoint");
    backPoint = childOf(back.get(), "ShotPoint");
    isFront = true;
    curAnim = frontAnim;
    curGun = frontGun;
    curPoint = frontPoint;
}

void RoleAnimPlayer::play(int32_t animState) {
    if (animState == curAnimState) return;
    curAnimState = animState;
    if (auto* a = curAnim.get()) a->setInteger("state", animState);
}

void RoleAnimPlayer::use(bool useFront) {
    plat::SceneObject* show = (useFront ? front : back).get();
    plat::SceneObject* hide = (useFront ? back : front).get();
    if (hide) hide->setActive(false);
    if (show) show->setActive(true);
    isFront = useFront;
    curAnim = useFront ? frontAnim : backAnim;
    curGun = useFront ? frontGun : backGun;
    curPoint = useFront ? frontPoint : backPoint;
    // play drops a repeated state and reaches only the current animator, so the model coming in
    // needs the stored state now.
    if (auto* a = curAnim.get()) a->setInteger("state", curAnimState);
}

// Angles less than 90 degrees from zero show the back model, the others the front. The swap comes
// first because the gun, the mirroring and the firing point below go through the current handles.
void RoleAnimPlayer::updateDirection(float euler) {
    if (std::fabs(euler) < 90) {
        if (isFront) use(false);
    } else if (!isFront) {
        use(true);
    }
    // Aims to either side give the same gun angle, since the x scale below mirrors the whole
    // model: 30 and -30 both give 60, 120 and -120 both give -30.
    if (auto* gun = curGun.get()) gun->transform().setLocalEulerZ(euler < 0 ? euler + 90 : 90 - euler);
    if (auto* view = (isFront ? front : back).get()) {
        plat::Vec3 s = view->transform().localScale();
        // The sign is put on the absolute value, so repeated calls do not flip a mirrored model
        // back.
        s.x = euler < 0 ? -std::fabs(s.x) : std::fabs(s.x);
        view->transform().setLocalScale(s);
    }
    plat::SceneObject* sp = shotPoint.get();
    plat::SceneObject* pt = curPoint.get();
    if (sp && pt) sp->transform().setPosition(pt->transform().position());
}

// Between aim updates the firing point follows the gun part itself, not the ShotPoint child.
void RoleAnimPlayer::onUpdate() {
    plat::SceneObject* sp = shotPoint.get();
    plat::SceneObject* gun = curGun.get();
    if (sp && gun) sp->transform().setPosition(gun->transform().position());
}

void registerRoleAnimPlayerComponent() {
    plat::PropertyTable<RoleAnimPlayer> t;
    t.field("front", &RoleAnimPlayer::frontName);
    t.field("back", &RoleAnimPlayer::backName);
    t.field("shotPoint", &RoleAnimPlayer::shotPointName);
    plat::ComponentRegistry::add<RoleAnimPlayer>("RoleAnimPlayer", std::move(t));
}
