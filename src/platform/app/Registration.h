// Registers the engine's own component types with the template registry (once per process).
#pragma once

namespace plat {
void registerEngineComponents();
}
