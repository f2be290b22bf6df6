// Nightwave: parses the command line and starts the app.
#include <cstdio>
#include <variant>

#include "game.h"
#include "platform/core/App.h"
#include "platform/sys/EngineConfig.h"

int main(int argc, char** argv) {
    auto parsed = plat::parseCommandLine(argc, argv);
    if (auto* err = std::get_if<plat::CommandLineError>(&parsed)) {
        std::fprintf(stderr, "nightwave: %s\n", err->message.c_str());
        return plat::kExitBadFlags;
    }
    plat::EngineConfig config = std::get<plat::EngineConfig>(parsed);
    if (config.help) {
        std::fputs(plat::helpText("nightwave").c_str(), stdout);
        return 0;
    }
    plat::App app(config);
    return app.run(bootGame);
}
