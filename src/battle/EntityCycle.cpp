#include "battle/EntityCycle.h"

#include "battle/Hero.h"
#include "combat/EntityRole.h"

void EntityCycle::start() {
    leftLifeCount = lifeCount;
    if (isStart) return;
    isStart = true;
    leftDeltaTime = deltaTime;
    onStart();
}
void EntityCycle::stop() {
    isStart = false;
    leftLifeCount = 0;
    onStop();
}
float EntityCycle::percent() const {
    return 0;
}
void EntityCycle::updateTick(float) {}

EntityBuff::EntityBuff(plat::SceneObject*, EntityRole* r) : role(r) {}
void EntityBuff::onStart() {}
void EntityBuff::onStop() {}
void EntityBuff::onUpdate(float) {}
void EntityBuffFire::_onTick(bool) {}
void EntityBuffEle::onStart() {}
void EntityBuffEle::onStop() {}
void EntityBuffCold::onStart() {}
void EntityBuffCold::onStop() {}
void EntityBuffCold::_onTick(bool) {}
void EntityBuffFrozen::onStart() {}
void EntityBuffFrozen::onStop() {}
EntityBuffSmall::EntityBuffSmall(plat::SceneObject* v, EntityRole* r) : EntityBuff(v, r) {}
void EntityBuffSmall::onStart() {}
void EntityBuffSmall::onStop() {}

EntityWater::EntityWater(const std::string& id) : waterId_(id) {}
void EntityWater::registerKinds() {}
EntityWaterHeroProp::EntityWaterHeroProp(const std::string& id, Chain chain, Slot slot)
    : EntityWater(id), heroValue(chain), valueId(slot) {}
void EntityWaterHeroProp::onStart() {}
void EntityWaterHeroProp::onStop() {}
void EntityWaterHeroProp::applyTo(Hero&) {}
void EntityWaterShowInvisible::onStart() {}
void EntityWaterShowInvisible::onStop() {}
