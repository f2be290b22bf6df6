/*
 * Timed effects that count down in ticks: buffs that sit on a role and potions that act on the
 * hero. EntityCycle runs the clock: start fills it, updateTick calls onTick as an interval ends,
 * and onStop follows the last tick. Subclasses make their change in onStart and take it back in
 * onStop, so the two have to stay matched. Buffs also show a view and mark a bit on their role,
 * while potions are registered by kind with GameManager and set a chain value or a flag on the
 * hero.
 */
#include "battle/EntityCycle.h"

#include <algorithm>

#include "battle/DataRole.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "combat/Movers.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"

namespace {

// Mass of a frozen role, so that nothing pushes it.
constexpr float kFrozenMass = 100000;
// Part of the current hit points a shrink takes when it starts.
constexpr float kSmallHurtRate = 0.4f;

// The renderer a sprite-sheet player draws on: its own target, else the object's renderer.
plat::SpriteRenderer* rendererOf(SpriteSheetPlayer* player) {
    if (!player) return nullptr;
    if (plat::SpriteRenderer* r = player->render.get()) return r;
    return player->object().getComponent<plat::SpriteRenderer>();
}

void setMoveScale(EntityRole* role, int id, float value) {
    if (role && role->mover) role->mover->setMoveScale(id, value);
}

void setRoleColor(EntityRole* role, const plat::Color& color) {
    if (!role) return;
    if (plat::SpriteRenderer* r = rendererOf(role->animPlayer.get())) r->color = color;
}

bool isImmune(const EntityRole* role) {
    return role && role->roleDb && role->roleDb->bImmunity;
}

// The director's hero, when it is a real one.
Hero* currentHero() {
    if (!GameManager::Inst) return nullptr;
    return dynamic_cast<Hero*>(GameManager::Inst->hero);
}

} // namespace

// ---- EntityCycle --------------------------------------------------------------------------

void EntityCycle::start() {
    // Starting a running cycle refills the tick count but leaves the current interval alone: with
    // lifeCount 3 and one tick left there are three again, and onStart is not repeated.
    leftLifeCount = lifeCount;
    if (isStart) return;
    isStart = true;
    leftDeltaTime = deltaTime;
    onStart();
}

// onStop runs even if the cycle was not started, so overrides must cope without a matching
// onStart.
void EntityCycle::stop() {
    isStart = false;
    leftLifeCount = 0;
    onStop();
}

// The part of the current interval that is left, falling from 1 to 0; an interval of 0 gives 0
// instead of a division by zero.
float EntityCycle::percent() const {
    if (!(deltaTime > 0)) return 0;
    return std::clamp(leftDeltaTime / deltaTime, 0.0f, 1.0f);
}

// One call ends at most one tick and drops the overshoot: with deltaTime 1, a dt of 2.5 gives one
// tick and the next interval is a full 1.
void EntityCycle::updateTick(float dt) {
    if (leftLifeCount <= 0) return;
    leftDeltaTime -= dt;
    onUpdate(dt);
    if (leftDeltaTime > 0) return;
    leftLifeCount -= 1;
    leftDeltaTime = deltaTime;
    // Taken before the callback because onTick may refill the count. With lifeCount 3 and no
    // refill, the calls get false, false, true.
    const bool last = leftLifeCount <= 0;
    if (onTick) onTick(last);
    // The tick may have refilled the cycle or stopped it already (the role was pooled).
    if (leftLifeCount <= 0 && isStart) {
        isStart = false;
        leftLifeCount = 0;
        onStop();
    }
}

// ---- EntityBuff ---------------------------------------------------------------------------

EntityBuff::EntityBuff(plat::SceneObject* viewObj, EntityRole* r) : role(r) {
    // The callback holds `this`, so the object must stay at its address; a copy's onTick would
    // still point at the old one.
    onTick = [this](bool finished) { _onTick(finished); };
    bindView(viewObj);
}

// The view stays hidden until onStart shows it. A null object leaves the present binding alone.
void EntityBuff::bindView(plat::SceneObject* viewObj) {
    if (!viewObj) return;
    viewObject = viewObj->ref();
    if (SpriteSheetPlayer* p = viewObj->getComponent<SpriteSheetPlayer>())
        view = p->refAs<SpriteSheetPlayer>();
    viewObj->setActive(false);
}

void EntityBuff::markRunning(bool running) {
    // A negative runningBit means the effect is not tracked on the role, and order is then left
    // alone too. Bit 3 sets and clears the mask 8.
    if (!role || runningBit < 0) return;
    if (!running) {
        role->runningBuffs &= ~(1 << runningBit);
        return;
    }
    role->runningBuffs |= 1 << runningBit;
    // The order an idle effect would have been given at the role's last tick.
    order = role->getRenderOrder() + orderOffset;
}

void EntityBuff::onStart() {
    if (lazyViewName) {
        // The lazy child is asked for once: the name is cleared even if nothing came back.
        // bindView hides what it binds, so the setActive below has to follow.
        if (role) bindView(role->buildLazyViewChild(lazyViewName));
        lazyViewName = nullptr;
    }
    if (plat::SceneObject* o = viewObject.get()) o->setActive(true);
    markRunning(true);
}

void EntityBuff::onStop() {
    if (plat::SceneObject* o = viewObject.get()) o->setActive(false);
    markRunning(false);
}

void EntityBuff::onUpdate(float) {
    plat::SpriteRenderer* r = rendererOf(view.get());
    if (!r) return;
    // Over a role drawn by its height, the effect is drawn by the same height.
    const plat::SpriteRenderer* host = role ? rendererOf(role->animPlayer.get()) : nullptr;
    if (host && host->ordersByHeight()) {
        r->followHeightOrder(*host, orderOffset);
        return;
    }
    // The effect may have followed a host by height earlier; that link is dropped before the fixed
    // order is written.
    r->clearHeightOrder();
    r->sortingOrder = order;
}

void EntityBuffFire::_onTick(bool) {
    if (!role) return;
    // Copied first, so the number shown matches the damage passed to hurt even if hurt changes the
    // role.
    const float damage = role->fireAtk;
    role->hurt(damage, 0);
    role->addHurtNum(false, damage);
}

void EntityBuffEle::onStart() {
    EntityBuff::onStart();
    setMoveScale(role, MoveScaleValueId::BuffFrozen, 0);
}

void EntityBuffEle::onStop() {
    EntityBuff::onStop();
    setMoveScale(role, MoveScaleValueId::BuffFrozen, 1);
}

void EntityBuffCold::onStart() {
    EntityBuff::onStart();
    setMoveScale(role, MoveScaleValueId::BuffCold, db::game_cnf::cold_buff_speed_rate);
}

void EntityBuffCold::onStop() {
    EntityBuff::onStop();
    // Starting a cold that is already running does not come through here, so renewing it keeps the
    // time gathered towards the freeze.
    coldTotalTime = 0;
    setMoveScale(role, MoveScaleValueId::BuffCold, 1);
}

void EntityBuffCold::_onTick(bool) {
    coldTotalTime += deltaTime;
    // With a deltaTime of 0.5 and a limit of 2, the fourth tick starts the freeze and the count
    // begins again.
    if (coldTotalTime < db::game_cnf::cold_buff_frozen_time) return;
    coldTotalTime = 0;
    if (role && role->frozenBuff) role->frozenBuff->start();
}

void EntityBuffFrozen::onStart() {
    // An immune role shows nothing, but the effect still runs its ticks out.
    if (isImmune(role)) return markRunning(true);
    EntityBuff::onStart();
    setMoveScale(role, MoveScaleValueId::BuffFrozen, 0);
    if (plat::Body2D* rb = role ? role->rigidBody.get() : nullptr) rb->setMass(kFrozenMass);
    setRoleColor(role, EntityRole::frozenColor);
}

void EntityBuffFrozen::onStop() {
    // For an immune role onStart changed nothing but the running bit, so just that is put back.
    if (isImmune(role)) return markRunning(false);
    EntityBuff::onStop();
    setMoveScale(role, MoveScaleValueId::BuffFrozen, 1);
    if (plat::Body2D* rb = role ? role->rigidBody.get() : nullptr) rb->setMass(role->originMass);
    if (role) setRoleColor(role, role->originColor);
}

EntityBuffSmall::EntityBuffSmall(plat::SceneObject* v, EntityRole* r) : EntityBuff(v, r) {
    // Shrinking starts from this scale and not from the present one, so repeated shrinks do not
    // multiply.
    baseScale = r ? r->bornScale() : 1.0f;
}

void EntityBuffSmall::onStart() {
    EntityBuff::onStart();
    if (!role) return;
    role->setBornScale(smallScale * baseScale);
    // Happens when the effect begins, not on a refill: 100 current hit points ask for 40 damage,
    // and 50 ask for 20.
    role->hurt(kSmallHurtRate * role->curHp(), 0);
}

void EntityBuffSmall::onStop() {
    EntityBuff::onStop();
    if (role) role->setBornScale(baseScale);
}

// ---- Potions ------------------------------------------------------------------------------

namespace {

// A potion of kind T for the water row `id`; null (logged) without a row.
template <class T, class... A> std::unique_ptr<IBattleWater> makeWater(const std::string& id, A... args) {
    // Checked here because the EntityWater constructor passes over a missing row without a word.
    if (!db::get_water_db(id)) {
        plat::Log::error("addWater: water_db has no row [{}]", id);
        return nullptr;
    }
    return std::make_unique<T>(id, args...);
}

ValueIterators& powerChain(Hero& h) {
    return h.powerValue;
}
ValueIterators& speedChain(Hero& h) {
    return h.moveSpeed;
}
ValueIterators& expChain(Hero& h) {
    return h.expValue;
}
// Reads through roleData, which setSlot checks before it calls a chain.
ValueIterators& jianShangChain(Hero& h) {
    return h.roleData->jianShangValue;
}
int powerSlot(const Hero&) {
    return PowerValueId::Water;
}
int speedSlot(const Hero&) {
    return SpeedValueId::Water;
}
int expSlot(const Hero&) {
    return ExpValueId::Water;
}
int jianShangSlot(const Hero&) {
    return JianShangValueId::Water;
}

} // namespace

EntityWater::EntityWater(const std::string& id) : waterId_(id) {
    if (const db_d::water_db* row = db::get_water_db(id)) {
        param = row->param;
        set(1, static_cast<float>(row->time));
    }
}

// Kinds 2 to 5 are one class, told apart by the chain they change and the slot in it. Both are
// passed as functions because the hero is looked up when the potion acts.
void EntityWater::registerKinds() {
    GameManager::registerWaterClass(
        "1", [](const std::string& id) { return makeWater<EntityWaterShowInvisible>(id); });
    GameManager::registerWaterClass("2", [](const std::string& id) {
        return makeWater<EntityWaterHeroProp>(id, &powerChain, &powerSlot);
    });
    GameManager::registerWaterClass("3", [](const std::string& id) {
        return makeWater<EntityWaterHeroProp>(id, &speedChain, &speedSlot);
    });
    GameManager::registerWaterClass(
        "4", [](const std::string& id) { return makeWater<EntityWaterHeroProp>(id, &expChain, &expSlot); });
    GameManager::registerWaterClass("5", [](const std::string& id) {
        return makeWater<EntityWaterHeroProp>(id, &jianShangChain, &jianShangSlot);
    });
}

// Writes the started potions onto the given hero, which need not be the one they began on. applyTo
// sets values instead of adding them, so a repeat does not build up.
void EntityWater::reapplyAll(Hero& hero) {
    if (!GameManager::Inst) return;
    for (auto& w : GameManager::Inst->waterList)
        if (auto* water = dynamic_cast<EntityWater*>(w.get()); water && water->isStart) water->applyTo(hero);
}

EntityWaterHeroProp::EntityWaterHeroProp(const std::string& id, Chain chain, Slot slot)
    : EntityWater(id), heroValue(chain), valueId(slot) {}

void EntityWaterHeroProp::setSlot(Hero& hero, float value) {
    if (!heroValue || !valueId || !hero.roleData) return;
    ValueIterators& chain = heroValue(hero);
    const int slot = valueId(hero);
    if (!chain.contains(slot)) {
        plat::Log::error("药水[{}]找不到属性槽:{}", waterId_, slot);
        return;
    }
    chain.set(slot, value);
    // Comparing addresses picks out the power chain, after whose change the weapon damage has to
    // be worked out again.
    if (&chain == &hero.powerValue) {
        hero.updateWeaponDamage();
        // The power towers' bonus is counted on the same chain; they refresh here once they exist.
        onPowerChanged(hero);
    }
}

// Without a hero nothing is written but the cycle runs on, and reapplyAll can hand the value over
// later.
void EntityWaterHeroProp::onStart() {
    if (Hero* h = currentHero()) setSlot(*h, param);
}

void EntityWaterHeroProp::onStop() {
    if (Hero* h = currentHero()) setSlot(*h, 0);
}

void EntityWaterHeroProp::applyTo(Hero& hero) {
    setSlot(hero, param);
}

void EntityWaterHeroProp::onPowerChanged(Hero&) {}

void EntityWaterShowInvisible::onStart() {
    if (Hero* h = currentHero()) h->setShowInvisible(true);
}

void EntityWaterShowInvisible::onStop() {
    if (Hero* h = currentHero()) h->setShowInvisible(false);
}

void EntityWaterShowInvisible::applyTo(Hero& hero) {
    hero.setShowInvisible(true);
}
