/*
 * Shows a question built from a DialogContext and reports the answer through its callbacks.
 * onLoaded() copies the context, fills the texts and pauses a running battle; dispose() lifts that
 * pause. The seam lets other code open the dialog without knowing this class.
 */
#include "ui/PanelDialog.h"

#include "battle/GameManager.h"
#include "platform/sys/Log.h"
#include "ui/Director.h"

using namespace plat::ui;

PanelDialog::PanelDialog() {
    panelLayer = PANEL_LAYER::UI_TOP;
    bOpenAndCloseAnim = true;
}

void PanelDialog::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_button_close", button_close, [this] { on_click_button_close(); });
        b.button("cc_button_no", button_no, [this] { on_click_button_no(); });
        b.button("cc_button_yes", button_yes, [this] { on_click_button_yes(); });
        b.node("cc_text_desc", text_desc);
        b.node("cc_text_title", text_title);
    });
}

void PanelDialog::onLoaded() {
    const auto* c = std::any_cast<DialogContext>(&context);
    // Without a context there is nothing to ask, so the dialog closes before it takes the pause
    // bit.
    if (!c) {
        ctx.reset();
        close(false);
        return;
    }
    ctx = *c;
    // An empty text keeps the layout's own.
    if (!ctx->desc.empty() && text_desc) text_desc->setText(ctx->desc);
    if (!ctx->title.empty() && text_title) text_title->setText(ctx->title);
    if (!ctx->onNo && button_no) button_no->setVisible(false);
    if (GameManager::Inst) GameManager::pause(PAUSE_BIT);
}

void PanelDialog::dispose() {
    // A repeated call must not clear the bit again, as another holder may have set it since.
    if (isDisposed()) return;
    PanelBase::dispose();
    // A flag, not a count: this also releases the bonus box's hold on the same bit.
    if (GameManager::Inst) GameManager::resume(PAUSE_BIT);
}

void PanelDialog::on_click_button_yes() {
    // Copied first, because closing may destroy the context. The callback runs after the close, so
    // it can open another dialog.
    auto yes = ctx ? ctx->onYes : nullptr;
    close(false);
    if (yes) yes();
}

void PanelDialog::on_click_button_no() {
    auto no = ctx ? ctx->onNo : nullptr;
    close(false);
    if (no) no();
}

void PanelDialog::on_click_button_close() {
    close(false);
}

void PanelDialog::fillSeam() {
    // The entry stays filled across resets: installing it once is enough.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::PanelDialog = [](DialogContext c) { Director::openPanel<PanelDialog>(std::move(c)); };
    });
}
