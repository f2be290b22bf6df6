#include "battle/EntityDropItem.h"

void EntityDropItem::init() {
    EntityBase::init();
}
void EntityDropItem::reuse() {
    EntityBase::reuse();
}
void EntityDropItem::unuse() {
    EntityBase::unuse();
}
void EntityDropItem::OnEntityLoaded() {}
void EntityDropItem::start() {}
void EntityDropItem::gotoHero() {}
void EntityDropItem::dead() {}
bool EntityDropItem::isBox() const {
    return type >= EntityDropType::Box1 && type <= EntityDropType::Skill;
}
