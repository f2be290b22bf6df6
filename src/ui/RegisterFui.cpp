#include "ui/RegisterFui.h"

#include "platform/ui/Package.h"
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
