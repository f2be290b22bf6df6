/*
 * Moves roles along a line, after a target, over a found path or by the joystick, mostly by
 * setting the velocity of a physics body at each step. reset ties a mover to a role, its speed
 * value and the components of its view, and has to come before the first update. update notes the
 * stepping role and runs the kind's onUpdate; dispose lets go of the role, and recycle returns
 * pooled kinds to their pool. A move scale of 0 halts a role's own movement, while line and follow
 * movers still pass on knockback.
 */
#include "combat/Movers.h"

#include <algorithm>
#include <cmath>

#include "battle/GameMap.h"
#include "core/Pool.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "ui/JoyStick.h"

ReuseInst<EntityBase> MoveBase::heroObject;

namespace {
constexpr float kSmoothTime = 0.05f;

// A missing role, view or body gives an empty reference, which the steps test before they move
// anything.
plat::CompRef<plat::Body2D> bodyOf(EntityBase* e) {
    plat::SceneObject* v = e ? e->view() : nullptr;
    plat::Body2D* b = v ? v->getComponent<plat::Body2D>() : nullptr;
    return b ? b->refAs<plat::Body2D>() : plat::CompRef<plat::Body2D>{};
}
} // namespace

// ---- MoveBase ----

MoveBase::MoveBase() {
    // Their indices are the MoveScaleValueId constants.
    moveScale.mul(1);
    moveScale.mul(1);
    moveScale.mul(1);
}

void MoveBase::reset(EntityBase* r, const ValueIterators* moveSpeed) {
    role = r;
    _moveSpeed = moveSpeed;
    isDisposed = false;
    // Written directly instead of through setMoveScale, which would ignore the call on an immune
    // mover. A mover from the pool may still carry the slowdowns of its last role.
    moveScale.set(MoveScaleValueId::BuffCold, 1);
    moveScale.set(MoveScaleValueId::BuffFrozen, 1);
    moveScale.set(MoveScaleValueId::Tower, 1);
}

void MoveBase::update(float dt, EntityBase& self) {
    // Cleared also when the step throws: the role may be gone by the next call.
    struct Stepping {
        EntityBase*& by;
        ~Stepping() { by = nullptr; }
    } stepping{_stepping};
    // Set only after the guard above exists, so it is cleared whichever way onUpdate ends.
    _stepping = &self;
    onUpdate(dt);
}

// An immune mover keeps the factors it has; calls that would bring one back to 1 are ignored as
// well.
void MoveBase::setMoveScale(int id, float value) {
    if (scaleImmunity) return;
    moveScale.set(id, value);
}

// With the speed source gone, moveSpeedValue and speed give 0.
void MoveBase::dispose() {
    role = nullptr;
    _moveSpeed = nullptr;
    isDisposed = true;
}

float MoveBase::moveSpeedValue() const {
    return _moveSpeed ? _moveSpeed->value() : 0.0f;
}

float MoveBase::speed() const {
    return moveSpeedValue() * moveScale.value();
}

plat::Body2D* MoveBase::roleBody() const {
    return bodyOf(roleEntity()).get();
}

template <class T> std::unique_ptr<T> MoveBase::takeByKey(const char* key) {
    return Pool::Inst().getByKey<T>(key, true);
}
// The template's body is in this source file, so each kind taken from elsewhere needs its
// instantiation here, or linking fails.
template std::unique_ptr<MoveNone> MoveBase::takeByKey<MoveNone>(const char*);
template std::unique_ptr<MoveLine> MoveBase::takeByKey<MoveLine>(const char*);
template std::unique_ptr<MoveRbFollow> MoveBase::takeByKey<MoveRbFollow>(const char*);
template std::unique_ptr<MovePath> MoveBase::takeByKey<MovePath>(const char*);

void MoveBase::recycle(std::unique_ptr<MoveBase> mover) {
    if (!mover) return;
    // From here on nothing owns the object: each branch wraps it again for the pool, or the last
    // line deletes it. The keys have to match those used for taking.
    MoveBase* raw = mover.release();
    // The pool stacks by the concrete kind; the kinds that are not pooled are deleted.
    if (auto* m = dynamic_cast<MoveNone*>(raw))
        return Pool::Inst().putByKey(MoveNone::kPoolKey, std::unique_ptr<MoveNone>(m));
    if (auto* m = dynamic_cast<MoveLine*>(raw))
        return Pool::Inst().putByKey(MoveLine::kPoolKey, std::unique_ptr<MoveLine>(m));
    if (auto* m = dynamic_cast<MoveRbFollow*>(raw))
        return Pool::Inst().putByKey(MoveRbFollow::kPoolKey, std::unique_ptr<MoveRbFollow>(m));
    if (auto* m = dynamic_cast<MovePath*>(raw))
        return Pool::Inst().putByKey(MovePath::kPoolKey, std::unique_ptr<MovePath>(m));
    delete raw;
}

// ---- MoveLine ----

void MoveLine::reset(EntityBase* r, const ValueIterators* moveSpeed) {
    MoveBase::reset(r, moveSpeed);
    // Looked up once per reset, so the role's view has to exist by now. Without a body onUpdate
    // does nothing.
    rb = bodyOf(r);
}

// Call it after reset, since the direction starts from the body's position: from {1, 1} to {4, 5}
// it is {0.6, 0.8}. If not fixed, the role keeps that heading and runs on past the destination; if
// fixed, it aims again at each step and stops there.
void MoveLine::setDest(plat::Vec3 d, bool fixed) {
    plat::Body2D* b = rb.get();
    const plat::Vec2 from = b ? b->position() : plat::Vec2{};
    direction = (d.xy() - from).normalized();
    dest = d;
    bFixed = fixed;
}

void MoveLine::onUpdate(float) {
    plat::Body2D* b = rb.get();
    if (!b) return;
    if (moveScale.value() == 0) {
        // Its own movement is off, but a knockback still pushes the role.
        b->setVelocity(repelDirection);
    } else {
        if (bFixed) {
            plat::Vec2 d = dest.xy() - b->position();
            // Within one speed value (in units) of the destination: stop there.
            if (d.magnitude() <= moveSpeedValue()) {
                direction = {};
                b->setVelocity({});
                isMoving = false;
                return;
            }
            direction = d.normalized();
        }
        b->setVelocity(direction * speed() + repelDirection);
    }
    isMoving = true;
    // Halves the knockback per step, not per second: 8 becomes 4, 2, 1. It comes after the
    // velocity is set, so the first step gets the full push.
    repelDirection = plat::Vec2::lerp(repelDirection, {}, 0.5f);
}

// ---- MoveRbFollow ----

void MoveRbFollow::reset(EntityBase* r, const ValueIterators* moveSpeed) {
    MoveBase::reset(r, moveSpeed);
    rb = bodyOf(r);
}

void MoveRbFollow::onUpdate(float dt) {
    isMoving = true;
    EntityBase* self = roleEntity();
    plat::Body2D* b = rb.get();
    if (!self || !b) return;
    // A dead role is shifted through its transform, because a velocity would not move a body
    // without physics.
    if (self->isDead) {
        // Its physics is off: the corpse slides on the knockback.
        repelDirection *= 0.9f;
        if (plat::SceneObject* v = self->view()) v->transform().translate(plat::Vec3(repelDirection * dt));
    } else if (moveScale.value() != 0) {
        EntityBase* t = target.inst();
        if (!t) {
            // Takes the hero as target and leaves the velocity as it was; the chase starts on the
            // next step.
            target = hero();
            return;
        }
        const plat::Vec2 want = (t->position() - b->position()).normalized();
        // rotSpeed is passed without dt, so it limits the turn per step, not per second.
        direction = plat::rotateTowards(direction, want, rotSpeed, 1.0f);
        b->setVelocity(direction * speed() + repelDirection);
    } else {
        direction = {};
        b->setVelocity(repelDirection);
    }
    // Runs for the dead as well, on top of their own factor: a knockback of 10 moves the corpse
    // with 9 and is 8.28 afterwards.
    repelDirection = plat::Vec2::lerp(repelDirection, {}, 0.08f);
}

// ---- AiPathForMon ----

AiPathForMon::AiPathForMon() {
    // The repath rule below decides when to search.
    canSearch = false;
    constrainInsideGraph = true;
    pickNextWaypointDist = 1;
}

float AiPathForMon::remainingDis() const {
    return hasPath() ? remainingDistance() : 0.0f;
}

// With 10 units in total, 4 left is below half and asks for a new path, while 6 left does not. On
// a short path of 3 with 1.8 left, still above half, it waits until a second has passed since the
// last search. The test for a tiny total also keeps the division below from dividing by zero.
bool AiPathForMon::needsRepath(bool hasPath, float total, float remaining, float sinceRepath) {
    if (!hasPath) return true;
    if (total <= 0.01f) return true;
    if (remaining < 2 && sinceRepath >= 1) return true;
    return remaining / total < 0.5f;
}

bool AiPathForMon::shouldRecalculatePath() const {
    if (!hasDestination()) return false;
    return needsRepath(hasPath(), totalLength(), remainingDis(), timeSinceLastRepath());
}

void AiPathForMon::finalizeMovement(plat::Vec2 next) {
    const plat::Vec2 from = simulatedPosition();
    // One unit per second towards the next position, whatever the configured speed.
    const plat::Vec2 v = (next - from).normalized() + accumulatedMovement();
    if (plat::Body2D* b = object().getComponent<plat::Body2D>()) b->setVelocity(v);
    // Cleared once it has gone into the velocity, or the next step would add it again.
    clearAccumulatedMovement();
    // Physics moves the object, not the agent, so the simulated position is set back to the real
    // one and cannot run ahead of the body.
    setSimulatedPosition(transform().position().xy());
    recordVelocity(from, next);
}

// ---- MovePath ----

void MovePath::reset(EntityBase* r, const ValueIterators* moveSpeed) {
    MoveBase::reset(r, moveSpeed);
    plat::SceneObject* v = r ? r->view() : nullptr;
    auto* agent = v ? v->getComponent<AiPathForMon>() : nullptr;
    auto* s = v ? v->getComponent<plat::nav::Seeker>() : nullptr;
    aiPath = agent ? agent->refAs<AiPathForMon>() : plat::CompRef<AiPathForMon>{};
    seeker = s ? s->refAs<plat::nav::Seeker>() : plat::CompRef<plat::nav::Seeker>{};
    originSpeed = moveSpeedValue();
}

// Only feeds the agent on the view; the velocity is set in its finalizeMovement. A dead role gets
// no new destination and keeps its last one.
void MovePath::onUpdate(float) {
    AiPathForMon* agent = aiPath.get();
    if (!agent) return;
    agent->maxSpeed = speed();
    if (agent->hasPath()) {
        const float total = agent->totalDistance();
        // The share of the path still left, with a floor of 1: 4 of 10 units give 0.4 and so a
        // rate of 1.
        agent->repathRate = std::max(total > 0 ? agent->remainingDis() / total : 0.0f, 1.0f);
    }
    EntityBase* self = roleEntity();
    if (self && !self->isDead)
        if (EntityBase* h = hero()) agent->setDestination(h->position());
}

// ---- MoveCtrl ----

MoveCtrl::MoveCtrl(EntityBase* heroRole, const ValueIterators* moveSpeed, int fps) {
    MoveBase::reset(heroRole, moveSpeed);
    rb = bodyOf(heroRole);
    originFPS = fps;
}

void MoveCtrl::setInWater(bool on) {
    // Set only on entering, so repeated calls in the water do not refill the speed. A walker with
    // speed 5 starts swimming at 4 instead of from rest.
    if (on && !inWater) curSpeed = 0.8f * speed();
    inWater = on;
}

void MoveCtrl::onUpdate(float dt) {
    plat::Body2D* b = rb.get();
    if (!b) return;
    // While hurtHook is set, the land rules below apply even in water.
    if (inWater && !hurtHook) {
        if (JoyStick::activeDir) {
            direction = JoyStick::worldDirection;
            curSpeed = std::min(curSpeed + acc * dt, 0.8f * speed());
        } else {
            // With the stick released the swimmer glides on in its last direction, which is
            // cleared only once the speed has run out.
            curSpeed -= acc * dt;
            if (curSpeed < 0) {
                curSpeed = 0;
                direction = {};
            }
        }
        isMoving = curSpeed != 0;
        b->setVelocity(plat::smoothDamp(b->velocity(), direction * curSpeed, vel, kSmoothTime, dt));
        return;
    }
    // Follows the stick alone, so it stays true while a scale of 0 holds the role in place.
    isMoving = JoyStick::activeDir;
    if (moveScale.value() != 0 && JoyStick::activeDir) {
        direction = JoyStick::worldDirection;
        b->setVelocity(plat::smoothDamp(b->velocity(), direction * speed(), vel, kSmoothTime, dt));
    } else {
        direction = {};
        b->setVelocity({});
    }
}

// ---- MoveAStar ----

void MoveAStar::reset(EntityBase* r, const ValueIterators* moveSpeed) {
    MoveBase::reset(r, moveSpeed);
    rb = bodyOf(r);
    plat::SceneObject* v = r ? r->view() : nullptr;
    tran = v ? v->ref() : plat::ObjRef{};
}

void MoveAStar::tryGotoDest(plat::Vec2 position) {
    EntityBase* self = roleEntity();
    if (!self || !findPath) return;
    // A failed search changes nothing, so an idle mover stays idle and tries again after the next
    // wait.
    auto found = findPath(self->position(), position);
    if (!found || found->empty()) return;
    path.clear();
    // Copies the positions so that the path keeps no pointers into the grid. The generation stored
    // below tells onUpdate when the grid has changed since.
    for (const AStarNode* n : *found)
        path.push_back(n->position);
    pathGeneration = GameMap::pathLayerGeneration;
    // advance raises the index first, so the walk begins at point 0.
    pathIdx = -1;
    state = 1;
    advance();
}

void MoveAStar::advance() {
    ++pathIdx;
    if (pathIdx < static_cast<int>(path.size())) {
        nextPos = path[static_cast<size_t>(pathIdx)].xy();
    } else {
        endMove();
    }
}

void MoveAStar::endMove() {
    if (plat::Body2D* b = rb.get()) b->setVelocity({});
    state = 0;
}

void MoveAStar::onUpdate(float dt) {
    if (state == 0) {
        // Counts down only while idle, so after a walk started from here the role rests half a
        // second before it searches again. The walk leads to where the hero stood at the search,
        // not to where the hero is now.
        leftSearchTime -= dt;
        if (leftSearchTime <= 0) {
            leftSearchTime = 0.5f;
            if (EntityBase* h = hero()) tryGotoDest(h->position());
        }
        return;
    }
    plat::Body2D* b = rb.get();
    // A path of a grid that has since gone or changed is dropped; the next search re-plans.
    if (pathGeneration != GameMap::pathLayerGeneration) path.clear();
    if (!b || path.empty() || pathIdx >= static_cast<int>(path.size())) {
        endMove();
        return;
    }
    const float s = speed();
    const plat::Vec2 here = b->position();
    // Closer than one step's travel counts as reached, or the body would overshoot the point and
    // turn back: at speed 3 and a step of 0.02 that is 0.06. The old velocity holds until the next
    // step.
    if (plat::Vec2::distance(here, nextPos) <= s * dt) {
        advance();
        return;
    }
    direction = (nextPos - here).normalized();
    b->setVelocity(direction * s);
}

void registerMoverComponents() {
    // MovePath looks for this component on the role's view and does not add one itself.
    plat::ComponentRegistry::add<AiPathForMon>("AiPathForMon");
}
