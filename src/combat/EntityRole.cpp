#include "combat/EntityRole.h"

#include "battle/DataRole.h"
#include "battle/EntityCycle.h"
#include "battle/EntitySkill.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "combat/Movers.h"

const plat::Color EntityRole::frozenColor{0, 0.52f, 0.82f, 1};
const plat::Color EntityRole::alpha0Color{1, 1, 1, 0};
const plat::Color EntityRole::critColor{1, 0.922f, 0.016f, 1};

EntityRole::EntityRole() = default;
EntityRole::~EntityRole() = default;
void EntityRole::init() {
    EntityShooter::init();
}
void EntityRole::reuse() {
    EntityShooter::reuse();
}
void EntityRole::unuse() {
    EntityShooter::unuse();
}
void EntityRole::dispose() {
    EntityShooter::dispose();
}
void EntityRole::OnEntityLoaded() {}
void EntityRole::Update(float dt) {
    EntityShooter::Update(dt);
}
void EntityRole::setCurHp(float value) {
    _curHp = value;
}
float EntityRole::leftHpPercent() const {
    return 0;
}
void EntityRole::fullHp(float) {}
void EntityRole::resetAtk() {}
void EntityRole::updateBuff(float) {}
int EntityRole::getRenderOrder() const {
    return 0;
}
BulletAttackBefore EntityRole::onHurtBefore(EntityBullet*) {
    return BulletAttackBefore::Success;
}
float EntityRole::hurt(float, int32_t) {
    return 0;
}
void EntityRole::attack(EntityRole*, EntityBullet*) {}
void EntityRole::addHurtNum(bool, float) {}
void EntityRole::dead() {
    isDead = true;
}
void EntityRole::revive(float) {
    isDead = false;
}
EntityWeapon* EntityRole::addWeapon(const std::string&) {
    return nullptr;
}
void EntityRole::removeWeapon(const std::string&) {}
void EntityRole::updateWeaponDamage() {}
EntitySkill* EntityRole::addSkill(const std::string&) {
    return nullptr;
}
int EntityRole::getSkillLevel(int) const {
    return 0;
}
bool EntityRole::containsSkill(const std::string&) const {
    return false;
}
plat::Transform* EntityRole::getShotPoint() {
    return shotPoint;
}
void EntityRole::addRepel(plat::Vec2, bool) {}
void EntityRole::findNearestEnemy(float, int, std::vector<EntityRole*>& list) {
    list.clear();
}
void EntityRole::addHurtEffect() {}
void EntityRole::updateHurt(float) {}
void EntityRole::addHuJiaEffect(plat::Vec2) {}
void EntityRole::updateHuJiaEffect(float) {}
bool EntityRole::draw(float) {
    return false;
}
void EntityRole::retire(EntityBase*) {}
void EntityRole::releaseRetired() {}
void EntityRole::stopBuffs() {}
