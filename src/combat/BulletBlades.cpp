/*
 * Runs three families of bullets: blade flashes with timed hit windows, a beam the hero turns
 * into, and a pentagram that freezes the battle, plus the start, loop and end animation used by
 * the evolved blade's slash. start() may come before the view has loaded, so kindStart() runs from
 * whichever of start() and OnEntityLoaded() comes second, with startPending carrying the request
 * over. After that updateMove() and animation callbacks step the blade and beam states, while
 * timers end the freeze. The beam borrows the hero's overrideAnim and the pentagram holds a pause
 * flag, and both must be given back however the bullet ends.
 */
#include "combat/BulletBlades.h"

#include <algorithm>
#include <cmath>

#include "battle/BehaviourScript.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletPartReport.h"
#include "combat/EntityRole.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Timer.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "platform/time/Routine.h"

namespace {

bool hasAnim(const SpriteSheetPlayer& p, const std::string& name) {
    for (const SpriteSheetData& d : p.anims)
        if (d.name == name) return true;
    return false;
}

// Plays a sequence once from its first frame (also when it was the last one played).
void playOnce(SpriteSheetPlayer& p, const std::string& name) {
    p.stop();
    p.play(name, false);
}

// Null when there is no battle, no hero, or the hero's entity is not a Hero, so callers test the
// result each time instead of keeping the pointer.
Hero* battleHero() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !gm->hero) return nullptr;
    return dynamic_cast<Hero*>(&gm->hero->entity());
}

// Ties a timer to the GameManager rather than to a bullet, so returning the bullet to its pool
// does not cancel it. Callers check that Inst is set first.
Timer::Owner directorOwner() {
    return Timer::Owner(static_cast<const plat::Component*>(GameManager::Inst));
}

plat::Vec3 withZ(plat::Vec2 p, float z) {
    return {p.x, p.y, z};
}

} // namespace

// ---- blade flash ----

void BulletDaoGuang::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    if (collider2d.empty()) BulletPartReport::missing(*this, "BulletDaoGuang", "col");
    // A start that came before loading runs now. Otherwise the remembered colOn is applied to the
    // colliders, through the base class by name, so the evolved blade's override is bypassed and
    // no slash is sent out by loading.
    if (startPending) {
        startPending = false;
        kindStart();
    } else {
        EntityBullet::setColEnable(colOn);
    }
}

void BulletDaoGuang::start() {
    EntityBullet::start();
    if (bLoaded) {
        kindStart();
    } else {
        startPending = true;
    }
}

// Turns frame counts into seconds: at 10 fps the first window lasts 0.4 s, the gap 0.2 s and the
// second window 0.8 s. Setting curState to -1 before nextState() opens the first window at once,
// also on an object that has been used before.
void BulletDaoGuang::kindStart() {
    const SpriteSheetPlayer* p = animPlayer.get();
    const int fps = p && p->fps > 0 ? p->fps : defaultFps;
    const float f = static_cast<float>(fps);
    outTime = 4 / f;
    stopTime = 2 / f;
    intTime = 8 / f;
    curState = -1;
    nextState();
}

// Each case is named by the state being left: -1 opens the first window, 0 closes it, 1 opens the
// second, 2 closes it. curState rises only at the end, because the evolved blade's setColEnable()
// reads the old value to tell the two windows apart.
void BulletDaoGuang::nextState() {
    switch (curState) {
    case -1:
        leftTime = outTime;
        colOn = true;
        setColEnable(true);
        break;
    case 0:
        leftTime = stopTime;
        colOn = false;
        setColEnable(false);
        // Emptied between the windows so that the second one starts with no entries left from the
        // first.
        triggered.clear();
        break;
    case 1:
        leftTime = intTime;
        colOn = true;
        setColEnable(true);
        break;
    case 2:
        colOn = false;
        setColEnable(false);
        break;
    default:
        break;
    }
    curState += 1;
}

// Time past the end of a phase is dropped, not carried into the next. Once the second window has
// closed curState is 3; one more tick takes it to 4 through the default case, and from then on
// this returns early.
void BulletDaoGuang::updateMove(float dt) {
    if (isDead || curState > 3) return;
    leftTime -= dt;
    if (leftTime <= 0) nextState();
}

void BulletDaoGuang::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    plat::SceneObject* v = view();
    if (!v) return;
    // Turning the x axis towards a leftward direction would leave the picture upside down, so y is
    // mirrored when dir.x is 0 or less. For example, direction (-1, 0) at scale 2 gives a local
    // scale of (2, -2, 1).
    v->transform().setRight({dir.x, dir.y, 0});
    const float s = bornScale();
    v->transform().setLocalScale({s, dir.x <= 0 ? -s : s, 1});
}

// ---- evolved blade flash ----

void BulletDaoGuangSuper::setColEnable(bool enable) {
    // Read now and passed by value: -1 for the first window, 1 for the second. By the time the
    // delayed slash is made, curState has already moved on.
    const int remembered = curState;
    BulletDaoGuang::setColEnable(enable);
    if (!enable || !bLoaded) return;
    // The routine needs a component to run on: the sprite player, or else the view's
    // BehaviourScript. With neither, the window still hits but sends no slash. unuse() stops the
    // routines of both, so a new owner added here must be stopped there too.
    plat::Component* owner = animPlayer.get();
    if (!owner)
        if (plat::SceneObject* v = view()) owner = v->getComponent<BehaviourScript>();
    if (!owner) return;
    std::weak_ptr<const void> alive = aliveToken();
    const int id = objectId;
    owner->startRoutine(plat::routineOf([this, alive, id, remembered]() -> plat::Routine {
        co_await plat::wait::seconds(slashDelay);
        // The bullet may have been destroyed or be serving as another one after the wait. The
        // token covers the first case and the objectId comparison the second.
        if (alive.expired() || objectId != id) co_return;
        createSlash(remembered);
    }));
}

// Makes the slash from the bullet id in this blade's own database row, with the same shooter and
// attacker, at the blade's current position and direction. An empty id or a failed creation leaves
// the blade itself playing on.
void BulletDaoGuangSuper::createSlash(int state) {
    GameManager* gm = GameManager::Inst;
    if (!gm || !bulletDb) return;
    const std::string& slashId = bulletDb->fenLieBulletId;
    if (slashId.empty()) {
        if (BulletPartReport::first("slash|" + bulletId))
            plat::Log::error("bullet_db [{}]: no fenLieBulletId, the evolved blade makes no slash", bulletId);
        return;
    }
    auto* b = dynamic_cast<EntityBullet*>(gm->createBullet(slashId, shooter, &bulletData, attacker,
                                                          BulletDataResetMode::FromDb));
    if (!b) {
        plat::Log::error("BulletDaoGuangSuper [{}]: no slash bullet [{}]", bulletId, slashId);
        return;
    }
    b->setBornPosition(position());
    b->resetDirection(direction);
    plat::SceneObject* v = b->view();
    if (!v) return;
    // Passed only after the bullet exists, because BulletFullAnim::onEnabled() resets the
    // countdown and would wipe out a time set earlier.
    if (auto* full = v->getComponentInChildren<BulletFullAnim>(true))
        full->setTotalTime(b->curLeftLifeTime);
    else
        BulletPartReport::missing(*b, "BulletDaoGuangSuper", "BulletFullAnim");
    // Uses this blade's scale, not the slash's own, and comes after resetDirection() so that it
    // has the last word on x and y. The slash of the first window (state -1) is mirrored in y, so
    // the two slashes swing opposite ways.
    const float s = bornScale();
    const plat::Vec3 cur = v->transform().localScale();
    v->transform().setLocalScale({s, state == -1 ? -s : s, cur.z});
}

void BulletDaoGuangSuper::unuse() {
    // Pending slashes are stopped before the base class puts the bullet away, so a blade that ends
    // within slashDelay of a window opening sends nothing more.
    if (SpriteSheetPlayer* p = animPlayer.get()) p->stopAllRoutines();
    if (plat::SceneObject* v = view())
        if (auto* s = v->getComponent<BehaviourScript>()) s->stopAllRoutines();
    BulletDaoGuang::unuse();
}

// ---- beam ----

void BulletRay::OnEntityLoaded() {
    // Looks up the view's parts again on each load; a part that is not found is reported and left
    // as an empty reference, which the other methods test before use.
    EntityBullet::OnEntityLoaded();
    plat::SceneObject* v = view();
    if (!v) return;
    auto child = [&](const char* name) -> plat::SceneObject* {
        plat::SceneObject* o = v->findDescendant(name);
        if (!o) BulletPartReport::missing(*this, "BulletRay", name);
        return o;
    };
    view1 = child("View") ? v->findDescendant("View")->ref() : plat::ObjRef();
    view2 = child("View2") ? v->findDescendant("View2")->ref() : plat::ObjRef();
    startEffect = child("fx_begain_glow") ? v->findDescendant("fx_begain_glow")->ref() : plat::ObjRef();
    endEffect = child("fx_end_glow") ? v->findDescendant("fx_end_glow")->ref() : plat::ObjRef();
    fx_smoke02.clear();
    if (plat::SceneObject* smoke = child("fx_smoke02"))
        for (plat::ParticleSystem* ps : smoke->getComponentsInChildren<plat::ParticleSystem>(true))
            fx_smoke02.push_back(ps->refAs<plat::ParticleSystem>());
    colNode = {};
    if (plat::SceneObject* col = child("col")) {
        colNode = col->ref();
        col->transform().setLocalPosition({0, ray_radius, col->transform().localPosition().z});
    }
    if (SpriteSheetPlayer* p = animPlayer.get()) rayRender = p->render;
    effects.clear();
    for (plat::ParticleSystem* ps : v->getComponentsInChildren<plat::ParticleSystem>(true))
        effects.push_back(ps->refAs<plat::ParticleSystem>());
    heroAnimPlayer = {};
    if (plat::SceneObject* hv = child("heroView")) {
        if (auto* p = hv->getComponentInChildren<SpriteSheetPlayer>(true)) {
            heroAnimPlayer = p->refAs<SpriteSheetPlayer>();
            std::weak_ptr<const void> alive = aliveToken();
            // The callback is held by the player, which can outlast the bullet, so the token is
            // checked before this is touched.
            p->setComplateCallback([this, alive](const std::string& name) {
                if (!alive.expired()) onHeroAnimComplete(name);
            });
            for (const char* seq : {"hide", "show", "loop_start", "loop"})
                if (!hasAnim(*p, seq)) BulletPartReport::missing(*this, "BulletRay", seq);
        } else {
            BulletPartReport::missing(*this, "BulletRay", "heroView player");
        }
    }
    if (startPending) {
        startPending = false;
        kindStart();
    } else {
        showHeroAnim(false);
        setEffect(false);
    }
}

void BulletRay::start() {
    EntityBullet::start();
    if (bLoaded) {
        kindStart();
    } else {
        startPending = true;
    }
}

// Stretches the bullet's life to cover the whole act. With a life of 2 s, 3 bullets, hide 0.3 s
// and show 0.2 s, one sweep takes 2 s, moveTime is 6 s and the new life is 6 + 1 + 0.5 = 7.5 s.
// hide and show count twice, once for leaving and once for coming back.
void BulletRay::kindStart() {
    SpriteSheetPlayer* hp = heroAnimPlayer.get();
    if (hp) hp->stop();
    hideTime = hp ? hp->getAnimDuration("hide") : 0.0f;
    showTime = hp ? hp->getAnimDuration("show") : 0.0f;
    const int n = shooter ? shooter->getBulletCount() : 1;
    state = 0;
    curTime = 0;
    // One sweep and the total sweep time are taken from the original life, so both must be set
    // before curLeftLifeTime is overwritten.
    eachDeltaTime = curLeftLifeTime;
    moveTime = curLeftLifeTime * static_cast<float>(n);
    curLeftLifeTime = curLeftLifeTime * static_cast<float>(n) + (hideTime + showTime) * 2 + effect_time;
    heroView = {};
    Hero* hero = battleHero();
    if (hero) {
        if (plat::SceneObject* hv = hero->view()) {
            plat::SceneObject* o = hv->findDescendant("View");
            if (!o) o = hero->viewObject.get();
            if (o) heroView = o->ref();
        }
        hero->overrideAnim = "alpha";
        // The larger value wins, so an invincibility that already lasts longer than the beam is
        // not cut short.
        hero->setLeftInvincibleTime(std::max(hero->leftInvincibleTime(), curLeftLifeTime));
    }
    if (hp) playOnce(*hp, "hide");
    showHeroAnim(true);
    if (plat::SceneObject* v = view()) {
        const plat::Vec3 s = v->transform().localScale();
        for (auto& ref : fx_smoke02)
            if (plat::ParticleSystem* ps = ref.get()) ps->transform().setLocalScale(s);
    }
    setEffect(false);
    // Without a hero player nothing moves the states on: the sweep starts at once.
    if (!hp) onHeroAnimComplete("show");
}

// Switches only the renderer; the player keeps running, so its completion callbacks still arrive.
void BulletRay::showHeroAnim(bool v) {
    SpriteSheetPlayer* hp = heroAnimPlayer.get();
    if (!hp) return;
    if (plat::SpriteRenderer* r = hp->render.get()) r->setEnabled(v);
}

// Beam pictures, collider and particles switch together, so the beam hits only while it is shown.
void BulletRay::setEffect(bool v) {
    if (plat::SceneObject* o = view1.get()) o->setActive(v);
    if (plat::SceneObject* o = view2.get()) o->setActive(v);
    EntityBullet::setColEnable(v);
    for (auto& ref : effects)
        if (plat::ParticleSystem* ps = ref.get()) {
            if (v)
                ps->play();
            else
                ps->stop();
        }
}

// Moves the beam through its act as sequences end. In state 0, hide lifts the view and plays show,
// whose end starts the sweep (state 1). In state 2, hide puts things back and plays show, whose
// end returns the hero's own animation (state 3). Other sequence names and other states are
// ignored.
void BulletRay::onHeroAnimComplete(const std::string& name) {
    if (isDead) return;
    SpriteSheetPlayer* hp = heroAnimPlayer.get();
    plat::SceneObject* v = view();
    if (name == "hide") {
        if (state == 0) {
            if (v) v->transform().setLocalPosition({0, fly_height, v->transform().localPosition().z});
            if (hp) hp->transform().setLocalPosition({0, 0.5f, hp->transform().localPosition().z});
            if (hp) playOnce(*hp, "show");
        } else if (state == 2) {
            if (hp) {
                // Sets the copy where the hero's own view stands, so that the hero reappears in
                // place when the copy is hidden.
                const plat::SceneObject* hv = heroView.get();
                hp->transform().setLocalPosition(hv ? hv->transform().localPosition()
                                                    : plat::Vec3{0, 0, hp->transform().localPosition().z});
            }
            if (v) v->transform().setLocalPosition({0, 0, 0});
            if (hp) playOnce(*hp, "show");
        }
    } else if (name == "show") {
        if (state == 0) {
            state = 1;
            curTime = 0;
            setEffect(true);
            // A step of zero time places the collider and the glows at the start angle now rather
            // than on the next tick.
            updateMove(0);
            if (hp) {
                hp->stop();
                hp->play("loop_start", "loop", true);
            }
        } else if (state == 2) {
            state = 3;
            curTime = 0;
            if (Hero* hero = battleHero()) hero->overrideAnim.clear();
            showHeroAnim(false);
        }
    }
}

// Goes back and forth: even sweeps run from start_deg to end_deg, odd ones return. With 2 s per
// sweep, curTime 2.5 leaves 0.5 s into sweep 1, so t is 0.25 and is flipped to 0.75 before easing.
float BulletRay::sweepDeg() const {
    float t = 0;
    // A sweep of no length holds the start angle.
    if (eachDeltaTime > 0) {
        const float a = std::fmod(curTime, eachDeltaTime);
        const int b = static_cast<int>(std::floor(curTime / eachDeltaTime));
        t = a / eachDeltaTime;
        if (b % 2 != 0) t = 1 - t;
    }
    return start_deg + (end_deg - start_deg) * KVMath::sineInOut(std::clamp(t, 0.0f, 1.0f));
}

void BulletRay::updateMove(float dt) {
    if (isDead) return;
    curTime += dt;
    if (state == 3) {
        if (curTime >= effect_time) {
            state = 4;
            curTime = 0;
            if (Hero* hero = battleHero()) hero->overrideAnim.clear();
        }
    } else if (state == 1) {
        if (curTime >= moveTime) {
            // Set before the hide sequence or the direct call, since onHeroAnimComplete() chooses
            // its branch by state and would otherwise not treat this as the return.
            state = 2;
            setEffect(false);
            if (SpriteSheetPlayer* hp = heroAnimPlayer.get())
                playOnce(*hp, "hide");
            else
                onHeroAnimComplete("hide");
        }
        const float deg = sweepDeg() * plat::Deg2Rad;
        const float s = bornScale();
        // The collider sits under the scaled view, so the radius is divided by the scale to keep
        // its reach: at scale 1.5 the local radius is 10 instead of 15.
        const float r = s != 0 ? ray_radius / s : ray_radius;
        // The angle is measured from the y axis. At scale 1 the path runs from about (-7.5, 0) at
        // -150 degrees through (0, -2) at -180 to about (7.5, 0) at -210.
        const plat::Vec2 p{std::sin(deg) * r, std::cos(deg) * r + r - 2};
        if (plat::SceneObject* c = colNode.get()) c->transform().setLocalPosition(withZ(p, 0));
        const plat::Vec2 d = p.normalized();
        if (plat::SceneObject* o = startEffect.get()) o->transform().setRight({d.x, d.y, 0});
        if (plat::SceneObject* o = endEffect.get()) o->transform().setRight({d.x, d.y, 0});
    }
    SpriteSheetPlayer* hp = heroAnimPlayer.get();
    const plat::SceneObject* hv = heroView.get();
    // In every state the copy follows the hero's current scale, including a mirrored x, divided by
    // the bullet's scale so that it keeps the hero's size.
    if (hp && hv) {
        const float s = bornScale() != 0 ? bornScale() : 1.0f;
        const plat::Vec3 hs = hv->transform().localScale();
        hp->transform().setLocalScale({hs.x / s, hs.y / s, hs.z});
    }
}

void BulletRay::unuse() {
    EntityBullet::unuse();
    // No branch of updateMove() or onHeroAnimComplete() handles 8, so a late animation callback
    // cannot restart the beam.
    state = 8;
    if (plat::SceneObject* c = colNode.get()) c->transform().setLocalPosition({0, 0, 0});
    setEffect(false);
    showHeroAnim(false);
    // Also gives the hero back when the beam is put away before reaching state 3.
    if (Hero* hero = battleHero()) hero->overrideAnim.clear();
}

// ---- pentagram ----

void BulletWuMangXing::setBornPosition(plat::Vec2) {
    // The given position is ignored: the box covers the screen size, so it is centred on the map.
    EntityBullet::setBornPosition(GameMap::center);
}

void BulletWuMangXing::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    plat::Collider2D* first = collider2d.empty() ? nullptr : collider2d.front().get();
    if (auto* box = dynamic_cast<plat::BoxCollider*>(first))
        box->setSize(GameMap::screenSize);
    else
        BulletPartReport::missing(*this, "BulletWuMangXing", "box collider");
    if (startPending) {
        startPending = false;
        kindStart();
    }
}

void BulletWuMangXing::start() {
    EntityBullet::start();
    if (bLoaded) {
        kindStart();
    } else {
        startPending = true;
    }
}

void BulletWuMangXing::kindStart() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    if (EntityRole::draw(bulletData.param1)) gm->clearAllVisibleExp();
    GameManager::pause(PauseFlag::wu_mang_xing);
    // The director owns the timer (it lapses with the battle); the bullet is reached by handle.
    ReuseInst<EntityBase> self(this);
    Timer::callLater(
        curLeftLifeTime * 0.8f,
        [self]() mutable {
            // The handle may no longer lead to this bullet. The flag is then lifted directly,
            // since otherwise the battle would stay paused. A live bullet goes through the virtual
            // resumeGame(), which lets the evolved kind add its gem step.
            if (auto* b = dynamic_cast<BulletWuMangXing*>(self.inst()))
                b->resumeGame();
            else
                GameManager::resume(PauseFlag::wu_mang_xing);
        },
        directorOwner());
}

void BulletWuMangXing::resumeGame() {
    GameManager::resume(PauseFlag::wu_mang_xing);
}

// Deals no ordinary damage: a role whose database row has bKill dies at once, and others are left
// alone.
void BulletWuMangXing::attackRole(EntityRole* role) {
    if (!role || role->isDead || isDead) return;
    if (role->roleDb && role->roleDb->bKill) role->dead();
}

void BulletWuMangXingSuper::resumeGame() {
    // The freeze ends first and the gems are collected 0.1 s later. The timer captures nothing
    // from the bullet and looks up the GameManager again, as either may be gone by then.
    BulletWuMangXing::resumeGame();
    if (!GameManager::Inst) return;
    Timer::callLater(
        gemDelay,
        [] {
            if (GameManager* gm = GameManager::Inst) gm->getAllVisibleExp();
        },
        directorOwner());
}

// ---- full animation ----

void BulletFullAnim::setTotalTime(float value) {
    _leftEndTime = value - endAnimTime();
    bPlayEnd = false;
}

float BulletFullAnim::endAnimTime() const {
    const SpriteSheetPlayer* p = player.get();
    return p ? p->getAnimDuration("end") : 0.0f;
}

void BulletFullAnim::playEndAnim() {
    if (SpriteSheetPlayer* p = player.get()) playOnce(*p, "end");
}

void BulletFullAnim::onCreated() {
    // A player set through the properties is kept; the children, inactive ones included, are
    // searched only when there is none.
    if (!player.get())
        if (auto* p = object().getComponentInChildren<SpriteSheetPlayer>(true)) player = p->refAs<SpriteSheetPlayer>();
    SpriteSheetPlayer* p = player.get();
    auto missing = [this](const char* part) { BulletPartReport::missing(object(), "BulletFullAnim", part); };
    if (!p) {
        missing("player");
        return;
    }
    for (const char* seq : {"start", "loop", "end"})
        if (!hasAnim(*p, seq)) missing(seq);
    auto self = refAs<BulletFullAnim>();
    // Captures a component reference instead of this, so a callback arriving after the component
    // is gone does nothing. Only start leads on to another sequence; end is left on its own.
    p->setComplateCallback([self](const std::string& name) {
        BulletFullAnim* c = self.get();
        SpriteSheetPlayer* pl = c ? c->player.get() : nullptr;
        if (pl && name == "start") {
            pl->stop();
            pl->play("loop", true);
        }
    });
}

// bPlayEnd set to true means no countdown is running, so the loop goes on until setTotalTime() is
// called. That call must come after enabling.
void BulletFullAnim::onEnabled() {
    bPlayEnd = true;
    _leftEndTime = 0;
    if (SpriteSheetPlayer* p = player.get()) playOnce(*p, "start");
}

void BulletFullAnim::onUpdate() {
    // Nothing is subtracted during a pause, so the end sequence is put off by as long as the pause
    // lasts.
    if (bPlayEnd || GameManager::isPause()) return;
    plat::Engine* e = plat::Engine::current();
    if (!e) return;
    _leftEndTime -= e->time().deltaTime();
    if (_leftEndTime <= 0) {
        bPlayEnd = true;
        playEndAnim();
    }
}

// ---- registration ----

void registerBladeBullets() {
    GameManager::registerBulletClass(17, [](const std::string& id) -> EntityBase* {
        return PoolManager::Inst().get<BulletDaoGuang>(PoolId::Bullet, id);
    });
    GameManager::registerBulletClass(20, [](const std::string& id) -> EntityBase* {
        return PoolManager::Inst().get<BulletDaoGuangSuper>(PoolId::Bullet, id);
    });
    GameManager::registerBulletClass(19, [](const std::string& id) -> EntityBase* {
        return PoolManager::Inst().get<BulletRay>(PoolId::Bullet, id);
    });
    GameManager::registerBulletClass(3, [](const std::string& id) -> EntityBase* {
        return PoolManager::Inst().get<BulletWuMangXing>(PoolId::Bullet, id);
    });
    GameManager::registerBulletClass(11, [](const std::string& id) -> EntityBase* {
        return PoolManager::Inst().get<BulletWuMangXingSuper>(PoolId::Bullet, id);
    });
}

void registerBladeViews() {
    using plat::ComponentRegistry;
    using plat::PropertyContext;
    using plat::PropertyTable;
    using plat::TplJson;
    // totalTime is not stored: reading adds the end sequence's length to the remaining countdown,
    // and writing goes through setTotalTime(), which subtracts it and starts the countdown.
    ComponentRegistry::add<BulletFullAnim>(
        "BulletFullAnim",
        PropertyTable<BulletFullAnim>()
            .custom(
                "player",
                [](BulletFullAnim& c, const TplJson& j, PropertyContext& ctx) {
                    plat::SceneObject* o = plat::prop::readRef(j, ctx);
                    // A reference that is given but cannot be resolved fails the read, while an
                    // explicit null is accepted and clears the player.
                    if (!o && !j.is_null()) return false;
                    auto* p = o ? o->getComponent<SpriteSheetPlayer>() : nullptr;
                    c.player = p ? p->refAs<SpriteSheetPlayer>() : plat::CompRef<SpriteSheetPlayer>();
                    return true;
                },
                [](const BulletFullAnim& c, PropertyContext& ctx) {
                    const SpriteSheetPlayer* p = c.player.get();
                    return plat::prop::writeRef(p ? &p->object() : nullptr, ctx);
                })
            .field("bPlayEnd", &BulletFullAnim::bPlayEnd)
            .field("_leftEndTime", &BulletFullAnim::_leftEndTime)
            .accessor<float>(
                "totalTime", [](const BulletFullAnim& c) { return c.endAnimTime() + c._leftEndTime; },
                [](BulletFullAnim& c, float v) { c.setTotalTime(v); }));
}
