#include "battle/GameManager.h"

EntityBase* GameManager::createBullet(const std::string&, EntityBase*, const BulletData*, EntityBase*,
                                      BulletDataResetMode) {
    return nullptr;
}
EntityBase* GameManager::createBulletLink(const std::string&, EntityBase*, const BulletData*, EntityBase*,
                                          BulletDataResetMode) {
    return nullptr;
}
IBattleMonster* GameManager::newMonster(const std::string&) {
    return nullptr;
}
void GameManager::createMonster(const CreateItem&, MonsterCreateFrom) {}
void GameManager::createWaveMonster(const CreateItem&, MonsterCreateFrom) {}
IBattleMonster* GameManager::createBoss(const std::string&) {
    return nullptr;
}
void GameManager::addMonsterWave(const std::string&, EntityBase*) {}
void GameManager::findNearestMonster(plat::Vec2, float, int, std::vector<IBattleMonster*>& outList,
                                     const MonsterSet*) {
    outList.clear();
}
void GameManager::findNearestMonster(plat::Vec3, float, int, std::vector<IBattleMonster*>& outList,
                                     const IBattleMonster*) {
    outList.clear();
}
IBattleMonster* GameManager::findRndOneMonsterInMap(const MonsterSet*) {
    return nullptr;
}
void GameManager::removeAllMonster() {}
void GameManager::killAllVisibleMonster() {}
void GameManager::updateQuestMonster(float) {}
