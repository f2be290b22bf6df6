/*
 * Shows the remotely configured notice text on a button and closes on the back button; tapping the
 * text itself only writes a log line.
 */
#include "screens/Panel_gonggao.h"

#include "core/db.h"
#include "platform/sys/Log.h"
#include "screens/Panel_zhuejiemian.h"

void Panel_gonggao::dispose() {
    PanelBase::dispose();
}

void Panel_gonggao::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.button("cc_textCom", textCom, [this] { on_click_textCom(); });
    });
}

void Panel_gonggao::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
    // Set after the language pass, so the configured text is what the button ends up with.
    if (textCom) textCom->setTitle(db::tessel_db::game_notice);
}

void Panel_gonggao::on_click_buttonBack() {
    close();
}

void Panel_gonggao::on_click_textCom() {
    plat::Log::info("---> on_click_textCom");
}
