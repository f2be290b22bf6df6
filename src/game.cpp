// The game library: its entry point for the app.
#include "game.h"

#include "core/Main.h"

void bootGame(plat::Engine&) { Main::boot(); }
