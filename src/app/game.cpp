// The game library: its entry point for the app.
#include "app/game.h"

#include "app/Main.h"
#include "battle/BattleClasses.h"
#include "battle/BattleComponents.h"
#include "sdk/KVStatisManager.h"

void bootGame(plat::Engine&) {
    registerBattleComponents();
    registerBattleClasses();
    KVSDK::KVStatisManager::fillSeams();
    Main::boot();
}
