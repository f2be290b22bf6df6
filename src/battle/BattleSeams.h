// The neutral bodies of the battle's calls into classes that are not built yet.
#pragma once

#include <string>

class IBattleHero;
namespace db_d {
struct exp_db;
struct weapon_up_db;
} // namespace db_d

namespace BattleSeams {
// A new battle: the per-frame calls log and record once more.
void newBattle();
// The hero entry still holds its neutral body (no hero class has filled it).
bool heroEntryEmpty();
// The weapon's upgrade row at a level for a new player (-1 and 1 give the first row).
const db_d::weapon_up_db* weaponUpRow(const std::string& weaponId, int level);
} // namespace BattleSeams
