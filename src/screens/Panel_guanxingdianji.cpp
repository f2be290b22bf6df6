/*
 * Offers and runs a tapping challenge that holds the battle paused. The battle side reaches it
 * through seams: one stores the start time, the other asks for an offer, which passes time,
 * chance, cooldown and configuration checks before the panel opens. Taps add time to a total,
 * updates drain it when taps lag, and a full bar opens the reward notices. The pause taken in the
 * constructor is released by the close button, by a reward notice's disposal, or directly when no
 * notice opened.
 */
#include "screens/Panel_guanxingdianji.h"

#include <algorithm>

#include "battle/GameManager.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/sys/Log.h"
#include "platform/time/Time.h"
#include "progression/mItem.h"
#include "screens/Panel_gongxihuode.h"
#include "ui/Director.h"

using namespace plat::ui;
using Remote = db::tessel_db;

float Panel_guanxingdianji::now() {
    return plat::Engine::current() ? plat::Engine::get().time().unscaledTime() : 0.0f;
}

void Panel_guanxingdianji::resetClassState() {
    startGameTime = 0;
    nextAlertTime = 0;
}

void Panel_guanxingdianji::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::battle.Panel_guanxingdianji_startGameTime = [](float t) { startGameTime = t; };
        Seams::battle.Panel_guanxingdianji_tryAlert = [] { tryAlert(); };
    });
}

void Panel_guanxingdianji::tryAlert() {
    const float t = now();
    // With a start time of 100 and a configured duration of 30, nothing is offered before 130.
    if (t < startGameTime + static_cast<float>(Remote::b_confuse_frezen_duration)) return;
    if (!Tools::randomEnable(Remote::b_confuse_click_ratio)) return;
    if (!(nextAlertTime < t)) return;
    // The cooldown starts before the configuration is checked, so a bad configuration warns once
    // per cooldown and not on every call.
    nextAlertTime = t + static_cast<float>(Remote::b_confuse_click_cd);
    if (Remote::b_confuse_itemIds.empty() || Remote::b_confuse_itemIds.size() != Remote::b_confuse_amounts.size()) {
        plat::Log::warn("Panel_guanxingdianji: {} reward ids for {} amounts; not offered",
                        Remote::b_confuse_itemIds.size(), Remote::b_confuse_amounts.size());
        return;
    }
    // Without a positive tap count and duration the bar could never fill.
    if (Remote::b_confuse_continue_count <= 0 || Remote::b_confuse_continue_duration <= 0) {
        plat::Log::warn("Panel_guanxingdianji: tap count {} and duration {}; not offered",
                        Remote::b_confuse_continue_count, Remote::b_confuse_continue_duration);
        return;
    }
    Director::openPanelWithSingleton<Panel_guanxingdianji>(std::any());
}

Panel_guanxingdianji::Panel_guanxingdianji() {
    bOpenAndCloseAnim = true;
    // Taken at construction, before the panel has loaded; each way out has to release this same
    // flag.
    GameManager::pause(PauseFlag::guang_xing_dian_ji);
}

void Panel_guanxingdianji::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteBar", spriteBar);
        b.button("cc_buttonClick", buttonClick, [this] { on_click_buttonClick(); });
        b.button("cc_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
    });
}

void Panel_guanxingdianji::onLoaded() {
    // A duration of 5 over 20 taps makes each counted tap worth 0.25. The check avoids dividing by
    // zero.
    if (Remote::b_confuse_continue_count > 0)
        timePerClick = static_cast<float>(Remote::b_confuse_continue_duration) /
                       static_cast<float>(Remote::b_confuse_continue_count);
    if (spriteBar) spriteBar->setFillAmount(0);
}

void Panel_guanxingdianji::on_click_buttonClick() {
    if (done_) return;
    if (!GameManager::Inst || !GameManager::Inst->hero) {
        plat::Log::error("Panel_guanxingdianji: a tap without a battle; ignored");
        return;
    }
    // The first tap only starts the challenge and removes the close button; it adds nothing to the
    // bar. With 20 configured taps and no draining, the bar is therefore full on the 21st.
    if (!isStart) {
        isStart = true;
        if (buttonClose) buttonClose->setVisible(false);
        return;
    }
    totalTime += timePerClick;
    lastClickTime = now();
}

void Panel_guanxingdianji::on_click_buttonClose() {
    close();
    GameManager::resume(PauseFlag::guang_xing_dian_ji);
}

void Panel_guanxingdianji::onUpdate(float dt) {
    PanelBase::onUpdate(dt);
    if (isDisposed() || !isStart) return;
    // Draining begins once the last counted tap is older than one tap's worth of time, and runs at
    // twice the frame time. At 0.25 per tap, a tap at 10.0 holds the bar until 10.25; after that a
    // frame of 0.02 takes off 0.04, never going below zero.
    if (now() > lastClickTime + timePerClick) {
        const float frame = plat::Engine::current() ? plat::Engine::get().time().deltaTime() : 0.0f;
        totalTime = std::max(0.0f, totalTime - 2 * frame);
    }
    const float duration = static_cast<float>(Remote::b_confuse_continue_duration);
    const float fill = duration > 0 ? std::clamp(totalTime / duration, 0.0f, 1.0f) : 0.0f;
    if (fill >= 1) {
        // Both flags change before the award: clearing isStart stops later updates from awarding
        // again, and done_ keeps a late tap from restarting the challenge.
        isStart = false;
        done_ = true;
        if (buttonClick) buttonClick->setVisible(false);
        if (spriteBar) spriteBar->setFillAmount(fill);
        const int opened = alertAward();
        close();
        // No notice will clear the hold: release the battle here.
        if (opened == 0) GameManager::resume(PauseFlag::guang_xing_dian_ji);
        return;
    }
    if (spriteBar) spriteBar->setFillAmount(fill);
}

int Panel_guanxingdianji::alertAward() {
    int opened = 0;
    const auto& ids = Remote::b_confuse_itemIds;
    const auto& amounts = Remote::b_confuse_amounts;
    // Stops at the shorter list. Ids without a row are skipped and not counted, so three ids with
    // one unknown return 2.
    for (size_t i = 0; i < ids.size() && i < amounts.size(); ++i) {
        if (!db::get_item_db_map().contains(ids[i])) {
            plat::Log::warn("Panel_guanxingdianji: no item [{}]; skipped", ids[i]);
            continue;
        }
        Director::openPanel<Panel_gongxihuode>(std::any(ItemInfo{ids[i], amounts[i], ""}));
        ++opened;
    }
    return opened;
}

void Panel_guanxingdianji::dispose() {
    if (isDisposed()) return;
    PanelBase::dispose();
    // Restarts the cooldown from the moment of closing, so time spent in the challenge does not
    // use it up. The check at the top keeps a second disposal from pushing it further.
    nextAlertTime = now() + static_cast<float>(Remote::b_confuse_click_cd);
}
