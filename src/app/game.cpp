// The game library: its entry point for the app.
#include "app/game.h"

#include "app/Main.h"

void bootGame(plat::Engine&) { Main::boot(); }
