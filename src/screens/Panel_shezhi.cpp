/*
 * Connects the settings toggles to the sound manager, the battle flags and the video recorder.
 * onLoaded shows each stored value on the toggle that getExportNodeNames bound, then passes later
 * changes straight to the matching setter, so there is no separate save step. The debug area keeps
 * its own tap count.
 */
#include "screens/Panel_shezhi.h"

#include <functional>

#include "battle/GameManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/ui/Event.h"
#include "progression/mgrSound.h"
#include "screens/Panel_zhuejiemian.h"
#include "services/mgrVideoRecorder.h"

using plat::ui::EventType;

namespace {
// The toggle shows `state`; from then on each change goes to `apply`.
void wire(plat::ui::Button* toggle, bool state, std::function<void(bool)> apply) {
    if (!toggle) return;
    toggle->setSelected(state);
    // Captures the raw pointer because the listener hangs on the toggle itself; a shared pointer
    // here would make the toggle keep itself alive.
    toggle->on(EventType::Changed).add([toggle, apply = std::move(apply)](plat::ui::EventContext&) {
        apply(toggle->selected());
    });
}
} // namespace

void Panel_shezhi::dispose() {
    PanelBase::dispose();
}

void Panel_shezhi::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_textKefu", textKefu);
        b.node("cc_debugNode", debugNode);
        b.node("cc_buttonSound", buttonSound);
        b.node("cc_buttonMusic", buttonMusic);
        b.node("cc_buttonVideoRecord", buttonVideoRecord);
        b.node("cc_buttonEffect", buttonEffect);
        b.node("cc_buttonJoystick", buttonJoystick);
        b.node("cc_buttonDamageNumber", buttonDamageNumber);
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
    });
}

void Panel_shezhi::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
    // Each state is set before its listener, so loading writes nothing.
    wire(buttonSound.get(), mgrSound::soundEnabled(), [](bool v) { mgrSound::setSoundEnabled(v); });
    wire(buttonMusic.get(), mgrSound::musicEnabled(), [](bool v) { mgrSound::setMusicEnabled(v); });
    wire(buttonEffect.get(), GameManager::bEffect(), [](bool v) { GameManager::setBEffect(v); });
    wire(buttonJoystick.get(), GameManager::bJoyStick(), [](bool v) { GameManager::setBJoyStick(v); });
    wire(buttonDamageNumber.get(), GameManager::bDamageNumber(), [](bool v) { GameManager::setBDamageNumber(v); });
    // Without record sharing the toggle gets no listener and is hidden with its label, a separate
    // node found by name.
    if (db::tessel_db::isSupportRecordShare)
        wire(buttonVideoRecord.get(), mgrVideoRecorder::isSupportRecord(),
             [](bool v) { mgrVideoRecorder::setUserOpenVideoRecord(v); });
    else if (buttonVideoRecord) {
        buttonVideoRecord->setVisible(false);
        if (plat::ui::NodePtr label = resNode->getChild("labelVideoRecord")) label->setVisible(false);
    }
    if (textKefu) textKefu->setText(db::tessel_db::s_kefu_text);
    initDebug();
}

void Panel_shezhi::initDebug() {
    if (!debugNode) return;
    debugNode->onClick().add([this](plat::ui::EventContext&) {
        // Compares the count before this tap: the twentieth finds 19 and passes, the twenty-first
        // finds 20 and does nothing. Nothing resets the count, so it runs for the life of the
        // panel object.
        if (debugTaps_++ != DEBUG_TAPS - 1) return;
        Seams::DebugMain();
        close();
    });
}

void Panel_shezhi::on_click_buttonBack() {
    close();
}
