#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"

void GameManager::addExp(float) {}
void GameManager::tryLevelUp() {}
bool GameManager::enoughExp(float) const {
    return false;
}
bool GameManager::costExp(float) {
    return false;
}
void GameManager::addItem(const std::string&, int) {}
bool GameManager::costItem(const std::string&, int) {
    return false;
}
int GameManager::getItemCount(const std::string&) const {
    return 0;
}
bool GameManager::enoughItem(const std::string&, int) const {
    return false;
}
bool GameManager::enoughLvup(const db_d::building_up_db*, bool) const {
    return false;
}
bool GameManager::costLvup(const db_d::building_up_db*) {
    return false;
}
void GameManager::addWater(const std::string&) {}
void GameManager::updateWater(float) {}
EntityDropItem* GameManager::createItem(EntityDropType, float, const std::string&) {
    return nullptr;
}
void GameManager::pickupAllItem() {}
void GameManager::clearAllVisibleExp() {}
void GameManager::getAllVisibleExp() {}
void GameManager::refreshMapDropItem() {}
void GameManager::createMapObject() {}
void GameManager::rollLootFire(float) {}
void GameManager::updateItemChange(float) {}
