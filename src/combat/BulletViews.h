// The bullet view components that run on their own: fades, spins, strikes, meteors, lightning,
// laser, holy water, the wheel and the blade swing.
#pragma once

void registerBulletViews();
// Class-wide state of the views back to its start (between two battles in one process).
void resetBulletViewState();
