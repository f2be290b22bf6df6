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
};
