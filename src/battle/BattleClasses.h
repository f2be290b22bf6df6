// Puts the battle's entity classes in the director's tables: the hero, the bullets, the weapons,
// the potion kinds, the monsters, the loot fire and the spawners. Once per process (the seam entries are
// filled again after every seam reset).
#pragma once

void registerBattleClasses();
// The state the weapon, bullet and view kinds share across battles, back to its start (a second
// battle in one process begins like the first).
void resetBattleClassState();
