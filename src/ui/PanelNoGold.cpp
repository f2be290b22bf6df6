/*
 * Sets up an animated dialog on the top layer, binds its two buttons to their handlers and applies
 * the language once the layout has loaded. It reads no context, so it can be opened without one.
 */
#include "ui/PanelNoGold.h"

#include "core/KVEventDispatcher.h"
#include "screens/Panel_zhuejiemian.h"
#include "ui/Director.h"

PanelNoGold::PanelNoGold() {
    panelLayer = PANEL_LAYER::UI_TOP;
    bOpenAndCloseAnim = true;
}

void PanelNoGold::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_btn_receive", btn_receive, [this] { on_click_btn_receive(); });
        b.button("cc_button_close", button_close, [this] { on_click_button_close(); });
    });
}

void PanelNoGold::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [](const std::any&) {});
}

void PanelNoGold::on_click_btn_receive() {}
void PanelNoGold::on_click_button_close() {
    close();
}
