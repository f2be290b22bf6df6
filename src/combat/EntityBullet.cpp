#include "combat/EntityBullet.h"

EntityBullet::EntityBullet() = default;
EntityBullet::~EntityBullet() = default;
void EntityBullet::init() {
    EntityShooter::init();
}
void EntityBullet::reuse() {
    EntityShooter::reuse();
}
void EntityBullet::unuse() {
    EntityShooter::unuse();
}
void EntityBullet::OnEntityLoaded() {}
void EntityBullet::Update(float dt) {
    EntityShooter::Update(dt);
}
void EntityBullet::updateSortOrder() {}
void EntityBullet::resetData(const DataBullet*, BulletDataResetMode) {}
void EntityBullet::start() {}
void EntityBullet::setColEnable(bool) {}
bool EntityBullet::tanShe() {
    return false;
}
void EntityBullet::attackRole(EntityRole*) {}
void EntityBullet::updateCycleAtk(float) {}
void EntityBullet::onTriggerEnter(plat::Collider2D&) {}
void EntityBullet::onTriggerExit(plat::Collider2D&) {}
void EntityBullet::setTarget(EntityRole*) {}
void EntityBullet::setTarget(plat::Vec2) {}
void EntityBullet::resetDirection(plat::Vec2 dir) {
    direction = dir;
}
void EntityBullet::updateMove(float) {}
void EntityBullet::updateRay(float) {}
void EntityBullet::updateFlyMove(float) {}
void EntityBullet::updateFlyToTarget(float) {}
void EntityBullet::updateFlyToPos(float) {}
void EntityBullet::alignRotation() {}
void EntityBullet::dead() {
    isDead = true;
    setAutoRemove(true);
}
float EntityBullet::getMoveSpeed() const {
    return 0;
}
void EntityBullet::moveDirection(float) {}
void EntityBullet::updateLifeTime(float) {}
void EntityBullet::resetCollider() {}
void EntityBullet::registerPlainBullet() {}
void EntityBullet::faceAlong(plat::Vec2) {}
void EntityBullet::turnToward(plat::Vec2, float) {}
