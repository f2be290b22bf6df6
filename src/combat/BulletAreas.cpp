#include "combat/BulletAreas.h"

void BulletDianJu::resetDianJu(int) {}

void registerAreaBullets() {}
void registerAreaViews() {}
