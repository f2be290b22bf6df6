// The blade flashes, the beam and the pentagrams.
#pragma once

#include "combat/EntityBullet.h"

void registerBladeBullets();
// The full-animation component the evolved blade drives.
void registerBladeViews();
