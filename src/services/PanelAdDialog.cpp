/*
 * Offers an ad described by the context given at opening, which onLoaded copies before it fills
 * the text and listens for the ad's success event. Accepting starts the ad but leaves the dialog
 * open; the success event then closes it and runs sureCallback. Refusing closes it and runs
 * cancleCallback.
 */
#include "services/PanelAdDialog.h"

#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

PanelAdDialog::PanelAdDialog() {
    panelLayer = PANEL_LAYER::UI_TOP;
    panelStyle = PANEL_STYLE::DIALOG;
    bOpenAndCloseAnim = true;
}

void PanelAdDialog::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_text_desc", text_desc);
        b.button("cc_button_no", button_no, [this] { on_click_button_no(); });
        b.button("cc_button_yes", button_yes, [this] { on_click_button_yes(); });
    });
}

void PanelAdDialog::onLoaded() {
    const auto* c = std::any_cast<PanelAdDialogContext>(&context);
    if (!c) {
        plat::Log::error("PanelAdDialog: the context is not an ad offer; closed");
        close(true);
        return;
    }
    ctx = *c;
    if (text_desc) text_desc->setText(ctx.desc);
    mgrAdv::statisVideoShow(ctx.advName);
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        // Success events of other ads are ignored; an event without a name counts as "".
        if (!u || u->advName.value_or("") != ctx.advName) return;
        // Copied out first, so that running it after close does not depend on the dialog's
        // members.
        auto sure = ctx.sureCallback;
        KVEventDispatcher::RemoveEvent(this);
        close(false);
        if (sure) sure();
    });
}

void PanelAdDialog::on_click_button_yes() {
    mgrAdv::dispatchAdv(ctx.advName, {}, true, false);
}

void PanelAdDialog::on_click_button_no() {
    auto cancel = ctx.cancleCallback;
    close(false);
    if (cancel) cancel();
}
