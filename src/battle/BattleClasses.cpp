/*
 * Runs the registrations of the battle classes once, and separately resets the state that weapons,
 * bullets and views share between battles.
 */
#include "battle/BattleClasses.h"

#include "battle/EntityCycle.h"
#include "battle/EntityTower.h"
#include "battle/Hero.h"
#include "combat/BulletAreas.h"
#include "combat/BulletBlades.h"
#include "combat/BulletPartReport.h"
#include "combat/BulletProjectiles.h"
#include "combat/BulletViews.h"
#include "combat/EntityBullet.h"
#include "combat/Monster.h"
#include "combat/MonsterCreater.h"
#include "combat/WeaponCompanions.h"
#include "combat/WeaponKinds.h"
#include "ui/JoyStick.h"

void registerBattleClasses() {
    static bool done = false;
    if (done) return;
    // Set before the registrations run, so a second call, even a nested one, returns at once.
    done = true;
    EntityBullet::registerPlainBullet();
    EntityWater::registerKinds();
    Hero::registerClass();
    JoyStick::fillSeam();
    EntityTower::registerClasses();
    Monster::registerClasses();
    MonsterCreater::registerClasses();
    registerVolleyWeapons();
    registerCompanionWeapons();
    registerProjectileBullets();
    registerAreaBullets();
    registerBladeBullets();
}

// Has no once-only guard, because the shared state must be cleared again for each further battle.
void resetBattleClassState() {
    resetVolleyWeaponState();
    resetCompanionWeaponState();
    resetProjectileBulletState();
    resetBulletViewState();
    BulletPartReport::reset();
}
