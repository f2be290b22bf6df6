/*
 * Binds the wheel node and two buttons from the layout, then applies the language to the loaded
 * nodes. A click runs through its handler to the log and changes no state of the panel.
 */
#include "ui/PanelTurntable.h"

#include "platform/sys/Log.h"
#include "screens/Panel_zhuejiemian.h"

void PanelTurntable::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_table", table);
        b.button("cc_btn_draw", btn_draw, [this] { on_click_btn_draw(); });
        b.button("cc_button_close", button_close, [this] { on_click_button_close(); });
    });
}

void PanelTurntable::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
}

void PanelTurntable::on_click_btn_draw() {
    plat::Log::info("---> on_click_btn_draw");
}
// It does not close.
void PanelTurntable::on_click_button_close() {
    plat::Log::info("---> on_click_button_close");
}
