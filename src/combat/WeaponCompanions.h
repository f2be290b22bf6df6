// The weapon kinds with companions or persistent bullets: pigeons (9, 10), flying swords (17),
// fire dragons (19), the saw ring (20) and the blade (21).
#pragma once

void registerCompanionWeapons();
// Class-wide state of these kinds back to its start (between two battles in one process).
void resetCompanionWeaponState();
