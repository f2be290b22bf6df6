/*
 * Ends a run on screen: it shows the day reached, pays the coins in one game mode and offers a
 * video that multiplies the run's total. A bar sweeps repeatedly while the offer stands, and its
 * position sets the multiplier from 2 to 5. A tap on the offer freezes the bar, and the success
 * event pays the extra coins once. Closing passes the success flag on to the result screen.
 */
#include "screens/Panel_gameover.h"

#include <cmath>

#include "battle/GameManager.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/Seams.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mgrSound.h"
#include "screens/Panel_jieguo.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

namespace {
// Unscaled time keeps the bar moving whatever the game's time scale is; without an engine the
// clock reads 0.
float unscaledNow() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().unscaledTime() : 0.0f;
}

void grantCoins(int count) {
    if (mItem* bag = mItem::Inst)
        bag->addItem(Panel_gameover::COIN, count, -1);
    else
        plat::Log::error("Panel_gameover: no item manager; {} coins not granted", count);
}
} // namespace

Panel_gameover::Panel_gameover() = default;

void Panel_gameover::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteAdCoinBar", spriteAdCoinBar);
        b.button("cc_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
        b.button("cc_buttonAdCoin", buttonAdCoin, [this] { on_click_buttonAdCoin(); });
        b.node("cc_textDay", textDay);
        b.node("cc_textAwardCoin", textAwardCoin);
        b.node("cc_groupAdCoin", groupAdCoin);
    });
}

// The fractional part makes the sweep start over about every 1.43 seconds (1 / 0.7): 2 seconds
// give 1.4, so the second sweep stands at 0.4 before easing.
float Panel_gameover::barFill(float elapsed) {
    const float t = elapsed * 0.7f;
    return KVMath::quintIn(t - std::floor(t));
}

// Splits the bar into quarters: a fill of 0.6 gives step 2. A full bar would give 4, which the
// clamp brings back to 3.
int Panel_gameover::barStep(float fill) {
    return std::clamp(static_cast<int>(std::floor(fill * 4)), 0, 3);
}

void Panel_gameover::onLoaded() {
    if (const bool* s = std::any_cast<bool>(&context))
        success = *s;
    else
        plat::Log::error("Panel_gameover: the context is not a success flag; the run counts as lost");
    // Whichever way this screen opened, the director ends the run once.
    if (GameManager* gm = GameManager::Inst) gm->gameOverRequested = true;

    // Without an active advert point isStart is not set here, and the offer and the award text are
    // both hidden.
    if (mgrAdv::checkActive(ADV_NAME, false)) {
        if (textAwardCoin) textAwardCoin->setText("");
        isStart = true;
        startTime = unscaledNow();
        if (spriteAdCoinBar) spriteAdCoinBar->setFillAmount(0);
        // Fills in the button's multiplier and sum at once instead of waiting for the first
        // onUpdate.
        updateBar();
    } else {
        if (groupAdCoin) groupAdCoin->setVisible(false);
        if (textAwardCoin) textAwardCoin->setVisible(false);
    }
    GameManager* gm = GameManager::Inst;
    if (GameManager::isTaFangMode) {
        // The wave index counts from 0 and the day from 1, so index 4 is shown as day 5; without a
        // wave source day 1 is shown.
        const int day = gm && gm->monCreaterDayNight ? gm->monCreaterDayNight->curWaveIdx() : 0;
        if (textDay) textDay->setText(plat::Fmt::format(mgrLanguage::get("1"), day + 1));
        // The end-of-run figure is shown here, so it is paid here: once, as the screen loads.
        grantCoins(GameManager::totalCoin);
    } else if (textDay) {
        textDay->setVisible(false);
    }
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (u && u->advName.value_or("") == ADV_NAME) onVideo();
    });
    mgrSound::playSound(SOUND);
}

void Panel_gameover::onUpdate(float dt) {
    PanelBase::onUpdate(dt);
    if (isStart) updateBar();
}

// Bar, title and sum come from the same step, so the offer on the button is the one onVideo pays.
// With a total of 200 and step 1 the button shows times 3 and "+600".
void Panel_gameover::updateBar() {
    const float fill = barFill(unscaledNow() - startTime);
    if (spriteAdCoinBar) spriteAdCoinBar->setFillAmount(fill);
    rateIndex = barStep(fill);
    if (!buttonAdCoin) return;
    buttonAdCoin->setTitle(mgrLanguage::get("50") + std::to_string(rateIndex + 2));
    if (NodePtr count = buttonAdCoin->getChild("count"))
        count->setText("+" + std::to_string(GameManager::totalCoin * (rateIndex + 2)));
}

void Panel_gameover::on_click_buttonAdCoin() {
    // Stopping the bar first keeps rateIndex at the step the player tapped while the video runs.
    isStart = false;
    mgrAdv::dispatchAdv(ADV_NAME, {}, true, false);
}

void Panel_gameover::onVideo() {
    // Later answers for the point are ignored: the multiplier pays once.
    if (rewarded_) return;
    rewarded_ = true;
    isStart = false;
    if (groupAdCoin) groupAdCoin->setVisible(false);
    // Grants only what the multiplier adds to the total: with 200 coins and step 2 it pays 600,
    // and the total becomes 800. The grant must come before the next line, which changes the total
    // it is computed from.
    grantCoins((rateIndex + 1) * GameManager::totalCoin);
    GameManager::totalCoin *= rateIndex + 2;
    if (textAwardCoin) {
        textAwardCoin->setVisible(true);
        textAwardCoin->setText(plat::Fmt::format(mgrLanguage::get("3"), GameManager::totalCoin));
    }
}

void Panel_gameover::on_click_buttonClose() {
    // A second tap must not open a second result screen.
    if (closed_) return;
    closed_ = true;
    // The context is copied before closing, so the flag is handed on without relying on the closed
    // panel.
    std::any ctx = context;
    close(false);
    Director::openPanel<Panel_jieguo>(std::move(ctx));
}

void Panel_gameover::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        // The flag is wrapped as a plain bool, the type onLoaded casts to; any other type would be
        // logged as an error there.
        Seams::battle.Panel_gameover = [](bool suc) { Director::openPanel<Panel_gameover>(std::any(suc)); };
    });
}
