// Registers the game's widget classes with the toolkit's object factory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class TtfFont;
}

class RegisterFui {
  public:
    static void registerClass();
    // The urls registered by registerClass, in order.
    static const std::vector<std::string>& registeredUrls();
    // Registers an interface font under its name (and as the default), with the Chinese face
    // as its glyph fallback. False without a font.
    static bool registerFont(const std::string& name, std::shared_ptr<plat::TtfFont> font);
    // The interface font as the boot registers it: the font asset's bytes decoded and registered
    // as UI_FONT (the default) with the Chinese fallback. False when the bytes are no font.
    static bool registerUiFont(const std::vector<uint8_t>& ttf);
    // The same from the packed bundles in a folder, for tools that run without the boot.
    static bool registerUiFontFromBundles(const std::filesystem::path& bundleDir);
    static constexpr const char* UI_FONT = "arial_btg";
    static constexpr const char* UI_FONT_KEY = "Assets/Game/fgui/font/arial_btg.ttf";
    static constexpr const char* CHINESE_FALLBACK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};
