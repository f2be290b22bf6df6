/*
 * Prepares the toolkit for the game's screens. registerClass ties widget urls to their C++ classes
 * and lets widgets and panels fill their seams; it has to run before layouts with those widgets
 * are built. The font functions form a chain, from finding the bytes in a bundle through decoding
 * to registration as the default font, and each returns false when its step yields nothing.
 */
#include "ui/RegisterFui.h"

#include "core/Seams.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/BundleManifest.h"
#include "platform/render/Font.h"
#include "platform/render/MediaDecoders.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "platform/ui/Text.h"
#include "screens/Panel_zhuejiemian.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_guanqia.h"
#include "screens/Panel_zanting.h"
#include "screens/Panel_zhuejiemian.h"
#include "ui/BattleRows.h"
#include "ui/CustomCoinBar.h"
#include "ui/CustomComponent.h"
#include "ui/CustomDamageNum.h"
#include "ui/CustomJoyStick.h"
#include "ui/CustomMapItem.h"
#include "ui/CustomRoleItem.h"
#include "ui/CustomSettingToggle.h"
#include "ui/Director.h"
#include "ui/HudWidgets.h"
#include "ui/PanelDialog.h"
#include "ui/PanelGame.h"
#include "ui/PanelItemGet.h"
#include "ui/WidgetSeams.h"
#include "screens/Panel_gamebox.h"
#include "screens/Panel_gongxihuode.h"
#include "screens/Panel_gongxijiesuo.h"
#include "screens/Panel_miji.h"
#include "screens/Panel_guanxingdianji.h"
#include "screens/Panel_shop.h"
#include "screens/Panel_shop_juese.h"
#include "screens/Panel_baoxiang.h"
#include "screens/Panel_shengji.h"

namespace {
// Filled by reg in the order of its calls, beside the factory's own table.
std::vector<std::string> g_urls;

// T is the class the factory creates for this url. Going through here and not straight to the
// factory is what makes the url appear in registeredUrls.
template <class T> void reg(const std::string& url) {
    plat::ui::Factory::registerClass<T>(url);
    g_urls.push_back(url);
}
} // namespace

void RegisterFui::registerClass() {
    // Without this, a second call would list each url twice.
    g_urls.clear();
    // Widget classes come with the screens that host them; each adds its line here.
    reg<CustomBtnBuildTower>(CustomBtnBuildTower::URL);
    reg<CustomAngelAnim>(CustomAngelAnim::URL);
    reg<CustomArrowItem>(CustomArrowItem::URL);
    reg<CustomCounterBar>(CustomCounterBar::URL);
    reg<CustomDamageNum>(CustomDamageNum::URL);
    reg<CustomDayNightTime>(CustomDayNightTime::URL);
    reg<CustomExpBar>(CustomExpBar::URL);
    reg<CustomGameBox>(CustomGameBox::URL);
    reg<CustomGameMark>(CustomGameMark::URL);
    reg<CustomGameQuestItem>(CustomGameQuestItem::URL);
    reg<CustomJoyStick>(CustomJoyStick::URL);
    reg<CustomMiJiItem>(CustomMiJiItem::URL);
    reg<CustomScoreBar>(CustomScoreBar::URL);
    reg<CustomScreenMask>(CustomScreenMask::URL);
    reg<CustomShopRoleItem>(CustomShopRoleItem::URL);
    reg<CustomSKillDetailItem>(CustomSKillDetailItem::URL);
    reg<CustomSkillItem>(CustomSkillItem::URL);
    reg<CustomSkillItem2>(CustomSkillItem2::URL);
    reg<CustomSkillItemBuy>(CustomSkillItemBuy::URL);
    reg<CustomSKillShowItem>(CustomSKillShowItem::URL);
    reg<CustomSettingToggle>(CustomSettingToggle::URL);
    reg<CustomTimeBar>(CustomTimeBar::URL);
    reg<CustomWeaponInfoItem>(CustomWeaponInfoItem::URL);
    reg<CustomMapItem>(CustomMapItem::URL);
    reg<CustomRoleItem>(CustomRoleItem::URL);
    reg<CustomCoinBar>(CustomCoinBar::URL);
    WidgetSeams::fill();
    PanelGame::fillSeam();
    // In-run shops, bonus screens and reward notices.
    Panel_shop::fillSeam();
    Panel_shop_juese::fillSeam();
    Panel_gamebox::fillSeam();
    Panel_guanxingdianji::fillSeam();
    Panel_gongxihuode::fillSeam();
    Panel_gongxijiesuo::fillSeam();
    Panel_miji::fillSeam();
    // This one turns Seams::PanelItemGet into a call to Director::openPanel, so a caller needs
    // Seams but not the panel's header.
    PanelItemGet::fillSeam();
    Panel_zhuejiemian::fillSeam();
    Panel_shengji::fillSeam();
    Panel_baoxiang::fillSeam();
    PanelDialog::fillSeam();
    Panel_guanqia::fillSeam();
    Panel_fuhuo::fillSeam();
    Panel_gameover::fillSeam();
    Panel_zanting::fillSeam();
}

const std::vector<std::string>& RegisterFui::registeredUrls() {
    // A reference to the live list: another registerClass call clears and refills what the caller
    // sees.
    return g_urls;
}

bool RegisterFui::registerFont(const std::string& name, std::shared_ptr<plat::TtfFont> font) {
    // Returning here leaves the earlier default font in place.
    if (!font) {
        plat::Log::warn("RegisterFui.registerFont: no font for " + name);
        return false;
    }
    // The fallback is attached before the font is handed to the toolkit. If the Chinese face can't
    // be opened, the font is still registered and the result is still true, with only a warning in
    // the log.
    if (auto cjk = plat::TtfFont::open("wqy-microhei", CHINESE_FALLBACK))
        font->setFallback(cjk);
    else
        plat::Log::warn(std::string("RegisterFui.registerFont: no Chinese font at ") + CHINESE_FALLBACK);
    plat::ui::FontManager::registerFont(name, std::static_pointer_cast<plat::Font>(font));
    // The default is chosen by name, so the name has to be registered first.
    plat::ui::FontManager::setDefaultFont(name);
    return true;
}

bool RegisterFui::registerUiFont(const std::vector<uint8_t>& ttf) {
    // Empty input never reaches the decoder, and a decoded font of another type fails the cast.
    // Both give null, and the return below then answers false without calling registerFont.
    auto font = ttf.empty()
                    ? nullptr
                    : std::dynamic_pointer_cast<plat::TtfFont>(plat::media::decodeFont(ttf, UI_FONT_KEY));
    return font && registerFont(UI_FONT, font);
}

bool RegisterFui::registerUiFontFromBundles(const std::filesystem::path& bundleDir) {
    // Each step needs the one before: no manifest gives no source, and no source gives no bytes.
    // The single test of bytes therefore covers all three failures. A font file that is present
    // but empty passes that test and is turned down by registerUiFont.
    auto manifest = plat::FileSys::readAllBytes(bundleDir / plat::kManifestResourceName);
    auto source = manifest ? plat::BundleAssetSource::open(bundleDir, *manifest) : nullptr;
    auto bytes = source ? source->readBytes(UI_FONT_KEY) : std::nullopt;
    if (!bytes) {
        plat::Log::warn("RegisterFui.registerUiFontFromBundles: no {} in {}", UI_FONT_KEY,
                        plat::FileSys::toUtf8(bundleDir));
        return false;
    }
    return registerUiFont(*bytes);
}
