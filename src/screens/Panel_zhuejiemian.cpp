/*
 * Binds the hub menu's layout nodes to members, decides which buttons the player sees, and turns
 * each tap into a screen, an SDK call or a log line. getExportNodeNames must run before onLoaded,
 * which works on the bound members and registers the event handlers. From then on, events drive
 * the panel: a run start closes it, shortcut results refresh one button and the online-time event
 * moves the reward fill. Two screens are opened through Director, while the rest go through Seams,
 * so their headers are not needed here. Visibility comes from the channel flags in db::tessel_db
 * and from map progress.
 */
#include "screens/Panel_zhuejiemian.h"

#include <algorithm>

#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/sys/Log.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_shezhi.h"
#include "services/GameStatistics.h"
#include "services/mgrSdk.h"
#include "ui/CustomCoinBar.h"
#include "ui/Director.h"
#include "ui/ScaleButton.h"

namespace {
// Both overloads skip a null pointer, so a button or node that was not bound is passed over
// instead of crashing the whole refresh.
void setShown(plat::ui::Node* n, bool v) {
    if (n) n->setVisible(v);
}
// The panel keeps ScaleButtons as raw pointers and they are not passed as plat nodes, so they need
// their own overload.
void setShown(ScaleButton* b, bool v) {
    if (b) b->setVisible(v);
}
} // namespace

// Set in the constructor so that the values are in place before the panel can be opened.
Panel_zhuejiemian::Panel_zhuejiemian() {
    bShowMask = false;
    bOpenAndCloseAnim = false;
    panelStyle = PANEL_STYLE::FULL;
}

void Panel_zhuejiemian::dispose() {
    PanelBase::dispose();
}

// The "cc_" strings are the keys looked up in the layout, so renaming a node there means changing
// its string here too. Each button's handler captures this and forwards to the matching on_click
// method.
void Panel_zhuejiemian::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_barQiangHuaShi", barQiangHuaShi);
        b.button("cc_buttonStartPaTa", buttonStartPaTa, [this] { on_click_buttonStartPaTa(); });
        b.button("cc_buttonStartNormal", buttonStartNormal, [this] { on_click_buttonStartNormal(); });
        b.button("cc_buttonStartTaFang", buttonStartTaFang, [this] { on_click_buttonStartTaFang(); });
        b.node("cc_comOnline", comOnline);
        b.node("cc_spriteOnline", spriteOnline);
        b.scaleButton("cc_buttonOnline", buttonOnline, [this] { on_click_buttonOnline(); });
        b.node("cc_textRewardTip", textRewardTip);
        b.button("cc_buttonAgeTip", buttonAgeTip, [this] { on_click_buttonAgeTip(); });
        b.scaleButton("cc_buttonSetting", buttonSetting, [this] { on_click_buttonSetting(); });
        b.scaleButton("cc_buttonUp", buttonUp, [this] { on_click_buttonUp(); });
        b.scaleButton("cc_buttonCollect", buttonCollect, [this] { on_click_buttonCollect(); });
        b.scaleButton("cc_buttonAch", buttonAch, [this] { on_click_buttonAch(); });
        b.scaleButton("cc_buttonCdKey", buttonCdKey, [this] { on_click_buttonCdKey(); });
        b.scaleButton("cc_buttonGongGao", buttonGongGao, [this] { on_click_buttonGongGao(); });
        b.scaleButton("cc_buttonPrivacy", buttonPrivacy, [this] { on_click_buttonPrivacy(); });
        b.scaleButton("cc_buttonAddToDesk", buttonAddToDesk, [this] { on_click_buttonAddToDesk(); });
        b.scaleButton("cc_buttonLeisure", buttonLeisure, [this] { on_click_buttonLeisure(); });
        b.scaleButton("cc_buttonShare", buttonShare, [this] { on_click_buttonShare(); });
        b.scaleButton("cc_buttonQuest", buttonQuest, [this] { on_click_buttonQuest(); });
        b.scaleButton("cc_buttonSignin", buttonSignin, [this] { on_click_buttonSignin(); });
        b.scaleButton("cc_buttonShop", buttonShop, [this] { on_click_buttonShop(); });
        b.node("cc_groupBtns", groupBtns);
        b.node("cc_groupLeft", groupLeft);
    });
}

void Panel_zhuejiemian::onWeight() {
    ObjExtentions::WidgetRightBottom(groupBtns.get(), false, false);
    ObjExtentions::WidgetLeft(groupLeft.get());
    // A ScaleButton is aligned through the node it wraps, hence guiNode(), and the null check has
    // to come before that call.
    if (buttonSetting) ObjExtentions::WidgetRightBottom(buttonSetting->guiNode(), false, false);
    // With only_tafang_map at 1 the normal mode's button is hidden. updateButtonState does not
    // touch this button, so the choice made here is not undone there.
    if (db::tessel_db::only_tafang_map == 1) setShown(buttonStartNormal.get(), false);
}

// Walks the tree depth first. A component without the language controller is left as it is, but
// its children are still visited.
void Panel_zhuejiemian::applyLanguage(plat::ui::Component* root) {
    if (!root) return;
    if (plat::ui::Controller* c = root->getController(mgrLanguage::CONTROLLER))
        c->selectedIndex(mgrLanguage::controllerIndex());
    // Children that are not components, such as plain texts or images, cast to null and end that
    // branch at the check on top.
    for (const plat::ui::NodePtr& child : root->children())
        applyLanguage(dynamic_cast<plat::ui::Component*>(child.get()));
}

// The comparison is exact and case-sensitive. One name gives page 0, three others share page 1,
// and anything else, the empty string included, gives -1.
int Panel_zhuejiemian::logoPageOf(const std::string& gameName) {
    if (gameName == "Fennrow") return 0;
    if (gameName == "Calduin" || gameName == "Orvessa" || gameName == "Talmire") return 1;
    return -1;
}

void Panel_zhuejiemian::onLoaded() {
    applyLanguage(resNode.get());
    // Both the channel info and its game name may be absent; the layout's logo page then stays.
    if (mgrSdk::baseChannelInfo && mgrSdk::baseChannelInfo->gameName) {
        const int page = logoPageOf(*mgrSdk::baseChannelInfo->gameName);
        // The page is tested as well as the controller, because -1 means "leave it alone" and must
        // not reach selectedIndex.
        if (plat::ui::Controller* logo = GetResController("logo"); logo && page >= 0) logo->selectedIndex(page);
    }
    // Sets the first visibility from the flags already known; the shortcut events below may
    // correct it later.
    updateButtonState();
    KVEventDispatcher::RegisterEvent(MSG::GAME_START, this, [this](const std::any&) { onMsgGameStart(); });
    KVEventDispatcher::RegisterEvent(BASE_MSG::SDK_GET_SHORTCUT_STATE_SUC, this,
                                     [this](const std::any&) { updateAddToDesk(); });
    // A successful install hides the button at once.
    KVEventDispatcher::RegisterEvent(BASE_MSG::SDK_INSTALL_SHORTCUT_SUC, this,
                                     [this](const std::any&) { updateAddToDesk(); });
    // The payload is passed on unopened, and onUpdateOnlineRewards checks its type.
    KVEventDispatcher::RegisterEvent(MSG::UPDATE_ONLINE_TIME, this,
                                     [this](const std::any& p) { onUpdateOnlineRewards(p); });
    if (barQiangHuaShi) barQiangHuaShi->setItemId("13");
    // Asked after the shortcut handlers are registered, so an answer that comes back at once still
    // finds its listener.
    if (db::tessel_db::isSupportInstallShortcut) mgrSdk::getShortcutState(std::string());
    setShown(textRewardTip.get(), false);
    // The boot benchmark reads the time and frame from this line.
    const plat::Time& time = plat::Engine::get().time();
    plat::Log::info("main menu opened at {:.4f} s (frame {})", time.realtimeSinceStartupD(), time.frameCount());
}

// Shown when the channel supports shortcuts and none is installed yet. It runs at load and again
// on both shortcut events, so it reads the current state each time instead of taking it from the
// event.
void Panel_zhuejiemian::updateAddToDesk() {
    setShown(buttonAddToDesk, db::tessel_db::isSupportInstallShortcut && !mgrSdk::isInstallShortcut());
}

// The int flags count as on at exactly 1, so 0 or 2 hides the button; the bool flags are used
// directly.
void Panel_zhuejiemian::updateButtonState() {
    updateAddToDesk();
    setShown(buttonShare, db::tessel_db::isShareEnabled);
    setShown(buttonPrivacy, db::tessel_db::b_advanced_setting == 1);
    setShown(buttonLeisure, db::tessel_db::isJumpLeisureEnabled);
    setShown(buttonCdKey, db::tessel_db::open_cdkey == 1);
    setShown(buttonAgeTip.get(), db::tessel_db::open_age_tip == 1);
    setShown(buttonShop, db::tessel_db::isPayEnabled);
    // The notice needs a text and the Chinese language. This branch can hide the button but does
    // not show it, so otherwise the layout's own state remains.
    if (db::tessel_db::game_notice.empty() || mgrLanguage::language != Language::Chinese)
        setShown(buttonGongGao, false);
    // A locked map hides the button. An unlocked one shows the wave after the saved one: curWave 4
    // gives the title "5", and no saved climb gives "0".
    if (buttonStartPaTa) {
        if (!mgrRole::isMapUnlock(mgrMap::PATA_MAP_ID))
            buttonStartPaTa->setVisible(false);
        else
            buttonStartPaTa->setTitle(mgrMap::pata_data ? std::to_string(mgrMap::pata_data->curWave + 1) : "0");
    }
}

// Reacts to the event and not to a tap, so the start buttons leave this panel open while the
// player is still choosing in the screen they opened.
void Panel_zhuejiemian::onMsgGameStart() {
    close(false);
}

// The online-reward manager sends the fill; until it exists nothing does, and the layout's fill stays.
void Panel_zhuejiemian::onUpdateOnlineRewards(const std::any& payload) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The sender
    // must put in a float: an int or a double is refused and logged.
    const float* p = std::any_cast<float>(&payload);
    if (!p) {
        plat::Log::error("Panel_zhuejiemian: UPDATE_ONLINE_TIME without a fill value");
        return;
    }
    // Keeps the fill a valid fraction: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    if (spriteOnline) spriteOnline->fillAmount = std::clamp(*p, 0.0f, 1.0f);
}

// The mode travels as an int inside std::any, 0 here and 1 for the button below, and the second
// statistics argument repeats it. Change both together.
void Panel_zhuejiemian::on_click_buttonStartNormal() {
    Seams::Panel_guanqia(std::any(0), {});
    GameStatistics::statisCommonEvent("10072", "0", "0");
}
void Panel_zhuejiemian::on_click_buttonStartTaFang() {
    Seams::Panel_guanqia(std::any(1), {});
    GameStatistics::statisCommonEvent("10072", "1", "0");
}
// The climb, the meta screens and the online reward come later; their entries only log.
void Panel_zhuejiemian::on_click_buttonStartPaTa() {
    // Saved climb data decides the screen: with it the start screen opens, without it the
    // selection screen. The "0" title set in updateButtonState belongs to the second case.
    if (mgrMap::pata_data)
        Seams::Panel_PaTaStart();
    else
        Seams::Panel_PaTaSelect();
}
void Panel_zhuejiemian::on_click_buttonSetting() {
    Director::openPanel<Panel_shezhi>();
    GameStatistics::statisCommonEvent("10001", "0", "0");
}
void Panel_zhuejiemian::on_click_buttonAch() {
    Seams::Panel_chengjiu();
}
void Panel_zhuejiemian::on_click_buttonUp() {
    Seams::Panel_daojuqianghua();
}
void Panel_zhuejiemian::on_click_buttonQuest() {
    Seams::Panel_DailyQuest();
}
void Panel_zhuejiemian::on_click_buttonShop() {
    Seams::Panel_Store();
}
void Panel_zhuejiemian::on_click_buttonSignin() {
    Seams::Panel_qiandao();
}
void Panel_zhuejiemian::on_click_buttonGongGao() {
    Director::openPanelWithSingleton<Panel_gonggao>(std::any());
}
void Panel_zhuejiemian::on_click_buttonCdKey() {
    Seams::PanelCdKey();
}
void Panel_zhuejiemian::on_click_buttonAgeTip() {
    Seams::PanelAgeTip();
}
void Panel_zhuejiemian::on_click_buttonAddToDesk() {
    // The button is not hidden here. That waits for the install-success event, so a failed install
    // leaves it available.
    mgrSdk::installShortcut(std::string());
}
void Panel_zhuejiemian::on_click_buttonShare() {
    mgrSdk::share("none");
}
void Panel_zhuejiemian::on_click_buttonPrivacy() {
    mgrSdk::openAdvancedSetting();
}
void Panel_zhuejiemian::on_click_buttonLeisure() {
    mgrSdk::openMoreWonderful();
}
void Panel_zhuejiemian::on_click_buttonCollect() {
    plat::Log::info("---> on_click_buttonCollect");
}
void Panel_zhuejiemian::on_click_buttonOnline() {
    // Collecting does not move the fill; a new value arrives through UPDATE_ONLINE_TIME.
    Seams::mgrOnlineRewards_collect();
}
