/*
 * Shows a native ad strip that starts hidden and is filled by load events. Each load replaces the
 * stored ad name and user data, and clicks go to the ad manager with those values. The panel
 * closes in two ways: close also tells the manager to close the ad itself, while closePanelOnly
 * closes just the panel and its native ad.
 */
#include "services/PanelLocalBanner.h"

#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "platform/sys/Log.h"
#include "platform/ui/Tween.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;
using plat::Log;

PanelLocalBanner::PanelLocalBanner() {
    panelLayer = PANEL_LAYER::FUNCTION;
    panelStyle = PANEL_STYLE::SPECIAL;
    bShowMask = false;
    bOpenAndCloseAnim = false;
}

void PanelLocalBanner::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonFull", buttonFull, [this] { on_click_buttonFull(); });
        b.node("CC_comBanner", comBanner);
        b.button("cc_buttonPanel", buttonPanel, [this] { on_click_buttonPanel(); });
        b.button("cc_button_close", button_close, [this] { on_click_button_close(); });
        b.node("cc_advTitle", advTitle);
        b.node("cc_advDesc", advDesc);
        b.node("cc_advIcon", advIcon);
    });
}

void PanelLocalBanner::onWeight() {
    ObjExtentions::WidgetBottom(comBanner.get());
}

void PanelLocalBanner::onLoaded() {
    Log::info("打开原生banner...");
    if (buttonFull) buttonFull->setVisible(false);
    fillEmpty();
    KVEventDispatcher::RegisterEvent(BASE_MSG::NATIVE_ADV_LOADED, this, [this](const std::any& d) {
        const auto* loaded = std::any_cast<NativeAdvLoadedData>(&d);
        if (!loaded) return;
        // Taken from each load without a name check, so the click handler below compares with the
        // latest load, even one that brought no contents.
        advName = loaded->userData.advName.value_or("");
        userData = loaded->userData;
        fillIcon(loaded->nativeData);
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLICK_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (!u || u->advName.value_or("") != advName) return;
        // The close runs 0.01 s later, after this handler has returned, and not in the middle of
        // the event's dispatch.
        Timers::callLater(this, 0.01f, [this] { close(false); });
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLOSE_NATIVE_BANNER, this,
                                     [this](const std::any&) { closePanelOnly(); });
}

void PanelLocalBanner::fillEmpty() {
    if (comBanner) comBanner->setVisible(false);
    Log::info("PanelNativeBanner fill native empty");
}

void PanelLocalBanner::fillIcon(const std::optional<SdkStruct::NativeData>& nativeData) {
    if (!nativeData) {
        Log::info("PanelNativeBanner nativeData is nil");
        fillEmpty();
        return;
    }
    if (comBanner) comBanner->setVisible(true);
    if (advIcon) advIcon->setURL(nativeData->url.value_or(""));
    if (advTitle) advTitle->setText(nativeData->title.value_or(""));
    if (advDesc) advDesc->setText(nativeData->desc.value_or(""));
    Log::info("PanelNativeBanner fill native icon");
}

void PanelLocalBanner::closePanelOnly() {
    const std::string name = advName;
    // Calls the base directly, because the override would also run closeAdv.
    PanelBase::close(true);
    mgrAdv::closeNativeAdv(name, false);
}

void PanelLocalBanner::close(bool bManualClose) {
    // A second close of a disposed panel stops here, so the manager is not told twice.
    if (isDisposed()) return;
    const std::string name = advName;
    // The base gets true in every case; bManualClose only reaches closeNativeAdv, as true from the
    // close button and false after an ad click.
    PanelBase::close(true);
    mgrAdv::closeAdv(name);
    mgrAdv::closeNativeAdv(name, bManualClose);
}

void PanelLocalBanner::on_click_buttonFull() {
    Log::info("---> on_click_buttonFull");
}

void PanelLocalBanner::on_click_buttonPanel() {
    // A hidden strip has no contents, so clicks count only after a load that filled it.
    if (comBanner && comBanner->visible()) mgrAdv::onNativeAdvClick(advName, userData);
}

void PanelLocalBanner::on_click_button_close() {
    close(true);
}
