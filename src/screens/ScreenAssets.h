// Asset keys the game screens name in code, one list per screen group; the content check finds
// each one's file.
#pragma once

#include <array>
#include <string_view>

struct ScreenAssets {
    // Main menu group: the packages the title settings and the lucky wheel load when they open.
    static constexpr std::array<std::string_view, 2> kMenuAssets = {
        "Assets/Game/fgui/PanelSetting/PanelSetting_fui.bytes",
        "Assets/Game/fgui/turntable/turntable_fui.bytes",
    };
    // Revive, game over, result and pause.
    static constexpr std::array<std::string_view, 1> kRunEndAssets = {
        "Assets/Game/sound/QJ_GameOver_v02-01.ogg",
    };
};
