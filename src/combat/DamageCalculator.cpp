/*
 * Runs a base damage through a list of modifier steps, each applied step working on the running
 * result, and resets a shooter's damage stats.
 */
#include "combat/DamageCalculator.h"

#include "platform/sys/Log.h"

using PF = SkillStruct::ParamFun;
using DT = SkillStruct::DamageType;

void DamageCalculator::addFun(PF fun, DT type, float value) {
    optList.push_back({fun, type, value});
}

// Order matters: base 10 with 加 5 then 乘 2 gives 30, the reverse 25. 替换 discards the running
// value, but later steps still change it.
float DamageCalculator::getDamage(DT type, float baseValue) const {
    float v = baseValue;
    for (const Opt& opt : optList) {
        if (opt.damageType != type && opt.damageType != DT::所有伤害) continue;
        switch (opt.fun) {
        case PF::加:
            v = v + opt.value;
            break;
        case PF::减:
            v = v - opt.value;
            break;
        case PF::乘:
            v = v * opt.value;
            break;
        case PF::除:
            if (opt.value == 0) {
                plat::Log::error("被除数不能为0");
            } else {
                v = v / opt.value;
            }
            break;
        case PF::替换:
            v = opt.value;
            break;
        default:
            break;
        }
    }
    return v;
}

void DataDamage::reset() {
    // Pointers let the loop reset the members themselves; a new stat must join this list to be
    // cleared.
    for (ValueFloat* f :
         {&atkNormal, &atkCritRate, &atkCritDamageRate, &secKillRate, &atkAttr1, &atkAttr1DamageRate,
          &atkAttr2, &atkAttr2DamageRate, &atkAttr3, &atkAttr3DamageRate})
        f->reset();
}
