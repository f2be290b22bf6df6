// The bullet kinds that do not simply fly: damage areas, the flame jets, orbiting books, the saw
// ring, the black hole, the blade flashes, the beam and the pentagram.
#pragma once

#include "combat/EntityBullet.h"

// A book orbiting its owner.
class BulletShengJing : public EntityBullet {
  public:
    float deg = 0; // orbit angle, degrees
};

// A book orbiting its owner that turns with its orbit.
class BulletShengJingRot : public EntityBullet {
  public:
    float deg = 0;
};

// A ring of saws around its owner.
class BulletDianJu : public EntityBullet {
  public:
    // Builds `count` saws on the ring.
    void resetDianJu(int count);
};

void registerAreaBullets();
// The view components the area kinds drive: saw ring, black hole and the full animation.
void registerAreaViews();
