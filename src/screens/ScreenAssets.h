// Asset keys the game screens name in code, one list per screen group; the content check finds
// each one's file.
#pragma once

#include <array>
#include <string_view>

struct ScreenAssets {
    // Revive, game over, result and pause.
    static constexpr std::array<std::string_view, 1> kRunEndAssets = {
        "Assets/Game/sound/QJ_GameOver_v02-01.ogg",
    };
    // Level-up choice and chest.
    static constexpr const char* kLevelUpSound = "QJ_LevelUp_v02-02.ogg"; // under "Assets/Game/sound/"
    static constexpr const char* kBoxEffect1 = "Assets/Game/res/prefab/BoxEffect1.prefab";
    static constexpr const char* kBoxEffect2 = "Assets/Game/res/prefab/BoxEffect2.prefab";
    static constexpr const char* kBoxEffect3 = "Assets/Game/res/prefab/BoxEffect3.prefab";
    static constexpr std::array<std::string_view, 5> kLevelUpAssets = {
        "Assets/Game/sound/QJ_LevelUp_v02-02.ogg", kBoxEffect1, kBoxEffect2, kBoxEffect3,
        "Assets/Game/res/prefab/BoxEffect.controller"};
};
