#include "combat/WeaponCompanions.h"

void registerCompanionWeapons() {}
void resetCompanionWeaponState() {}
