// The game library: its entry point for the app.
#include "app/game.h"

#include "app/Main.h"
#include "battle/BattleClasses.h"
#include "battle/BattleComponents.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
#include "sdk/KVStatisManager.h"
#include "services/NativeBridge.h"

#include <memory>
#include <ostream>
#include <sstream>

// bootGame runs this check again to get the text. A flag without a FILE passes with 0 and leaves
// configText as it was.
int checkSdkRuntimeFlag(const plat::EngineConfig& config, std::ostream& err, std::optional<std::string>* configText) {
    if (!config.hasExtra("--sdk-runtime")) return 0;
    if (!config.sdkStandin.empty()) {
        err << "nightwave: --sdk-runtime and --sdk-standin cannot be used together\n";
        return 2;
    }
    std::optional<std::string> file = config.extra("--sdk-runtime");
    if (!file) return 0;
    std::optional<std::string> text = plat::FileSys::readAllText(plat::FileSys::fromUtf8(*file));
    if (!text) {
        err << "nightwave: --sdk-runtime: cannot read " << *file << "\n";
        return 2;
    }
    std::string why;
    // Parsing only proves that the file holds a JSON object; what is handed on is the raw text.
    std::optional<plat::Json> json = plat::readOutsideJson(*text, why);
    if (!json || !json->is_object()) {
        err << "nightwave: --sdk-runtime: " << *file << " is not a JSON object" << (why.empty() ? "" : ": ") << why
            << "\n";
        return 2;
    }
    // Moved out last, so a failed check never changes the caller's value.
    if (configText) *configText = std::move(*text);
    return 0;
}

void bootGame(plat::Engine& engine) {
    if (engine.config().hasExtra("--sdk-runtime")) {
        std::optional<std::string> text;
        std::ostringstream err;
        // A failure at this point is logged, and the boot goes on without binding the runtime.
        if (checkSdkRuntimeFlag(engine.config(), err, &text) != 0) {
            plat::Log::error("{}", err.str());
        } else {
            // The override is in place before the bridge is made; without a FILE none is set.
            if (text) engine.builtins().setOverride("cConfig", *text);
            KVSDK::KVSdkMiddleware::bind(std::make_unique<KVSDK::Reflecter::NativeBridge>());
            plat::Log::info("SDK: the in-engine runtime is bound");
        }
    }
    // The component and class tables are filled before Main::boot starts anything that may look
    // into them.
    registerBattleComponents();
    registerBattleClasses();
    KVSDK::KVStatisManager::fillSeams();
    Main::boot();
}
