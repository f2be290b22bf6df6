/*
 * Drives a boss with a fixed birthplace that takes bullets only while its door is open. Boss_03
 * gives the hero to the rig Boss_03_Anim, which passes him to the ray emitter and sends a hand to
 * slam down on him. Each hand reports lift-off and landing through onTouched; a landing near its
 * plate lights that side, and two lit sides open the door, whose flag onHurtBefore reads. The ray
 * emitter runs its own cycle of a thrust and two sweeps and switches its lines on and off.
 * Clearing the target stops new slams and shots.
 */
#include "combat/Boss_03.h"

#include <cmath>

#include "battle/ComponentRefs.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Boss_0Parts.h"
#include "combat/EntityBullet.h"
#include "core/KVMath.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

using plat::Color;
namespace tw = plat::tw;

namespace {

// Gives null when the reference has no object, so callers need to test only the transform.
plat::Transform* tr(const plat::ObjRef& r) {
    plat::SceneObject* o = r.get();
    return o ? &o->transform() : nullptr;
}

// Turns counter-clockwise for a positive angle: (0, 1) by 90° becomes (-1, 0).
plat::Vec2 turned(plat::Vec2 v, float deg) {
    const float a = deg * plat::Deg2Rad;
    const float c = plat::fcos(a), s = plat::fsin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A tween may finish after its component is gone, so the closure holds a reference, looks it up
// when it runs and does nothing if the lookup fails.
template <class C> std::function<void()> call(const plat::CompRef<C>& ref, void (C::*fn)()) {
    return [ref, fn] {
        if (C* c = ref.get()) (c->*fn)();
    };
}

} // namespace

// ---- the hand ----

bool Boss_03_Hand_Anim::isMoveable() const {
    return BossParts::engineTime() > nextMoveTime;
}

// A request during a slam or the rest after it is dropped, not queued; the rig asks again on a
// later frame.
void Boss_03_Hand_Anim::moveToTarget(const plat::ObjRef& t) {
    if (!isMoveable()) return;
    destTarget = t;
    moveHand();
}

void Boss_03_Hand_Anim::moveHand() {
    isMoving = true;
    usedTime = 0;
    // A provisional time that covers the whole slam; handDownFinish replaces it with the landing
    // time plus stay_time.
    nextMoveTime = BossParts::engineTime() + up_time + down_time + stay_time;
    upHand();
    if (onTouched) onTouched(false);
}

void Boss_03_Hand_Anim::upHand() {
    // The follow in onUpdate blends from this point, so it has to be the place the hand leaves.
    // Only handNode rises and falls; the component's own transform slides towards the target.
    startPos = transform().position();
    plat::Transform* hn = tr(handNode);
    if (!hn) {
        BossParts::reportMissing(BossParts::templateOf(object()), "handNode");
        downHand();
        return;
    }
    tw::localMove(*hn, plat::Vec3{0, up_height, 0}, up_time)
        ->setEase(tw::Ease::InOutSine)
        .onComplete(call(refAs<Boss_03_Hand_Anim>(), &Boss_03_Hand_Anim::downHand));
}

void Boss_03_Hand_Anim::downHand() {
    if (plat::ParticleSystem* e = handEffect.get()) e->play();
    plat::Transform* hn = tr(handNode);
    if (!hn) {
        handDownFinish();
        return;
    }
    tw::localMove(*hn, plat::Vec3{0, 0, 0}, down_time)
        ->setEase(tw::Ease::InSine)
        .onComplete(call(refAs<Boss_03_Hand_Anim>(), &Boss_03_Hand_Anim::handDownFinish));
}

void Boss_03_Hand_Anim::handDownFinish() {
    isMoving = false;
    if (plat::ParticleSystem* e = handEffect.get()) e->stop();
    nextMoveTime = BossParts::engineTime() + stay_time;
    destTarget = {};
    if (onTouched) onTouched(true);
    if (GameManager* gm = GameManager::Inst) gm->shake(kShakeTime, kShakeStrength, kShakeCount);
}

void Boss_03_Hand_Anim::onEnabled() {
    if (plat::ParticleSystem* e = handEffect.get()) e->stop();
}

void Boss_03_Hand_Anim::onDisabled() {
    // Both transforms carry the hand's motion. A drop that finished on a disabled hand would still
    // report a landing and shake the screen.
    tw::killTweens(transform());
    if (plat::Transform* hn = tr(handNode)) tw::killTweens(*hn);
}

void Boss_03_Hand_Anim::onUpdate() {
    if (BossParts::paused()) return;
    if (plat::Transform* to = tr(destTarget)) {
        usedTime += BossParts::frameTime();
        // The hand tracks the target until leave_target_time before it lands and then comes down
        // where it is, which gives the hero that long to step away. Each frame blends from
        // startPos to the target's current position, so a moving hero is followed and the frame
        // rate does not change the path's timing.
        const float follow = up_time + down_time - leave_target_time;
        if (usedTime <= follow) {
            const float k = KVMath::sineInOut(plat::clamp01(usedTime / follow));
            const plat::Vec3 p = to->position();
            transform().setPosition({plat::lerpUnclamped(startPos.x, p.x, k), plat::lerpUnclamped(startPos.y, p.y, k),
                                     startPos.z});
        }
    }
    plat::Transform* s = tr(shadowNode);
    plat::Transform* hn = tr(handNode);
    if (s && hn) {
        const float lift = plat::clamp01(hn->localPosition().y / up_height);
        // The shadow shrinks with height: its scale is 1 on the ground, 0.65 at half of up_height
        // and 0.3 at the top.
        const float k = plat::lerp(1, 0.3f, lift);
        s->setLocalScale({k, k, 1});
    }
}

// ---- the ray line ----

void Boss_03_Ray_Line::onCreated() {
    plat::SpriteRenderer* r = render.get();
    if (r) {
        tran_render = r->object().ref();
        r->setEnabled(false);
    } else {
        BossParts::reportMissing(BossParts::templateOf(object()), "render");
    }
    if (plat::ParticleSystem* e = effect.get()) e->stop(true);
    // Applies the isBig from the template, so that curWidth and the sprite agree before the first
    // flicker.
    setState(isBig);
}

void Boss_03_Ray_Line::setState(bool big) {
    isBig = big;
    curWidth = big ? kBigWidth : kSmallWidth;
    const plat::AtlasSpriteRef& s = big ? spriteBig : spriteSmall;
    // An empty sprite reference keeps the picture shown before, while curWidth changes all the
    // same.
    if (plat::SpriteRenderer* r = render.get(); r && !s.empty()) r->setAtlasSprite(s.atlas, s.sprite);
}

void Boss_03_Ray_Line::switchState() {
    setState(!isBig);
    leftTime = kFlicker;
}

void Boss_03_Ray_Line::startMove() {
    if (plat::ParticleSystem* e = effect.get()) e->play(true);
    if (plat::SpriteRenderer* r = render.get()) r->setEnabled(true);
    // Toggles the width at once and restarts the flicker timer, so each shot begins with a full
    // kFlicker interval.
    switchState();
}

void Boss_03_Ray_Line::endMove() {
    if (plat::ParticleSystem* e = effect.get()) e->stop(true);
    if (plat::SpriteRenderer* r = render.get()) r->setEnabled(false);
}

void Boss_03_Ray_Line::onUpdate() {
    if (BossParts::paused()) return;
    plat::Transform* to = tr(endPos);
    if (to) {
        const plat::Vec3 v = to->position() - transform().position();
        const plat::Vec2 flat = v.xy();
        // A distance of 4 gives a length of 1.06 and a centre at 0.5. With a centred pivot the
        // sprite then spans -0.03 to 1.03 in local units and overlaps both ends by 0.03.
        const float len = flat.magnitude() * 0.25f + 0.06f;
        if (plat::SpriteRenderer* r = render.get()) r->size = {curWidth, len};
        if (plat::Transform* rt = tr(tran_render)) rt->setLocalPosition({0, len / 2 - 0.03f, 0});
        const plat::Vec2 up = flat.normalized();
        // With the end right on the line's origin there is no direction, and the last rotation
        // stays.
        if (up.x != 0 || up.y != 0) transform().setUp({up.x, up.y, 0});
    }
    leftTime -= BossParts::frameTime();
    if (leftTime <= 0) switchState();
}

// ---- the ray emitter ----

void Boss_03_Ray_Anim::onCreated() {
    rotTime = 2.3627396f;
    if (plat::SceneObject* e = endNode.get()) {
        if (auto* c = e->getComponent<plat::Collider2D>()) end_col = c->refAs<plat::Collider2D>();
    } else {
        BossParts::reportMissing(BossParts::templateOf(object()), "endNode");
    }
    // Has to follow the lookup above, because it reaches the collider through end_col.
    setEndCollider(false);
    nextState();
}

void Boss_03_Ray_Anim::setEndCollider(bool on) {
    if (plat::Collider2D* c = end_col.get()) c->setEnabled(on);
}

void Boss_03_Ray_Anim::eachLine(void (Boss_03_Ray_Line::*fn)()) {
    for (const auto* l : {&leftLine, &rightLine})
        if (Boss_03_Ray_Line* line = l->get()) (line->*fn)();
}

void Boss_03_Ray_Anim::setTarget(const plat::ObjRef& t) {
    target = t;
    // -1 makes the next step a thrust, wherever the cycle was.
    state = -1;
    setEndCollider(false);
    nextState();
}

void Boss_03_Ray_Anim::nextState() {
    plat::Transform* to = tr(target);
    // Without a target nothing changes, so the call from onCreated has no effect until setTarget
    // supplies one.
    if (!to) return;
    // The collider is on from here, so it is already active during the pre_time wait before the
    // end moves.
    setEndCollider(true);
    isShooting = true;
    const int s = state;
    state = s + 1;
    plat::Transform* end = tr(endNode);
    auto done = call(refAs<Boss_03_Ray_Anim>(), &Boss_03_Ray_Anim::moveEnd);
    // The cycle is thrust, sweep, sweep back. From -1 the state becomes 0 with a thrust, 0 leads
    // to 1 and 1 to 2, both sweeps; from 2 the sum is 3, which wraps to 0 and a thrust again.
    if (s == -1 || s + 1 >= 3) {
        state = 0;
        plat::Vec2 d = (to->position() - transform().position()).xy().normalized();
        // A target exactly on the emitter gives no direction, so the last one is used again.
        if (d.x == 0 && d.y == 0) d = lastDir;
        lastDir = d;
        // Into the emitter's own frame, which a sweep left turned.
        const plat::Vec2 local = turned(d, -transform().eulerZ());
        // With the emitter turned by 90°, the world direction (0, 1) is (1, 0) here, since the
        // emitter's rotation adds the 90° back.
        const plat::Vec3 from{local.x * near_distance, local.y * near_distance, 0};
        const plat::Vec3 far{local.x * far_distance, local.y * far_distance, 0};
        if (end) {
            // A step started over (a new target) replaces the one under way.
            tw::killTweens(*end);
            end->setLocalPosition(from);
            // The time is the path length over move_speed, so other distances keep the same
            // average speed.
            tw::localMove(*end, far, (from - far).magnitude() / move_speed)
                ->setDelay(pre_time)
                .setEase(tw::Ease::InOutSine)
                .onComplete(done);
        } else {
            done();
        }
    } else {
        // The first sweep turns from -kSweepDeg to kSweepDeg, the second back again. Each one sets
        // its start angle outright, as the rotation may have been left anywhere by a sweep that
        // was cut short.
        const float a = s == 0 ? -kSweepDeg : kSweepDeg;
        tw::killTweens(transform());
        transform().setLocalEulerZ(a);
        tw::localRotateZ(transform(), -a, rotTime)->setDelay(pre_time).setEase(tw::Ease::InOutSine).onComplete(done);
    }
    eachLine(&Boss_03_Ray_Line::startMove);
}

void Boss_03_Ray_Anim::moveEnd() {
    isShooting = false;
    // The pause before the next step; onUpdate counts it down while isShooting is off.
    leftTime = stay_time;
    setEndCollider(false);
    eachLine(&Boss_03_Ray_Line::endMove);
}

void Boss_03_Ray_Anim::onDisabled() {
    if (plat::Transform* end = tr(endNode)) tw::killTweens(*end);
    tw::killTweens(transform());
}

void Boss_03_Ray_Anim::onUpdate() {
    if (BossParts::paused() || !target.get()) return;
    if (!isShooting) {
        leftTime -= BossParts::frameTime();
        if (leftTime <= 0) nextState();
    } else if (state == 1 || state == 2) {
        // The end follows the turn at the sweep radius.
        if (plat::Transform* end = tr(endNode)) end->setPosition(transform().position() - transform().up() * radius);
    }
}

// ---- the body rig ----

void Boss_03_Anim::onCreated() {
    plat::CompRef<Boss_03_Anim> self = refAs<Boss_03_Anim>();
    // The hands keep these callbacks, so they capture a reference instead of a bare pointer and
    // look the rig up on each report.
    if (Boss_03_Hand_Anim* h = left_hand.get())
        h->onTouched = [self](bool landed) {
            if (Boss_03_Anim* a = self.get()) a->onLeftHandDown(landed);
        };
    if (Boss_03_Hand_Anim* h = right_hand.get())
        h->onTouched = [self](bool landed) {
            if (Boss_03_Anim* a = self.get()) a->onRightHandDown(landed);
        };
    for (auto* r : {&left_light_shouder, &left_light_body, &left_light_ground, &left_light_touch, &right_light_shouder,
                    &right_light_body, &right_light_ground, &right_light_touch})
        if (plat::SpriteRenderer* s = r->get()) s->color = darkColor;
    if (target.get())
        if (Boss_03_Ray_Anim* ray = rayAnim.get()) ray->setTarget(target);
}

void Boss_03_Anim::setTarget(const plat::ObjRef& t) {
    target = t;
    if (Boss_03_Ray_Anim* ray = rayAnim.get()) ray->setTarget(t);
    // A resting hand has its collider on. Without a target it goes off at once, so the hand cannot
    // hurt the hero after the boss has died; the next landing turns it on again.
    if (!t.get())
        for (auto* c : {&left_hand_col, &right_hand_col})
            if (plat::Collider2D* col = c->get()) col->setEnabled(false);
}

void Boss_03_Anim::onUpdate() {
    if (BossParts::paused()) return;
    plat::Transform* to = tr(target);
    if (!to) return;
    const plat::Vec3 hero = to->position();
    if (std::fabs(hero.y - transform().position().y) > kReach) return;
    // The sign of the hero's world x picks the hand, not his place relative to the boss; x = 0
    // goes to the left hand.
    const bool right = hero.x > 0;
    Boss_03_Hand_Anim* hand = (right ? right_hand : left_hand).get();
    Boss_03_Hand_Anim* other = (right ? left_hand : right_hand).get();
    if (!hand) {
        BossParts::reportMissing(BossParts::templateOf(object()), right ? "right_hand" : "left_hand");
        return;
    }
    // A hand waits while the other one is still moving, so two slams started here do not overlap.
    if (hand->isMoveable() && !(other && other->isMoving)) hand->moveToTarget(target);
}

void Boss_03_Anim::onLeftHandDown(bool landed) {
    onHandDown(true, landed);
}

void Boss_03_Anim::onRightHandDown(bool landed) {
    onHandDown(false, landed);
}

void Boss_03_Anim::onHandDown(bool left, bool landed) {
    // The collider is on from the landing until the next lift-off, so a raised hand hurts nobody
    // on its way.
    if (plat::Collider2D* col = (left ? left_hand_col : right_hand_col).get()) col->setEnabled(landed);
    // A side stays lit only while its hand rests by the plate. If the left hand lands within
    // touch_dis, the left side lights; if the right hand then does the same, the door opens; the
    // next lift-off of either hand darkens its side and shuts the door.
    bool lit = left ? leftLightState : rightLightState;
    if (landed) {
        Boss_03_Hand_Anim* hand = (left ? left_hand : right_hand).get();
        SpriteSheetPlayer* plate = (left ? left_touch_player : right_touch_player).get();
        if (hand && plate &&
            plat::Vec2::distance(hand->transform().position().xy(), plate->transform().position().xy()) <= touch_dis)
            lit = true;
    } else {
        lit = false;
    }
    // Only a change starts a fade: a landing away from the plate, with the side already dark,
    // leaves the colours alone.
    if (lit != (left ? leftLightState : rightLightState)) lightSide(left, lit);
    updateDoor();
}

void Boss_03_Anim::lightSide(bool left, bool lit) {
    (left ? leftLightState : rightLightState) = lit;
    const Color from = lit ? darkColor : Color::white();
    const Color to = lit ? Color::white() : darkColor;
    auto& s = left ? left_light_shouder : right_light_shouder;
    auto& b = left ? left_light_body : right_light_body;
    auto& g = left ? left_light_ground : right_light_ground;
    auto& t = left ? left_light_touch : right_light_touch;
    for (auto* r : {&s, &b, &g, &t}) {
        plat::SpriteRenderer* sr = r->get();
        if (!sr) continue;
        tw::killTweens(sr->transform());
        // The fade starts from the full opposite colour, even if an earlier fade had got only
        // halfway.
        sr->color = from;
        tw::componentTween<Color>(
            *sr, [](plat::SpriteRenderer& c) { return c.color; },
            [](plat::SpriteRenderer& c, const Color& v) { c.color = v; }, to, kLightTime);
    }
}

void Boss_03_Anim::updateDoor() {
    const bool both = leftLightState && rightLightState;
    // Lighting the first of the two sides changes nothing here, so the doors do not start a new
    // slide.
    if (both == isDoorOpen) return;
    // Set as the slide begins, not when it ends: bullets count from the first moment of opening
    // and stop counting as soon as the door starts to shut.
    isDoorOpen = both;
    const float x = both ? kDoorOpen : kDoorShut;
    if (plat::Transform* l = tr(left_door)) tw::localMoveX(*l, -x, kDoorTime);
    if (plat::Transform* r = tr(right_door)) tw::localMoveX(*r, x, kDoorTime);
}

// ---- the boss ----

void Boss_03::OnEntityLoaded() {
    Monster::OnEntityLoaded();
    _destoryWhenRemove = true;
    plat::SceneObject* v = view();
    if (!v) return;
    if (auto* rig = v->getComponent<Boss_03_Anim>())
        bossAnim = rig->refAs<Boss_03_Anim>();
    else
        BossParts::reportMissing(BossParts::templateOf(*v), "Boss_03_Anim");
    // The colliders found here all get the contact damage, so the rig controls when a hand or the
    // ray's end can hurt by switching its collider on and off.
    for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true))
        BossParts::hurtHeroOnTrigger(*c, *this);
    // Needs the bossAnim found above; without it setRigTarget returns at once.
    setRigTarget(true);
    BossParts::showBossHp(true);
}

void Boss_03::setBornPosition(plat::Vec2) {
    // The given position is ignored in favour of a fixed place.
    Monster::setBornPosition({kPlaceX, kPlaceY});
}

void Boss_03::reuse() {
    Monster::reuse();
    // unuse took the target away, so a boss used again has to be given the hero anew.
    setRigTarget(true);
}

void Boss_03::unuse() {
    setRigTarget(false);
    Monster::unuse();
}

void Boss_03::setRigTarget(bool hero) {
    Boss_03_Anim* rig = bossAnim.get();
    if (!rig) return;
    plat::Transform* h = hero ? BossParts::heroTransform() : nullptr;
    // When there is no hero, the rig gets an empty reference, just as it does for false, and
    // idles.
    rig->setTarget(h ? h->object().ref() : plat::ObjRef());
}

BulletAttackBefore Boss_03::onHurtBefore(EntityBullet* bullet) {
    // A bullet needs both to be within kWeakRadius of the boss's position and to find the door
    // open; a missing rig counts as a shut door.
    if (!bullet || plat::Vec2::distance(bullet->position(), position()) > kWeakRadius) return BulletAttackBefore::Ignore;
    Boss_03_Anim* rig = bossAnim.get();
    return rig && rig->isDoorOpen ? BulletAttackBefore::Success : BulletAttackBefore::Ignore;
}

float Boss_03::hurt(float totalDamage, int32_t damageTag) {
    const float dealt = Monster::hurt(totalDamage, damageTag);
    BossParts::updateBossHp(leftHpPercent());
    return dealt;
}

void Boss_03::dead() {
    const bool before = isDead || EntityBase::autoRemove();
    Monster::dead();
    // Only the call that turns isDead on hides the bar; a repeated call stops here.
    if (before || !isDead) return;
    BossParts::showBossHp(false);
}

void Boss_03::enterDead(const std::any& data) {
    Monster::enterDead(data);
    setRigTarget(false);
    // Set after the base call, so that kStayDead stands whatever the base stored.
    leftDeadTime = kStayDead;
}

// ---- registration ----

namespace {

// Collects the template properties of one component type. Each method returns the object itself so
// that calls can be chained, and the member pointers tie each name to a field of T at compile
// time.
template <class T> struct Props {
    plat::PropertyTable<T> t;
    Props& obj(const char* name, plat::ObjRef T::*m) {
        auto p = objRef(m);
        t.custom(name, p.first, p.second);
        return *this;
    }
    template <class C> Props& comp(const char* name, plat::CompRef<C> T::*m) {
        auto p = compRef<T, C>(m);
        t.custom(name, p.first, p.second);
        return *this;
    }
    template <class V> Props& field(const char* name, V T::*m) {
        t.field(name, m);
        return *this;
    }
    Props& sprite(const char* name, plat::AtlasSpriteRef T::*m) {
        // Both lambdas copy m, because the table keeps them after this call has returned.
        t.custom(
            name,
            [m](T& c, const plat::TplJson& j, plat::PropertyContext&) {
                // Null clears the sprite. Anything else must be an object with two strings:
                // {"atlas": "a"} alone returns false and leaves the field as it was.
                if (j.is_null()) {
                    c.*m = {};
                    return true;
                }
                if (!j.is_object() || !j.contains("atlas") || !j["atlas"].is_string() || !j.contains("sprite") ||
                    !j["sprite"].is_string())
                    return false;
                c.*m = {j["atlas"].template get<std::string>(), j["sprite"].template get<std::string>()};
                return true;
            },
            [m](const T& c, plat::PropertyContext&) -> plat::TplJson {
                // An empty sprite is written as null, which the reader above turns back into an
                // empty one.
                if ((c.*m).empty()) return nullptr;
                return plat::TplJson{{"atlas", (c.*m).atlas}, {"sprite", (c.*m).sprite}};
            });
        return *this;
    }
};

} // namespace

// The strings are the names that the property tables and the registry are keyed by, and the member
// pointers are the fields behind them. A field can be renamed in C++ alone, but a changed string
// no longer matches templates that use the old name.
void Boss_03::registerRig() {
    using plat::ComponentRegistry;
    using plat::SpriteRenderer;
    {
        using C = Boss_03_Hand_Anim;
        Props<C> p;
        p.obj("shadowNode", &C::shadowNode).obj("handNode", &C::handNode).obj("handView", &C::handView);
        p.comp<plat::ParticleSystem>("handEffect", &C::handEffect);
        ComponentRegistry::add<C>("Boss_03_Hand_Anim", p.t);
    }
    {
        using C = Boss_03_Ray_Line;
        Props<C> p;
        p.comp<SpriteRenderer>("render", &C::render)
            .sprite("spriteBig", &C::spriteBig)
            .sprite("spriteSmall", &C::spriteSmall)
            .obj("endPos", &C::endPos)
            .comp<plat::ParticleSystem>("effect", &C::effect)
            .field("isBig", &C::isBig);
        ComponentRegistry::add<C>("Boss_03_Ray_Line", p.t);
    }
    {
        using C = Boss_03_Ray_Anim;
        Props<C> p;
        p.obj("endNode", &C::endNode)
            .comp<Boss_03_Ray_Line>("leftLine", &C::leftLine)
            .comp<Boss_03_Ray_Line>("rightLine", &C::rightLine);
        ComponentRegistry::add<C>("Boss_03_Ray_Anim", p.t);
    }
    {
        using C = Boss_03_Anim;
        Props<C> p;
        p.obj("head_light", &C::head_light).obj("head_player", &C::head_player);
        p.comp<SpriteRenderer>("left_light_shouder", &C::left_light_shouder)
            .comp<SpriteRenderer>("left_light_body", &C::left_light_body)
            .comp<SpriteRenderer>("left_light_ground", &C::left_light_ground)
            .comp<SpriteRenderer>("left_light_touch", &C::left_light_touch)
            .comp<SpriteSheetPlayer>("left_touch_player", &C::left_touch_player)
            .comp<Boss_03_Hand_Anim>("left_hand", &C::left_hand)
            .comp<plat::Collider2D>("left_hand_col", &C::left_hand_col);
        p.comp<SpriteRenderer>("right_light_shouder", &C::right_light_shouder)
            .comp<SpriteRenderer>("right_light_body", &C::right_light_body)
            .comp<SpriteRenderer>("right_light_ground", &C::right_light_ground)
            .comp<SpriteRenderer>("right_light_touch", &C::right_light_touch)
            .comp<SpriteSheetPlayer>("right_touch_player", &C::right_touch_player)
            .comp<Boss_03_Hand_Anim>("right_hand", &C::right_hand)
            .comp<plat::Collider2D>("right_hand_col", &C::right_hand_col);
        p.comp<Boss_03_Ray_Anim>("rayAnim", &C::rayAnim).obj("left_door", &C::left_door).obj("right_door", &C::right_door);
        p.field("darkColor", &C::darkColor);
        ComponentRegistry::add<C>("Boss_03_Anim", p.t);
    }
}
