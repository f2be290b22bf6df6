/*
 * Shows two manager-owned lists, skills and potions, through one list control. The tab index picks
 * the source in renderCell, and setCount supplies the matching length, so both must refer to the
 * same tab. Nothing is cached here: after a purchase or a redraw the handlers read the length
 * again and set the count anew.
 */
#include "screens/Panel_shop.h"

#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/sys/Log.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_miji.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/BattleRows.h"
#include "ui/Director.h"

using namespace plat::ui;

Panel_shop::Panel_shop() {
    bOpenAndCloseAnim = true;
    bMaskClose = true;
}

void Panel_shop::fillSeam() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Seams::fill([] { Seams::Panel_shop = [] { Director::openPanelWithSingleton<Panel_shop>(std::any()); }; });
}

void Panel_shop::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.button("cc_buttonWater", buttonWater, [this] { on_click_buttonWater(); });
        b.button("cc_buttonSkill", buttonSkill, [this] { on_click_buttonSkill(); });
        b.button("cc_buttonBuyRetry", buttonBuyRetry, [this] { on_click_buttonBuyRetry(); });
        b.button("cc_buttonSuper", buttonSuper, [this] { on_click_buttonSuper(); });
        b.button("cc_buttonBack", buttonBack, [this] { on_click_buttonBack(); });
        b.node("cc_emptyTip", emptyTip);
        b.node("cc_listSkill", listSkill);
    });
}

bool Panel_shop::isSkillTab() const {
    // A layout without the controller counts as the skill tab, so the screen still works with
    // skills alone.
    return !tab || tab->selectedIndex() == 0;
}

int Panel_shop::skillCount() const {
    // A list that has not been created counts as empty, which also protects the indexing in
    // renderCell.
    return mgrSkill::shopSkillList ? static_cast<int>(mgrSkill::shopSkillList->size()) : 0;
}

int Panel_shop::waterCount() const {
    return mgrSkill::shopWaterList ? static_cast<int>(mgrSkill::shopWaterList->size()) : 0;
}

void Panel_shop::renderCell(int i, const NodePtr& cell) {
    auto* item = dynamic_cast<CustomSkillItemBuy*>(cell.get());
    if (!item || i < 0) return;
    if (!isSkillTab()) {
        // Potion entries are pointers and may be null, unlike the skill entries, so each is
        // checked before its id is read.
        if (mgrSkill::shopWaterList && i < waterCount() && (*mgrSkill::shopWaterList)[i])
            item->setWater((*mgrSkill::shopWaterList)[i]->id);
        return;
    }
    // No null check is needed: skillCount() is 0 for a missing list, so no index passes.
    if (i < skillCount()) item->setSkill((*mgrSkill::shopSkillList)[i].id);
}

void Panel_shop::setCount(int n) {
    if (listSkill) listSkill->setNumItems(n);
}

void Panel_shop::onLoaded() {
    if (resNode) resNode->setBatching(true);
    tab = GetResControllerAt(0);
    if (!tab) plat::Log::error("Panel_shop: the layout has no tab controller; skills only");
    if (listSkill) listSkill->setItemRenderer([this](int i, const NodePtr& cell) { renderCell(i, cell); });
    const int n = skillCount();
    setCount(isSkillTab() ? n : waterCount());
    // The redraw button and the empty tip go by the skill offer, whichever tab is showing.
    if (n > 0) {
        checkAdvUi(AD_RND_SHOP, buttonBuyRetry.get());
        if (emptyTip) emptyTip->setVisible(false);
    } else {
        if (buttonBuyRetry) buttonBuyRetry->setVisible(false);
        if (emptyTip) emptyTip->setVisible(true);
    }
    if (buttonSuper && mgrMap::getMiJiIds().empty()) buttonSuper->setVisible(false);
    // Makes an open recruit shop close, since that screen listens for this message.
    KVEventDispatcher::DispatchEventImm(MSG::CLOSE_LVUP_PANEL);
    KVEventDispatcher::RegisterEvent(MSG::SHOP_BUY_SUC, this, [this](const std::any&) {
        setCount(isSkillTab() ? skillCount() : waterCount());
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (!u || u->advName.value_or("") != AD_RND_SHOP) return;
        mgrSkill::randomShopSkills();
        // Goes back to the skill tab before the count is set, because renderCell reads the tab to
        // choose its source.
        if (tab && tab->selectedIndex() != 0) tab->setSelectedIndex(0);
        setCount(skillCount());
        // One redraw per load: the button stays hidden until onLoaded decides again.
        if (buttonBuyRetry) buttonBuyRetry->setVisible(false);
    });
    KVEventDispatcher::RegisterEvent(MSG::GAME_FINISH, this, [this](const std::any&) { close(); });
}

void Panel_shop::on_click_buttonSkill() {
    // Takes the skill length without asking the tab, so it relies on the controller standing on
    // index 0 when cells are drawn.
    setCount(skillCount());
}

void Panel_shop::on_click_buttonWater() {
    setCount(waterCount());
}

void Panel_shop::on_click_buttonBuyRetry() {
    // Only requests the video; the new offer is drawn in the ADV_SHOW_SUC listener once this name
    // comes back.
    mgrAdv::dispatchAdv(AD_RND_SHOP, {}, true, false);
}

void Panel_shop::on_click_buttonSuper() {
    Director::openPanelWithSingleton<Panel_miji>(std::any());
}

void Panel_shop::on_click_buttonBack() {
    close();
}
