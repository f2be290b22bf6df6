// The bullet kinds that fly a path of their own: axe, holy-water pool, crosses, pigeon, bone, rune
// and fire dragon.
#pragma once

#include "combat/EntityBullet.h"

// The pigeon: it curves out sideways to its point and strikes on arrival.
class BulletGeZi : public EntityBullet {
  public:
    // The side the next pigeon curves out to; shared by all pigeons.
    static bool bRight;
};

void registerProjectileBullets();
// The after-image component of the evolved cross.
void registerProjectileViews();
void resetProjectileBulletState();
