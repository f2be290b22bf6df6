// Asset keys that the game screens name in code, one list per screen group; the content check
// makes sure each has its file.
#pragma once

#include <array>
#include <string_view>

namespace ScreenAssets {

// Level-up choice and chest.
inline constexpr const char* kLevelUpSound = "QJ_LevelUp_v02-02.ogg"; // under "Assets/Game/sound/"
inline constexpr const char* kBoxEffect1 = "Assets/Game/res/prefab/BoxEffect1.prefab";
inline constexpr const char* kBoxEffect2 = "Assets/Game/res/prefab/BoxEffect2.prefab";
inline constexpr const char* kBoxEffect3 = "Assets/Game/res/prefab/BoxEffect3.prefab";
inline constexpr std::array<std::string_view, 5> kLevelUpAssets = {
    "Assets/Game/sound/QJ_LevelUp_v02-02.ogg", kBoxEffect1, kBoxEffect2, kBoxEffect3,
    "Assets/Game/res/prefab/BoxEffect.controller"};

} // namespace ScreenAssets
