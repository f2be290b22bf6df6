// The asset keys the game screens name in code, one list per screen group; the content check
// makes sure each one ships.
#pragma once

#include <array>
#include <string_view>

namespace ScreenAssets {

// In-run shops, bonus box, tap challenge, reward and unlock notices, recipes: their layouts and
// the unlock notice's default picture.
inline constexpr std::array<std::string_view, 8> kShopAssets = {
    "ui://main/Panel_shop",         "ui://main/Panel_shop_juese",        "ui://main/Panel_gamebox",
    "ui://channel/Panel_guanxingdianji", "ui://main/Panel_gongxihuode", "ui://main/Panel_gongxijiesuo",
    "ui://main/Panel_miji",         "ui://main/sh_unlock",
};

// Revive, game over, result and pause.
inline constexpr std::array<std::string_view, 1> kRunEndAssets = {
    "Assets/Game/sound/QJ_GameOver_v02-01.ogg",
};

// Main menu group: the packages the title settings and the lucky wheel load when they open.
inline constexpr std::array<std::string_view, 2> kMenuAssets = {
    "Assets/Game/fgui/PanelSetting/PanelSetting_fui.bytes",
    "Assets/Game/fgui/turntable/turntable_fui.bytes",
};

// Level-up choice and chest.
inline constexpr const char* kLevelUpSound = "QJ_LevelUp_v02-02.ogg"; // under "Assets/Game/sound/"
inline constexpr const char* kBoxEffect1 = "Assets/Game/res/prefab/BoxEffect1.prefab";
inline constexpr const char* kBoxEffect2 = "Assets/Game/res/prefab/BoxEffect2.prefab";
inline constexpr const char* kBoxEffect3 = "Assets/Game/res/prefab/BoxEffect3.prefab";
inline constexpr std::array<std::string_view, 5> kLevelUpAssets = {
    "Assets/Game/sound/QJ_LevelUp_v02-02.ogg", kBoxEffect1, kBoxEffect2, kBoxEffect3,
    "Assets/Game/res/prefab/BoxEffect.controller"};

} // namespace ScreenAssets
