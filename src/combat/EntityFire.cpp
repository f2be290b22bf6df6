/*
 * Turns the monster class into a standing fire: its update goes straight to the base entity step,
 * any hit kills it whatever the damage, and entering the dead state plays the clip and drops the
 * loot.
 */
#include "combat/EntityFire.h"

#include "battle/SpriteSheetPlayer.h"
#include "combat/Movers.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/render/SpriteRenderer.h"

void EntityFire::registerClass() {
    Seams::fill([] {
        Seams::battle.EntityFire = [](const std::string& fireId) -> IBattleMonster* { return make(fireId); };
    });
}

EntityFire* EntityFire::make(const std::string& fireId) {
    // The row lookup logs a missing row.
    if (!db::get_role_db(fireId)) return nullptr;
    return PoolManager::Inst().get<EntityFire>(PoolId::Monster, fireId);
}

void EntityFire::init() {
    Monster::init();
    setMoveType(MonsterMoveType::None);
}

void EntityFire::Update(float dt) {
    if (loadFailed()) {
        setAutoRemove(true);
        return;
    }
    // Only its state machine and sorting.
    EntityBase::Update(dt);
}

void EntityFire::updateSortOrder() {
    if (!bUpdateOrder) return;
    SpriteSheetPlayer* p = animPlayer.get();
    plat::SpriteRenderer* r = p ? p->render.get() : nullptr;
    if (!r) return;
    r->sortingOrder = kSortingOrder;
    // Cleared only after a renderer took the order, so until then later calls try again.
    bUpdateOrder = false;
}

float EntityFire::hurt(float, int32_t) {
    dead();
    // With 0 returned, the attacking shooter gains neither damage total nor healing by rate from a
    // fire.
    return 0;
}

void EntityFire::addRepel(plat::Vec2, bool) {}

void EntityFire::updateAlive(float) {}

void EntityFire::enterDead(const std::any&) {
    leftDeadTime = 0;
    playAnim("dead", false);
    dropItem();
}
