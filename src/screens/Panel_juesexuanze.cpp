/*
 * Lists the heroes available for the chosen map and closes on the back button or when a run
 * starts. The map must be set in GameManager before the panel loads, as it is read only then. An
 * active native advert adds one cell in front of the heroes, and the renderer, the count and the
 * advert flag have to stay in step.
 */
#include "screens/Panel_juesexuanze.h"

#include "battle/GameManager.h"
#include "core/KVEventDispatcher.h"
#include "platform/sys/Log.h"
#include "progression/mgrRole.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/CustomCoinBar.h"
#include "ui/CustomRoleItem.h"

using namespace plat::ui;

Panel_juesexuanze::Panel_juesexuanze() {
    bOpenAndCloseAnim = true;
}

void Panel_juesexuanze::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_listProp", listProp);
        b.node("cc_listRole", listRole);
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.button("cc_buttonNormal", buttonNormal, [this] { on_click_buttonNormal(); });
        b.button("cc_buttonSuper", buttonSuper, [this] { on_click_buttonSuper(); });
        b.node("cc_barCoin", barCoin);
    });
}

void Panel_juesexuanze::onLoaded() {
    const std::string& mapId = GameManager::mapId();
    // Without a map the list is emptied and the panel stays open, so the player can still go back.
    if (mapId.empty()) {
        plat::Log::error("Panel_juesexuanze: no map chosen; no hero is listed");
        allRoles.clear();
    } else {
        allRoles = mgrRole::getAllRole(mapId);
    }
    // The advert is not even queried without a map, which leaves the list with zero cells.
    bAdv = !mapId.empty() && mgrAdv::checkActive(AD_NATIVE, false);
    // Cells of this list are left as they are; no count is set for it here.
    if (listProp) listProp->setItemRenderer([](int, const NodePtr&) {});
    if (listRole) listRole->setItemRenderer([this](int i, const NodePtr& cell) { renderItem(i, cell); });
    KVEventDispatcher::RegisterEvent(MSG::GAME_START, this, [this](const std::any&) { onMsgGameStart(); });
    // Hooked up before the list is filled, so an advert cell that goes away is already covered.
    onNativeCellGone(AD_NATIVE, [this] { dropAdvCell(); });
    if (listRole) listRole->setItemCount(static_cast<int>(allRoles.size()) + (bAdv ? 1 : 0));
}

void Panel_juesexuanze::renderItem(int index, const NodePtr& cell) {
    auto* card = dynamic_cast<CustomRoleItem*>(cell.get());
    if (!card) {
        plat::Log::error("Panel_juesexuanze: a list cell is not a hero card");
        return;
    }
    if (bAdv) {
        if (index == 0) {
            card->setAdv(AD_NATIVE);
            return;
        }
        // Shifts past the advert: with 5 heroes and an advert, cell 1 shows hero 0 and cell 5
        // shows hero 4. The range check below drops an index outside the list.
        --index;
    }
    if (index >= 0 && index < static_cast<int>(allRoles.size()))
        card->setData(allRoles[static_cast<size_t>(index)]);
}

void Panel_juesexuanze::dropAdvCell() {
    if (!bAdv) return;
    // The flag goes first, then the count shrinks by one, so the renderer no longer reserves cell
    // 0 when the cards are drawn again.
    bAdv = false;
    if (listRole) listRole->setItemCount(static_cast<int>(allRoles.size()));
}

void Panel_juesexuanze::on_click_buttonBack() {
    close(false);
}

void Panel_juesexuanze::on_click_buttonNormal() {
    plat::Log::info("---> on_click_buttonNormal");
}

void Panel_juesexuanze::on_click_buttonSuper() {
    plat::Log::info("---> on_click_buttonSuper");
}

void Panel_juesexuanze::onMsgGameStart() {
    plat::Log::info("Panel_juesexuanze: the run started, closing");
    close(false);
}

void Panel_juesexuanze::dispose() {
    PanelBase::dispose();
}
