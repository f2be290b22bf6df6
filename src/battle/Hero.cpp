#include "battle/Hero.h"

Hero* Hero::make(const std::string&) {
    return nullptr;
}
void Hero::registerClass() {}
void Hero::init() {
    EntityRole::init();
}
void Hero::reuse() {
    EntityRole::reuse();
}
void Hero::dispose() {
    EntityRole::dispose();
}
void Hero::LoadView(const std::string& path) {
    EntityRole::LoadView(path);
}
void Hero::OnEntityLoaded() {}
void Hero::Update(float dt) {
    EntityRole::Update(dt);
}
void Hero::fullHp(float p) {
    EntityRole::fullHp(p);
}
void Hero::heal(float) {}
void Hero::healByRate(float) {}
float Hero::hurt(float, int32_t) {
    return 0;
}
void Hero::hurtRealDamage(float) {}
void Hero::dead() {
    EntityRole::dead();
}
void Hero::revive(float p) {
    EntityRole::revive(p);
}
EntitySkill* Hero::addSkill(const std::string& id) {
    return EntityRole::addSkill(id);
}
void Hero::addExpSkill(int) {}
EntityWeapon* Hero::addWeapon(const std::string& id) {
    return EntityRole::addWeapon(id);
}
EntityWeapon* Hero::getWeapon(const std::string&) const {
    return nullptr;
}
EntityWeapon* Hero::getWeapon(int) const {
    return nullptr;
}
plat::Transform* Hero::getShotPoint() {
    return shotPoint;
}
void Hero::switchRole(const std::string&) {}
void Hero::setInWater(bool) {}
void Hero::costO2(float) {}
void Hero::addO2(float) {}
void Hero::setShowInvisible(bool v) {
    bShowInvisible = v;
}
void Hero::setShadowAlpha(float) {}
void Hero::initUpValue(int, float) {}
float Hero::pickRange() const {
    return 0;
}
MoveCtrl* Hero::heroMover() const {
    return nullptr;
}
void Hero::aliveStep(float) {}
void Hero::enterDead() {}
void Hero::updateShowInvisible(bool) {}

HeroData::HeroData(const std::string& heroId) {
    _viewless = true;
    poolKey = heroId;
}

std::string PropReader::toString(int) {
    return {};
}
std::string PropReader::getDesc(int) {
    return {};
}
std::string PropReader::getIcon(int) {
    return {};
}
std::string PropReader::getFromHero(int, const Hero&) {
    return {};
}
