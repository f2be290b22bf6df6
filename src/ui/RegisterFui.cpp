#include "ui/RegisterFui.h"

#include "platform/render/Font.h"
#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "platform/ui/Text.h"
#include "ui/CustomComponent.h"

namespace {
std::vector<std::string> g_urls;

template <class T>
void reg(const std::string& url) {
    plat::ui::Factory::registerClass<T>(url);
    g_urls.push_back(url);
}
} // namespace

void RegisterFui::registerClass() {
    g_urls.clear();
    // Widget classes come with the screens that host them; each adds its line here.
}

const std::vector<std::string>& RegisterFui::registeredUrls() { return g_urls; }

bool RegisterFui::registerFont(const std::string& name, std::shared_ptr<plat::TtfFont> font) {
    if (!font) {
        plat::Log::warn("RegisterFui.registerFont: no font for " + name);
        return false;
    }
    if (auto cjk = plat::TtfFont::open("wqy-microhei", CHINESE_FALLBACK))
        font->setFallback(cjk);
    else
        plat::Log::warn(std::string("RegisterFui.registerFont: no Chinese font at ") + CHINESE_FALLBACK);
    plat::ui::FontManager::registerFont(name, std::static_pointer_cast<plat::Font>(font));
    plat::ui::FontManager::setDefaultFont(name);
    return true;
}
