/*
 * Shows the heroes held in mgrRole::zhaomuRoleList and lets a rewarded video replace them. The
 * list stays with the role manager: the renderer and roleCount() read it anew each time, so after
 * a redraw only the item count has to be set again. The CLOSE_LVUP_PANEL message makes this screen
 * give way to others.
 */
#include "screens/Panel_shop_juese.h"

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "progression/mgrRole.h"
#include "screens/Panel_shop.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/BattleRows.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_shop_juese::Panel_shop_juese() {
    bOpenAndCloseAnim = true;
    bMaskClose = true;
}

void Panel_shop_juese::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] {
        Seams::Panel_shop_juese = [] { Director::openPanelWithSingleton<Panel_shop_juese>(std::any()); };
    });
}

void Panel_shop_juese::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.button("cc_buttonBuyRetry", buttonBuyRetry, [this] { on_click_buttonBuyRetry(); });
        b.node("cc_listRole", listRole);
    });
}

int Panel_shop_juese::roleCount() const {
    // Zero for a list not yet created, so the renderer's range check also guards the dereference.
    return mgrRole::zhaomuRoleList ? static_cast<int>(mgrRole::zhaomuRoleList->size()) : 0;
}

void Panel_shop_juese::onLoaded() {
    if (resNode) resNode->setBatching(true);
    if (listRole) {
        listRole->setItemRenderer([this](int i, const NodePtr& cell) {
            auto* item = dynamic_cast<CustomShopRoleItem*>(cell.get());
            if (item && i >= 0 && i < roleCount()) item->setData((*mgrRole::zhaomuRoleList)[i]);
        });
        listRole->setNumItems(roleCount());
    }
    checkAdvUi(Panel_shop::AD_RND_SHOP, buttonBuyRetry.get());
    // Announced before listening: the screen's own announcement does not close it.
    KVEventDispatcher::DispatchEventImm(MSG::CLOSE_LVUP_PANEL);
    // Disposing the level-up panel or loading the skill shop sends this message, and either one
    // closes this screen.
    KVEventDispatcher::RegisterEvent(MSG::CLOSE_LVUP_PANEL, this, [this](const std::any&) { close(); });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (!u || u->advName.value_or("") != Panel_shop::AD_RND_SHOP) return;
        if (buttonBuyRetry) buttonBuyRetry->setVisible(false);
        // Draws first and counts afterwards, so the list takes the length of the new draw.
        mgrRole::randomZhaoMuRole();
        if (listRole) listRole->setNumItems(roleCount());
    });
}

void Panel_shop_juese::on_click_buttonBuyRetry() {
    // Shares its advert name with the skill shop, so the request here and the check in the
    // listener must use the same constant.
    mgrAdv::dispatchAdv(Panel_shop::AD_RND_SHOP, {}, true, false);
}

void Panel_shop_juese::on_click_buttonBack() {
    close();
}
