// The neutral bodies of the battle's calls into classes that are not built yet.
#pragma once

#include <string>

class IBattleHero;

namespace BattleSeams {
// A new battle: the per-frame calls log and record once more.
void newBattle();
// The hero entry still holds its neutral body (no hero class has filled it).
bool heroEntryEmpty();
// Experience needed at `level` on the map row's curve of exp_db; -1 past the last row.
float expValue(int level);
} // namespace BattleSeams
