// The volley weapon kinds (class ids 1 to 8, 11 to 16 and 18), the monster healer and the
// behaviour-less weapon view components.
#pragma once

// Puts every volley kind in the weapon class table (once per process).
void registerVolleyWeapons();
// The view components of the volley weapons' templates.
void registerVolleyWeaponViews();
// Class-wide state of the volley kinds back to its start (between two battles in one process).
void resetVolleyWeaponState();
