/*
 * Shows one item and its count from an ItemInfo context and grants it when the player confirms.
 * Loading fills the icon and count, then tries to set up the native advert, which decides whether
 * the OK or the close button is visible. Both buttons run the same confirm path, so the grant does
 * not depend on which one is shown. Disposal closes the held advert and releases the battle pause.
 */
#include "screens/Panel_gongxihuode.h"

#include "battle/GameManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "services/ComNativeAd.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_gongxihuode::Panel_gongxihuode() = default;

void Panel_gongxihuode::fillSeam() {
    // The flag makes repeated calls harmless: the seam is registered once per process.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::Panel_gongxihuode = [](std::any ctx, Seams::Done onCreated) {
            Director::openPanel<Panel_gongxihuode>(std::move(ctx), std::move(onCreated));
        };
    });
}

void Panel_gongxihuode::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_textCount", textCount);
        b.button("cc_buttonOk", buttonOk, [this] { on_click_buttonOk(); });
        b.button("cc_buttonClose", buttonClose, [this] { on_click_buttonClose(); });
        b.node("cc_comNativeAd", comNativeAd);
        b.node("cc_advIcon", advIcon);
        b.node("cc_advTitle", advTitle);
        b.node("cc_advDesc", advDesc);
        b.button("cc_buttonNativePanel", buttonNativePanel, [this] { on_click_buttonNativePanel(); });
        b.button("cc_buttonNativeDownload", buttonNativeDownload, [this] { on_click_buttonNativeDownload(); });
        b.button("cc_buttonNativeClose", buttonNativeClose, [this] { on_click_buttonNativeClose(); });
    });
}

void Panel_gongxihuode::onLoaded() {
    // The pointer form of any_cast yields null on a wrong or empty context instead of throwing, so
    // the notice still opens, just without icon and count.
    if (const auto* info = std::any_cast<ItemInfo>(&context)) {
        const db_d::item_db* row = db::get_item_db(info->itemId);
        // An item id without a row clears the icon but still shows the count, for example "+5".
        if (spriteIcon) spriteIcon->setURL(row ? row->icon : std::string());
        if (textCount) textCount->setText("+" + std::to_string(info->count));
    } else {
        if (context.has_value()) plat::Log::error("Panel_gongxihuode: the context is not an item; nothing is granted");
        if (spriteIcon) spriteIcon->setVisible(false);
        if (textCount) textCount->setVisible(false);
    }
    if (buttonClose) buttonClose->setVisible(false);
    initNative();
}

// Does nothing if an advert is already held. With no active advert the block is hidden and OK
// stays as the way out; with one, OK gives way to the close button.
void Panel_gongxihuode::initNative() {
    if (comAd) return;
    if (!mgrAdv::checkActive(AD_NATIVE, false)) {
        if (comNativeAd) comNativeAd->setVisible(false);
        return;
    }
    comAd = std::make_shared<ComNativeAd>(AD_NATIVE, comNativeAd, advIcon, advTitle, advDesc, buttonNativePanel,
                                          buttonNativeDownload);
    if (buttonOk) buttonOk->setVisible(false);
    if (buttonClose) buttonClose->setVisible(true);
}

void Panel_gongxihuode::on_click_buttonOk() {
    if (isDisposed()) return;
    const auto* info = std::any_cast<ItemInfo>(&context);
    // One grant per notice, however often the buttons are pressed while it closes.
    if (info && info->reason != showItemType::ONLY_SHOW && !granted_) {
        // Set before the grant is attempted, so a grant that fails for lack of a module is not
        // tried again on the next press.
        granted_ = true;
        // Experience goes to the running battle rather than the item store, and without a battle
        // it is dropped silently.
        if (info->itemId == ITEM_ID::EXP) {
            if (GameManager::Inst) GameManager::Inst->addExp(static_cast<float>(info->count));
        } else if (mItem::Inst) {
            mItem::Inst->addItem(info->itemId, info->count, ITEM_CHANGE_REASON::NONE);
        } else {
            plat::Log::error("Panel_gongxihuode: no item module; [{}] x{} not granted", info->itemId, info->count);
        }
    }
    close();
}

void Panel_gongxihuode::on_click_buttonNativePanel() {
    plat::Log::info("---> on_click_buttonNativePanel");
}

void Panel_gongxihuode::on_click_buttonNativeDownload() {
    plat::Log::info("---> on_click_buttonNativeDownload");
}

void Panel_gongxihuode::on_click_buttonNativeClose() {
    ComNativeAd::closeHeld(comAd, true);
}

void Panel_gongxihuode::dispose() {
    // A second disposal must not close the advert or release the pause again.
    if (isDisposed()) return;
    ComNativeAd::closeHeld(comAd, false);
    PanelBase::dispose();
    GameManager::resume(PauseFlag::guang_xing_dian_ji);
}
