/*
 * Pauses the run and shows the settings toggles next to the hero's weapon and item groups.
 * onLoaded takes the pause bit, sets the toggles, attaches their listeners and fills the lists.
 * Continuing, staying and the debug taps close the panel and release the bit, while leaveRun keeps
 * it and ends the game. Callbacks that may fire late hold the panel weakly.
 */
#include "screens/Panel_zanting.h"

#include <algorithm>

#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/Seams.h"
#include "core/SkillStruct.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/sys/Log.h"
#include "progression/mgrAlert.h"
#include "progression/mgrSound.h"
#include "services/mgrVideoRecorder.h"
#include "ui/BattleRows.h"
#include "ui/CustomSettingToggle.h"
#include "ui/Director.h"

using namespace plat::ui;

namespace {
void addOnce(std::vector<int>& list, int group) {
    // Keeps at most MAX_GROUPS different groups in the order met: 3, 3, 5 gives 3, 5, and once the
    // list is full further groups are dropped.
    if (list.size() < static_cast<size_t>(Panel_zanting::MAX_GROUPS) &&
        std::find(list.begin(), list.end(), group) == list.end())
        list.push_back(group);
}

// A toggle's change event calls `handler` with its new state.
void onToggle(const std::shared_ptr<CustomSettingToggle>& t, std::function<void(bool)> handler) {
    if (!t) return;
    // The listener belongs to the toggle, so it keeps a raw pointer; a shared one would form a
    // cycle and the toggle would never be freed.
    CustomSettingToggle* raw = t.get();
    t->onChanged().add([raw, handler = std::move(handler)](EventContext&) { handler(raw->selected()); });
}

void setToggle(const std::shared_ptr<CustomSettingToggle>& t, bool on) {
    if (t) t->setSelected(on);
}
} // namespace

void Panel_zanting::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_listWeapon", listWeapon);
        b.node("cc_listItem", listItem);
        b.button("cc_buttonContinue", buttonContinue, [this] { on_click_buttonContinue(); });
        b.node("cc_buttonSound", buttonSound);
        b.node("cc_buttonMusic", buttonMusic);
        b.node("cc_buttonVideoRecord", buttonVideoRecord);
        b.node("cc_buttonEffect", buttonEffect);
        b.node("cc_buttonJoystick", buttonJoystick);
        b.node("cc_buttonDamageNumber", buttonDamageNumber);
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.node("cc_debugNode", debugNode);
    });
}

void Panel_zanting::onLoaded() {
    // Taken on load, not in a constructor, so each way out that returns to the run has to resume
    // the same bit.
    GameManager::pause(PAUSE_BIT);
    debugTapCount = 0;

    // States first: setting them raises no change event.
    setToggle(buttonSound, mgrSound::soundEnabled());
    setToggle(buttonMusic, mgrSound::musicEnabled());
    setToggle(buttonEffect, GameManager::bEffect());
    setToggle(buttonJoystick, GameManager::bJoyStick());
    setToggle(buttonDamageNumber, GameManager::bDamageNumber());
    if (db::tessel_db::isSupportRecordShare) {
        setToggle(buttonVideoRecord, mgrVideoRecorder::isSupportRecord());
    } else {
        // The label is a node of its own, so it is looked up by name and hidden along with the
        // toggle.
        if (buttonVideoRecord) buttonVideoRecord->setVisible(false);
        if (resNode)
            if (NodePtr label = resNode->getChild("labelVideoRecord")) label->setVisible(false);
    }

    onToggle(buttonSound, [](bool on) { mgrSound::setSoundEnabled(on); });
    onToggle(buttonMusic, [](bool on) { mgrSound::setMusicEnabled(on); });
    onToggle(buttonEffect, [](bool on) { GameManager::setBEffect(on); });
    onToggle(buttonJoystick, [](bool on) { GameManager::setBJoyStick(on); });
    onToggle(buttonDamageNumber, [](bool on) { GameManager::setBDamageNumber(on); });
    onToggle(buttonVideoRecord, [](bool on) {
        // Stores the choice and also acts on it at once, because a run is in progress: recording
        // starts or stops with the toggle. The settings screen only stores it.
        mgrVideoRecorder::setUserOpenVideoRecord(on);
        if (on)
            mgrVideoRecorder::startRecordGameVideo();
        else
            mgrVideoRecorder::stopRecordGameVideo();
    });

    // In this mode the group lists are hidden and never filled, and the controller page is left as
    // it was.
    if (GameManager::isPaTaMode) {
        if (listWeapon) listWeapon->setVisible(false);
        if (listItem) listItem->setVisible(false);
    } else {
        fillLists();
    }

    // A plain tap listener: no click sound, no debounce.
    if (debugNode) {
        std::weak_ptr<Node> weak = weak_from_this();
        debugNode->onClick().add([weak](EventContext&) {
            // lock() yields null once the panel is gone; otherwise it keeps the panel alive until
            // onDebugTap returns, even though that closes it.
            if (auto self = std::static_pointer_cast<Panel_zanting>(weak.lock())) self->onDebugTap();
        });
    }
}

void Panel_zanting::fillLists() {
    // Starts from empty, so groups from an earlier fill neither show again nor use up the limit.
    weaponGroups.clear();
    itemGroups.clear();
    GameManager* gm = GameManager::Inst;
    auto* role = gm && gm->hero ? dynamic_cast<EntityRole*>(&gm->hero->entity()) : nullptr;
    if (role) {
        // Only items that do not repeat are listed. Entries without skill data are skipped, and
        // without a hero both lists stay empty.
        for (const auto& s : role->skillList)
            if (s && s->skillData && s->skillData->type == SkillStruct::SkillType::物品 && !s->skillData->bRepeat)
                addOnce(itemGroups, s->skillData->group);
        for (EntityWeapon* w : role->weaponList)
            if (w && w->weaponDb) addOnce(weaponGroups, w->weaponDb->skillGroup);
    }
    auto fill = [](const std::shared_ptr<List>& list, const std::vector<int>& groups) {
        if (!list) return;
        // The reference reaches the member vectors passed in below, not a local copy, so the
        // renderer stays valid while the panel lives. Passing a temporary to fill would leave it
        // dangling.
        list->setItemRenderer([&groups](int i, const NodePtr& row) {
            auto* cell = dynamic_cast<CustomSKillDetailItem*>(row.get());
            if (cell && i < static_cast<int>(groups.size())) cell->setData(groups[i]);
        });
        list->setItemCount(static_cast<int>(groups.size()));
    };
    fill(listWeapon, weaponGroups);
    fill(listItem, itemGroups);
    // Page 1 is used only when there is at least one item group; the weapons play no part in the
    // choice.
    if (Controller* c = GetResControllerAt(0)) c->selectedIndex(itemGroups.empty() ? 0 : 1);
}

void Panel_zanting::on_click_buttonContinue() {
    // Closes without touching the battle state beyond this screen's own pause bit, so a pause held
    // under another bit stays in force.
    close(false);
    GameManager::resume(PAUSE_BIT);
}

void Panel_zanting::on_click_buttonBack() {
    // The dialog may outlive this panel, so both answers check that it still exists. The first
    // callback leaves the run, the second goes back to it.
    std::weak_ptr<Node> weak = weak_from_this();
    mgrAlert::alertDialog(
        mgrLanguage::get("1107"),
        [weak] {
            if (auto self = std::static_pointer_cast<Panel_zanting>(weak.lock())) self->leaveRun();
        },
        [weak] {
            if (auto self = std::static_pointer_cast<Panel_zanting>(weak.lock())) self->stayInRun();
        });
}

void Panel_zanting::leaveRun() {
    close(false);
    GameManager* gm = GameManager::Inst;
    if (!gm) {
        plat::Log::error("Panel_zanting.leaveRun: the battle is gone");
        return;
    }
    // No revive is offered: the run goes straight to game over, and bit 64 stays set behind it.
    GameManager::adRevieveCount = 0;
    if (gm->hero) gm->hero->setReviveValue(0);
    // Comes last: both revive counts must already be 0 when the game-over handling starts.
    gm->gameOver(false);
}

void Panel_zanting::stayInRun() {
    close(false);
    GameManager::resume(PAUSE_BIT);
}

void Panel_zanting::onDebugTap() {
    debugTapCount += 1;
    // Counts first and compares after, so the action runs on the tap that reaches DEBUG_TAPS
    // exactly; later taps pass it by. onLoaded sets the count back to 0.
    if (debugTapCount != DEBUG_TAPS) return;
    Seams::DebugMain();
    close(false);
    GameManager::resume(PAUSE_BIT);
}

void Panel_zanting::fillSeam() {
    // Registers the opener once, however often this is called.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] { Seams::Panel_zanting = [] { Director::openPanel<Panel_zanting>(); }; });
}
