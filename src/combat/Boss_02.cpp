/*
 * Runs a two-state loop on one timer, leftTime. In moveState 0 the boss flies to targetPos while
 * turning; on arrival, or when move_time runs out, startFire switches to moveState 1, which leaves
 * place and facing alone for stay_time. Each call of getNextPos uses up a stop, because it steps
 * dirState. The facing kept in lookFacing decides both the drawn rotation and which bullets
 * onHurtBefore lets through.
 */
#include "combat/Boss_02.h"

#include <algorithm>
#include <cmath>

#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Boss_0Parts.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "core/Tools3D.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Drawable.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"


// Built on the first call and handed out again after that. Black adds nothing under additive
// blending, so the phantom stays unseen until a hit brightens the tint.
plat::MaterialPtr Boss_02::phantomMaterial() {
    static plat::MaterialPtr m = [] {
        auto p = std::make_shared<plat::Material>();
        p->name = "Boss-Phantom";
        p->tint = plat::Color::black();
        p->blend = plat::BlendMode::Add;
        return p;
    }();
    return m;
}

void Boss_02::OnEntityLoaded() {
    Monster::OnEntityLoaded();
    plat::SceneObject* v = view();
    if (!v) return;
    const std::string tpl = BossParts::templateOf(*v);
    _sorted.collect(*v);
    _colliderRadius = kColliderRadius;
    if (auto* c = dynamic_cast<plat::CircleCollider*>(collider2d.get())) c->setRadius(kColliderRadius);
    if (!weapon) {
        weapon = addWeapon(kWeaponId);
        if (weapon) weapon->isShotEnable = false;
    }
    plat::SceneObject* b = v->findDescendant("bodyNode");
    plat::SceneObject* s = v->findDescendant("shadowNode");
    body = b ? b->ref() : plat::ObjRef();
    shadow = s ? s->ref() : plat::ObjRef();
    if (!b) BossParts::reportMissing(tpl, "bodyNode");
    if (!s) BossParts::reportMissing(tpl, "shadowNode");
    plat::SceneObject* phantom = b ? b->findDescendant("phantom") : nullptr;
    auto* d = phantom ? phantom->getComponent<plat::Drawable>() : nullptr;
    if (d) {
        if (d->sharedMaterial()->blend != plat::BlendMode::Add) d->setSharedMaterial(phantomMaterial());
        bodyMat = d->sharedMaterial();
        setTint(plat::Color::black());
    } else {
        BossParts::reportMissing(tpl, "phantom");
    }
    updateRotToHero(0, true);
}

void Boss_02::unuse() {
    // The material can be shared and outlives this use of the boss, so a flash cut short here
    // would otherwise stay lit.
    setTint(plat::Color::black());
    moveState = 0;
    Monster::unuse();
}

void Boss_02::setBornPosition(plat::Vec2) {
    dirState = 0;
    // The given position is ignored. Stop 0 lies straight above the hero, at (0, 4) from it, and
    // the second call aims at stop 1, about (-2.83, 2.83). The position has to be set before
    // updateRotToHero, which measures from it.
    const plat::Vec3 first = getNextPos();
    Monster::setBornPosition(first.xy());
    targetPos = getNextPos();
    moveState = 0;
    leftTime = move_time;
    updateRotToHero(0, true);
    BossParts::showBossHp(true);
}

plat::Vec3 Boss_02::getNextPos() {
    EntityRole* hero = BossParts::heroRole();
    const plat::Vec2 h = hero ? hero->position() : plat::Vec2{};
    // With dirState 2 the angle is 90°, d is (-1, 0) and the stop lies 4 units left of the hero.
    // Without a hero the circle is centred on the origin.
    const float a = static_cast<float>(dirState) * 45.0f * plat::Deg2Rad;
    // The up vector turned counter-clockwise.
    const plat::Vec2 d{-plat::fsin(a), plat::fcos(a)};
    dirState += 1;
    if (dirState > 8) dirState = 0;
    const plat::Vec2 p = h + d * kStopRadius;
    return {p.x, p.y, 0};
}

void Boss_02::updateRotToHero(float dt, bool atOnce) {
    EntityRole* hero = BossParts::heroRole();
    if (!hero) return;
    const plat::Vec2 d = (hero->position() - position()).normalized();
    if (d.x != 0 || d.y != 0) {
        if (atOnce)
            lookFacing = d;
        else
            lookFacing = plat::rotateTowards(lookFacing, d, rot_speed * dt, 0.1f);
    }
    applyFacing();
}

void Boss_02::applyFacing() {
    if (lookFacing.x == 0 && lookFacing.y == 0) return;
    const float z = Tools3D::worldDirToRotation(lookFacing) + 90.0f;
    for (const plat::ObjRef* r : {&body, &shadow})
        if (plat::SceneObject* o = r->get()) o->transform().setLocalEulerZ(z);
}

void Boss_02::startFire() {
    moveState = 1;
    leftTime = stay_time;
    if (weapon) weapon->shot();
}

void Boss_02::updateAlive(float dt) {
    leftTime -= dt;
    if (moveState == 0) {
        const float step = moveSpeed.value() * dt;
        const plat::Vec2 pos = position();
        const plat::Vec2 to = targetPos.xy() - pos;
        const float dist = to.magnitude();
        if (leftTime > 0 && dist >= step) {
            updateRotToHero(dt, false);
            setPosition(pos + to.normalized() * step);
            return;
        }
        // Closer than one step, the boss snaps to the stop instead of overshooting it; on a
        // timeout further away it fires from where it is.
        if (dist < step) setPosition(targetPos.xy());
        startFire();
        return;
    }
    if (leftTime <= 0) {
        moveState = 0;
        leftTime = move_time;
        targetPos = getNextPos();
    }
}

BulletAttackBefore Boss_02::onHurtBefore(EntityBullet* bullet) {
    if (!bullet) return BulletAttackBefore::Fail;
    if (EntityRole* from = bullet->attacker; from && plat::Vec2::distance(from->position(), position()) < kPointBlank)
        return BulletAttackBefore::Fail;
    // A bullet at the centre has no direction: 0 > -0.1, so the armour holds.
    const plat::Vec2 d = (bullet->position() - position()).normalized();
    // d points from the boss to the bullet, so passing takes more than about 96° between it and
    // the facing: a bullet straight behind gives -1 and passes, one exactly at the side gives 0
    // and fails.
    if (plat::Vec2::dot(d, lookFacing) > kFrontDot) return BulletAttackBefore::Fail;
    return BulletAttackBefore::Success;
}

float Boss_02::hurt(float totalDamage, int32_t damageTag) {
    const float dealt = Monster::hurt(totalDamage, damageTag);
    BossParts::updateBossHp(leftHpPercent());
    return dealt;
}

void Boss_02::dead() {
    const bool before = isDead || EntityBase::autoRemove();
    Monster::dead();
    if (before || !isDead) return;
    BossParts::showBossHp(false);
    setTint(plat::Color::black());
}

void Boss_02::setTint(plat::Color c) {
    if (bodyMat) bodyMat->tint = c;
}

void Boss_02::addHurtEffect() {
    // A new flash waits until the last one is down to 0.1, so rapid hits do not hold the phantom
    // white.
    if (!GameManager::bEffect() || !animPlayer.get() || leftHurtTime > 0.1f) return;
    leftHurtTime = TOTAL_HURT_TIME;
    setTint(plat::Color::white());
}

void Boss_02::updateHurt(float dt) {
    if (leftHurtTime <= 0) return;
    leftHurtTime -= dt;
    if (!bLoaded) return;
    // The timer can drop below zero in its last frame; the clamp makes the fade end on exact
    // black.
    setTint(plat::Color::lerp(plat::Color::black(), plat::Color::white(),
                              std::max(0.0f, leftHurtTime) / TOTAL_HURT_TIME));
}
