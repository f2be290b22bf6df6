/*
 * Shows one hero in one of three states, owned, offered as an advert trial or for sale, and
 * carries out the matching action. setData picks the state and records it in the visibility of the
 * price group and the two buttons; the start button later reads the price group to tell a purchase
 * from a start. A trial takes a longer path: the advert button sends the request, and the run
 * begins in the ADV_SHOW_SUC handler from onCreate. Both ways into a run end in
 * CustomMapItem::startBattle.
 */
#include "ui/CustomRoleItem.h"

#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mgrAlert.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "services/GameStatistics.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/CustomMapItem.h"

namespace {
void show(plat::ui::Node* n, bool v) {
    if (n) n->setVisible(v);
}
void setLabel(plat::ui::TextField* t, const std::string& s) {
    if (t) t->setText(s);
}
} // namespace

void CustomRoleItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteRole", spriteRole);
        b.node("cc_spriteWeapon", spriteWeapon);
        b.node("cc_textName", textName);
        b.node("cc_textDesc", textDesc);
        b.node("cc_textPrice", textPrice);
        b.button("cc_buttonStart", buttonStart, [this] { on_click_buttonStart(); });
        b.button("cc_buttonAdGet", buttonAdGet, [this] { on_click_buttonAdGet(); });
        b.node("cc_groupBase", groupBase);
        b.node("cc_groupSuper", groupSuper);
        b.node("cc_groupPrice", groupPrice);
        ad.bind(b);
    });
}

void CustomRoleItem::onCreate() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        // The pointer form of any_cast yields null for a payload of another type instead of
        // throwing. The result must name both this advert slot and the hero shown now, since other
        // cards and other adverts raise the same event.
        const AdvUserData* r = std::any_cast<AdvUserData>(&d);
        if (!r || !roleDb || r->advName.value_or("") != AD_TRY_ROLE || r->param.value_or("") != roleDb->id) return;
        // Copied first, because roleDb is cleared before the id is used for the run and the
        // statistics.
        const std::string roleId = roleDb->id;
        // Forgotten first: the same result cannot start a second run.
        roleDb = nullptr;
        CustomMapItem::startBattle(roleId);
        GameStatistics::statisCommonEvent(STATIS_TRY_ROLE, roleId, "0");
    });
}

void CustomRoleItem::setData(const std::string& roleId) {
    // A card may have shown an advert or another hero before, so the parts are put back to a known
    // state first and the branches below hide what does not apply.
    ad.hide();
    show(groupBase.get(), true);
    show(groupPrice.get(), true);
    show(groupSuper.get(), true);
    show(buttonAdGet.get(), false);
    show(buttonStart.get(), true);
    roleDb = db::get_role_db(roleId);
    if (!roleDb) {
        plat::Log::error("CustomRoleItem.setData: no role_db row \"" + roleId + "\"; the card stays inert");
        show(buttonStart.get(), false);
        show(groupPrice.get(), false);
        show(groupSuper.get(), false);
        price = 0;
        return;
    }
    if (spriteRole) spriteRole->setURL(roleDb->icon);
    setLabel(textName.get(), mgrLanguage::get(roleDb->name));
    setLabel(textDesc.get(), mgrLanguage::get(roleDb->desc));
    // Ownership is tested first, so an owned hero is never offered as a trial. A hero with bAdvTry
    // set falls through to the sale branch while the advert slot is inactive.
    if (mgrRole::isRoleGetted(roleDb->id)) {
        show(groupPrice.get(), false);
        price = 0;
        if (buttonStart) buttonStart->setTitle(mgrLanguage::get(LANG_START));
    } else if (roleDb->bAdvTry && mgrAdv::getActive(AD_TRY_ROLE)) {
        show(groupPrice.get(), false);
        show(buttonStart.get(), false);
        show(buttonAdGet.get(), true);
        mgrAdv::statisVideoShow(AD_TRY_ROLE);
    } else {
        show(groupPrice.get(), true);
        price = roleDb->price;
        setLabel(textPrice.get(), std::to_string(price));
        if (buttonStart) buttonStart->setTitle(mgrLanguage::get(LANG_BUY));
    }
    show(groupSuper.get(), roleDb->bSuper);
    if (const mgrSkill::Skill* s = mgrSkill::getSkill(roleDb->skillId))
        if (spriteWeapon) spriteWeapon->setURL(s->icon);
}

void CustomRoleItem::setAdv(const std::string& advName) {
    // A null row makes both click handlers return at once and the advert result handler ignore its
    // events while the cell is an advert.
    roleDb = nullptr;
    ad.setAdv(advName);
    show(groupBase.get(), false);
    show(groupPrice.get(), false);
    show(groupSuper.get(), false);
}

void CustomRoleItem::on_click_buttonStart() {
    if (!roleDb) return;
    // A visible price group means the hero is still for sale. Hiding it after the purchase is what
    // makes the next click start the run.
    if (groupPrice && groupPrice->visible()) {
        mItem* bag = mItem::Inst;
        // The coins are taken before the hero is granted. For a price of 300, a refused subItem
        // leads to the alert and leaves the card for sale; a missing bag ends the same way.
        if (!bag || !bag->subItem(ITEM_ID::COIN, price, ITEM_CHANGE_REASON::BUY_ROLE)) {
            mgrAlert::alertNoEnough(ITEM_ID::COIN);
            return;
        }
        mgrAlert::alertText(mgrLanguage::get(LANG_BOUGHT));
        if (buttonStart) buttonStart->setTitle(mgrLanguage::get(LANG_START));
        show(groupPrice.get(), false);
        mgrRole::getRole(roleDb->id, false);
        return;
    }
    CustomMapItem::startBattle(roleDb->id);
}

void CustomRoleItem::on_click_buttonAdGet() {
    if (!roleDb) return;
    // The hero id travels with the request, and the handler in onCreate compares it with the
    // card's hero before starting the trial.
    mgrAdv::dispatchAdv(AD_TRY_ROLE, roleDb->id, true, false);
}

void CustomRoleItem::dispose() {
    CustomButton::dispose();
    ad.release();
}
