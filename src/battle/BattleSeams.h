// The neutral bodies of the battle's calls into classes that are not built yet.
#pragma once

#include <string>

class IBattleHero;
namespace db_d {
struct exp_db;
} // namespace db_d

namespace BattleSeams {
// A new battle: the per-frame calls log and record once more.
void newBattle();
// The hero entry still holds its neutral body (no hero class has filled it).
bool heroEntryEmpty();
} // namespace BattleSeams
