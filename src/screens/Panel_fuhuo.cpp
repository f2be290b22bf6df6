/*
 * Offers one of two revives and makes sure a single outcome is taken. Loading decides which button
 * stays, or goes straight to the game-over screen when neither revive is available. The free
 * revive acts on the tap, while the advert revive waits for the success event. Both paths and the
 * refusal share one flag, set before the panel closes.
 */
#include "screens/Panel_fuhuo.h"

#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/sys/Log.h"
#include "screens/Panel_gameover.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_fuhuo::Panel_fuhuo() {
    bOpenAndCloseAnim = true;
}

void Panel_fuhuo::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
        b.button("cc_buttonRevieve", buttonRevieve, [this] { on_click_buttonRevieve(); });
        b.button("cc_buttonRevieveAd", buttonRevieveAd, [this] { on_click_buttonRevieveAd(); });
    });
}

Hero* Panel_fuhuo::liveHero(const char* what) {
    GameManager* gm = GameManager::Inst;
    Hero* hero = gm && gm->hero ? dynamic_cast<Hero*>(gm->hero) : nullptr;
    if (!hero) plat::Log::error("Panel_fuhuo.{}: the battle or its hero is gone", what);
    return hero;
}

void Panel_fuhuo::onLoaded() {
    GameManager* gm = GameManager::Inst;
    IBattleHero* hero = gm ? gm->hero : nullptr;
    // The free revive has priority, so the advert's share of the run is not touched while the hero
    // has one left.
    if (hero && hero->reviveValue() > 0) {
        if (buttonRevieveAd) buttonRevieveAd->setVisible(false);
    } else if (GameManager::adRevieveCount > 0 && mgrAdv::getActive(ADV_NAME)) {
        if (buttonRevieve) buttonRevieve->setVisible(false);
        mgrAdv::statisVideoShow(ADV_NAME);
    } else {
        on_click_buttonClose();
        return;
    }
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        // The event is shared by the advert points, so answers for other names are ignored.
        if (!u || u->advName.value_or("") != ADV_NAME || used_) return;
        Hero* h = liveHero("ADV_SHOW_SUC");
        // Checked before the flag is set: without a hero nothing is spent and the close button
        // still works.
        if (!h) return;
        used_ = true;
        close(false);
        GameManager::adRevieveCount -= 1;
        h->revive(1);
    });
}

void Panel_fuhuo::on_click_buttonRevieve() {
    if (used_) return;
    Hero* h = liveHero("on_click_buttonRevieve");
    if (!h) return;
    used_ = true;
    close(false);
    // The charge is taken before the hero is revived.
    h->setReviveValue(h->reviveValue() - 1);
    h->revive(0.5f);
}

// Only requests the video; the flag stays clear so that the success event can still claim the
// revive.
void Panel_fuhuo::on_click_buttonRevieveAd() {
    if (used_) return;
    mgrAdv::dispatchAdv(ADV_NAME, {}, true, false);
}

void Panel_fuhuo::on_click_buttonClose() {
    if (used_) return;
    used_ = true;
    close(false);
    // The false is the success flag that Panel_gameover reads from its context.
    Director::openPanel<Panel_gameover>(std::any(false));
}

void Panel_fuhuo::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] { Seams::battle.Panel_fuhuo = [] { Director::openPanelWithSingleton<Panel_fuhuo>(std::any()); }; });
}
