/*
 * Runs a slime boss that hops about and splits into smaller slimes when killed. The rig on the
 * view plays a cycle of squash, jump, move, land and settle, driven by tween callbacks, and during
 * the move it reports progress back so that the entity can steer its physics body. The view may
 * arrive before or after the born position is set, and whichever comes last starts the cycle. A
 * killed slime stops its rig and has its children made through the GameManager.
 */
#include "combat/Boss_01.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Boss_0Parts.h"
#include "combat/EntityBullet.h"
#include "combat/MonsterCreater.h"
#include "core/KVMath.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace tw = plat::tw;

namespace {

constexpr plat::Vec3 kOne{1, 1, 1};

plat::Transform* tr(const plat::ObjRef& r) {
    plat::SceneObject* o = r.get();
    return o ? &o->transform() : nullptr;
}

void setActive(const plat::ObjRef& r, bool on) {
    if (plat::SceneObject* o = r.get()) o->setActive(on);
}

float inverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : plat::clamp01((v - a) / (b - a));
}

// An object reference of the rig: its id read from the template once, the object found at each
// instance. Null clears it; an id that is not in the instance is a bad value.
template <class C> void rigRef(plat::PropertyTable<C>& t, const char* name, plat::ObjRef C::*member) {
    using Id = std::optional<int64_t>;
    t.template prepared<Id>(
        name,
        [](const plat::TplJson& j, Id& id) {
            if (j.is_null()) return true;
            if (!j.is_object()) return false;
            auto r = j.find("ref");
            if (r == j.end() || !r->is_number_integer()) return false;
            id = r->get<int64_t>();
            return true;
        },
        [member](C& c, const Id& id, plat::PropertyContext& ctx) {
            plat::SceneObject* o = id ? ctx.objectById(*id) : nullptr;
            if (id && !o) return false;
            c.*member = o ? o->ref() : plat::ObjRef();
            return true;
        },
        [member](const C& c, plat::PropertyContext& ctx) { return plat::prop::writeRef((c.*member).get(), ctx); });
}

} // namespace

// ---- the rig ----

void Boss_Acid_Anim::setType(Boss_Acid_Type type) {
    // Only hides and never shows again, so a change from Heart to Empty would leave both views
    // off. Parent hides nothing, and any type can follow it.
    if (type == Boss_Acid_Type::Heart) {
        setActive(view1, false);
        setActive(touchGround, false);
    } else if (type == Boss_Acid_Type::Empty) {
        setActive(view2, false);
    }
}

void Boss_Acid_Anim::onEnabled() {
    // The first nextState after this plays step 1, the jump; the squash comes only at the end of
    // the first round.
    state = 1;
    stop = false;
    autoNext = false;
    updateMove = false;
    moveTime = 0;
}

void Boss_Acid_Anim::onDisabled() {
    // These and the rig's own transform are the ones runStep tweens. A new tween target has to be
    // added here, or its tween is not killed when the rig is disabled.
    for (const plat::ObjRef* r : {&body, &heart, &touchGroundView, &bodyView})
        if (plat::Transform* t = tr(*r)) tw::killTweens(*t);
    tw::killTweens(transform());
}

std::function<void()> Boss_Acid_Anim::next() {
    // The callback looks the rig up when the tween fires, so one that is gone by then is skipped.
    plat::CompRef<Boss_Acid_Anim> self = refAs<Boss_Acid_Anim>();
    return [self] {
        if (Boss_Acid_Anim* a = self.get()) a->nextState();
    };
}

void Boss_Acid_Anim::nextState() {
    if (stop) return;
    // A pause holds the cycle only before step 4, after the landing, and onUpdate picks it up once
    // the pause ends. Other steps go ahead if called.
    if (BossParts::paused() && state == 4) {
        autoNext = true;
        return;
    }
    // A round from state 1: step 1 runs and leaves 2, the start of the lift runs 2 and its end
    // runs 3, the landing squash leads to 4, which wraps state to 0, and settling leads to 0.
    const int step = state;
    // Advanced first: a step's callbacks run the step after it.
    state = state >= 4 ? 0 : state + 1;
    runStep(step);
}

void Boss_Acid_Anim::runStep(int step) {
    plat::Transform* b = tr(body);
    plat::Transform* h = tr(heart);
    plat::Transform* ground = tr(touchGroundView);
    // The wait between the start of the jump and the lift. With jumpTime 0.5 and flyTime 0.3 it is
    // 0.2, so stretch and lift end together at 0.5.
    const float gap = jumpTime - flyTime;
    switch (step) {
    case 0: // squash
        if (b) tw::scale(*b, {kSquashX, kSquashY, 1}, jumpTime)->setEase(tw::Ease::InOutSine).onComplete(next());
        break;
    case 1: { // jump: the move starts with the lift, the landing when it ends
        const plat::Vec3 up{0, jumpHeight, 0};
        if (b) {
            tw::localMove(*b, up, flyTime)
                ->setDelay(gap)
                .setEase(tw::Ease::OutQuad)
                .onStart(next())
                .onComplete(next());
            tw::scale(*b, {kSquashY, kSquashX, 1}, jumpTime)->setEase(tw::Ease::OutCubic);
        }
        if (h) tw::localMove(*h, up, flyTime)->setDelay(gap).setEase(tw::Ease::OutQuad);
        if (ground) {
            // Waits two thirds of the gap and shrinks in the last third, so touchGroundView
            // reaches zero just as the lift begins.
            const float d = gap / 3;
            tw::scale(*ground, plat::Vec3{0, 0, 0}, d)->setDelay(2 * d);
        }
        break;
    }
    case 2: // move
        // This step starts no successor; the end of the lift does. With a listener, onUpdate
        // drives the move, otherwise a tween does. Either lasts twice flyTime, the rise and fall
        // together.
        if (onUpdateMove) {
            moveTime = 0;
            updateMove = true;
        } else {
            const plat::Vec2 r = KVMath::randomOnUnitCircle();
            tw::move(transform(), transform().position() + plat::Vec3{r.x, r.y, 0}, 2 * flyTime)
                ->setEase(tw::Ease::InOutSine);
        }
        break;
    case 3: { // land
        if (b) tw::scale(*b, {kSquashX, kSquashY, 1}, jumpTime)->onComplete(next());
        if (plat::Transform* v = tr(bodyView)) {
            const float t1 = flyTime / 2.5f;
            tw::scale(*v, {kSquashX, kSquashY, 1}, t1);
            tw::scale(*v, {0.8333333f, 1.2f, 1}, t1)->setDelay(t1);
            tw::scale(*v, kOne, t1)->setDelay(2 * t1).setEase(tw::Ease::InOutSine);
        }
        if (b) tw::localMove(*b, plat::Vec3{0, 0, 0}, flyTime)->setEase(tw::Ease::InSine);
        if (h) tw::localMove(*h, plat::Vec3{0, 0, 0}, flyTime)->setEase(tw::Ease::InSine);
        if (ground) tw::scale(*ground, kOne, gap / 3)->setDelay(flyTime);
        break;
    }
    default: // settle
        if (b) tw::scale(*b, {0.9090909f, 1.1f, 1}, gap)->setEase(tw::Ease::OutSine).onComplete(next());
        break;
    }
}

void Boss_Acid_Anim::onUpdate() {
    if (BossParts::paused()) return;
    if (autoNext) {
        autoNext = false;
        nextState();
    }
    if (updateMove) {
        // Taken before the time is advanced, so the first call gets exactly 0, which aims the hop,
        // and the last exactly 1. With flyTime 0.25, 0.1 s into the move gives 0.2.
        const float t = std::min(moveTime / (2 * flyTime), 1.0f);
        if (onUpdateMove) onUpdateMove(t);
        moveTime += BossParts::frameTime();
        if (t >= 1) updateMove = false;
    }
    plat::Transform* b = tr(body);
    if (!b) return;
    const plat::Vec3 bs = b->localScale();
    // 0 at full squash and 1 at normal size: halfway on both axes, touchGround is 0.95 wide and
    // 0.98 high.
    const float a = inverseLerp(kSquashX, 1, bs.x);
    const float c = inverseLerp(kSquashY, 1, bs.y);
    if (plat::Transform* g = tr(touchGround)) g->setLocalScale({plat::lerp(1.3f, 0.6f, a), plat::lerp(1, 0.96f, c), 1});
    if (plat::Transform* s = tr(shadow)) {
        plat::Transform* v = tr(bodyView);
        const plat::Vec3 vs = v ? v->localScale() : kOne;
        // z stays 1: a flat z scale would leave the shadow's transform without an inverse.
        s->setLocalScale({bs.x * vs.x, bs.y * vs.y, 1});
    }
}

// ---- the slime ----

void Boss_01::registerRig() {
    using C = Boss_Acid_Anim;
    plat::PropertyTable<C> t;
    for (auto [name, member] : {std::pair{"body", &C::body}, {"heart", &C::heart}, {"bodyView", &C::bodyView},
                                {"touchGround", &C::touchGround}, {"touchGroundView", &C::touchGroundView},
                                {"shadow", &C::shadow}, {"view1", &C::view1}, {"view2", &C::view2}})
        rigRef(t, name, member);
    t.field("jumpTime", &C::jumpTime).field("flyTime", &C::flyTime).field("jumpHeight", &C::jumpHeight);
    plat::ComponentRegistry::add<C>("Boss_Acid_Anim", t);
}

void Boss_01::init() {
    wudiTime = BossParts::engineTime() + kWudiTime;
    // Destroyed when removed, even before its view arrives: a slime never goes to the pool.
    _destoryWhenRemove = true;
    Monster::init();
}

void Boss_01::unuse() {
    fenLieCount = 0;
    _bossType = Boss_Acid_Type::Parent;
    _started = _scaleGiven = false;
    dir = {};
    Monster::unuse();
}

void Boss_01::setBossType(Boss_Acid_Type type) {
    _bossType = type;
    if (Boss_Acid_Anim* a = bossAnim.get()) a->setType(type);
}

void Boss_01::setBornScale(float s) {
    _scaleGiven = true;
    Monster::setBornScale(s);
}

void Boss_01::OnEntityLoaded() {
    Monster::OnEntityLoaded();
    isShotEnable = false;
    _destoryWhenRemove = true;
    if (!_scaleGiven) {
        // A slime that was given no scale takes kSpawnScale. Monster's version is called because
        // the override would mark this default as given.
        Monster::setBornScale(kSpawnScale);
        _scaleGiven = false;
    }
    plat::SceneObject* v = view();
    if (!v) return;
    const std::string tpl = BossParts::templateOf(*v);
    _sorted.collect(*v);
    if (auto* rig = v->getComponent<Boss_Acid_Anim>()) {
        bossAnim = rig->refAs<Boss_Acid_Anim>();
        std::weak_ptr<const void> alive = aliveToken();
        rig->onUpdateMove = [this, alive](float t) {
            // The token is tested first, because isDisposed may only be read while the slime still
            // exists.
            if (!alive.expired() && !isDisposed) onHopMove(t);
        };
        rig->setType(_bossType);
    } else {
        BossParts::reportMissing(tpl, "Boss_Acid_Anim");
    }
    if (plat::SceneObject* b = v->findDescendant("body")) {
        if (auto* p = b->getComponentInChildren<SpriteSheetPlayer>(true)) animPlayer = p->refAs<SpriteSheetPlayer>();
    } else {
        BossParts::reportMissing(tpl, "body");
    }
    plat::SceneObject* s = v->findDescendant("shadow");
    plat::Collider2D* col = s ? s->getComponent<plat::Collider2D>() : nullptr;
    if (col)
        BossParts::hurtHeroOnTrigger(*col, *this);
    else
        BossParts::reportMissing(tpl, "shadow collider");
    if (_started)
        if (Boss_Acid_Anim* a = bossAnim.get()) a->nextState();
}

void Boss_01::setBornPosition(plat::Vec2 p) {
    Monster::setBornPosition(p);
    _started = true;
    if (bLoaded)
        if (Boss_Acid_Anim* a = bossAnim.get()) a->nextState();
    // Only the unsplit boss turns the bar on; makeChild sets the generation before the position so
    // that children do not.
    if (fenLieCount == 0) BossParts::showBossHp(true);
}

BulletAttackBefore Boss_01::onHurtBefore(EntityBullet*) {
    // Fresh slimes fail every hit until wudiTime, moving or not; after that, hits are ignored
    // while the rig's move lasts.
    if (BossParts::engineTime() < wudiTime) return BulletAttackBefore::Fail;
    if (Boss_Acid_Anim* a = bossAnim.get(); a && a->updateMove) return BulletAttackBefore::Ignore;
    return BulletAttackBefore::Success;
}

float Boss_01::hurt(float totalDamage, int32_t damageTag) {
    // Read before the damage, so that only the blow that kills splits the slime, not later hits on
    // a dead one.
    const bool wasAlive = !isDead;
    const float dealt = Monster::hurt(totalDamage, damageTag);
    if (_bossType == Boss_Acid_Type::Heart) BossParts::updateBossHp(leftHpPercent());
    if (wasAlive && isDead && fenLieCount <= kMaxSplit) split();
    return dealt;
}

void Boss_01::split() {
    if (Boss_Acid_Anim* a = bossAnim.get()) a->stop = true;
    float scale = bornScale() * 0.7f;
    // From 1 the scales go 0.7, 0.49 and 0.343; the next, 0.24, is under the floor, so that child
    // keeps 0.343.
    if (scale < 0.3f) scale = bornScale();
    const int n = fenLieCount + 1;
    if (_bossType == Boss_Acid_Type::Heart) {
        if (GameManager* gm = GameManager::Inst)
            if (auto* waves = dynamic_cast<MonsterCreater*>(gm->monCreater.get())) waves->waveFinishCount = 0;
        return;
    }
    const plat::Vec2 at = position();
    // A Parent passes its role to one child alone, as Parent or, at kHeartGeneration, as Heart, so
    // one boss yields at most one Heart. Empty slimes only make more Empty ones.
    if (_bossType == Boss_Acid_Type::Parent) {
        makeChild(n == kHeartGeneration ? Boss_Acid_Type::Heart : Boss_Acid_Type::Parent, scale, n, at);
        makeChild(Boss_Acid_Type::Empty, scale, n, at);
    } else {
        makeChild(Boss_Acid_Type::Empty, scale, n, at);
        makeChild(Boss_Acid_Type::Empty, scale, n, at);
    }
}

void Boss_01::makeChild(Boss_Acid_Type type, float scale, int generation, plat::Vec2 at) {
    GameManager* gm = GameManager::Inst;
    if (!gm || !EntityRole::roleDb) return;
    IBattleMonster* m = gm->createBoss(EntityRole::roleDb->id);
    auto* child = m ? dynamic_cast<Boss_01*>(&m->entity()) : nullptr;
    if (!child) return;
    child->setBossType(type);
    child->setBornScale(scale);
    child->fenLieCount = generation;
    child->setBornPosition(at);
}

void Boss_01::dead() {
    // Noted before Monster::dead so that the bar is hidden once, by the call that takes the slime
    // from alive to dead.
    const bool before = isDead || EntityBase::autoRemove();
    Monster::dead();
    if (before || !isDead) return;
    if (_bossType == Boss_Acid_Type::Heart) BossParts::showBossHp(false);
}

void Boss_01::enterDead(const std::any& data) {
    Monster::enterDead(data);
    if (Boss_Acid_Anim* a = bossAnim.get()) {
        a->setEnabled(false);
        a->stop = true;
    }
    setAutoRemove(true);
}

float Boss_01::speed() const {
    return moveSpeed.value();
}

void Boss_01::aimHop(plat::Vec2 point) {
    dir = (point - position()).normalized() * speed();
}

plat::Vec2 Boss_01::nextPoint() {
    const plat::Vec2 pos = position();
    EntityRole* hero = BossParts::heroRole();
    plat::Vec2 to = KVMath::random(100) <= kHeroChance && hero ? hero->position() : GameMap::getRandomPosInScreen();
    const float reach = speed();
    const plat::Vec2 d = to - pos;
    if (d.magnitude() >= reach) to = pos + d.normalized() * reach;
    // Added after the limit, so the point can lie a little beyond reach; aimHop uses only its
    // direction.
    return to + KVMath::randomOnUnitCircle() * kJitter;
}

void Boss_01::onHopMove(float t) {
    if (t == 0) aimHop(nextPoint());
    // Rises and falls evenly: 0.5 at t 0.25, 1 at 0.5, 0.5 at 0.75 and 0 at 1, which leaves the
    // body at rest.
    const float envelope = t <= 0.5f ? 2 * t : 2 * (1 - t);
    if (plat::Body2D* rb = rigidBody.get()) rb->setVelocity(dir * speed() * envelope);
}
