/*
 * Fills a map card and turns its start button into the settings of a run. setData looks the row up
 * once and keeps it in mapDb, which the bonus labels, the toggle handler and the start button
 * read; while it is null, both handlers refuse to act. A start writes the map, the mode and three
 * factors into static fields of GameManager, then either calls startBattle with the fixed hero or
 * opens Panel_juesexuanze. CustomRoleItem starts its runs through the same startBattle, which sets
 * only the hero and leaves those fields as they are.
 */
#include "ui/CustomMapItem.h"

#include <cmath>

#include "battle/GameManager.h"
#include "core/TaskManager.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "progression/mgrAlert.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "screens/Panel_juesexuanze.h"
#include "ui/Director.h"
#include "ui/PanelGame.h"
#include "ui/PanelLoading.h"

namespace {
void show(plat::ui::Node* n, bool v) {
    if (n) n->setVisible(v);
}
void setLabel(plat::ui::TextField* t, const std::string& s) {
    if (t) t->setText(s);
}
constexpr const char* kToggleKey = "CustomMapItem.superMode";
} // namespace

void CustomMapItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_buttonSuperMode", buttonSuperMode);
        b.button("cc_buttonStart", buttonStart, [this] { on_click_buttonStart(); });
        b.node("cc_textMapName", textMapName);
        b.node("cc_textMapDesc", textMapDesc);
        b.node("cc_textMapSuperInfo1", textMapSuperInfo1);
        b.node("cc_textMapSuperInfo2", textMapSuperInfo2);
        b.node("cc_textMapSuperInfo3", textMapSuperInfo3);
        b.node("cc_textMapUnlockInfo", textMapUnlockInfo);
        b.node("cc_groupMap", groupMap);
        ad.bind(b);
    });
}

void CustomMapItem::onCreate() {
    // The card's fixed labels follow the language.
    ExportViewTool::checkLanguage(this);
}

// {0.2, 0.5} gives 0.2 in normal play and 0.5 in super mode, while {0.2} gives 0.2 and 0. The size
// check keeps values[1] from being read past the end.
float CustomMapItem::getValue(const std::vector<float>& values, bool isSuper) {
    if (values.empty() || (isSuper && values.size() < 2)) return 0;
    return isSuper ? values[1] : values[0];
}

std::string CustomMapItem::percentText(float value) {
    // Rounds to the nearest whole percent with halves going away from zero: 0.125 becomes 12.5 and
    // shows as 13%.
    return std::to_string(std::lround(static_cast<double>(value) * 100.0)) + "%";
}

void CustomMapItem::fillValueStr(plat::ui::TextField* text, const std::string& format,
                                 const std::vector<float>& values, bool isSuper) {
    const float v = getValue(values, isSuper);
    // The raw value is tested, not the rounded text, so a bonus of 0.004 is formatted as 0% and
    // only an exact zero shows the dash.
    setLabel(text, v == 0 ? std::string("-") : plat::Fmt::format(format, percentText(v)));
}

bool CustomMapItem::superOn() const {
    return buttonSuperMode && buttonSuperMode->selected();
}

void CustomMapItem::setData(const std::string& id) {
    show(groupMap.get(), true);
    ad.hide();
    mapId = id;
    mapDb = db::get_map_db(id);
    if (!mapDb) {
        plat::Log::error("CustomMapItem.setData: no map_db row \"" + id + "\"; the card stays inert");
        show(buttonStart.get(), false);
        show(buttonSuperMode.get(), false);
        return;
    }
    if (spriteIcon) spriteIcon->setURL(mapDb->icon);
    setLabel(textMapName.get(), mgrLanguage::get(mapDb->name));
    setLabel(textMapDesc.get(), mgrLanguage::get(mapDb->desc));
    show(buttonSuperMode.get(), true);
    fillBonuses();
    // setData can run again on the same card, so the handler is added under a fixed key and only
    // when that key is absent; otherwise one toggle would run it several times.
    if (buttonSuperMode && !buttonSuperMode->onChanged().has(kToggleKey))
        buttonSuperMode->onChanged().add(kToggleKey, [this](plat::ui::EventContext&) { onSuperModeChanged(); });
    const bool unlocked = mgrRole::isMapUnlock(id);
    // A locked map that no quest row names has no hint, and its label is then emptied.
    if (!unlocked) setLabel(textMapUnlockInfo.get(), unlockHint().value_or(std::string()));
    show(textMapUnlockInfo.get(), !unlocked);
    show(buttonStart.get(), unlocked);
}

std::optional<std::string> CustomMapItem::unlockHint() const {
    for (const auto& e : db::get_quest_db_map())
        if (e.value.mapId == mapId)
            return plat::Fmt::format(mgrLanguage::get(LANG_LOCKED), mgrLanguage::get(e.value.desc));
    return std::nullopt;
}

void CustomMapItem::fillBonuses() {
    if (!mapDb) return;
    const bool s = superOn();
    fillValueStr(textMapSuperInfo1.get(), mgrLanguage::get(LANG_COIN), mapDb->coinAdd, s);
    fillValueStr(textMapSuperInfo2.get(), mgrLanguage::get(LANG_SPEED), mapDb->moveSpeedAdd, s);
    fillValueStr(textMapSuperInfo3.get(), mgrLanguage::get(LANG_MON_HP), mapDb->monHpAdd, s);
}

void CustomMapItem::onSuperModeChanged() {
    // Without a row there are no bonuses to switch, so the toggle is put back to off.
    if (!mapDb) {
        if (buttonSuperMode) buttonSuperMode->setSelected(false);
        return;
    }
    // The map manager shows its own tip when the super mode is still closed.
    if (superOn() && mgrMap::checkSuperModeState(mapId)) {
        fillBonuses();
        return;
    }
    // Reached when the player turned the mode off or when the map manager refused it. Only the
    // refusal leaves the button selected, and it must be cleared before fillBonuses, which reads
    // the toggle to pick the values.
    if (superOn()) buttonSuperMode->setSelected(false);
    fillBonuses();
}

void CustomMapItem::setAdv(const std::string& advName) {
    mapDb = nullptr;
    ad.setAdv(advName);
    show(groupMap.get(), false);
}

void CustomMapItem::on_click_buttonStart() {
    if (!mapDb) return;
    // setData already hides the button of a locked map, but the lock is asked again at the click,
    // so a call that comes another way gets the hint instead of a run.
    if (!mgrRole::isMapUnlock(mapId)) {
        if (std::optional<std::string> hint = unlockHint()) mgrAlert::alertText(*hint);
        return;
    }
    const bool s = superOn();
    GameManager::setMapId(mapId);
    GameManager::isSuper = s;
    // The stored bonus is a fraction on top of 1: 0.25 gives a factor of 1.25, and a missing value
    // gives 1, which changes nothing.
    GameManager::coinAdd = 1 + getValue(mapDb->coinAdd, s);
    GameManager::moveSpeedAdd = 1 + getValue(mapDb->moveSpeedAdd, s);
    GameManager::monHpAdd = 1 + getValue(mapDb->monHpAdd, s);
    if (GameManager::isTaFangMode) {
        startBattle(TOWER_HERO);
        return;
    }
    Director::openPanel<Panel_juesexuanze>();
}

void CustomMapItem::startBattle(const std::string& heroId) {
    GameManager::heroId = heroId;
    // The order matters: the hero is set before GameManager is created, and the preload list goes
    // into the task before the loading screen opens, because openPanelWithLoading calls loadAll as
    // soon as that screen reports back.
    std::shared_ptr<TaskManager> task = TaskManager::create();
    GameManager::create();
    GameManager* gm = GameManager::Inst;
    if (!gm) {
        plat::Log::error("CustomMapItem.startBattle: the battle director was not made");
        return;
    }
    gm->onAddPreLoadRes(*task);
    Director::openPanelWithLoading<PanelGame, PanelLoading>(task);
}

void CustomMapItem::dispose() {
    CustomButton::dispose();
    ad.release();
}
