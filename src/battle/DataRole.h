// The combat numbers of a role.
#pragma once

#include "core/ValueIterators.h"

// Plain values without checks or clamping: allHealRate and roleScale start at 1 and critDamage at
// 2, while the other numbers start from 0.
class DataRole {
  public:
    float maxHp = 0;
    bool bShield = false;
    float shieldValue = 0;
    float shieldCd = 0;
    float stayHealValue = 0;
    float perSecHealValue = 0;
    float durationHealValue = 0;
    float durationHealTime = 0;
    float allHealRate = 1;
    ValueIterators jianShangValue{0};
    float killRate = 0;
    float critRate = 0;
    float critDamage = 2;
    float roleScale = 1;
    float pickRange = 0;
};
