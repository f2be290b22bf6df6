// Starts the game inside a running engine: the first engine scene's root object "Main".
#pragma once

namespace plat {
class Engine;
}

void bootGame(plat::Engine& engine);
