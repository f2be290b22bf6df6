#include "combat/WeaponKinds.h"

void registerVolleyWeapons() {}
void registerVolleyWeaponViews() {}
void resetVolleyWeaponState() {}
