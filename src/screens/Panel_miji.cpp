/*
 * Copies the recipe ids from mgrMap when the screen loads and lets the list renderer look up each
 * id's table row as its cell is drawn, while fillSeam registers the opener at most once.
 */
#include "screens/Panel_miji.h"

#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "progression/mgrMap.h"
#include "ui/BattleRows.h"
#include "ui/Director.h"

using namespace plat::ui;

void Panel_miji::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] { Seams::Panel_miji = [] { Director::openPanelWithSingleton<Panel_miji>(std::any()); }; });
}

Panel_miji::Panel_miji() {
    bOpenAndCloseAnim = true;
}

void Panel_miji::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.node("cc_listMiJi", listMiJi);
    });
}

void Panel_miji::onLoaded() {
    ids = mgrMap::getMiJiIds();
    if (!listMiJi) return;
    listMiJi->setItemRenderer([this](int i, const NodePtr& cell) {
        auto* item = dynamic_cast<CustomMiJiItem*>(cell.get());
        if (!item || i < 0 || i >= static_cast<int>(ids.size())) return;
        // An id without a table row leaves its cell unfilled, though the cell still counts in the
        // list.
        const db_d::super_group_db* row = db::get_super_group_db(ids[i]);
        if (row) item->setData(*row);
    });
    // Set after the renderer, so cells drawn from this count already have it.
    listMiJi->setNumItems(static_cast<int>(ids.size()));
}

void Panel_miji::on_click_buttonBack() {
    close();
}
