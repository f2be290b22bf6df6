/*
 * Pauses the battle while the player picks from a set of drawn skills, then hands the choice to
 * the hero. The ids arrive in the context and live in skillIdList; together with bAdv they decide
 * the card count and which card each list index shows. Picking, skipping or taking all closes the
 * panel, while a reroll replaces skillIdList and redraws in place. The two video buttons only
 * request an advert, and the reward is given later in the ADV_SHOW_SUC listener. Disposal lifts
 * the pause and tells other screens.
 */
#include "screens/Panel_shengji.h"

#include <algorithm>

#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/BattleRows.h"
#include "ui/Director.h"

using namespace plat::ui;

namespace {
void setShown(Node* n, bool v) {
    if (n) n->setVisible(v);
}
const AdvUserData* advOf(const std::any& d) {
    // The pointer form of any_cast gives null for a payload of another type instead of throwing.
    return std::any_cast<AdvUserData>(&d);
}
} // namespace

Panel_shengji::Panel_shengji() {
    // Taken in the constructor, before the context is checked, so dispose() must release it even
    // when onLoaded rejects the context.
    GameManager::pause(PAUSE_BIT);
}

Hero* Panel_shengji::hero() {
    // Looked up again on each use and never stored, so callers must expect null: with no manager,
    // no hero, or a hero that is not a Hero.
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? dynamic_cast<Hero*>(gm->hero) : nullptr;
}

void Panel_shengji::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_spriteListBg", spriteListBg);
        b.node("cc_listSkill", listSkill);
        b.node("cc_listWeapon", listWeapon);
        b.node("cc_listItem", listItem);
        b.node("cc_textJumpCount", textJumpCount);
        b.node("cc_textRetryCount", textRetryCount);
        b.button("cc_buttonJump", buttonJump, [this] { on_click_buttonJump(); });
        b.button("cc_buttonRetry", buttonRetry, [this] { on_click_buttonRetry(); });
        b.button("cc_buttonGetAll", buttonGetAll, [this] { on_click_buttonGetAll(); });
        b.button("cc_buttonRndAgain", buttonRndAgain, [this] { on_click_buttonRndAgain(); });
        b.button("cc_buttonSuper", buttonSuper, [this] { on_click_buttonSuper(); });
    });
}

void Panel_shengji::onLoaded() {
    const auto* ids = std::any_cast<std::vector<std::string>>(&context);
    // The panel needs a non-empty vector of ids; an empty context or another type gives null here
    // and ends the load before any listener is registered.
    if (!ids || ids->empty()) {
        plat::Log::error("Panel_shengji: the context is not a list of skill ids; closed");
        close(true);
        return;
    }
    skillIdList = *ids;
    bAdv = mgrAdv::checkActive(AD_NATIVE, false);
    Controller* ctl = GetResControllerAt(0);
    const bool four = skillIdList.size() > 3;
    // The advert card only fills a free fourth place. Three ids with an advert make four cells;
    // four ids drop the advert and also make four. Both use controller page 1, and three ids alone
    // use page 0.
    if (four) bAdv = false;
    if (ctl) ctl->selectedIndex(four || bAdv ? 1 : 0);

    if (listSkill) {
        listSkill->setItemRenderer([this](int i, const NodePtr& row) { renderCard(i, row); });
        listSkill->onClickItem().add([this](EventContext& e) {
            if (const auto* row = std::any_cast<NodePtr>(&e.data)) onCardClick(*row);
        });
    }
    // Needs bAdv and the renderer settled first, since the count includes the advert cell and
    // renderCard shifts its indices by it.
    refreshCards();

    if (GameManager::isPaTaMode)
        setShown(buttonGetAll.get(), false);
    else
        checkAdvUi(AD_GET_ALL, buttonGetAll.get());
    checkAdvUi(AD_RND, buttonRndAgain.get());
    updateButtonState();
    fillSkill();
    if (mgrMap::getMiJiIds().empty()) setShown(buttonSuper.get(), false);

    // Every finished advert arrives through this one event, so the name decides the reward and
    // unknown names do nothing.
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_SUC, this, [this](const std::any& d) {
        const AdvUserData* u = advOf(d);
        if (!u) return;
        const std::string name = u->advName.value_or("");
        if (name == AD_GET_ALL) {
            // Loops over a copy, so nothing that happens inside addSkill can change the list being
            // walked.
            const std::vector<std::string> all = skillIdList;
            for (const std::string& id : all)
                if (Hero* h = hero()) h->addSkill(id);
            close(false);
        } else if (name == AD_RND) {
            rndSkill();
            // The video reroll is spent after one use; unlike the free one, it leaves
            // reselectValue alone.
            setShown(buttonRndAgain.get(), false);
        }
    });
    onNativeCellGone(AD_NATIVE, [this] { dropAdvertCard(); });
    mgrSound::playSound(SOUND);
    Seams::battle.Panel_guanxingdianji_tryAlert();
}

void Panel_shengji::refreshCards() {
    if (!listSkill) return;
    listSkill->setItemCount(static_cast<int>(skillIdList.size()) + (bAdv ? 1 : 0));
}

void Panel_shengji::renderCard(int index, const NodePtr& row) {
    auto card = std::dynamic_pointer_cast<CustomSkillItem>(row);
    if (!card) return;
    if (bAdv && index == 0) {
        card->setAdv(AD_NATIVE);
        return;
    }
    // With the advert in cell 0 the skills move down by one: cell 1 shows skillIdList[0] and cell
    // 3 shows skillIdList[2]. Without it the indices match.
    const size_t i = static_cast<size_t>(bAdv ? index - 1 : index);
    if (i < skillIdList.size()) card->setData(skillIdList[i]);
}

void Panel_shengji::onCardClick(const NodePtr& row) {
    auto card = std::dynamic_pointer_cast<CustomSkillItem>(row);
    // A card without a skill id ignores the tap, and the panel stays open.
    if (!card || !card->skillId || card->skillId->empty()) return;
    const std::string id = *card->skillId;
    if (Hero* h = hero())
        h->addSkill(id);
    else
        plat::Log::error("Panel_shengji: no hero to take skill " + id);
    // Closes even when no hero took the skill, so the player is not held on a choice that cannot
    // be applied.
    close(false);
}

void Panel_shengji::dropAdvertCard() {
    // Acts once: with three skills the count falls from 4 to 3 and cell 0 goes back to showing the
    // first skill. Later calls change nothing.
    if (!bAdv) return;
    bAdv = false;
    refreshCards();
}

void Panel_shengji::updateButtonState() {
    Hero* h = hero();
    // Without a hero both counts are 0, which hides both buttons and their texts.
    const int retry = h ? h->reselectValue : 0;
    const int jump = h ? h->jumpValue : 0;
    setShown(buttonRetry.get(), retry > 0);
    setShown(textRetryCount.get(), retry > 0);
    if (retry > 0 && textRetryCount) textRetryCount->setText(plat::Fmt::format(mgrLanguage::get(LANG_COUNT), retry));
    setShown(buttonJump.get(), jump > 0);
    setShown(textJumpCount.get(), jump > 0);
    if (jump > 0 && textJumpCount) textJumpCount->setText(plat::Fmt::format(mgrLanguage::get(LANG_COUNT), jump));
}

void Panel_shengji::fillSkill() {
    if (GameManager::isPaTaMode) {
        setShown(listWeapon.get(), false);
        setShown(listItem.get(), false);
        setShown(spriteListBg.get(), false);
        return;
    }
    std::vector<int> items, weapons;
    if (Hero* h = hero()) {
        for (const auto& s : h->skillList) {
            const SkillStruct::sSkill* d = s ? s->skillData : nullptr;
            // Only non-repeating skills of this type count as items. Several skills may share a
            // group, so a group is added once, in the order first met.
            if (!d || d->type != SkillStruct::SkillType::物品 || d->bRepeat) continue;
            if (std::find(items.begin(), items.end(), d->group) == items.end()) items.push_back(d->group);
        }
        for (const EntityWeapon* w : h->weaponList) {
            if (!w || !w->weaponDb) continue;
            const int g = w->weaponDb->skillGroup;
            if (std::find(weapons.begin(), weapons.end(), g) == weapons.end()) weapons.push_back(g);
        }
    }
    const auto fill = [](const std::shared_ptr<List>& list, std::vector<int> groups) {
        if (!list) return;
        // Keeps the groups met first: with eight, the last two are dropped.
        if (groups.size() > static_cast<size_t>(MAX_GROUPS)) groups.resize(MAX_GROUPS);
        // The renderer holds its own copy of the groups, because the vectors are locals of
        // fillSkill and cells may be drawn after it returns.
        list->setItemRenderer([groups](int i, const NodePtr& row) {
            if (auto cell = std::dynamic_pointer_cast<CustomSKillDetailItem>(row))
                if (i >= 0 && static_cast<size_t>(i) < groups.size()) cell->setData(groups[static_cast<size_t>(i)]);
        });
        list->setItemCount(static_cast<int>(groups.size()));
    };
    fill(listWeapon, std::move(weapons));
    fill(listItem, std::move(items));
}

void Panel_shengji::rndSkill() {
    std::vector<std::string> ids;
    // Asks for as many skills as are on offer now, so a draw of three is replaced by up to three.
    // Null results are skipped, which can make the new list shorter.
    for (const SkillStruct::sSkill* s : mgrSkill::randomSkills(static_cast<int>(skillIdList.size()), 0, false))
        if (s) ids.push_back(s->id);
    skillIdList = std::move(ids);
    refreshCards();
}

void Panel_shengji::on_click_buttonJump() {
    // A skip adds no skill. The lines after it use only the static hero(), not the panel. The
    // count is not checked here: updateButtonState shows the button only while jumpValue is above
    // 0.
    close(false);
    if (Hero* h = hero()) h->jumpValue -= 1;
}

void Panel_shengji::on_click_buttonRetry() {
    rndSkill();
    if (Hero* h = hero()) h->reselectValue -= 1;
    // Has to follow the decrement: when the last reroll takes the count from 1 to 0, this hides
    // the button and its text.
    updateButtonState();
}

void Panel_shengji::on_click_buttonGetAll() {
    mgrAdv::dispatchAdv(AD_GET_ALL, {}, true, false);
}

void Panel_shengji::on_click_buttonRndAgain() {
    mgrAdv::dispatchAdv(AD_RND, {}, true, false);
}

void Panel_shengji::on_click_buttonSuper() {
    Seams::Panel_miji();
}

void Panel_shengji::dispose() {
    // Keeps a second call from lifting the pause and sending the message again.
    if (isDisposed()) return;
    PanelBase::dispose();
    GameManager::resume(PAUSE_BIT);
    KVEventDispatcher::DispatchEventImm(MSG::CLOSE_LVUP_PANEL);
}

void Panel_shengji::fillSeam() {
    Seams::fill([] {
        // Uses openPanel rather than the singleton form, and moves the caller's ids into the
        // panel's context.
        Seams::Panel_shengji = [](std::any ctx) { Director::openPanel<Panel_shengji>(std::move(ctx)); };
    });
}
