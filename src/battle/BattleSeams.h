// The neutral bodies of the battle's calls into classes that are not built yet.
#pragma once

namespace BattleSeams {
// A new battle: the per-frame calls log and record once more.
void newBattle();
} // namespace BattleSeams
