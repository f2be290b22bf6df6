/*
 * Presents the finished run and then tears it down. Loading takes the success flag from the
 * context and reads the figures, weapons, hero and map from GameManager, then stops the recording
 * and sends the statistics. That data has to be still there while the screen loads, since the OK
 * button is what destroys the battle. OK closes the panel, destroys the battle, tells the
 * listeners and returns to the main menu, in that order.
 */
#include "screens/Panel_jieguo.h"

#include <algorithm>
#include <cmath>

#include "battle/GameManager.h"
#include "combat/EntityWeapon.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "services/GameStatistics.h"
#include "services/mgrChannel.h"
#include "services/mgrVideoRecorder.h"
#include "ui/BattleRows.h"
#include "ui/Director.h"

using namespace plat::ui;

namespace {
std::string lang(const char* id, int value) {
    return plat::Fmt::format(mgrLanguage::get(id), value);
}
// The wave index counts from zero, so one is added for display: index 4 reads as 5. Without a
// battle or its wave creator the result is 1.
int dayWave() {
    GameManager* gm = GameManager::Inst;
    return (gm && gm->monCreaterDayNight ? gm->monCreaterDayNight->curWaveIdx() : 0) + 1;
}
int floorWave() {
    GameManager* gm = GameManager::Inst;
    return (gm && gm->monCreater ? gm->monCreater->curWaveIdx() : 0) + 1;
}
} // namespace

Panel_jieguo::Panel_jieguo() {
    bOpenAndCloseAnim = true;
}

void Panel_jieguo::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteRole", spriteRole);
        b.node("cc_textRoleName", textRoleName);
        b.node("cc_textMapName", textMapName);
        b.node("cc_textTitle", textTitle);
        b.button("cc_buttonOk", buttonOk, [this] { on_click_buttonOk(); });
        b.node("cc_listSkill", listSkill);
        b.node("cc_listInfo", listInfo);
    });
}

std::string Panel_jieguo::infoText(int index) {
    switch (index) {
    // The fraction is cut off, not rounded: 95.9 is formatted as 95 seconds.
    case 0: return plat::Fmt::format(mgrLanguage::get("2"),
                                     Tools::formatTime(static_cast<int>(std::trunc(GameManager::gameTime))));
    case 1: return lang("3", GameManager::totalCoin);
    // The third cell depends on the mode: day for tower defence, floor for the climb, experience
    // level otherwise. Tower defence is tested first, as it is in the statistics.
    case 2:
        if (GameManager::isTaFangMode) return lang("4", dayWave());
        if (GameManager::isPaTaMode) return lang("1005", floorWave());
        return lang("5", GameManager::curExpLevel);
    case 3: return lang("6", GameManager::killCount);
    default: return "None";
    }
}

void Panel_jieguo::onLoaded() {
    if (const bool* s = std::any_cast<bool>(&context))
        success = *s;
    else
        plat::Log::error("Panel_jieguo: the context is not a success flag; the run counts as lost");

    if (listInfo) {
        listInfo->setItemRenderer([](int i, const NodePtr& row) {
            if (auto* cell = dynamic_cast<Button*>(row.get())) cell->setTitle(infoText(i));
        });
        listInfo->setItemCount(INFO_CELLS);
    }

    weapons.clear();
    // The pointers are borrowed from the battle and not owned here; entries that are not an
    // EntityWeapon are left out.
    for (EntityBase* e : GameManager::allWeapon)
        if (auto* w = dynamic_cast<EntityWeapon*>(e)) weapons.push_back(w);
    // The stable sort keeps weapons of equal damage in their battle order: 300, 500, 300 becomes
    // 500, then the first 300, then the second.
    std::stable_sort(weapons.begin(), weapons.end(),
                     [](const EntityWeapon* a, const EntityWeapon* b) { return a->totalDamage > b->totalDamage; });
    if (listSkill) {
        listSkill->setItemRenderer([this](int i, const NodePtr& row) {
            auto* item = dynamic_cast<CustomWeaponInfoItem*>(row.get());
            if (item && i < static_cast<int>(weapons.size())) item->setData(*weapons[i]);
        });
        listSkill->setItemCount(static_cast<int>(weapons.size()));
    }

    if (const db_d::role_db* role = db::get_role_db(GameManager::heroId)) {
        if (spriteRole) spriteRole->setURL(role->icon);
        if (textRoleName) textRoleName->setText(mgrLanguage::get(role->name));
    }
    if (const db_d::map_db* map = db::get_map_db(GameManager::mapId()))
        if (textMapName) textMapName->setText(mgrLanguage::get(map->name));

    mgrVideoRecorder::stopRecordGameVideo();
    if (mgrVideoRecorder::canShareVideoRecord()) {
        // The callback captures nothing of the panel, so it does not matter whether the photo
        // arrives after the panel has closed.
        if (GameManager* gm = GameManager::Inst)
            gm->takePhoto([](std::shared_ptr<plat::Texture> tex) { Seams::PanelShare(std::move(tex)); });
    }
    sendStatistics();
    if (GameManager::isPaTaMode && textTitle) textTitle->setText(success ? "恭喜通关" : "通关失败");
}

void Panel_jieguo::sendStatistics() {
    const db_d::map_db* map = GameManager::mapDb;
    // Maps without a positive gameStatis report nothing, and neither do runs outside tower defence
    // and the climb.
    if (!map || map->gameStatis <= 0) return;
    if (GameManager::isTaFangMode)
        GameStatistics::statisCommonEvent(std::to_string(map->gameStatis), std::to_string(dayWave()), "0");
    else if (GameManager::isPaTaMode)
        GameStatistics::statisCommonEvent(std::to_string(map->gameStatis), std::to_string(floorWave()), "0");
}

void Panel_jieguo::on_click_buttonOk() {
    // Ending the run must happen once; further presses while the panel closes are ignored.
    if (confirmed_) return;
    confirmed_ = true;
    // Holds a reference of its own, so the panel outlives the rest of this handler even if closing
    // drops the last other one.
    auto keep = std::static_pointer_cast<Panel_jieguo>(shared_from_this());
    close(false);
    GameManager::destroy();
    KVEventDispatcher::DispatchEventImm(MSG::CLOSE_LVUP_PANEL, std::any());
    // Sent after the battle is destroyed, so listeners must not count on it still existing.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_FINISH, std::any());
    Seams::Panel_zhuejiemian();
    mgrChannel::tryOpenReview();
}
