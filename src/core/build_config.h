#pragma once
// Build constants.
#include <string>

struct build_config {
    // Scheme and host of the resource server; a setting of the asset-bundle manager's build.
    static inline std::string server = "http://127.0.0.1:8407";
    // Base URL of the remote asset bundles.
    static std::string url_path() { return server + "/h5_games_res/game407/android/StreamingAssets/"; }
    static constexpr const char* GAME_ID = "game407";
    // The game's own debug switch: off unless something sets it (never the compiler's build type).
    static inline bool DEBUG_MODE = false;
};
