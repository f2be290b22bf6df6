/*
 * Flies bullets along paths of their own by overriding steps of EntityBullet. A launch goes
 * through resetDirection, which turns the aim into the kind's velocity, pull or timers, and the
 * per-frame move step then advances that state and sets the position. OnEntityLoaded binds parts
 * such as the trail or the after-images; a lacking part is reported and the bullet flies on
 * without it. Bullets come from a pool, so what one shot leaves behind has to be reset at the next
 * launch or in unuse. The functions at the end tie the kinds to class ids and the after-image
 * component to its template properties.
 */
#include "combat/BulletProjectiles.h"

#include <algorithm>
#include <utility>

#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "combat/BulletPartReport.h"
#include "combat/EntityRole.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"

namespace {

// Turns counter-clockwise for positive degrees: (1, 0) by 90 gives (0, 1).
plat::Vec2 rotated(plat::Vec2 v, float degrees) {
    const float r = degrees * plat::Deg2Rad;
    const float c = plat::fcos(r), s = plat::fsin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The view's trail renderer, wherever in the view it sits.
plat::CompRef<plat::TrailRenderer> bindTrail(EntityBullet& b, const char* kind) {
    plat::SceneObject* v = b.view();
    auto* r = v ? v->getComponentInChildren<plat::TrailRenderer>(true) : nullptr;
    if (!r) {
        BulletPartReport::missing(b, kind, "TrailRenderer");
        return {};
    }
    return r->refAs<plat::TrailRenderer>();
}

// Without an engine the step is 0, so a countdown fed from here stands still instead of failing.
float frameTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().deltaTime() : 0.0f;
}

// The lambda captures nothing: T is fixed at compile time, and the bullet id passed at each call
// picks the pool entry.
template <class T> void registerKind(int classId) {
    GameManager::registerBulletClass(classId, [](const std::string& bulletId) -> EntityBase* {
        return PoolManager::Inst().get<T>(PoolId::Bullet, bulletId);
    });
}

} // namespace

// ---- after-images ----

void BulletAnim_ChanYing::fitQueues() {
    // Only adds queues. If the list of after-images shrinks, the surplus queues stay, which is why
    // onLateUpdate checks both sizes.
    while (chanYingPos.size() < chanYing.size())
        chanYingPos.emplace_back(64, true);
}

void BulletAnim_ChanYing::onCreated() { fitQueues(); }

// Rewinds a reused view. Positions queued during the last shot must go, or the after-images would
// first replay the old path.
void BulletAnim_ChanYing::onEnabled() {
    fitQueues();
    deg = 0;
    plat::Transform& self = object().transform();
    self.setLocalEulerAngles({0, 0, 0});
    const plat::Vec3 at = self.localPosition();
    for (size_t i = 0; i < chanYing.size(); ++i) {
        chanYingPos[i].clear();
        if (plat::SceneObject* o = chanYing[i].get()) {
            o->transform().setLocalPosition(at);
            o->transform().setLocalEulerAngles({0, 0, 0});
        }
    }
    leftDelayTime = delayTime;
}

void BulletAnim_ChanYing::onLateUpdate() {
    if (GameManager::isPause()) return;
    const bool delaying = leftDelayTime > 0;
    if (delaying) leftDelayTime -= frameTime();
    plat::SceneObject* prev = &object();
    for (size_t i = 0; i < chanYing.size() && i < chanYingPos.size(); ++i) {
        plat::SceneObject* o = chanYing[i].get();
        if (prev) chanYingPos[i].enqueue(prev->transform().position());
        if (o && chanYingPos[i].size() > 0)
            o->transform().setPosition(delaying ? chanYingPos[i].peek() : chanYingPos[i].dequeue());
        // If this after-image is gone, the next one gets no new positions: it uses up its queue
        // and then stays where it is.
        prev = o;
    }
    if (rotateSpeed != 0) {
        object().transform().setLocalEulerZ(deg);
        for (auto& ref : chanYing)
            if (plat::SceneObject* o = ref.get()) o->transform().setLocalEulerZ(deg);
        // The step is in degrees per frame, not per second; a positive speed turns clockwise.
        deg -= rotateSpeed;
    }
}

// ---- axe ----

plat::Vec3 BulletFuTou::gravity{0, -9, 0};

void BulletFuTou::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    // Built from `direction` after the base call, not from `dir`, so the velocity agrees with what
    // the base has settled on.
    moveSpeed = plat::Vec3(direction * getMoveSpeed());
}

// The velocity changes before the position does. With the initial gravity of -9, an axe thrown up
// at 9 units per second tops out after about 1 s.
void BulletFuTou::updateWorldUp(float dt) {
    moveSpeed = moveSpeed + gravity * dt;
    setPosition(position() + moveSpeed.xy() * dt);
}

// ---- holy-water pool ----

void BulletShengShuiSuper::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    if (collider2d.empty()) BulletPartReport::missing(*this, "BulletShengShuiSuper", "collider");
}

// The heading is taken anew each frame, so the pool follows an owner who moves. Without an owner,
// or with the first collider missing or off, it stays put.
void BulletShengShuiSuper::updateFlyMove(float dt) {
    if (collider2d.empty()) return;
    plat::Collider2D* c = collider2d.front().get();
    if (!c || !c->isActiveAndEnabled() || !attacker) return;
    direction = (attacker->position() - position()).normalized();
    moveDirection(dt);
}

// ---- crosses ----

void BulletShiZiJia::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    moveSpeed = plat::Vec3(direction * getMoveSpeed());
    // The pull points against the flight. At speed 6 the cross stops after 0.5 s, about 1.5 units
    // out, and passes its start again at about 1 s.
    gravity = plat::Vec3(direction * -12.0f);
}

void BulletShiZiJia::updateFlyMove(float dt) {
    moveSpeed = moveSpeed + gravity * dt;
    setPosition(position() + moveSpeed.xy() * dt);
}

void BulletShiZiJiaSuper::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    plat::SceneObject* v = view();
    auto* c = v ? v->getComponentInChildren<BulletAnim_ChanYing>(true) : nullptr;
    if (!c) {
        BulletPartReport::missing(*this, "BulletShiZiJiaSuper", "BulletAnim_ChanYing");
        // Drops the reference to an earlier view's component, so later code sees an empty one.
        chanYing = {};
        return;
    }
    chanYing = c->refAs<BulletAnim_ChanYing>();
    // A view that loads before the spin has begun must not turn with its template speed; one that
    // loads later keeps it.
    if (!startRot) c->rotateSpeed = 0;
}

// The launch speed also becomes the cap for the way back. If no view is bound yet, clearing
// startRot is enough, since OnEntityLoaded then stops the spin.
void BulletShiZiJiaSuper::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    maxSpeed = getMoveSpeed();
    moveSpeed = plat::Vec3(direction * maxSpeed);
    gravity = plat::Vec3(direction * -28.0f);
    if (BulletAnim_ChanYing* c = chanYing.get()) c->rotateSpeed = 0;
    startRot = false;
}

void BulletShiZiJiaSuper::updateFlyMove(float dt) {
    moveSpeed = moveSpeed + gravity * dt;
    const float speed = moveSpeed.magnitude();
    // startRot stays set until the next resetDirection. The other branch keeps the direction of
    // the velocity and cuts its length to maxSpeed.
    if (speed < 0.1f)
        startRot = true;
    else if (speed > maxSpeed)
        moveSpeed = moveSpeed.normalized() * maxSpeed;
    // Spins up by 3 per second to at most 1.5 degrees per frame, so from rest the full spin takes
    // 0.5 s.
    if (startRot)
        if (BulletAnim_ChanYing* c = chanYing.get()) c->rotateSpeed = std::clamp(c->rotateSpeed + dt * 3, 0.0f, 1.5f);
    setPosition(position() + moveSpeed.xy() * dt);
}

// ---- pigeon ----

bool BulletGeZi::bRight = true;

void BulletGeZi::setFirstColEnable(bool enable) {
    if (collider2d.empty()) return;
    if (plat::Collider2D* c = collider2d.front().get()) c->setEnabled(enable);
}

void BulletGeZi::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    trail = bindTrail(*this, "BulletGeZi");
    if (collider2d.empty()) BulletPartReport::missing(*this, "BulletGeZi", "collider");
    // The pigeon must not hit anything on its way; updateFlyMove turns the collider on at arrival.
    setFirstColEnable(false);
}

// The collider is touched only once a view is loaded. Clearing the trail keeps the next shot from
// showing the old streak.
void BulletGeZi::unuse() {
    EntityBullet::unuse();
    if (bLoaded) setFirstColEnable(false);
    if (plat::TrailRenderer* t = trail.get()) t->clear();
}

// Replaces the base version instead of calling it, so it sets direction and facing itself. The
// turn of 100 to 160 degrees starts the pigeon backwards and to one side: aim (1, 0) with a draw
// of 120 and bRight set gives about (-0.5, -0.87). Flipping bRight sends the next one to the other
// side.
void BulletGeZi::resetDirection(plat::Vec2 dir) {
    const float r = KVMath::random(100.0f, 160.0f);
    direction = startDir = rotated(dir, bRight ? -r : r);
    bRight = !bRight;
    rotateTime = 0.4f;
    leftDeadTime = 0.06f;
    state = 0;
    faceAlong(direction);
}

void BulletGeZi::updateFlyMove(float dt) {
    const plat::Vec2 d = targetPos.value - position();
    // Arrival counts from two frames of travel, so a fast pigeon doesn't overshoot: speed 10 and
    // dt 0.02 give 0.4 units.
    if (d.magnitude() > getMoveSpeed() * dt * 2) {
        rotateTime -= dt;
        // rotateTime starts at 0.4 but is divided by 0.3, so c stays at 1 for the first 0.1 s and
        // the pigeon flies straight; over the next 0.3 s it bends toward the target.
        const float c = plat::clamp01(rotateTime / 0.3f);
        direction = plat::Vec2::lerp(startDir, d.normalized(), KVMath::sineInOut(1 - c));
        moveDirection(dt);
        return;
    }
    // Counts only within reach of the target: 0.06 s with the collider on, then 0.4 s with it off,
    // then dead().
    leftDeadTime -= dt;
    if (state == 0) {
        setFirstColEnable(true);
        if (leftDeadTime <= 0) {
            setFirstColEnable(false);
            leftDeadTime = 0.4f;
            state = 1;
        }
    } else if (leftDeadTime <= 0) {
        dead();
    }
}

// ---- bone ----

void BulletGuTou::resetData(const DataBullet* data, BulletDataResetMode mode) {
    EntityBullet::resetData(data, mode);
    // Set after the base call, so nothing the base writes into bulletData can undo it.
    bulletData.bTanShe = true;
}

bool BulletGuTou::tanShe() {
    resetDirection(direction * -1.0f);
    return true;
}

// ---- rune ----

void BulletFuWenZhuiZong::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    trail = bindTrail(*this, "BulletFuWenZhuiZong");
    applyTrailColor();
}

// Called from both start and OnEntityLoaded, because the colour and the trail can arrive in either
// order; without a trail it does nothing.
void BulletFuWenZhuiZong::applyTrailColor() {
    if (plat::TrailRenderer* t = trail.get()) {
        t->startColor = {trailColor.r, trailColor.g, trailColor.b, 1};
        t->endColor = {trailColor.r, trailColor.g, trailColor.b, 0.6f};
    }
}

void BulletFuWenZhuiZong::unuse() {
    EntityBullet::unuse();
    if (plat::TrailRenderer* t = trail.get()) t->clear();
}

void BulletFuWenZhuiZong::start() {
    EntityBullet::start();
    // The lower bound of 0.1 keeps the colour from being black.
    const float r = KVMath::random(0.1f, 1.0f);
    const float g = KVMath::random(0.1f, 1.0f);
    const float b = KVMath::random(0.1f, 1.0f);
    trailColor = {r, g, b, 1};
    applyTrailColor();
}

void BulletFuWenZhuiZong::updateFlyMove(float dt) {
    const plat::Rect& s = GameMap::screenRect;
    const plat::Vec2 here = position();
    // Reflects only from inside the screen; a rune that is outside flies straight on.
    if (s.contains(here)) {
        // Looks three frames ahead and so turns before it reaches the edge: at speed 10 and dt
        // 0.02 that is 0.6 units.
        const plat::Vec2 next = here + direction * (getMoveSpeed() * dt * 3);
        if (!s.contains(next)) {
            const plat::Vec2 bl{s.x, s.y}, tl{s.x, s.yMax()}, tr{s.xMax(), s.yMax()}, br{s.xMax(), s.y};
            plat::Vec2 at;
            // The first edge crossed wins, in the order left, top, right, bottom, so one pass
            // flips one axis: (0.8, 0.6) into the right edge becomes (-0.8, 0.6).
            if (KVMath::segment_segment(here, next, bl, tl, at)) {
                direction.x = -direction.x;
                point = at;
            } else if (KVMath::segment_segment(here, next, tl, tr, at)) {
                direction.y = -direction.y;
                point = at;
            } else if (KVMath::segment_segment(here, next, tr, br, at)) {
                direction.x = -direction.x;
                point = at;
            } else if (KVMath::segment_segment(here, next, br, bl, at)) {
                direction.y = -direction.y;
                point = at;
            }
            resetDirection(direction);
        }
    }
    moveDirection(dt);
}

// ---- fire dragon ----

void BulletHuoLong::init() {
    EntityBullet::init();
    // Scales the value rotSpeed has after the base init: param1 of 2 and a draw of 0.75 multiply
    // it by 1.5.
    rotSpeed *= bulletData.param1 * KVMath::random(0.5f, 1.5f);
}

void BulletHuoLong::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    speedRandomRate = KVMath::random(0.5f, 1.5f);
}

// Overrides the whole move step, not just updateFlyMove, and therefore checks isDead itself.
void BulletHuoLong::updateMove(float dt) {
    if (isDead) return;
    const plat::Vec2 d = targetPos.value - position();
    const plat::Vec2 to = d.normalized();
    // On the very spot of the target there is no heading to turn to, so the old one is kept.
    // rotSpeed is passed without dt: the turn is limited per frame.
    if (to.sqrMagnitude() > 0) direction = plat::rotateTowards(direction, to, rotSpeed, 0.0f);
    moveDirection(dt);
    leftTime -= dt;
    // Picks a new point when off screen, out of time or about one step from the target.
    // speedRandomRate only scales that arrival distance, not the speed.
    if (!GameMap::screenRect.contains(position()) || leftTime <= 0 ||
        d.magnitude() <= getMoveSpeed() * speedRandomRate * dt)
        randomPos();
}

void BulletHuoLong::randomPos() {
    const plat::Rect& s = GameMap::screenRect;
    leftTime = rotTime * KVMath::random(0.5f, 1.5f);
    // Keeps 1 unit off the left and bottom edges and 2 off the others: on a screen 10 wide, x lies
    // 1 to 8 from the left.
    const float u = KVMath::random(1.0f, s.w - 2);
    const float v = KVMath::random(1.0f, s.h - 2);
    targetPos.value = {s.x + u, s.y + v};
}

// ---- registration ----

void registerProjectileBullets() {
    // The ids are the keys under which GameManager holds the factories; 3 to 5 and 11 are not
    // registered here.
    registerKind<BulletFuTou>(1);
    registerKind<BulletShengShuiSuper>(2);
    registerKind<BulletShiZiJia>(6);
    registerKind<BulletShiZiJiaSuper>(7);
    registerKind<BulletGeZi>(8);
    registerKind<BulletGuTou>(9);
    registerKind<BulletFuWenZhuiZong>(10);
    registerKind<BulletHuoLong>(12);
}

void registerProjectileViews() {
    using plat::PropertyContext;
    using plat::TplJson;
    plat::PropertyTable<BulletAnim_ChanYing> t;
    t.custom(
         "chanYing",
         [](BulletAnim_ChanYing& c, const TplJson& j, PropertyContext& ctx) {
             if (!j.is_array()) return false;
             std::vector<plat::ObjRef> refs;
             for (const TplJson& e : j) {
                 plat::SceneObject* o = plat::prop::readRef(e, ctx);
                 // A null entry is kept as an empty reference, so the order of the list holds. An
                 // entry that can't be resolved rejects the whole list, and the component keeps
                 // its old one, since refs is moved in only at the end.
                 if (!o && !e.is_null()) return false;
                 refs.push_back(o ? o->ref() : plat::ObjRef());
             }
             c.chanYing = std::move(refs);
             return true;
         },
         [](const BulletAnim_ChanYing& c, PropertyContext& ctx) {
             TplJson a = TplJson::array();
             for (const plat::ObjRef& r : c.chanYing)
                 a.push_back(plat::prop::writeRef(r.get(), ctx));
             return a;
         })
        .field("delayTime", &BulletAnim_ChanYing::delayTime)
        .field("deg", &BulletAnim_ChanYing::deg)
        .field("rotateSpeed", &BulletAnim_ChanYing::rotateSpeed);
    plat::ComponentRegistry::add<BulletAnim_ChanYing>("BulletAnim_ChanYing", std::move(t));
}

// bRight is static and would otherwise carry over, so the first pigeon's side would depend on
// earlier shots.
void resetProjectileBulletState() {
    BulletGeZi::bRight = true;
}
