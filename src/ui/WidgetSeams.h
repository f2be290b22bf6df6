// Puts the HUD widgets, toasts, item pop-ups, flying icons and numbers behind the seam entries
// that their callers use.
#pragma once

namespace WidgetSeams {
void fill();
}
