// Damage modifiers of a shooter, the damage tag bits and a shooter's damage stats.
#pragma once

#include <cstdint>
#include <vector>

#include "core/SkillStruct.h"
#include "core/ValueFloat.h"

// Steps applied to a bullet's base damage, filtered by damage type, in the order added.
class DamageCalculator {
  public:
    struct Opt {
        SkillStruct::ParamFun fun;
        SkillStruct::DamageType damageType;
        float value;
    };

    void addFun(SkillStruct::ParamFun fun, SkillStruct::DamageType type, float value);
    // Runs every step of this type or of all damage types over the base; a divide by 0 is logged
    // and skipped.
    float getDamage(SkillStruct::DamageType type, float baseValue) const;

    std::vector<Opt> optList;
};

// Bits of a shooter's damage tag.
struct DamageTag {
    static constexpr int32_t ChuanCi = 1; // pierces shields that resist piercing
};

struct DataDamage {
    ValueFloat atkNormal;
    ValueFloat atkCritRate;
    ValueFloat atkCritDamageRate;
    ValueFloat secKillRate;
    ValueFloat atkAttr1;
    ValueFloat atkAttr1DamageRate;
    ValueFloat atkAttr2;
    ValueFloat atkAttr2DamageRate;
    ValueFloat atkAttr3;
    ValueFloat atkAttr3DamageRate;
    bool isCrit = false;
    float damageNormal = 0;

    // Clears the ten stats; isCrit and damageNormal keep.
    void reset();
    float damageCrit() const { return atkNormal.value() * atkCritDamageRate.value(); }
};
