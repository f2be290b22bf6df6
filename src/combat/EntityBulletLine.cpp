/*
 * Keeps a link line stretched between two bullets: each move step reads both ends again, puts the
 * line on the first, turns it toward the second and scales it to their distance. setFromTo must
 * name both ends before the first step, or the line ends itself.
 */
#include "combat/EntityBulletLine.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

void EntityBulletLine::unuse() {
    EntityBullet::unuse();
    // Released so that a reused line cannot follow the ends of its last life.
    from.setInst(nullptr);
    to.setInst(nullptr);
}

void EntityBulletLine::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    // A view that arrives late is placed between the ends at once.
    if (from.inst() && to.inst()) updateMove(0);
}

void EntityBulletLine::setFromTo(EntityBullet* fromBullet, EntityBullet* toBullet) {
    from.setInst(fromBullet);
    to.setInst(toBullet);
    if (fromBullet) fromPos = {fromBullet->position().x, fromBullet->position().y, 0};
    if (toBullet) toPos = {toBullet->position().x, toBullet->position().y, 0};
    updateMove(0);
}

void EntityBulletLine::updateMove(float) {
    if (isDead) return;
    EntityBullet* a = from.inst();
    EntityBullet* b = to.inst();
    if (!a || !b || a->isDead || b->isDead) {
        dead();
        return;
    }
    const plat::Vec2 pa = a->position(), pb = b->position();
    fromPos = {pa.x, pa.y, 0};
    toPos = {pb.x, pb.y, 0};
    setPosition(pa);
    plat::SceneObject* v = view();
    if (!v) return;
    const plat::Vec2 d = pb - pa;
    // Two ends on one point keep the last facing.
    if (d.sqrMagnitude() > 0) v->transform().setRight({d.x, d.y, 0});
    // Ends 4 apart give 4 / 0.8, a scale of 5.
    viewScale.x = d.magnitude() / artLength;
    v->transform().setLocalScale({viewScale.x, viewScale.y, 1});
}
