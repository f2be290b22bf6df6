#include "battle/GameManager.h"

#include "battle/CameraController.h"
#include "battle/GameMap.h"
#include "core/TaskManager.h"

// Run parameters.
std::string GameManager::heroId;
std::string GameManager::weaponId;
std::string GameManager::_mapId;
const db_d::map_db* GameManager::mapDb = nullptr;
bool GameManager::isSuper = false;
float GameManager::coinAdd = 1, GameManager::moveSpeedAdd = 1, GameManager::monHpAdd = 1;
bool GameManager::isTaFangMode = false, GameManager::isPaTaMode = false;

// Battle clock, flags and tables.
GameManager* GameManager::Inst = nullptr;
bool GameManager::isStart = false;
int GameManager::pauseFlag = 0;
float GameManager::deltaTime = 0;
float GameManager::gameTime = 0;
float GameManager::debugMoreTime = 0;
float GameManager::leftAutoPickTime = 0;
bool GameManager::isTaFangStart = false;
bool GameManager::isInited = false;
std::set<EntityBase*> GameManager::allWeapon;
float GameManager::curExp = 0, GameManager::maxExp = 0;
int GameManager::curExpLevel = 1, GameManager::lastExpLevel = 1;
float GameManager::curDiamond = 0, GameManager::perSecDiamond = 0;
int GameManager::totalCoin = 0, GameManager::killCount = 0;
int GameManager::adRevieveCount = 2;
int GameManager::maxRevieveCount = 2;
float GameManager::savedExp = 0;
int GameManager::totalDropItemCount = 0;
int GameManager::totalMonsterCount = 0;
int GameManager::max_random_mon_count = 300;
bool GameManager::bItemDirty = false;

void GameManager::registerBulletClass(int, BulletCreaterFun) {}
void GameManager::registerMonsterClass(int, MonsterCreaterFun) {}
bool GameManager::hasMonsterClass(int) {
    return false;
}
void GameManager::setMapId(const std::string& id) {
    _mapId = id;
}
bool GameManager::bEffect() {
    return true;
}
void GameManager::setBEffect(bool) {}
bool GameManager::bJoyStick() {
    return true;
}
void GameManager::setBJoyStick(bool) {}
bool GameManager::bDamageNumber() {
    return true;
}
void GameManager::setBDamageNumber(bool) {}
bool GameManager::isFirstGame() {
    return true;
}
void GameManager::setIsFirstGame(bool) {}
void GameManager::initSetting() {}
bool GameManager::isFreeTime() {
    return false;
}
bool GameManager::hasTaFangGift() {
    return false;
}
bool GameManager::canRandomSuperWeapon() {
    return false;
}
void GameManager::create() {}
void GameManager::destroy() {}
void GameManager::pause(int) {}
void GameManager::resume(int) {}
void GameManager::resetStatics() {}
bool GameManager::isListenerValid() const {
    return false;
}
void GameManager::onAddPreLoadRes(TaskManager&) {}
void GameManager::startGame() {}
void GameManager::createRole(const std::string&) {}
void GameManager::updateMapRes() {}
void GameManager::shake(float, float, int) {}
void GameManager::takePhoto(std::function<void(std::shared_ptr<plat::Texture>)>) {}
void GameManager::onCreated() {}
void GameManager::onUpdate() {}
void GameManager::onDestroyed() {}
void GameManager::creationReset() {}
void GameManager::step() {}
void GameManager::tearDown() {}
void GameManager::createMap() {}
void GameManager::createMonsterCreater() {}
