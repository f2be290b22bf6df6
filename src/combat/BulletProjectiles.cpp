#include "combat/BulletProjectiles.h"

bool BulletGeZi::bRight = true;

void registerProjectileBullets() {}
void registerProjectileViews() {}
void resetProjectileBulletState() { BulletGeZi::bRight = true; }
