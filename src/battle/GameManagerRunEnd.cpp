#include "battle/GameManager.h"

void GameManager::onFreeTime(bool) {}
void GameManager::onFreeTimeOver() {}
void GameManager::onDayTime(bool) {}
void GameManager::onDayNightOver() {}
void GameManager::killOneMonster(const db_d::role_db&, MonsterCreateFrom) {}
void GameManager::gameOver(bool) {}
void GameManager::staticMonsterKillCount() {}
void GameManager::commitGoal() {}
void GameManager::checkClearAll() {}
void GameManager::tryShowFinishAnim() {}
