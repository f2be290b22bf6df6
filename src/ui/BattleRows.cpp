/*
 * Fills the list rows of the battle's panels: skill choices, shop offers, role offers, skill
 * details, skill combinations and weapon statistics. A row binds its named nodes in
 * getExportNodeNames, and a later set call writes one record into them. SkillRowParts holds the
 * level, badge and combination hint rules shared by the three skill rows, which read levels from
 * the current hero. Purchases are charged through GameManager before anything is given, and
 * adverts go through NativeAdCell or mgrAdv.
 */
#include "ui/BattleRows.h"

#include <cmath>

#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "progression/mgrAlert.h"
#include "progression/mgrSkill.h"
#include "services/GameStatistics.h"
#include "services/ComNativeAd.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/ToolsUI.h"

namespace {
// Null when there is no GameManager, when it has no hero, or when the hero is of another class.
// Callers must expect this; heroLevel then reports 0.
Hero* battleHero() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? dynamic_cast<Hero*>(gm->hero) : nullptr;
}
void loadIcon(plat::ui::Loader* l, const std::string& url) {
    if (l) l->setURL(url);
}
void setLabel(plat::ui::TextField* t, const std::string& s) {
    if (t) t->setText(s);
}
void show(plat::ui::Node* n, bool v) {
    if (n) n->setVisible(v);
}
// Uses the component's first controller; without one the row keeps its look.
void setPage(plat::ui::Component* c, int page) {
    if (!c) return;
    if (plat::ui::Controller* ctl = c->getControllerAt(0)) ctl->setSelectedIndex(page);
}
} // namespace

// ---- native advert cell --------------------------------------------------------------------

void NativeAdCell::bind(NodeBinder& b) {
    b.node("cc_comNativeAd", comNativeAd);
    b.node("cc_advIcon", advIcon);
    b.node("cc_advTitle", advTitle);
    b.node("cc_advDesc", advDesc);
    b.button("cc_buttonNativePanel", buttonNativePanel, [] { plat::Log::info("---> on_click_buttonNativePanel"); });
    b.button("cc_buttonNativeDownload", buttonNativeDownload,
             [] { plat::Log::info("---> on_click_buttonNativeDownload"); });
    b.button("cc_buttonNativeClose", buttonNativeClose, [this] { on_click_buttonNativeClose(); });
}

void NativeAdCell::setAdv(const std::string& advName) {
    // While an advert is held, a further call keeps it and ignores advName. bind must have run
    // before, because the nodes are handed over as they are at this moment.
    if (!comAd)
        comAd = std::make_shared<ComNativeAd>(advName, comNativeAd, advIcon, advTitle, advDesc, buttonNativePanel,
                                              buttonNativeDownload);
}

void NativeAdCell::hide() {
    show(comNativeAd.get(), false);
}

void NativeAdCell::on_click_buttonNativeClose() {
    ComNativeAd::closeHeld(comAd, true);
}

void NativeAdCell::release() {
    ComNativeAd::closeHeld(comAd, false);
}

// ---- what the skill rows share -------------------------------------------------------------

int SkillRowParts::heroLevel(int group) {
    Hero* h = battleHero();
    return h ? h->getSkillLevel(group) : 0;
}

void SkillRowParts::levelAndBadge(const SkillStruct::sSkill& skill, plat::ui::TextField* textLevel,
                                  plat::ui::Node* spriteNew, bool emptyLevel) {
    // A repeatable skill has no level to show and never counts as new.
    if (skill.bRepeat) {
        setLabel(textLevel, "");
        show(spriteNew, false);
        return;
    }
    const int L = heroLevel(skill.group);
    // Shows the level that taking the skill would lead to: one at level 2 reads as 3, and one not
    // owned yet reads as 1 and gets the badge. emptyLevel blanks only the text; the badge still
    // follows the real level.
    setLabel(textLevel, emptyLevel ? std::string() : mgrLanguage::get(LANG_LEVEL) + std::to_string(L + 1));
    show(spriteNew, L == 0);
}

int SkillRowParts::partnerGroup(int group) {
    // Searches both columns: for a row with groups 3 and 7, asking for 3 gives 7 and asking for 7
    // gives 3. The first matching row wins, and 0 means that the group has no partner.
    for (const auto& e : db::get_super_group_db_map()) {
        const db_d::super_group_db& row = e.value;
        if (row.group1 == group) return row.group2;
        if (row.group2 == group) return row.group1;
    }
    return 0;
}

void SkillRowParts::superHint(const SkillStruct::sSkill& skill, plat::ui::Loader* spriteIconSuper,
                              plat::ui::Node* groupSuper) {
    // The hint is meant for a skill the hero does not have yet while its partner is already owned;
    // a repeatable or owned skill hides it.
    if (skill.bRepeat || heroLevel(skill.group) != 0) {
        show(groupSuper, false);
        return;
    }
    const int partner = partnerGroup(skill.group);
    // The tests run from left to right, so neither the level nor the skill is looked up for
    // partner 0. With the partner at level 2 its icon is shown; at level 0 first stays null and
    // the hint is hidden.
    const mgrSkill::Skill* first = partner > 0 && heroLevel(partner) > 0 ? mgrSkill::getOne(partner) : nullptr;
    if (!first) {
        show(groupSuper, false);
        return;
    }
    loadIcon(spriteIconSuper, first->icon);
    show(groupSuper, true);
}

// ---- CustomSkillItem -----------------------------------------------------------------------

void CustomSkillItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteNew", spriteNew);
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_spriteIconSuper", spriteIconSuper);
        b.node("cc_textName", textName);
        b.node("cc_textLevel", textLevel);
        b.node("cc_textDesc", textDesc);
        b.node("cc_groupBase", groupBase);
        b.node("cc_groupSuper", groupSuper);
        ad.bind(b);
    });
}

void CustomSkillItem::setData(const std::string& id) {
    skillId = id;
    const mgrSkill::Skill* s = mgrSkill::getSkill(id);
    // The row may have shown an advert before, so the base nodes come back and the advert is
    // hidden first. An unknown id returns after that without filling anything.
    show(groupBase.get(), true);
    ad.hide();
    if (!s) return;
    setLabel(textName.get(), mgrLanguage::get(s->name));
    setLabel(textDesc.get(), mgrLanguage::get(s->desc));
    loadIcon(spriteIcon.get(), s->icon);
    // In PaTa mode the level text is left blank, while the badge and the hint work as usual.
    SkillRowParts::levelAndBadge(*s, textLevel.get(), spriteNew.get(), GameManager::isPaTaMode);
    SkillRowParts::superHint(*s, spriteIconSuper.get(), groupSuper.get());
}

void CustomSkillItem::setAdv(const std::string& advName) {
    // An advert row carries no skill, so an empty skillId tells it from a row filled by setData.
    skillId.reset();
    ad.setAdv(advName);
    show(groupBase.get(), false);
    show(groupSuper.get(), false);
}

void CustomSkillItem::dispose() {
    CustomButton::dispose();
    // Disposing the row also has to let go of the advert that setAdv created.
    ad.release();
}

// ---- CustomSkillItem2 ----------------------------------------------------------------------

void CustomSkillItem2::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteNew", spriteNew);
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_spriteIconSuper", spriteIconSuper);
        b.node("cc_textName", textName);
        b.node("cc_textLevel", textLevel);
        b.node("cc_textDesc", textDesc);
        b.node("cc_groupSuper", groupSuper);
    });
}

void CustomSkillItem2::setData(const std::string& id) {
    const mgrSkill::Skill* s = mgrSkill::getSkill(id);
    // Tested before skillId is stored, unlike in CustomSkillItem: an unknown id changes nothing in
    // this row.
    if (!s) return;
    skillId = id;
    setLabel(textName.get(), mgrLanguage::get(s->name));
    setLabel(textDesc.get(), mgrLanguage::get(s->desc));
    loadIcon(spriteIcon.get(), s->icon);
    SkillRowParts::levelAndBadge(*s, textLevel.get(), spriteNew.get());
    // Super skills use page 1 of the row's controller, the others page 0.
    setPage(this, s->bSuper ? 1 : 0);
    SkillRowParts::superHint(*s, spriteIconSuper.get(), groupSuper.get());
}

// ---- CustomSkillItemBuy --------------------------------------------------------------------

void CustomSkillItemBuy::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_spriteNew", spriteNew);
        b.node("cc_spriteIconSuper", spriteIconSuper);
        b.node("cc_textName", textName);
        b.node("cc_textLevel", textLevel);
        b.node("cc_textDesc", textDesc);
        b.button("cc_buttonBuy", buttonBuy, [this] { on_click_buttonBuy(); });
        b.node("cc_groupSuper", groupSuper);
    });
}

void CustomSkillItemBuy::setSkill(const std::string& id) {
    skillId = id;
    // At most one of skillId and waterId is set, because each setter clears the other;
    // on_click_buttonBuy tells from them what to give.
    waterId.reset();
    const mgrSkill::Skill* s = mgrSkill::getSkill(id);
    if (!s) return;
    setLabel(textName.get(), mgrLanguage::get(s->name));
    setLabel(textDesc.get(), mgrLanguage::get(s->desc));
    loadIcon(spriteIcon.get(), s->icon);
    // Kept in the member because the click charges this same value.
    price = mgrSkill::getSkillPrice(id);
    if (buttonBuy) {
        buttonBuy->setTitle(std::to_string(price));
        Hero* h = battleHero();
        GameManager* gm = GameManager::Inst;
        // Blocked when the hero already has this skill, when there is no GameManager, or when the
        // experience does not cover the price. This is the state at filling time only, so the
        // click still checks the payment through costExp.
        const bool blocked = (h && h->containsSkill(id)) || !gm || !gm->enoughExp(static_cast<float>(price));
        buttonBuy->setGrayed(blocked);
        buttonBuy->setTouchable(!blocked);
    }
    SkillRowParts::levelAndBadge(*s, textLevel.get(), spriteNew.get());
    SkillRowParts::superHint(*s, spriteIconSuper.get(), groupSuper.get());
}

void CustomSkillItemBuy::setWater(const std::string& id) {
    skillId.reset();
    waterId = id;
    const db_d::water_db* row = db::get_water_db(id);
    if (!row) return;
    setLabel(textName.get(), mgrLanguage::get(row->name));
    setLabel(textDesc.get(), mgrLanguage::get(row->desc));
    loadIcon(spriteIcon.get(), row->icon);
    price = row->price;
    // The shop's factor scales the table price and the fraction is cut off: 25 at a factor of 0.9
    // is 22.5 and becomes 22. Without a hook or a shop the table price stands.
    if (auto& shopInst = Seams::battle.TowerShop_Inst)
        if (auto shop = shopInst())
            price = static_cast<int>(std::trunc(static_cast<float>(row->price) * shop->shopPrice));
    if (buttonBuy) {
        buttonBuy->setTitle(std::to_string(price));
        // Lifts a block that an earlier setSkill may have left on this button. Whether the player
        // can pay for water is decided by costExp at the click.
        buttonBuy->setGrayed(false);
        buttonBuy->setTouchable(true);
    }
    // Level, badge and hint belong to skills and are cleared in case the row showed one before.
    setLabel(textLevel.get(), "");
    show(spriteNew.get(), false);
    show(groupSuper.get(), false);
}

void CustomSkillItemBuy::on_click_buttonBuy() {
    GameManager* gm = GameManager::Inst;
    // Payment comes first: when costExp refuses, nothing is given and no purchase is announced.
    if (!gm || !gm->costExp(static_cast<float>(price))) return;
    if (skillId) {
        if (gm->hero) gm->hero->addSkill(*skillId);
    } else if (waterId) {
        gm->addWater(*waterId);
    }
    mgrAlert::alertText(mgrLanguage::get(LANG_BOUGHT));
    KVEventDispatcher::DispatchEventImm(MSG::SHOP_BUY_SUC);
}

// ---- CustomShopRoleItem --------------------------------------------------------------------

void CustomShopRoleItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteRole", spriteRole);
        b.node("cc_spriteWeapon", spriteWeapon);
        b.node("cc_textName", textName);
        b.node("cc_textDesc", textDesc);
        b.node("cc_textPrice", textPrice);
        b.node("cc_groupBase", groupBase);
        b.node("cc_groupSuper", groupSuper);
        b.node("cc_groupPrice", groupPrice);
        b.button("cc_buttonStart", buttonStart, [this] { on_click_buttonStart(); });
        b.button("cc_buttonAdGet", buttonAdGet, [this] { on_click_buttonAdGet(); });
    });
}

void CustomShopRoleItem::onCreate() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const AdvUserData* r = std::any_cast<AdvUserData>(&d);
        // Each role row listens to the same event, so it reacts only to the AD_TRY_ROLE advert
        // whose param is its own role id, the one on_click_buttonAdGet sent. The pointer form of
        // any_cast gives null for another payload type instead of throwing, which the first test
        // catches.
        if (!r || !roleDb || r->advName.value_or("") != AD_TRY_ROLE || r->param.value_or("") != roleDb->id) return;
        switchRole();
        GameStatistics::statisCommonEvent("10023", roleDb->id, "0");
    });
}

void CustomShopRoleItem::setData(const std::string& roleId) {
    roleDb = db::get_role_db(roleId);
    if (!roleDb) return;
    loadIcon(spriteRole.get(), roleDb->icon);
    setLabel(textName.get(), mgrLanguage::get(roleDb->name));
    setLabel(textDesc.get(), mgrLanguage::get(roleDb->desc));
    show(buttonAdGet.get(), false);
    price = roleDb->costExp;
    // Three cases in order of precedence: a cost of 0 is free, then a role that allows a trial
    // while its advert is active is offered through the advert button, and otherwise the role is
    // bought with experience. The price group stays visible only in the last case, and
    // on_click_buttonStart depends on that.
    if (price == 0) {
        show(groupPrice.get(), false);
        if (buttonStart) buttonStart->setTitle(mgrLanguage::get(LANG_START));
    } else if (roleDb->bAdvTry && mgrAdv::getActive(AD_TRY_ROLE)) {
        show(groupPrice.get(), false);
        show(buttonStart.get(), false);
        show(buttonAdGet.get(), true);
        mgrAdv::statisVideoShow(AD_TRY_ROLE);
    } else {
        show(groupPrice.get(), true);
        setLabel(textPrice.get(), std::to_string(price));
        if (buttonStart) buttonStart->setTitle(mgrLanguage::get(LANG_BUY));
    }
    show(groupSuper.get(), roleDb->bSuper);
    if (const mgrSkill::Skill* s = mgrSkill::getSkill(roleDb->skillId)) loadIcon(spriteWeapon.get(), s->icon);
}

void CustomShopRoleItem::on_click_buttonStart() {
    if (!roleDb) return;
    // A price group hidden by setData marks the role as free. If the layout has no such group, the
    // role counts as not free and costExp decides.
    const bool free = groupPrice && !groupPrice->visible();
    GameManager* gm = GameManager::Inst;
    if (free || (gm && gm->costExp(static_cast<float>(price)))) switchRole();
}

void CustomShopRoleItem::on_click_buttonAdGet() {
    if (!roleDb) return;
    mgrAdv::dispatchAdv(AD_TRY_ROLE, roleDb->id, true, false);
}

void CustomShopRoleItem::switchRole() {
    if (!roleDb) return;
    // The callback gets its own copy of the id and looks up the hero when it runs, so it depends
    // neither on this row still showing the role nor on an older hero pointer. The close event
    // goes out even when no hero is found.
    const std::string roleId = roleDb->id;
    mgrAlert::alertWaitPrefab(roleDb->prefab, [roleId] {
        if (Hero* h = battleHero()) h->switchRole(roleId);
        KVEventDispatcher::DispatchEventImm(MSG::CLOSE_LVUP_PANEL);
    });
}

// ---- CustomSKillDetailItem -----------------------------------------------------------------

void CustomSKillDetailItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_textLevel", textLevel);
    });
}

void CustomSKillDetailItem::setData(int group) {
    if (const mgrSkill::Skill* s = mgrSkill::getOne(group)) loadIcon(spriteIcon.get(), s->icon);
    // A group the hero does not own gives 0, which is shown as it is, without the step up that
    // levelAndBadge adds.
    curLv = SkillRowParts::heroLevel(group);
    setLabel(textLevel.get(), plat::Fmt::format(mgrLanguage::get(LANG_DETAIL), curLv, std::string()));
}

// ---- CustomMiJiItem ------------------------------------------------------------------------

void CustomMiJiItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon1", spriteIcon1).node("cc_spriteIcon2", spriteIcon2).node("cc_spriteIcon3", spriteIcon3);
        b.node("cc_text1", text1).node("cc_text2", text2).node("cc_text3", text3);
    });
}

void CustomMiJiItem::setData(const db_d::super_group_db& row) {
    // A group for which mgrSkill has no skill leaves its icon and name untouched.
    auto fill = [](int group, plat::ui::Loader* icon, plat::ui::TextField* text) {
        const mgrSkill::Skill* s = mgrSkill::getOne(group);
        if (!s) return;
        loadIcon(icon, s->icon);
        setLabel(text, mgrLanguage::get(s->name));
    };
    // The two ingredients are left unfilled only when the final group has not been used, the map
    // is "4" and daren_mode is off. The result of the combination is filled in every case.
    if (mgrSkill::isUsedSkillGroup(row.finalGroup) || GameManager::mapId() != "4" || GConst::daren_mode) {
        fill(row.group1, spriteIcon1.get(), text1.get());
        fill(row.group2, spriteIcon2.get(), text2.get());
    }
    fill(row.finalGroup, spriteIcon3.get(), text3.get());
}

// ---- CustomWeaponInfoItem ------------------------------------------------------------------

void CustomWeaponInfoItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_textName", textName);
        b.node("cc_textDamage", textDamage);
        b.node("cc_textTime", textTime);
        b.node("cc_textDamagePerSec", textDamagePerSec);
    });
}

void CustomWeaponInfoItem::setData(const EntityWeapon& weapon) {
    // Without a table row the icon and name are left alone, but the statistics below are still
    // written.
    if (const db_d::weapon_db* row = weapon.weaponDb) {
        loadIcon(spriteIcon.get(), row->icon);
        setLabel(textName.get(), mgrLanguage::get(row->name));
    }
    // At least one second, so the division below never meets a zero: 0.4 is cut to 0 and raised to
    // 1. A time of 12.9 counts as 12, so a total damage of 1200 shows as 100 per second.
    const int s = std::max(1, static_cast<int>(std::trunc(weapon.getTotalTime())));
    setLabel(textTime.get(), Tools::formatTime(s));
    setLabel(textDamage.get(), Tools::getBigNumberStr(weapon.totalDamage, true));
    setLabel(textDamagePerSec.get(), Tools::getBigNumberStr(weapon.totalDamage / s, true));
}
