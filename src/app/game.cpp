// The game library: its entry point for the app.
#include "app/game.h"

#include "app/Main.h"
#include "battle/BattleComponents.h"

void bootGame(plat::Engine&) {
    registerBattleComponents();
    Main::boot();
}
