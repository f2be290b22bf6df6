// Puts the battle's entity classes in the director's tables: the hero, the plain bullet and the
// potion kinds. Once per process (the hero entry is filled again after every seam reset).
#pragma once

void registerBattleClasses();
