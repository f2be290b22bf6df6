// Puts the battle's entity classes in the director's tables: the hero, the plain bullet, the potion
// kinds, the monsters, the loot fire and the spawners. Once per process (the seam entries are
// filled again after every seam reset).
#pragma once

void registerBattleClasses();
