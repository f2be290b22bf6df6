#include "combat/EntityShooter.h"

#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"

EntityShooter::EntityShooter() = default;
EntityShooter::~EntityShooter() = default;
void EntityShooter::Update(float dt) {
    EntityBase::Update(dt);
}
void EntityShooter::reuse() {
    EntityBase::reuse();
}
void EntityShooter::unuse() {
    EntityBase::unuse();
}
void EntityShooter::dispose() {
    EntityBase::dispose();
}
void EntityShooter::shot() {}
void EntityShooter::shotTarget() {}
void EntityShooter::shotNoTarget() {}
bool EntityShooter::getShotDir(plat::Vec2& dir) {
    dir = {1, 0};
    return true;
}
int EntityShooter::getBulletCount() const {
    return 0;
}
float EntityShooter::getShotDelta() const {
    return 0;
}
float EntityShooter::getShotPercent() const {
    return 0;
}
float EntityShooter::getTotalTime() const {
    return 0;
}
void EntityShooter::updateBulletList(float) {}
void EntityShooter::onBulletCreate(const BulletInfo&, EntityBullet*) {}
float EntityShooter::getBulletDamage(const std::string&) {
    return 0;
}
void EntityShooter::updateAllBulletDamage() {}
std::unique_ptr<BulletInfo> EntityShooter::takeInfo() {
    return std::make_unique<BulletInfo>();
}
void EntityShooter::putInfo(std::unique_ptr<BulletInfo>) {}
EntityBullet* EntityShooter::createTemplateBullet() {
    return nullptr;
}
plat::Transform* EntityShooter::attackerShotPoint() const {
    return nullptr;
}
