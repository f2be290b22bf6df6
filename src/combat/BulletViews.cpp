/*
 * Animates the bullet views, and lets a strike view's collider follow its picture. onCreated
 * captures template values and looks up parts, onEnabled rewinds the view, which may come back
 * from a pool in any state, and onUpdate counts time down and moves a small state machine on.
 * Strike views switch their collider off in onEnabled and on when the blow lands. A missing part
 * is reported through BulletViewBase and skipped while the rest goes on. The tweens run on their
 * own clock, so a restart has to kill them. Static start positions and the lightning side are
 * shared between views and are restored by resetBulletViewState.
 */
#include "combat/BulletViews.h"

#include <cmath>
#include <memory>
#include <utility>

#include "battle/ComponentRefs.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletPartReport.h"
#include "core/KVMath.h"
#include "core/Tools.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/sys/Log.h"
#include "platform/tween/Shortcuts.h"

using plat::Color;
using plat::Vec3;

// Local offsets from which the falling views start; they drop to the local origin.
// resetBulletViewState repeats these values, so change both together.
plat::Vec3 BulletLeiFaAnim::startPos{0, 3, 0};
plat::Vec3 BulletYunShiAnim_small::startPos{0, 11, 0};
plat::Vec3 BulletYunShiAnim_big::startPos{0, 11, 0};
int BulletShanDianSuperAnim::sideIndex = 0;

namespace {

constexpr Vec3 kZero{0, 0, 0};
constexpr Vec3 kOne{1, 1, 1};

// An empty reference is ignored, so callers can switch optional parts without checking them.
void show(const plat::ObjRef& r, bool on) {
    if (plat::SceneObject* o = r.get()) o->setActive(on);
}

// Switches the object that holds the component, with everything on it, not just the component.
template <class C> void show(const plat::CompRef<C>& r, bool on) {
    if (C* c = r.get()) c->object().setActive(on);
}

void setLocalPos(const plat::ObjRef& r, Vec3 p) {
    if (plat::SceneObject* o = r.get()) o->transform().setLocalPosition(p);
}

template <class C> void setLocalPos(const plat::CompRef<C>& r, Vec3 p) {
    if (C* c = r.get()) c->transform().setLocalPosition(p);
}

// v turned about z by deg degrees.
Vec3 turned(Vec3 v, float deg) {
    const float a = deg * plat::Deg2Rad;
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The crater sprite shows at full alpha: its fade starts from 1.
void showCrater(SpriteSheetPlayer* ken) {
    if (!ken) return;
    ken->object().setActive(true);
    ken->stopOnRandomFrame("ken");
    if (auto* fade = ken->object().getComponent<BulletAlphaAnim>()) fade->setStartAlpha(1);
}

} // namespace

// ---- shared ----

float BulletViewBase::frameTime() {
    // No engine means no time passes: the views stay in their state.
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().deltaTime() : 0.0f;
}

bool BulletViewBase::battlePaused() {
    return GameManager::isPause();
}

// The type name stands for the kind in the report; a component without one is reported as
// "BulletView".
void BulletViewBase::reportMissing(const char* part) const {
    BulletPartReport::missing(object(), typeName().empty() ? "BulletView" : typeName(), part);
}

// The guard callers put before play(). A null player counts as a missing sequence, so it too is
// reported and gives false.
bool BulletViewBase::hasSequence(SpriteSheetPlayer* p, const char* name) const {
    if (p)
        for (const SpriteSheetData& d : p->anims)
            if (d.name == name) return true;
    reportMissing(name);
    return false;
}

// A missing collider is reported only when it is to be switched on, the moment it would matter;
// switching it off in onEnabled stays silent.
void BulletViewBase::setCollider(bool on) const {
    if (plat::Collider2D* c = col.get())
        c->setEnabled(on);
    else if (on)
        reportMissing("col");
}

// Null when there is no collider, so callers must test the result before scaling it.
plat::Transform* BulletViewBase::colliderTransform() const {
    plat::Collider2D* c = col.get();
    return c ? &c->transform() : nullptr;
}

// ---- fades and spins ----

void BulletAlphaAnim::onCreated() {
    // A renderer set in the template wins; otherwise the one on this object is used.
    if (!render)
        if (auto* r = object().getComponent<plat::SpriteRenderer>()) render = r->refAs<plat::SpriteRenderer>();
    if (plat::SpriteRenderer* r = render.get()) {
        // The template colour has to be taken here, because onEnabled overwrites the renderer's
        // colour with the transparent one.
        startColor = r->color;
    } else {
        reportMissing("render");
    }
    endColor = startColor;
    endColor.a = 0;
}

// Starts transparent: endColor is startColor with alpha 0, so it serves as both the first and the
// last colour of the fade.
void BulletAlphaAnim::onEnabled() {
    state = 0;
    curTime = 0;
    if (plat::SpriteRenderer* r = render.get()) r->color = endColor;
}

// States: 0 fades in, 1 holds, 2 fades out, 3 is done. The checks are separate ifs, so one long
// frame can pass through several states. With totalTime 2 and both fades 0.5, the sprite is full
// from 0.5 s to 1.5 s and gone at 2 s.
void BulletAlphaAnim::onUpdate() {
    if (battlePaused() || state == 3) return;
    plat::SpriteRenderer* r = render.get();
    curTime += frameTime();
    if (state == 0) {
        const float k = fadeInTime > 0 ? plat::clamp01(curTime / fadeInTime) : 1.0f;
        if (r) r->color = Color::lerp(endColor, startColor, k);
        if (k >= 1) state = 1;
    }
    // A life shorter than both fades turns to the fade-out the moment the fade-in is done.
    if (state == 1 && fadeOutTime >= totalTime - curTime) state = 2;
    if (state == 2) {
        // x is the share of the fade-out still to come: with 0.25 s left of 0.5 it is 0.5, half
        // the alpha.
        const float x = fadeOutTime > 0 ? (totalTime - curTime) / fadeOutTime : 0.0f;
        if (r) r->color = Color::lerp(endColor, startColor, x);
        if (x <= 0) state = 3;
    }
}

void BulletBianZiAnim::onCreated() {
    // Taken before onEnabled sets the scale to zero; later there would be no size left to grow
    // back to.
    originScale = transform().localScale();
    if (!render)
        if (auto* r = object().getComponent<plat::SpriteRenderer>()) render = r->refAs<plat::SpriteRenderer>();
    if (plat::SpriteRenderer* r = render.get()) originColor = r->color;
    // onUpdate divides by time, so zero or a negative value is replaced.
    if (time <= 0) time = 0.2f;
}

void BulletBianZiAnim::onEnabled() {
    leftTime = time;
    transform().setLocalScale(kZero);
}

// c runs from 1 to 0 while the scale grows from nothing to originScale. The alpha is c + 0.5,
// capped at 1: full for the first half, then down to 0.5. With time 0.2 and 0.1 s left, the sprite
// is at half size and still opaque. The computed alpha replaces the template's own.
void BulletBianZiAnim::onUpdate() {
    if (battlePaused() || leftTime <= 0) return;
    leftTime -= frameTime();
    const float c = plat::clamp01(leftTime / time);
    transform().setLocalScale(Vec3::lerp(originScale, kZero, c));
    if (plat::SpriteRenderer* r = render.get()) {
        Color col = originColor;
        col.a = plat::clamp01(c + 0.5f);
        r->color = col;
    }
}

void BulletSpinAnim::onUpdate() {
    if (battlePaused()) return;
    // Shows the current angle first and then steps it, so the first frame draws the starting deg.
    // The step is per frame, not per second.
    transform().setLocalEulerZ(deg);
    deg += rotateSpeed;
}

void BulletAnim_RandomSprite::onCreated() {
    if (SpriteSheetPlayer* p = player.get()) {
        // The player must not start a sequence by itself, or its frames would replace the sprite
        // drawn at random.
        p->playOnAwakeAnim.clear();
        p->stop();
    } else {
        reportMissing("player");
    }
}

void BulletAnim_RandomSprite::onEnabled() {
    SpriteSheetPlayer* p = player.get();
    if (!p || p->anims.empty()) return;
    p->stop();
    const SpriteSheetData& first = p->anims.front();
    // The first sequence may hold plain sprites, atlas sprites or both, so the index is drawn over
    // the longer list. With no plain sprites and four atlas ones it lies between 0 and 3. A plain
    // sprite wins over the atlas one at the same index; if neither list has one there, the picture
    // stays as it is.
    const size_t n = std::max(first.sprites.size(), first.atlasSprites.size());
    if (n == 0) return;
    const size_t i = static_cast<size_t>(KVMath::random(0, static_cast<int>(n) - 1));
    plat::SpriteRenderer* r = p->render.get();
    if (!r) return;
    if (i < first.sprites.size() && first.sprites[i])
        r->setSprite(first.sprites[i]);
    else if (i < first.atlasSprites.size())
        r->setAtlasSprite(first.atlasSprites[i].atlas, first.atlasSprites[i].sprite);
}

// ---- strikes ----

void BulletJiGuangAnim::onCreated() {
    if (!rayRender)
        if (plat::SceneObject* o = ray.get())
            if (auto* r = o->getComponent<plat::SpriteRenderer>()) rayRender = r->refAs<plat::SpriteRenderer>();
    if (plat::SpriteRenderer* r = rayRender.get()) destColor = r->color;
    startColor = destColor;
    // The beam opens at half alpha and reaches the template colour at full width.
    startColor.a = 0.5f;
    // These shapes are fixed here. Only x differs between start and maximum: the light widens from
    // 1.5 to 3 and the ray from 0.1 to 1, while the lengths stay.
    lightOriginScale = {1.5f, 6, 1};
    rayOriginScale = {0.1f, 35, 1};
    lightMaxScale = {3, 6, 1};
    rayMaxScale = {1, 35, 1};
    if (!preRay) reportMissing("preRay");
    if (!ray) reportMissing("ray");
}

// Back to the warning stage: only preRay shows, and the collider is off until the shot, so the
// warning itself doesn't hit.
void BulletJiGuangAnim::onEnabled() {
    show(preRay, true);
    show(lightSprite, false);
    show(ray, false);
    time = 0;
    state = 0;
    setCollider(false);
    if (plat::ParticleSystem* p = ps.get()) p->play();
}

// Sets width and colour together from one factor: 0 is the thin, half-clear beam, 1 the full one.
// At 0.5 the light is 2.25 wide and the ray 0.55.
void BulletJiGuangAnim::blend(float a) {
    if (plat::SceneObject* o = lightSprite.get())
        o->transform().setLocalScale(Vec3::lerp(lightOriginScale, lightMaxScale, a));
    if (plat::SceneObject* o = ray.get()) o->transform().setLocalScale(Vec3::lerp(rayOriginScale, rayMaxScale, a));
    if (plat::SpriteRenderer* r = rayRender.get()) r->color = Color::lerp(startColor, destColor, a);
}

// States: 0 warns, 1 opens the beam, 2 closes it, 3 is done. The collider is on from the start of
// 1 to the end of 2. time goes back to 0 at each change, so every stage measures its own length.
void BulletJiGuangAnim::onUpdate() {
    if (battlePaused() || state == 3) return;
    time += frameTime();
    if (state == 0) {
        if (time < maxYujingTime) return;
        show(preRay, false);
        show(lightSprite, true);
        show(ray, true);
        // Gives the beam its thin shape in the same frame it appears, so a width left from an
        // earlier use isn't seen.
        blend(0);
        time = 0;
        state = 1;
        setCollider(true);
    } else if (state == 1) {
        const float a = KVMath::sineOut(plat::clamp01(time / maxShotTime1));
        blend(a);
        if (a >= 1) {
            time = 0;
            state = 2;
            if (plat::ParticleSystem* p = ps.get()) p->stop();
        }
    } else if (state == 2) {
        // The opening curve run backwards: the factor falls from 1 to 0, slowly at first and
        // faster at the end.
        const float a = KVMath::sineOut(1 - plat::clamp01(time / maxShotTime2));
        blend(a);
        if (a <= 0) {
            time = 0;
            state = 3;
            show(lightSprite, false);
            show(ray, false);
            setCollider(false);
        }
    }
}

void BulletJianZhenAnim::onCreated() {
    // The callback holds a reference, not `this`, because the player may call it after this
    // component is gone.
    plat::CompRef<BulletJianZhenAnim> self = refAs<BulletJianZhenAnim>();
    if (SpriteSheetPlayer* v = view.get()) {
        v->setComplateCallback([self](const std::string& name) {
            if (name != "start") return;
            if (BulletJianZhenAnim* me = self.get()) me->startFly();
        });
    } else {
        reportMissing("view");
    }
    if (SpriteSheetPlayer* h = hole.get()) {
        // Remembers where the template put the hole relative to its origin, because onEnabled
        // moves it to startPos plus this offset.
        holeOffset = h->transform().localPosition();
        plat::CompRef<SpriteSheetPlayer> hr = hole;
        h->setComplateCallback([hr](const std::string&) {
            if (SpriteSheetPlayer* p = hr.get()) p->stop();
        });
    } else {
        reportMissing("hole");
    }
}

// The views go back to startPos with the collider off; the flight waits for the end of the "start"
// sequence, or begins at once if there is none.
void BulletJianZhenAnim::onEnabled() {
    SpriteSheetPlayer* v = view.get();
    SpriteSheetPlayer* h = hole.get();
    if (v) v->stop();
    if (h) h->stop();
    setCollider(false);
    setLocalPos(view, startPos);
    setLocalPos(hole, startPos + holeOffset);
    leftFlyTime = flyTime;
    // Must be 0 before "start" is played or startFly is called, since startFly does nothing in
    // another state.
    state = 0;
    if (h && hasSequence(h, "normal")) h->play("normal", false);
    if (v && hasSequence(v, "start"))
        v->play("start", false);
    else
        startFly(); // nothing to wait for
}

// The state check makes this work once per use, so a repeated completion of "start" can't restart
// the flight.
void BulletJianZhenAnim::startFly() {
    if (state != 0) return;
    state = 1;
    if (SpriteSheetPlayer* v = view.get(); v && hasSequence(v, "fly")) v->play("fly", false);
}

void BulletJianZhenAnim::onUpdate() {
    if (battlePaused() || state != 1) return;
    leftFlyTime -= frameTime();
    // sineIn makes the flight speed up: with flyTime 0.4 and 0.1 s left, three quarters of the
    // time have brought it about 62% of the way.
    const float k = KVMath::sineIn(1 - plat::clamp01(leftFlyTime / flyTime));
    setLocalPos(view, Vec3::lerp(startPos, kZero, k));
    if (leftFlyTime > 0) return;
    state = 2;
    if (SpriteSheetPlayer* v = view.get(); v && hasSequence(v, "end")) v->play("end", false);
    // The hit comes at landing, not during the flight.
    setCollider(true);
}

void BulletLeiFaAnim::onEnabled() {
    leftTime = startDelay;
    setLocalPos(yunShi, startPos);
    show(ken, false);
    setCollider(false);
    // A growth tween from the last use may still be running and would undo the zero scale, so it
    // is killed first.
    if (plat::Transform* t = colliderTransform()) {
        plat::tw::killTweens(*t);
        t->setLocalScale(kZero);
    }
    show(ps, false);
    state = 0;
}

// States: 0 waits while the falling object changes size, 1 drops it, 2 keeps the damage area on, 3
// is done.
void BulletLeiFaAnim::onUpdate() {
    if (battlePaused() || state == 3) return;
    leftTime -= frameTime();
    if (state == 0) {
        // k runs from 1 down to 0, so the lerp, though written end first, goes from startScale to
        // endScale. With no delay k is 0 and the final size shows at once.
        const float k = startDelay > 0 ? plat::clamp01(leftTime / startDelay) : 0.0f;
        if (plat::SceneObject* y = yunShi.get()) y->transform().setLocalScale(Vec3::lerp(endScale, startScale, k));
        if (leftTime <= 0) {
            leftTime = dropTime;
            state = 1;
        }
    } else if (state == 1) {
        const float k = KVMath::sineIn(1 - plat::clamp01(leftTime / dropTime));
        setLocalPos(yunShi, Vec3::lerp(startPos, kZero, k));
        if (leftTime > 0) return;
        SpriteSheetPlayer* k2 = ken.get();
        if (k2 && hasSequence(k2, "ken")) showCrater(k2);
        // Doesn't depend on the crater: the strike hits even if that sprite is missing.
        setCollider(true);
        // The damage area grows on the tween clock, pause or not.
        if (plat::Transform* t = colliderTransform()) plat::tw::scale(*t, kOne, 0.5f);
        show(ps, true);
        // As long as the growth tween, so the collider goes off about when its area reaches full
        // size.
        leftTime = 0.5f;
        state = 2;
    } else if (leftTime <= 0) {
        setCollider(false);
        state = 3;
    }
}

void BulletYunShiAnim::onCreated() {
    plat::SceneObject* tpl = smallYunShi.get();
    if (!tpl) {
        reportMissing("smallYunShi");
        return;
    }
    plat::InstantiateOptions opt;
    // The copies become siblings of the template object, so their positions are measured in the
    // same space.
    opt.parent = tpl->parent();
    // Six copies round a ring of five spots: the sixth lands on the first one's place.
    for (int i = 0; i < 6; ++i) {
        plat::SceneObject* c = plat::cloneObject(*tpl, opt);
        if (!c) continue;
        // 72 degrees apart at radius 0.8: copy 0 sits at (0, 0.8), copy 1 at about (-0.76, 0.25),
        // and copy 5 is turned a full 360.
        c->transform().setLocalPosition(turned({0, 0.8f, 0}, static_cast<float>(i) * 72.0f));
        if (auto* s = c->getComponent<BulletYunShiAnim_small>()) {
            list.push_back(s->refAs<BulletYunShiAnim_small>());
        } else {
            reportMissing("BulletYunShiAnim_small");
            // The copies come from one object, so if one lacks the component the others would too.
            break;
        }
    }
    // The original only serves as a pattern and must not fall along with its copies.
    tpl->setActive(false);
}

// Shuffling changes which spot is hit first, while the rhythm stays: six meteors get delays of 0,
// 0.2 and so on up to 1 s. An entry that is gone is skipped, but its time slot stays empty.
void BulletYunShiAnim::onEnabled() {
    Tools::shuffle(list);
    for (size_t i = 0; i < list.size(); ++i) {
        BulletYunShiAnim_small* s = list[i].get();
        if (!s) continue;
        s->object().setActive(true);
        s->setDelayTime(static_cast<float>(i) * 0.2f);
    }
}

// Hides meteor, shadow and crater until the delay is over. leftTime is not set here, unlike in the
// big meteor, which loads it from startDelay.
void BulletYunShiAnim_small::onEnabled() {
    if (SpriteSheetPlayer* y = yunShi.get()) {
        y->stop();
        y->transform().setLocalPosition(startPos);
        y->object().setActive(false);
    }
    if (plat::SpriteRenderer* s = shadow.get()) {
        s->object().setActive(false);
        s->color = startShadowAlpha;
    }
    show(ken, false);
    setCollider(false);
    state = 0;
}

// States: 0 waits, 1 falls, 2 has landed. The frame that ends the wait returns early, so the fall
// begins with the whole dropTime.
void BulletYunShiAnim_small::onUpdate() {
    if (battlePaused() || state == 2) return;
    leftTime -= frameTime();
    if (state == 0) {
        if (leftTime > 0) return;
        leftTime = dropTime;
        if (SpriteSheetPlayer* y = yunShi.get()) {
            y->object().setActive(true);
            if (hasSequence(y, "fly")) y->play("fly", true);
        }
        show(shadow, true);
        state = 1;
        return;
    }
    // Doubling leftTime squeezes the fall into its last 0.5 s; before that the meteor stays at
    // startPos. With 0.25 s left c is 0.5, and a start height of 11 has come down to 5.5. The
    // shadow changes colour by the same factor, so both finish together.
    const float c = plat::clamp01(leftTime * 2);
    if (plat::SpriteRenderer* s = shadow.get()) s->color = Color::lerp(startShadowAlpha, endShadowAlpha, 1 - c);
    setLocalPos(yunShi, Vec3::lerp(startPos, kZero, 1 - c));
    if (leftTime > 0) return;
    if (SpriteSheetPlayer* y = yunShi.get(); y && hasSequence(y, "end")) y->play("end", false);
    // The shadow goes, but the meteor stays in sight to play "end"; the big meteor is hidden
    // instead.
    show(shadow, false);
    if (SpriteSheetPlayer* k = ken.get(); k && hasSequence(k, "ken")) showCrater(k);
    setCollider(true);
    state = 2;
}

void BulletYunShiAnim_big::onEnabled() {
    leftTime = startDelay;
    if (SpriteSheetPlayer* y = yunShi.get()) {
        y->stop();
        y->transform().setLocalPosition(startPos);
        y->object().setActive(false);
    }
    if (SpriteSheetPlayer* s = yinZhang.get()) {
        s->stop();
        s->object().setActive(false);
    }
    // Lets the stamp appear again in the next fall; onUpdate sets the flag so that it is placed
    // only once.
    showYinZhang = false;
    show(ken, false);
    if (SpriteSheetPlayer* b = boom.get()) {
        // The blast sequence has this transform as its target, so an unfinished one is stopped
        // here before it can scale the new use.
        plat::tw::killTweens(b->transform());
        b->stop();
        b->object().setActive(false);
    }
    setCollider(false);
    state = 0;
}

void BulletYunShiAnim_big::onUpdate() {
    if (battlePaused() || state == 2) return;
    leftTime -= frameTime();
    if (state == 0) {
        if (leftTime > 0) return;
        leftTime = dropTime;
        if (SpriteSheetPlayer* y = yunShi.get()) {
            y->object().setActive(true);
            if (hasSequence(y, "fly")) y->play("fly", true);
        }
        state = 1;
        return;
    }
    // Here the visible fall takes the last full second of dropTime, without the small meteor's
    // doubling.
    const float c = plat::clamp01(leftTime);
    const Vec3 at = Vec3::lerp(startPos, kZero, 1 - c);
    setLocalPos(yunShi, at);
    // At 70% of the fall, 0.3 s before impact, the stamp is set at the meteor's place, 3.3 up for
    // a start height of 11, and is not moved after that.
    if (!showYinZhang && 1 - c >= 0.7f) {
        showYinZhang = true;
        if (SpriteSheetPlayer* s = yinZhang.get()) {
            s->object().setActive(true);
            if (hasSequence(s, "normal")) s->play("normal", false);
            s->transform().setLocalPosition(at);
        }
    }
    if (leftTime > 0) return;
    show(yunShi, false);
    if (SpriteSheetPlayer* k = ken.get(); k && hasSequence(k, "ken")) showCrater(k);
    if (SpriteSheetPlayer* b = boom.get()) {
        b->object().setActive(true);
        if (hasSequence(b, "normal")) b->play("normal", false);
        // The blast swells and shrinks on the tween clock.
        plat::Transform& t = b->transform();
        // 0.08 s up to 6 and 0.08 s back to nothing, 0.16 s in all.
        auto seq = plat::tw::TweenManager::main().sequence();
        seq->append(plat::tw::scale(t, Vec3{6, 6, 0}, 0.08f));
        seq->append(plat::tw::scale(t, kZero, 0.08f));
        // Making the transform the target lets killTweens in onEnabled find the sequence. The
        // check stops it from touching a transform whose object is gone.
        seq->setTarget(&t, [r = b->object().ref()] { return r.get() != nullptr; });
    }
    setCollider(true);
    state = 2;
}

// ---- lightning ----

void BulletShanDianAnim::onCreated() {
    // The far end of the strike is straight above by `distance`; the super version replaces it
    // with a screen corner.
    farPos = {0, distance, 0};
    if (!root) reportMissing("root");
    if (!view) reportMissing("view");
}

// Two clocks start here: leftTime is how long the bolt takes to come down, and leftShanDianTime
// ends the whole effect after 0.3 s.
void BulletShanDianAnim::onEnabled() {
    show(view, false);
    setLocalPos(root, farPos);
    show(root, true);
    leftTime = shanDianTime;
    leftShanDianTime = 0.3f;
    leftBottomFlipTime = KVMath::random(0.08f, 0.16f);
    leftTopFlipTime = KVMath::random(0.12f, 0.2f);
}

// Doesn't ask battlePaused, unlike the other strike views. When the 0.3 s are over, root and view
// are hidden and later calls return at once.
void BulletShanDianAnim::onUpdate() {
    if (leftShanDianTime <= 0) return;
    const float dt = frameTime();
    leftShanDianTime -= dt;
    if (leftShanDianTime <= 0) {
        show(root, false);
        show(view, false);
        return;
    }
    if (leftTime > 0) {
        // Uses the time before this frame's step, so the first frame still shows the bolt at
        // farPos. With shanDianTime 0.1 and dt 0.02 the factors are 1, 0.8, 0.6 and so on.
        const float before = leftTime;
        leftTime -= dt;
        if (leftTime <= 0) {
            setLocalPos(root, kZero);
            show(view, true);
        } else {
            setLocalPos(root, Vec3::lerp(kZero, farPos, before / shanDianTime));
        }
    }
    // Bottom and top mirror themselves at separate random intervals, so the bolt flickers without
    // a visible beat.
    leftBottomFlipTime -= dt;
    if (leftBottomFlipTime <= 0) {
        if (plat::SpriteRenderer* r = bottom.get()) r->flipX = !r->flipX;
        leftBottomFlipTime = KVMath::random(0.08f, 0.16f);
    }
    leftTopFlipTime -= dt;
    if (leftTopFlipTime <= 0) {
        if (plat::SpriteRenderer* r = top.get()) r->flipX = !r->flipX;
        leftTopFlipTime = KVMath::random(0.12f, 0.2f);
    }
}

void BulletShanDianSuperAnim::onEnabled() {
    BulletShanDianAnim::onEnabled();
    show(effect, false);
}

void BulletShanDianSuperAnim::onUpdate() {
    // Runs before the base update and so sees the view as the last frame left it: the effect
    // follows one frame after the bolt has landed.
    if (plat::SceneObject* v = view.get(); v && v->activeSelf()) show(effect, true);
    BulletShanDianAnim::onUpdate();
}

// Works once, until resetPos is cleared, and replaces the farPos that onCreated set, using the
// object's position at the end of the frame.
void BulletShanDianSuperAnim::onLateUpdate() {
    if (resetPos) return;
    resetPos = true;
    // The index is shared, so successive bolts change sides. From 0 the first one gets 1 and comes
    // from the right.
    sideIndex = sideIndex == 0 ? 1 : 0;
    const plat::Rect& screen = GameMap::screenRect;
    const Vec3 own = transform().position();
    // The offset from here to a point 3 units above the top corner: with xMax 5, yMax 9 and this
    // object at (1, 2) it is (4, 10). It is used as a local position, which fits only while root's
    // parents add no rotation or scale.
    farPos = {(sideIndex == 1 ? screen.xMax() : screen.x) - own.x, screen.yMax() + 3 - own.y, 0};
    if (plat::SceneObject* r = root.get()) {
        // Points the bolt's up axis at its origin. A zero offset has no direction, so the rotation
        // is then left alone.
        if (farPos.x != 0 || farPos.y != 0) r->transform().setUp(farPos.normalized());
        r->transform().setLocalPosition(farPos);
    }
}

// ---- holy water, wheel, blade ----

void BulletShengShuiAnim::onEnabled() {
    const float r = KVMath::random();
    // The drop starts 5 up and up to 2.5 to either side: r of 0.7 gives x = 1. It slants in to the
    // local origin.
    startPos = {r * 5 - 2.5f, 5, 0};
    leftDropTime = dropTime;
    setLocalPos(dropSprite, startPos);
    show(dropSprite, true);
    show(circleSprite, false);
}

// The drop moves at a steady pace, with k falling from 1 to 0. Once leftDropTime is used up the
// method returns at the top, so the change from drop to circle happens once per enable.
void BulletShengShuiAnim::onUpdate() {
    if (battlePaused() || leftDropTime <= 0) return;
    leftDropTime -= frameTime();
    const float k = dropTime > 0 ? leftDropTime / dropTime : 0.0f;
    setLocalPos(dropSprite, Vec3::lerp(kZero, startPos, k));
    if (leftDropTime > 0) return;
    show(dropSprite, false);
    show(circleSprite, true);
}

void BulletChiLunAnim::onStart() {
    transform().setPosition(startPos);
    SpriteSheetPlayer* c = chilun.get();
    if (!c) {
        reportMissing("chilun");
        return;
    }
    c->transform().setLocalPosition(startPos);
    // The shadow players are gathered before "start" is played, because beginRun needs them and
    // may be called directly below. Inactive children are included.
    if (plat::SceneObject* t = tuoying.get())
        for (SpriteSheetPlayer* p : t->getComponentsInChildren<SpriteSheetPlayer>(true))
            tuoYingPlayers_.push_back(p->refAs<SpriteSheetPlayer>());
    plat::CompRef<BulletChiLunAnim> self = refAs<BulletChiLunAnim>();
    c->setComplateCallback([self](const std::string& name) {
        if (name != "start") return;
        if (BulletChiLunAnim* me = self.get()) me->beginRun();
    });
    if (hasSequence(c, "start"))
        c->play("start", false);
    else
        beginRun();
}

void BulletChiLunAnim::beginRun() {
    // Both the callback and the fallback in onStart lead here; the flag keeps a running wheel from
    // being started twice.
    if (isRun) return;
    isRun = true;
    SpriteSheetPlayer* c = chilun.get();
    if (!c) return;
    if (hasSequence(c, "run")) c->play("run", true);
    if (plat::SceneObject* trailObj = c->object().findDirectChild("Trail"))
        trailObj->setActive(true);
    else
        reportMissing("Trail");
    for (auto& r : tuoYingPlayers_) {
        SpriteSheetPlayer* p = r.get();
        if (!p) continue;
        // The shadow image stays for 1 s and then fades to alpha 0 over 2 s, on the tween clock.
        if (plat::SpriteRenderer* sr = p->render.get())
            plat::tw::componentAlpha(*sr, &plat::SpriteRenderer::color,
                                     [](plat::SpriteRenderer& s, Color v) { s.color = v; }, 0.0f, 2.0f)
                ->setDelay(1.0f);
        if (hasSequence(p, "TuoYing")) p->play("TuoYing", false);
    }
}

void BulletChiLunAnim::onUpdate() {
    if (battlePaused() || !isRun) return;
    // leftTime counts frames, not seconds, so lifeTime is a number of frames as well. The wheel
    // moves by `speed` per frame for the first 200 frames and then creeps on by 0.001. Past
    // lifeTime the run ends and the counter goes back to 0.
    leftTime += 1;
    if (leftTime > lifeTime) {
        isRun = false;
        leftTime = 0;
    }
    if (SpriteSheetPlayer* c = chilun.get())
        c->transform().setLocalPosition(c->transform().localPosition() +
                                        Vec3{leftTime > 200 ? 0.001f : speed, 0, 0});
}

void DaoGuang::onEnabled() {
    plat::SceneObject* n = node.get();
    if (!n) {
        reportMissing("node");
        return;
    }
    plat::Transform& t = n->transform();
    // A swing still under way would fight the new one over the same transform.
    plat::tw::killTweens(t);
    // Distances at the swing speed: the near and far points sit 2 sin 40° from the pivot.
    constexpr float kNear = 1.2855753f;
    // Durations in seconds: kStraight for a straight stretch, kArc for the turn between them.
    // kLastTurnAt is their sum, 0.03830222 + 0.021816615, the moment the return stretch begins.
    constexpr float kStraight = 0.03830222f;
    constexpr float kArc = 0.021816615f;
    constexpr float kLastTurnAt = 0.060118835f;
    const Vec3 d = direct;
    t.setRight(turned(d, start_rot));
    t.setLocalPosition(turned(d, start_rot) * kNear);
    // Cleared after the jump to the start point, so that the jump isn't drawn as a streak.
    if (plat::TrailRenderer* tr = trail.get()) tr->clear();
    const plat::ObjRef ref = n->ref();
    auto alive = [ref] { return ref.get() != nullptr; };
    // Turns the node's right axis from one angle off `direct` to another. The setter goes through
    // the reference, since the node may vanish during the swing; t only marks the tween's target.
    auto turnTo = [&t, ref, d, alive](float from, float to, float time) {
        auto tw = plat::tw::TweenManager::main().to<float>(
            [from] { return from; },
            [ref, d](const float& a) {
                if (plat::SceneObject* o = ref.get()) o->transform().setRight(turned(d, a));
            },
            to, time);
        tw->setTarget(&t, alive);
        return tw;
    };
    auto seq = plat::tw::TweenManager::main().sequence();
    // Out to far_dis along `direct`, a turn on the spot to the mirrored angle, then back to the
    // near point on the other side.
    seq->append(plat::tw::localMove(t, d * far_dis, kStraight)->setEase(plat::tw::Ease::InSine));
    seq->append(turnTo(start_rot, -start_rot, kArc));
    seq->append(plat::tw::localMove(t, turned(d, -start_rot) * kNear, kStraight)->setEase(plat::tw::Ease::OutSine));
    // Inserted rather than appended, so this turn runs together with the return stretch and the
    // swing ends after about 0.098 s.
    seq->insert(kLastTurnAt, turnTo(-start_rot, -110.0f, kStraight));
    seq->setTarget(&t, alive);
}

// ---- registration ----

namespace {

using plat::PropertyContext;
using plat::TplJson;

// Wraps a PropertyTable so that references to objects and components can be chained together with
// plain fields; each method returns the wrapper, not the inner table.
template <class T> struct Table {
    plat::PropertyTable<T> t;
    Table& obj(const char* name, plat::ObjRef T::*m) {
        auto p = objRef(m);
        t.custom(name, p.first, p.second);
        return *this;
    }
    template <class C, class M> Table& comp(const char* name, M m) {
        auto p = compRef<T, C>(m);
        t.custom(name, p.first, p.second);
        return *this;
    }
    // `col` may be declared in a base class, and its member pointer then has the base's type. The
    // cast turns it into a pointer to a member of T, so that compRef gets T.
    Table& col() { return comp<plat::Collider2D>("col", static_cast<plat::CompRef<plat::Collider2D> T::*>(&T::col)); }
    Table& player(const char* name, plat::CompRef<SpriteSheetPlayer> T::*m) { return comp<SpriteSheetPlayer>(name, m); }
    Table& renderer(const char* name, plat::CompRef<plat::SpriteRenderer> T::*m) {
        return comp<plat::SpriteRenderer>(name, m);
    }
    template <class V> Table& field(const char* name, V T::*m) {
        t.field(name, m);
        return *this;
    }
};

} // namespace

// Ties each view class to its component name and to the fields a template can set. The names are
// plain strings, so renaming a class member doesn't change them, but changing a string breaks the
// templates that use it.
void registerBulletViews() {
    using plat::ComponentRegistry;
    {
        Table<BulletAlphaAnim> t;
        t.field("totalTime", &BulletAlphaAnim::totalTime)
            .field("fadeInTime", &BulletAlphaAnim::fadeInTime)
            .field("fadeOutTime", &BulletAlphaAnim::fadeOutTime)
            .renderer("render", &BulletAlphaAnim::render);
        ComponentRegistry::add<BulletAlphaAnim>("BulletAlphaAnim", t.t);
    }
    {
        Table<BulletBianZiAnim> t;
        t.field("time", &BulletBianZiAnim::time).renderer("render", &BulletBianZiAnim::render);
        ComponentRegistry::add<BulletBianZiAnim>("BulletBianZiAnim", t.t);
    }
    // The two spin views share BulletSpinAnim's fields; the casts make the inherited members fit
    // each derived table.
    ComponentRegistry::add<BulletDaSuanAnim>(
        "BulletDaSuanAnim", plat::PropertyTable<BulletDaSuanAnim>()
                                .field("deg", static_cast<float BulletDaSuanAnim::*>(&BulletSpinAnim::deg))
                                .field("rotateSpeed", static_cast<float BulletDaSuanAnim::*>(&BulletSpinAnim::rotateSpeed)));
    ComponentRegistry::add<BulletFuTouAnim>(
        "BulletFuTouAnim", plat::PropertyTable<BulletFuTouAnim>()
                               .field("deg", static_cast<float BulletFuTouAnim::*>(&BulletSpinAnim::deg))
                               .field("rotateSpeed", static_cast<float BulletFuTouAnim::*>(&BulletSpinAnim::rotateSpeed)));
    {
        Table<BulletAnim_RandomSprite> t;
        t.player("player", &BulletAnim_RandomSprite::player);
        ComponentRegistry::add<BulletAnim_RandomSprite>("BulletAnim_RandomSprite", t.t);
    }
    {
        using C = BulletJiGuangAnim;
        Table<C> t;
        t.obj("preRay", &C::preRay)
            .obj("lightSprite", &C::lightSprite)
            .obj("ray", &C::ray)
            .renderer("rayRender", &C::rayRender)
            .col()
            .comp<plat::ParticleSystem>("ps", &C::ps);
        ComponentRegistry::add<C>("BulletJiGuangAnim", t.t);
    }
    {
        using C = BulletJianZhenAnim;
        Table<C> t;
        t.player("view", &C::view).player("hole", &C::hole).col().field("startPos", &C::startPos);
        ComponentRegistry::add<C>("BulletJianZhenAnim", t.t);
    }
    {
        using C = BulletLeiFaAnim;
        // startPos is static here, and dropTime is not listed either, so this table doesn't let a
        // template set them.
        Table<C> t;
        t.obj("rotNode", &C::rotNode)
            .obj("yunShi", &C::yunShi)
            .field("startScale", &C::startScale)
            .field("endScale", &C::endScale)
            .player("ken", &C::ken)
            .col()
            .obj("ps", &C::ps)
            .field("startDelay", &C::startDelay);
        ComponentRegistry::add<C>("BulletLeiFaAnim", t.t);
    }
    {
        Table<BulletYunShiAnim> t;
        t.obj("smallYunShi", &BulletYunShiAnim::smallYunShi);
        ComponentRegistry::add<BulletYunShiAnim>("BulletYunShiAnim", t.t);
    }
    {
        using C = BulletYunShiAnim_small;
        Table<C> t;
        t.player("yunShi", &C::yunShi)
            .renderer("shadow", &C::shadow)
            .player("ken", &C::ken)
            .col()
            .field("startShadowAlpha", &C::startShadowAlpha)
            .field("endShadowAlpha", &C::endShadowAlpha)
            .field("startDelay", &C::startDelay);
        ComponentRegistry::add<C>("BulletYunShiAnim_small", t.t);
    }
    {
        using C = BulletYunShiAnim_big;
        Table<C> t;
        t.player("yunShi", &C::yunShi)
            .player("yinZhang", &C::yinZhang)
            .player("ken", &C::ken)
            .player("boom", &C::boom)
            .col()
            .field("startDelay", &C::startDelay);
        ComponentRegistry::add<C>("BulletYunShiAnim_big", t.t);
    }
    {
        using C = BulletShanDianAnim;
        Table<C> t;
        t.obj("view", &C::view).renderer("bottom", &C::bottom).renderer("top", &C::top).obj("root", &C::root);
        ComponentRegistry::add<C>("BulletShanDianAnim", t.t);
    }
    {
        using C = BulletShanDianSuperAnim;
        // A table knows nothing of the base class's table, so the fields of the plain lightning
        // are listed again beside `effect`.
        Table<C> t;
        t.obj("view", &C::view)
            .renderer("bottom", &C::bottom)
            .renderer("top", &C::top)
            .obj("root", &C::root)
            .obj("effect", &C::effect);
        ComponentRegistry::add<C>("BulletShanDianSuperAnim", t.t);
    }
    {
        using C = BulletShengShuiAnim;
        Table<C> t;
        t.obj("dropSprite", &C::dropSprite).obj("circleSprite", &C::circleSprite).field("dropTime", &C::dropTime);
        ComponentRegistry::add<C>("BulletShengShuiAnim", t.t);
    }
    {
        using C = BulletChiLunAnim;
        Table<C> t;
        t.field("startPos", &C::startPos)
            .player("chilun", &C::chilun)
            .obj("tuoying", &C::tuoying)
            .field("lifeTime", &C::lifeTime)
            .field("speed", &C::speed);
        ComponentRegistry::add<C>("BulletChiLunAnim", t.t);
    }
    {
        // Only the node, the trail and the direction are listed; the swing's angle and reach are
        // not set through this table.
        Table<DaoGuang> t;
        t.obj("node", &DaoGuang::node)
            .comp<plat::TrailRenderer>("trail", &DaoGuang::trail)
            .field("direct", &DaoGuang::direct);
        ComponentRegistry::add<DaoGuang>("DaoGuang", t.t);
    }
}

// Static values outlive the views, so a change made in one battle would reach the next. With
// sideIndex at 0 the first super bolt comes from the right again.
void resetBulletViewState() {
    BulletShanDianSuperAnim::sideIndex = 0;
    BulletLeiFaAnim::startPos = {0, 3, 0};
    BulletYunShiAnim_small::startPos = {0, 11, 0};
    BulletYunShiAnim_big::startPos = {0, 11, 0};
}
