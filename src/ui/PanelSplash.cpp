/*
 * Runs the title screen. Database flags and SDK callbacks decide which channel buttons are
 * visible, and clicks lead to the SDK, the settings panel or the game. updateButtons runs on load
 * and again when the shortcut state arrives, so a late answer still takes effect. Starting the
 * game closes this screen and leaves the rest to the director.
 */
#include "ui/PanelSplash.h"

#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "core/db.h"
#include "core/TaskManager.h"
#include "platform/sys/Log.h"
#include "services/mgrSdk.h"
#include "ui/Director.h"
#include "ui/PanelGame.h"
#include "ui/PanelLoading.h"
#include "ui/PanelSetting.h"

using namespace plat::ui;

PanelSplash::PanelSplash() {
    panelStyle = PANEL_STYLE::FULL;
    bOpenAndCloseAnim = false;
}

void PanelSplash::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("CC_buttonAddDesktop", buttonAddDesktop, [this] { on_click_buttonAddDesktop(); });
        b.button("CC_buttonRewardJump", buttonRewardJump, [this] { on_click_buttonRewardJump(); });
        b.button("CC_buttonPrivacy", buttonPrivacy, [this] { on_click_buttonPrivacy(); });
        b.button("CC_buttonLeisure", buttonLeisure, [this] { on_click_buttonLeisure(); });
        b.node("CC_LLT_comJumpSingle", LLT_comJumpSingle);
        b.button("CC_buttonSetting", buttonSetting, [this] { on_click_buttonSetting(); });
        b.button("cc_buttonStartGame", buttonStartGame, [this] { on_click_buttonStartGame(); });
        b.node("cc_groupChannelBtn", groupChannelBtn);
    });
}

void PanelSplash::onWeight() {
    ObjExtentions::WidgetLeftTop(buttonSetting.get(), false, false);
    ObjExtentions::WidgetLeftTop(groupChannelBtn.get(), false, false);
}

void PanelSplash::updateButtons() {
    // Visible when shortcuts are supported and none is known to be installed. An unset callback
    // counts as not installed, so support alone is enough to show the button.
    if (buttonAddDesktop)
        buttonAddDesktop->setVisible(db::tessel_db::isSupportInstallShortcut &&
                                     !(isInstallShortcut && isInstallShortcut()));
    // Here an unset callback hides the button, the reverse of the shortcut case, because the
    // answer is not negated.
    if (buttonRewardJump) buttonRewardJump->setVisible(canRewardJumpOtherGame && canRewardJumpOtherGame());
    if (buttonPrivacy) buttonPrivacy->setVisible(db::tessel_db::b_advanced_setting == 1);
    if (buttonLeisure) buttonLeisure->setVisible(db::tessel_db::isJumpLeisureEnabled);
}

void PanelSplash::onLoaded() {
    updateButtons();
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [](const std::any&) {});
    // The first updateButtons may have run before the SDK knew the shortcut state; this second
    // pass hides the button if the shortcut turns out to exist.
    KVEventDispatcher::RegisterEvent(BASE_MSG::SDK_GET_SHORTCUT_STATE_SUC, this,
                                     [this](const std::any&) { updateButtons(); });
    KVEventDispatcher::RegisterEvent(BASE_MSG::SDK_INSTALL_SHORTCUT_SUC, this, [](const std::any&) {});
}

void PanelSplash::on_click_buttonAddDesktop() {
    mgrSdk::installShortcut(std::string());
}
// The two screens these buttons open come with later parts of the game.
void PanelSplash::on_click_buttonRewardJump() {
    plat::Log::info("PanelSplash: PanelTryToPlay is not part of the game yet");
}
void PanelSplash::on_click_buttonPrivacy() {
    mgrSdk::openAdvancedSetting();
}
void PanelSplash::on_click_buttonLeisure() {
    mgrSdk::openMoreWonderful();
}
void PanelSplash::on_click_buttonSetting() {
    Director::openPanel<PanelSetting>();
}
void PanelSplash::on_click_buttonStartGame() {
    close(false);
    // The director call is static and uses nothing of this panel, so it can follow the close. The
    // first type is the panel to open and the second the loading screen that covers it; the empty
    // pointer means that no task manager is handed over.
    Director::openPanelWithLoading<PanelGame, PanelLoading>(std::shared_ptr<TaskManager>());
}
