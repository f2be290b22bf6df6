/*
 * Keeps the switches of the settings screen in step with the managers that hold the settings. A
 * click reads the page of its switch, sends the opposite state to the manager, and lets fill
 * redraw the pages. onLoaded has to look up the controllers before it calls fill, because fill and
 * the click handlers work through them.
 */
#include "ui/PanelSetting.h"

#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "progression/mgrSound.h"
#include "screens/Panel_zhuejiemian.h"
#include "services/mgrSdk.h"
#include "services/mgrVideoRecorder.h"
#include "ui/ScaleButton.h"

namespace {
// The "state" controller of a switch node: page 0 on, page 1 off.
plat::ui::Controller* stateOf(ScaleButton* b) {
    // Controllers belong to components, so a null button, a null node and a node of another type
    // all end as null here.
    auto* c = b ? dynamic_cast<plat::ui::Component*>(b->guiNode()) : nullptr;
    return c ? c->getController("state") : nullptr;
}
void showPage(plat::ui::Controller* c, bool on) {
    if (c) c->selectedIndex(on ? 0 : 1);
}
// A switch at page 1 (off) turns its setting on.
bool turnsOn(plat::ui::Controller* c) {
    // The click handlers call this before the setting changes: page 1 gives true and page 0 gives
    // false. A missing controller gives false too, which the handlers pass on as off.
    return c && c->selectedIndex() == 1;
}
} // namespace

void PanelSetting::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("CC_debugNode", debugNode);
        b.button("CC_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
        b.scaleButton("CC_buttonSwitchMusic", buttonSwitchMusic, [this] { on_click_buttonSwitchMusic(); });
        b.scaleButton("CC_buttonSwitchEffect", buttonSwitchEffect, [this] { on_click_buttonSwitchEffect(); });
        b.scaleButton("CC_buttonSwithchVideo", buttonSwithchVideo, [this] { on_click_buttonSwithchVideo(); });
        b.button("CC_LB_buttonNativeBannerGo", LB_buttonNativeBannerGo,
                 [this] { on_click_LB_buttonNativeBannerGo(); });
        b.button("CC_buttonAdvanceSetting", buttonAdvanceSetting, [this] { on_click_buttonAdvanceSetting(); });
        b.node("CC_labelMail", labelMail);
    });
}

void PanelSetting::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
    musicCtrl = stateOf(buttonSwitchMusic);
    soundCtrl = stateOf(buttonSwitchEffect);
    videoRecordUsrCtrl = stateOf(buttonSwithchVideo);
    // This controller is the panel's own and shows whether recording is supported; the user's
    // choice is on the switch, in videoRecordUsrCtrl.
    videoRecordCopCtrl = GetResController("video");
    if (plat::ui::Controller* adv = GetResController("advanceSetting"))
        adv->setSelectedIndex(db::tessel_db::b_advanced_setting == 1 ? 0 : 1);
    if (labelMail) labelMail->setText(db::tessel_db::s_kefu_text);
    fill();
    initDebug();
}

void PanelSetting::fill() {
    // The pages are read back from their sources, so they show what a manager accepted and not
    // merely what the click asked for.
    showPage(musicCtrl, mgrSound::musicEnabled());
    showPage(soundCtrl, mgrSound::soundEnabled());
    showPage(videoRecordCopCtrl, db::tessel_db::isSupportRecordShare);
    showPage(videoRecordUsrCtrl, mgrVideoRecorder::getUserOpenVideoRecord());
}

void PanelSetting::initDebug() {
    if (!debugNode) return;
    debugNode->onClick().add([this](plat::ui::EventContext&) {
        // Counting comes before the comparison, so the 20th tap opens the developer menu. Taps 1
        // to 19 do nothing, and neither does a 21st, because the test is for equality.
        if (++debugTaps_ != DEBUG_TAPS) return;
        Seams::DebugMain();
        close();
    });
}

void PanelSetting::on_click_buttonClose() {
    close();
}
void PanelSetting::on_click_buttonSwitchMusic() {
    mgrSound::setMusicEnabled(turnsOn(musicCtrl));
    fill();
}
void PanelSetting::on_click_buttonSwitchEffect() {
    mgrSound::setSoundEnabled(turnsOn(soundCtrl));
    fill();
}
void PanelSetting::on_click_buttonSwithchVideo() {
    mgrVideoRecorder::setUserOpenVideoRecord(turnsOn(videoRecordUsrCtrl));
    fill();
}
void PanelSetting::on_click_LB_buttonNativeBannerGo() {
    plat::Log::info("---> on_click_LB_buttonNativeBannerGo");
}
void PanelSetting::on_click_buttonAdvanceSetting() {
    mgrSdk::openAdvancedSetting();
}
