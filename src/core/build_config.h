#pragma once
// Build constants.
#include <string>

struct build_config {
    // Base URL of the remote asset bundles: the asset-bundle manager's resource-server setting
    // followed by its server path.
    static std::string url_path();
    static constexpr const char* GAME_ID = "game407";
    // The game's own debug switch: off unless something sets it (never the compiler's build type).
    static inline bool DEBUG_MODE = false;

    // The SDK runtime's built-in service addresses, used when its configuration names none ("" when
    // the build sets none), and the time-out of its HTTP requests in seconds. Build settings.
    static std::string sdkTesselUrl();
    static std::string sdkQuorvaneUrl();
    static std::string sdkCdkUrl();
    static int sdkHttpTimeout();
};
