/*
 * Shows one offered item over the battle. fillSeam installs an opener in Seams, the director then
 * creates the panel with an ItemInfo as its context, and onLoaded uses the item id to fetch the
 * icon from the database. The amount shown comes from moreItemCount and not from the context.
 */
#include "ui/PanelItemGet.h"

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "screens/Panel_zhuejiemian.h"
#include "ui/Director.h"

PanelItemGet::PanelItemGet() {
    panelLayer = PANEL_LAYER::UI_TOP;
    bOpenAndCloseAnim = true;
}

void PanelItemGet::fillSeam() {
    Seams::fill([] {
        Seams::PanelItemGet = [](std::any ctx, Seams::Done onCreated) {
            Director::openPanel<PanelItemGet>(std::move(ctx), std::move(onCreated));
        };
    });
}

void PanelItemGet::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_btn_giveup", btn_giveup, [this] { on_click_btn_giveup(); });
        b.button("cc_btn_ad", btn_ad, [this] { on_click_btn_ad(); });
        b.node("cc_icon_item", icon_item);
        b.node("cc_moreCoinCount", moreCoinCount);
    });
}

void PanelItemGet::onLoaded() {
    Panel_zhuejiemian::applyLanguage(resNode.get());
    // The pointer form of any_cast gives null instead of throwing when the context is empty or
    // holds another type. The panel then stays open with its language applied, but without amount
    // or icon.
    const auto* info = std::any_cast<ItemInfo>(&context);
    if (!info) {
        plat::Log::error("PanelItemGet: opened without an item");
        return;
    }
    if (moreCoinCount) moreCoinCount->setText(std::to_string(moreItemCount));
    if (const db_d::item_db* row = db::get_item_db(info->itemId)) {
        if (icon_item) icon_item->setURL(row->icon);
        KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [](const std::any&) {});
    }
}

void PanelItemGet::on_click_btn_giveup() {
    close();
}
void PanelItemGet::on_click_btn_ad() {}
