#include "combat/BulletBlades.h"

void registerBladeBullets() {}
void registerBladeViews() {}
