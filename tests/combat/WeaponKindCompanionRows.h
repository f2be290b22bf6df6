// The weapon class ids whose kinds the companion weapon tests cover.
#pragma once

#include <vector>

#include "combat/EntityWeapon.h"

inline const std::vector<int>& companionWeaponClassIds() {
    static const std::vector<int> ids{WeaponClassId::GeZi,    WeaponClassId::GeZiSuper,
                                      WeaponClassId::FeiJian, WeaponClassId::HuoLong,
                                      WeaponClassId::DianJu,  WeaponClassId::DaoGuang};
    return ids;
}
