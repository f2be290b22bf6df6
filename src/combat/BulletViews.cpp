#include "combat/BulletViews.h"

void registerBulletViews() {}
void resetBulletViewState() {}
