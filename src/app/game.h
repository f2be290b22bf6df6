// Starts the game inside a running engine: the first engine scene's root object "Main".
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace plat {
class Engine;
struct EngineConfig;
} // namespace plat

// With --sdk-runtime the SDK runtime is bound before the boot (its FILE, when given, is the
// configuration text "cConfig").
void bootGame(plat::Engine& engine);

// The flag --sdk-runtime [FILE] checked before the start: 0 when the run may go on, otherwise the
// exit code (2) after a message on err. `configText` gets FILE's text when one is given.
int checkSdkRuntimeFlag(const plat::EngineConfig& config, std::ostream& err, std::optional<std::string>* configText = nullptr);
