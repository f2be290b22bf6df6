// Registers the game's widget classes with the toolkit's object factory.
#pragma once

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
    static constexpr const char* CHINESE_FALLBACK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};
