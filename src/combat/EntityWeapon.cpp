#include "combat/EntityWeapon.h"

void EntityWeapon::registerWeaponClass(int, WeaponCreaterFun) {}
EntityWeapon* EntityWeapon::create(int, const std::string&) {
    return nullptr;
}
void EntityWeapon::init() {
    EntityShooter::init();
}
void EntityWeapon::reuse() {
    EntityShooter::reuse();
}
void EntityWeapon::unuse() {
    EntityShooter::unuse();
}
void EntityWeapon::dispose() {
    EntityShooter::dispose();
}
void EntityWeapon::OnEntityLoaded() {}
void EntityWeapon::resetWeapon() {}
void EntityWeapon::resetBulletBaseAtk(const std::string&) {}
