// Nightwave: parses the command line and starts the app (or one of its tools).
#include <cstdio>
#include <iostream>
#include <variant>

#include "app/game.h"
#include "core/ContentCheck.h"
#include "platform/app/App.h"
#include "platform/assets/AssetService.h"
#include "platform/core/EngineConfig.h"
#include "platform/sys/HugePages.h"
#include "platform/ui/Preview.h"
#include "ui/RegisterFui.h"

int main(int argc, char** argv) {
    plat::preferHugePages(argv);
    // The three extra flags are registered before the command line is parsed, and the code below
    // looks them up by the same spelling, dashes included, so rename a flag in both places.
    plat::addExtraFlag({"--check-content", plat::ExtraFlag::Value::Optional, "DIR",
                        "check the content under DIR (an assets root holding Game/...) and exit"});
    plat::addExtraFlag({"--ui-preview", plat::ExtraFlag::Value::Required, "PKG/COMP",
                        "render one UI component headless (with --screenshot) and exit"});
    plat::addExtraFlag({"--sdk-runtime", plat::ExtraFlag::Value::Optional, "FILE",
                        "answer SDK calls with the in-engine SDK runtime (FILE: its configuration)"});
    auto parsed = plat::parseCommandLine(argc, argv);
    // The parse result holds either an error or a config. Returning here on an error is what lets
    // the std::get below succeed without throwing.
    if (auto* err = std::get_if<plat::CommandLineError>(&parsed)) {
        std::fprintf(stderr, "nightwave: %s\n", err->message.c_str());
        return plat::kExitBadFlags;
    }
    plat::EngineConfig config = std::get<plat::EngineConfig>(parsed);
    if (config.help) {
        std::fputs(plat::helpText("nightwave").c_str(), stdout);
        return 0;
    }
    if (config.hasExtra("--check-content")) {
        // The DIR value is optional, so a bare flag gives no value and the assets folder of the
        // source tree is used.
        std::string dir = config.extra("--check-content").value_or(NW_SOURCE_DIR "/assets");
        return runContentCheck(dir, std::cout);
    }
    // The preview, like the content check, returns before an App exists, so the game is never
    // booted for it.
    if (auto target = config.extra("--ui-preview")) {
        return plat::ui::runPreview(
            *target, config.screenshot, {}, plat::kDesignSize.width, plat::kDesignSize.height,
            [] { RegisterFui::registerUiFontFromBundles(plat::AssetService::defaultBundleDir()); });
    }
    // A nonzero code ends the process with that code before the app is constructed.
    if (int code = checkSdkRuntimeFlag(config, std::cerr); code != 0) return code;
    plat::App app(config);
    return app.run(bootGame);
}
