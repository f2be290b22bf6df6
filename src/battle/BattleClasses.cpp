#include "battle/BattleClasses.h"

#include "battle/EntityCycle.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/MonsterCreater.h"
#include "combat/Monster.h"

void registerBattleClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    EntityBullet::registerPlainBullet();
    EntityWater::registerKinds();
    Hero::registerClass();
    MonsterCreater::registerClasses();
    Monster::registerClasses();
}
