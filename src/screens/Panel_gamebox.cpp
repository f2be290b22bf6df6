/*
 * Holds the battle paused from construction to disposal while it offers a rewarded video beside a
 * native advert. The video's success event opens the skill draft and closes the panel, and the
 * close button leaves without a reward. Both ways end in disposal, which releases the advert, runs
 * the callback received as context and lifts the pause.
 */
#include "screens/Panel_gamebox.h"

#include "battle/GameManager.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/sys/Log.h"
#include "progression/mgrSkill.h"
#include "services/ComNativeAd.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_gamebox::Panel_gamebox() {
    bOpenAndCloseAnim = true;
    GameManager::pause(PauseFlag::open_dialog);
}

void Panel_gamebox::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::Panel_gamebox = [](std::function<void()> onClosed) {
            // The callback travels as a std::function<void()> inside the std::any; dispose must
            // cast to exactly that type to find it.
            Director::openPanelWithSingleton<Panel_gamebox>(std::any(std::move(onClosed)));
        };
    });
}

void Panel_gamebox::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonAdLvup", buttonAdLvup, [this] { on_click_buttonAdLvup(); });
        b.node("cc_comNativeAd", comNativeAd);
        b.node("cc_advIcon", advIcon);
        b.node("cc_advTitle", advTitle);
        b.node("cc_advDesc", advDesc);
        b.button("cc_buttonNativePanel", buttonNativePanel, [this] { on_click_buttonNativePanel(); });
        b.button("cc_buttonNativeDownload", buttonNativeDownload, [this] { on_click_buttonNativeDownload(); });
        b.button("cc_buttonNativeClose", buttonNativeClose, [this] { on_click_buttonNativeClose(); });
        b.button("cc_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
    });
}

void Panel_gamebox::onLoaded() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (!u || u->advName.value_or("") != AD_FREE_LVUP) return;
        // The draft is requested while this panel still holds its pause flag, since the flag is
        // lifted only in dispose.
        mgrSkill::alertSkillPanel(false);
        close();
    });
    // Needs the nodes bound by getExportNodeNames, so it cannot be created in the constructor.
    comAd = std::make_shared<ComNativeAd>(AD_NATIVE, comNativeAd, advIcon, advTitle, advDesc, buttonNativePanel,
                                          buttonNativeDownload);
}

// The panel stays open after the tap; the reward and the closing wait for the success event.
void Panel_gamebox::on_click_buttonAdLvup() {
    mgrAdv::dispatchAdv(AD_FREE_LVUP, {}, true, false);
}

void Panel_gamebox::on_click_buttonClose() {
    close();
}

void Panel_gamebox::on_click_buttonNativePanel() {
    plat::Log::info("---> on_click_buttonNativePanel");
}

void Panel_gamebox::on_click_buttonNativeDownload() {
    plat::Log::info("---> on_click_buttonNativeDownload");
}

void Panel_gamebox::on_click_buttonNativeClose() {
    ComNativeAd::closeHeld(comAd, true);
}

// A second call returns at once; otherwise the callback would run and the pause be lifted twice.
void Panel_gamebox::dispose() {
    if (isDisposed()) return;
    ComNativeAd::closeHeld(comAd, false);
    auto restart = std::any_cast<std::function<void()>>(&context);
    // Copied out of the context before the base class disposes the panel, as the call comes
    // afterwards. With another context type it stays empty and is skipped.
    std::function<void()> onClosed = restart ? *restart : nullptr;
    PanelBase::dispose();
    if (onClosed) onClosed();
    // Last, so the callback still runs under this panel's pause flag.
    GameManager::resume(PauseFlag::open_dialog);
}
