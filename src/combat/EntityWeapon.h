// A weapon a role carries: a shooter made from a weapon row, whose bullets come from one template
// row and whose damage includes the permanent weapon upgrade.
#pragma once

#include <functional>
#include <string>

#include "combat/EntityShooter.h"

namespace db_d {
struct weapon_db;
}

struct WeaponClassId {
    static constexpr int Normal = 0, FuTou = 1, FuTouSuper = 2, BianZi = 3, MoFa = 4, ShengShui = 5,
                         ShengShuiSuper = 6, ShengJing = 7, ShanDian = 8, GeZi = 9, GeZiSuper = 10,
                         FeiDao = 11, DianQiuSuper = 12, FuWenZhuiZong = 13, DianQIu = 14, MonBoom = 15,
                         JianZhen = 16, FeiJian = 17, YunShi = 18, HuoLong = 19, DianJu = 20, DaoGuang = 21;
};

class EntityWeapon : public EntityShooter {
  public:
    // The weapon kinds by class id: each makes a weapon of its kind from the pool "weapon" under
    // the weapon id. Filled once per process; ids without a kind make the plain weapon.
    using WeaponCreaterFun = std::function<EntityWeapon*(const std::string& weaponId)>;
    static constexpr int kWeaponSlots = 22;
    static void registerWeaponClass(int classId, WeaponCreaterFun fn);
    static bool hasWeaponClass(int classId);
    // A weapon of the row's kind (plain for an empty slot or an unknown class id).
    static EntityWeapon* create(int classId, const std::string& weaponId);

    std::string weaponId;
    const db_d::weapon_db* weaponDb = nullptr;

    void init() override;
    void reuse() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoaded() override;
    void Update(float dt) override;

    void resetWeapon();
    // Base attacks of a bullet id and of every bullet it can spawn; a cycle is logged once.
    void resetBulletBaseAtk(const std::string& bulletId);
    virtual const std::string& getId() const { return weaponId; }
    virtual void onWeaponUp() { ++currentUpFlag; }
    // Shots need a template: a row without bullet id never fires.
    bool canFire() const { return bulletTemplateData != nullptr && !bulletTemplateData->bulletId.empty(); }
};
