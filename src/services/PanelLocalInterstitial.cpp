/*
 * Shows a full-screen native ad whose first contents come with the opening context and whose later
 * ones come from load events for the same ad name. The fill methods keep a state (None, Fill,
 * Empty) that skips repeated work and decides whether a click reaches the ad manager. A successful
 * click event closes the panel shortly afterwards.
 */
#include "services/PanelLocalInterstitial.h"

#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "platform/ui/Tween.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;
using plat::Log;

PanelLocalInterstitial::PanelLocalInterstitial() {
    panelLayer = PANEL_LAYER::FUNCTION;
    panelStyle = PANEL_STYLE::SPECIAL;
    bOpenAndCloseAnim = true;
}

void PanelLocalInterstitial::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_advTitle", advTitle);
        b.node("cc_advDesc", advDesc);
        b.node("cc_advIcon", advIcon);
        b.button("cc_buttonFull", buttonFull, [this] { onAdClick(); });
        b.button("cc_buttonPanel", buttonPanel, [this] { onAdClick(); });
        b.button("cc_buttonPanelSmall", buttonPanelSmall, [this] { onAdClick(); });
        b.button("cc_btnClick", btnClick, [this] { onAdClick(); });
        b.button("cc_button_close", button_close, [this] { close(false); });
    });
}

void PanelLocalInterstitial::onLoaded() {
    Log::info("打开原生插屏广告...");
    std::optional<SdkStruct::NativeData> contents;
    if (const auto* ctx = std::any_cast<NativeAdvLoadedData>(&context)) {
        userData = ctx->userData;
        advName = ctx->userData.advName.value_or("");
        contents = ctx->nativeData;
    } else {
        Log::error("PanelLocalInterstitial: the context is not native ad contents");
    }
    // With a wrong context the contents are still nullopt here, so the panel opens in its empty
    // state with advName "".
    fillIcon(contents);
    KVEventDispatcher::RegisterEvent(BASE_MSG::NATIVE_ADV_LOADED, this, [this](const std::any& d) {
        const auto* loaded = std::any_cast<NativeAdvLoadedData>(&d);
        if (!loaded || loaded->userData.advName.value_or("") != advName) return;
        userData = loaded->userData;
        loadFromData(loaded->nativeData);
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLICK_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (!u || u->advName.value_or("") != advName) return;
        Timers::callLater(this, 0.05f, [this] { close(false); });
    });
}

// Runs its body once, at the first fill. Both fill methods call it before canFillUi, which refuses
// until bInited is set.
void PanelLocalInterstitial::initClickType() {
    if (bInited) return;
    bInited = true;
    const int mode = db::tessel_db::native_insert_mode;
    auto show = [](const std::shared_ptr<Button>& b, bool v) {
        if (b) b->setVisible(v);
    };
    // At most one of the three areas is shown: PANEL (2) and CONTENT (4) show buttonPanelSmall,
    // SCREEN (3) shows buttonFull, and other values show none of them. buttonPanel is hidden in
    // each case, and btnClick is not touched.
    if (mode == ADV_CLICK_TYPE::PANEL) {
        show(buttonPanelSmall, true);
        show(buttonPanel, false);
        show(buttonFull, false);
    } else {
        show(buttonPanelSmall, mode == ADV_CLICK_TYPE::CONTENT);
        show(buttonFull, mode == ADV_CLICK_TYPE::SCREEN);
        show(buttonPanel, false);
    }
}

void PanelLocalInterstitial::fillIcon(const std::optional<SdkStruct::NativeData>& nativeData) {
    initClickType();
    // While the state is Fill, new contents are ignored; a refill has to go through loadFromData.
    if (state == PanelState::Fill || !canFillUi()) return;
    if (!nativeData) {
        Log::info("插屏PanelNativeAdv nativeData is nil");
        fillEmpty();
        return;
    }
    if (advIcon) {
        advIcon->setVisible(true);
        advIcon->setURL(nativeData->url.value_or(""));
    }
    if (advTitle) advTitle->setText(nativeData->title.value_or(""));
    if (advDesc) advDesc->setText(nativeData->desc.value_or(""));
    state = PanelState::Fill;
    Log::info("PanelNativeAdv fill native icon");
}

void PanelLocalInterstitial::fillEmpty() {
    initClickType();
    // The initial state None passes this check, so the first call does clear the nodes.
    if (state == PanelState::Empty || !canFillUi()) return;
    if (advIcon) advIcon->setVisible(false);
    if (advTitle) advTitle->setText("");
    if (advDesc) advDesc->setText("");
    state = PanelState::Empty;
    Log::info("PanelNativeAdv fill native empty");
}

void PanelLocalInterstitial::loadFromData(const std::optional<SdkStruct::NativeData>& nativeData) {
    setVisible(true);
    // Moves the state from Fill to Empty, without which fillIcon would return early and keep the
    // old ad. If the new contents are nullopt, fillIcon calls fillEmpty again, which then returns
    // at once.
    fillEmpty();
    fillIcon(nativeData);
}

void PanelLocalInterstitial::onAdClick() {
    if (state == PanelState::Fill) mgrAdv::onNativeAdvClick(advName, userData);
}
