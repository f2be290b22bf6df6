/*
 * Drives the battle HUD's widgets by copying game state into bound UI nodes. getExportNodeNames
 * ties named nodes to fields, onCreate sets first values, listeners or tweens, and setters, events
 * or update calls then refresh what is shown. Most bound nodes are checked for null before use, so
 * a layout lacking one loses only that part. Counters and quest rows react to dispatched events,
 * while the day/night dial, the experience text and the progress fills read GameManager on update.
 * Tweens and timers that capture a raw widget pointer have to be stopped in dispose.
 */
#include "ui/HudWidgets.h"

#include <algorithm>
#include <cmath>

#include "battle/EntityCycle.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "combat/MonsterCreater.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "progression/mGoal.h"
#include "progression/mgrAlert.h"
#include "progression/mgrSkill.h"
#include "services/mgrAdv.h"
#include "ui/ScaleButton.h"
#include "ui/ToolsUI.h"


namespace {
void setPage(plat::ui::Component* c, int page) {
    if (!c) return;
    if (plat::ui::Controller* ctl = c->getControllerAt(0)) ctl->setSelectedIndex(page);
}
// Gives null without a GameManager, without a hero, or when the hero object is not a Hero, so
// callers need just one check.
Hero* battleHero() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? dynamic_cast<Hero*>(gm->hero) : nullptr;
}
void loadIcon(plat::ui::Loader* l, const std::string& url) {
    if (l) l->setURL(url);
}
} // namespace

// ---- CustomCounterBar ----------------------------------------------------------------------

void CustomCounterBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_textCoinCount", textCoinCount);
    });
}

void CustomCounterBar::onCreate() {
    // The event's payload is ignored and the count is read again from GameManager. Bars without an
    // itemId skip the event, which keeps a number set by hand through setIntValue.
    KVEventDispatcher::RegisterEvent(MSG::GAME_ITEM_CHANGE, this, [this](const std::any&) {
        if (itemId && GameManager::Inst) setIntValue(GameManager::Inst->getItemCount(*itemId));
    });
}

void CustomCounterBar::setIntValue(int v) {
    // _intValue starts at -1, so a first count of 0 still differs and gets written.
    if (v == _intValue) return;
    _intValue = v;
    if (textCoinCount) textCoinCount->setText(std::to_string(v));
}

void CustomCounterBar::setIcon(int state) {
    setPage(this, state);
    // Without this, the next GAME_ITEM_CHANGE would overwrite the number with the count of the
    // item shown before.
    itemId.reset();
}

// Stores the id first, which is what lets the event handler keep the count current afterwards. An
// id without a database row keeps the icon already loaded but still shows its count; without a
// GameManager the count is 0.
void CustomCounterBar::setItem(const std::string& id) {
    itemId = id;
    if (const db_d::item_db* row = db::get_item_db(id)) loadIcon(spriteIcon.get(), row->icon);
    setIntValue(GameManager::Inst ? GameManager::Inst->getItemCount(id) : 0);
}

// ---- CustomTimeBar -------------------------------------------------------------------------

void CustomTimeBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_p1", p1).node("cc_p2", p2).node("cc_p3", p3).node("cc_p4", p4);
        b.node("cc_p5", p5).node("cc_p6", p6).node("cc_p7", p7).node("cc_p8", p8);
        b.node("cc_comArrow", comArrow);
        b.node("cc_spriteTimeArrow", spriteTimeArrow);
    });
}

void CustomTimeBar::onCreate() {
    // The list copies the bound pointers, so binding must come first. Until this runs allPoints is
    // empty, which is why updateTime also checks the index against its size.
    allPoints = {p1, p2, p3, p4, p5, p6, p7, p8};
    reset();
}

void CustomTimeBar::reset() {
    for (auto& p : allPoints)
        if (p) {
            ToolsUI::killTweens(p.get());
            p->setAlpha(0);
        }
    // -1 matches no mark, so the next updateTime sees a change and lights the mark for its time,
    // even if that is the first one.
    curIndex = -1;
}

void CustomTimeBar::setDay(bool day) {
    setPage(this, day ? 0 : 1);
    setPage(comArrow.get(), day ? 0 : 1);
}

// Turns the phase into an index of eighths and fades in that one mark when the index changes. For
// example, t = 0.3 gives floor(2.4) = 2, which lights p3. At t = 1 the index is 8, which has no
// mark, so the range check skips it.
void CustomTimeBar::updateTime(float t) {
    const int i = static_cast<int>(std::floor(t * 8));
    if (i == curIndex) return;
    curIndex = i;
    if (i >= 0 && i < 8 && i < static_cast<int>(allPoints.size()) && allPoints[i])
        ToolsUI::tweenAlpha(allPoints[i].get(), 1, 0.3f);
}

// The two nodes get equal and opposite angles: t = 0.25 turns comArrow to 90 and spriteTimeArrow
// to -90.
void CustomTimeBar::updateArrow(float t) {
    const float r = plat::lerp(0.0f, 360.0f, t);
    if (comArrow) comArrow->setRotation(r);
    if (spriteTimeArrow) spriteTimeArrow->setRotation(-r);
}

// ---- CustomDayNightTime --------------------------------------------------------------------

namespace {
// Null when there is no battle or when its spawner is of another kind; the dial then stays as it
// is.
MonsterCreaterDayNight* dayNightSpawner() {
    GameManager* gm = GameManager::Inst;
    return gm ? dynamic_cast<MonsterCreaterDayNight*>(gm->monCreaterDayNight.get()) : nullptr;
}
} // namespace

void CustomDayNightTime::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_comBarNight", comBarNight);
        b.node("cc_comBarDay", comBarDay);
        b.node("cc_textDayTime", textDayTime);
    });
}

void CustomDayNightTime::onCreate() {
    // The flag is static and outlives a dial, so it is set back here. A spawner that is in its day
    // phase then counts as a change on the first update, which fills the text and shows the day
    // ring.
    isDay = false;
    if (comBarDay) comBarDay->setDay(true);
    if (comBarNight) comBarNight->setDay(false);
}

// Does its work only when the spawner's phase differs from the last one seen: writes the wave
// number, then cross-fades the two rings. The wave index counts from 0, so index 0 is shown as 1.
void CustomDayNightTime::updateState() {
    MonsterCreaterDayNight* sp = dayNightSpawner();
    if (!sp || isDay == sp->isDay) return;
    isDay = sp->isDay;
    if (textDayTime) textDayTime->setText(plat::Fmt::format(mgrLanguage::get(LANG_WAVE), sp->curWaveIdx() + 1));
    CustomTimeBar* on = isDay ? comBarDay.get() : comBarNight.get();
    CustomTimeBar* off = isDay ? comBarNight.get() : comBarDay.get();
    if (on) {
        // A fade-out still running on this ring would work against the fade-in below, so it is
        // stopped before the ring is cleared and shown.
        ToolsUI::killTweens(on);
        on->reset();
        on->setVisible(true);
        ToolsUI::tweenAlpha(on, 1, 0.3f);
    }
    if (off) {
        ToolsUI::killTweens(off);
        // The fade ends later than this call, so its callback goes through a reference and checks
        // it rather than using the raw pointer. Clearing and hiding wait for the end so that the
        // ring fades with its marks still lit.
        plat::ui::NodeRef<CustomTimeBar> ref = std::static_pointer_cast<CustomTimeBar>(off->self());
        ToolsUI::tweenAlpha(off, 0, 0.3f)->onComplete([ref] {
            if (CustomTimeBar* b = ref.get()) {
                b->reset();
                b->setVisible(false);
            }
        });
    }
}

void CustomDayNightTime::updateTime() {
    // Must come first, because the ring choice and the day or night branch below read isDay.
    updateState();
    MonsterCreaterDayNight* sp = dayNightSpawner();
    if (!sp) return;
    const float T = sp->totalTime;
    // T is a divisor below, so a phase without a length is left out.
    if (T <= 0) return;
    // t runs from 0 at the start of the phase to 1 at its end, and e is the elapsed time in the
    // units of totalTime. With T = 40 and leftTime = 30, t is 0.25 and e is 10.
    const float t = 1 - plat::clamp01(sp->leftTime / T);
    const float e = t * T;
    CustomTimeBar* bar = isDay ? comBarDay.get() : comBarNight.get();
    if (bar) bar->updateTime(t);
    // Both arrows turn, so the ring that is fading out keeps the same angle as the one fading in.
    if (comBarDay) comBarDay->updateArrow(t);
    if (comBarNight) comBarNight->updateArrow(t);
    float a = 0;
    if (isDay) {
        // True for the last 5 time units of the day: with T = 40 the limit is 0.875, reached at e
        // = 35. alertNightTip keeps the tip to one dispatch per day and is cleared once a later
        // day is below the limit.
        if (t >= 1 - 5 / T) {
            if (!alertNightTip) {
                alertNightTip = true;
                KVEventDispatcher::DispatchEventImm(MSG::GAME_TIP, mgrLanguage::get(LANG_NIGHT_TIP));
            }
        } else {
            alertNightTip = false;
        }
        // Wave 0 has no night before it to fade out of, so the map and the hero's shadow are left
        // alone by day.
        if (sp->curWaveIdx() == 0) return;
        // Falls from 1 to 0 at the start of the day. With T = 40 the added 2 / T is 0.05, so a
        // stays 1 until e = 0.05, is 0.55 at e = 0.5 and reaches 0 at e = 1.05.
        a = plat::clamp01(1 - e + 2 / T);
    } else {
        // The reverse of the day's fade: a equals e limited to 0..1, so it is 0.5 at e = 0.5 and
        // stays at 1 from e = 1 for the rest of the night.
        a = 1 - plat::clamp01(1 - e);
    }
    if (GameManager* gm = GameManager::Inst; gm && gm->map) gm->map->onMapDayNight(a);
    if (Hero* h = battleHero()) h->setShadowAlpha(a);
}

// ---- CustomGameBox -------------------------------------------------------------------------

CustomGameBox::CustomGameBox() {
    startCount = db::tessel_db::game_box_count;
}

void CustomGameBox::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.scaleButton("cc_buttonClick", buttonClick, [this] { on_click_buttonClick(); }); });
}

// Hides the box and schedules its next appearance. showBox takes one from startCount, and closing
// a box leads back here, so a game_box_count of 3 allows three appearances before the count
// reaches 0 and the chain ends.
void CustomGameBox::tryStart() {
    setVisible(false);
    if (startCount <= 0) return;
    float delay = static_cast<float>(db::tessel_db::game_box_delta_time);
    // An untouched count means no box has appeared yet. Only then are the two mgrAdv checks made
    // and the start delay used; if either check fails no timer is set, and the box stays hidden
    // until tryStart is called again.
    if (startCount == db::tessel_db::game_box_count) {
        const bool on = mgrAdv::checkActive(db::ADV_DB_ADVNAME::game_box, false) &&
                        mgrAdv::checkActive(db::ADV_DB_ADVNAME::free_lvup2, false);
        if (!on) return;
        delay = static_cast<float>(db::tessel_db::game_box_start_time);
    }
    // A second call replaces the waiting timer. Two timers would each show the box and each use up
    // one appearance.
    if (delayTimer_) plat::ui::Timers::remove(delayTimer_);
    delayTimer_ = plat::ui::Timers::callLater(this, delay, [this] {
        // The timer has fired, so its id is forgotten and dispose or tryStart will not try to
        // remove it later.
        delayTimer_ = 0;
        showBox();
    });
}

void CustomGameBox::showBox() {
    startCount -= 1;
    setVisible(true);
    bLeft = true;
    setXY(0, 200);
    moveToNext();
}

// Each leg takes 10 time units and starts the next one from its completion callback, so the box
// drifts until the tween is killed. showBox puts it at x = 0 with bLeft true, so the first leg
// goes to 1024, the flag flips, and the second returns to 0. The height is drawn anew for each
// leg.
void CustomGameBox::moveToNext() {
    const float x = bLeft ? 1024.0f : 0.0f;
    const float y = static_cast<float>(KVMath::random(100, 426));
    auto t = ToolsUI::tweenXY(this, {x, y}, 10);
    t->setEase(plat::tw::Ease::Linear);
    t->onComplete([this] { moveToNext(); });
    tweener = t;
    bLeft = !bLeft;
}

void CustomGameBox::on_click_buttonClick() {
    // Killing the leg stops the chain; otherwise the hidden box would keep drifting behind the
    // panel.
    if (tweener) tweener->kill();
    tweener.reset();
    setVisible(false);
    // The panel can outlast this widget, so its callback holds a reference and checks it. The wait
    // for the next box begins when the panel calls back, not at the click.
    plat::ui::NodeRef<CustomGameBox> ref = std::static_pointer_cast<CustomGameBox>(self());
    Seams::Panel_gamebox([ref] {
        if (CustomGameBox* box = ref.get()) box->tryStart();
    });
}

void CustomGameBox::dispose() {
    // The leg's callback and the delay timer both capture this widget, so they are stopped before
    // the base class disposes of it.
    if (tweener) tweener->kill();
    tweener.reset();
    if (delayTimer_) plat::ui::Timers::remove(delayTimer_);
    delayTimer_ = 0;
    CustomComponent::dispose();
}

// ---- CustomGameQuestItem -------------------------------------------------------------------

void CustomGameQuestItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_spriteProgress", spriteProgress);
        b.node("cc_textProgress", textProgress);
        b.button("cc_buttonTake", buttonTake, [this] { on_click_buttonTake(); });
    });
}

void CustomGameQuestItem::onCreate() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::QUEST_STATE_CHANGE, this, [this](const std::any& d) {
        // any_cast matches the exact type held, so a pointer to const and a pointer to non-const
        // need separate tries. A payload of another type leaves ev null and the event is ignored.
        const QuestStateChangeEvent* ev = nullptr;
        if (auto p = std::any_cast<QuestStateChangeEvent*>(&d)) ev = *p;
        else if (auto q = std::any_cast<const QuestStateChangeEvent*>(&d)) ev = *q;
        // Quests are matched by id, so the event may carry a different row object for the same
        // quest.
        if (!ev || !ev->questDb || !questDb || ev->questDb->id != questDb->id) return;
        questState = ev->state;
        updateState();
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::GOAL_COMMIT_AMOUNT, this, [this](const std::any& d) {
        const GoalUserData* u = nullptr;
        if (auto p = std::any_cast<GoalUserData*>(&d)) u = *p;
        else if (auto q = std::any_cast<const GoalUserData*>(&d)) u = *q;
        if (u && questDb && u->data == questDb->id) updateProgress();
    });
}

void CustomGameQuestItem::setData(const std::string& questId) {
    questDb = db::get_quest_db(questId);
    QuestRecordItem* rec = mQuest::Inst ? mQuest::Inst->query(questId) : nullptr;
    // The row needs both the player's record and the database entry; lacking either, it is hidden.
    if (!rec || !questDb) {
        setVisible(false);
        return;
    }
    questState = rec->state;
    if (questState == QUEST_STATE::FINISHED) return;
    if (!questDb->icon.empty()) loadIcon(spriteIcon.get(), questDb->icon);
    updateState();
}

// Page 1 goes with a quest ready to be taken and page 0 with one in progress. Other states leave
// the page as it is.
void CustomGameQuestItem::updateState() {
    if (questState == QUEST_STATE::COMMITABLE) {
        setPage(this, 1);
    } else if (questState == QUEST_STATE::UPDATABLE) {
        setPage(this, 0);
        updateProgress();
    }
}

void CustomGameQuestItem::updateProgress() {
    // A quest ready to be taken is on the other page, so late goal events no longer touch its text
    // or bar.
    if (!questDb || questDb->goals.empty() || questState == QUEST_STATE::COMMITABLE) return;
    for (const std::string& goal : questDb->goals) {
        const int cur = mGoal::getCurValue(goal);
        const int target = mGoal::getDbValue(goal);
        // With 3 of 5 reached the text is "3 / 5" and the fill 0.6. At 7 of 5 the text keeps the
        // real numbers while the fill is held at 1.
        if (textProgress) textProgress->setText(std::to_string(cur) + " / " + std::to_string(target));
        // A goal without a target shows an empty bar, never a division by zero.
        const float fill = target != 0 ? static_cast<float>(cur) / static_cast<float>(target) : 0.0f;
        if (spriteProgress) spriteProgress->fillAmount = std::isfinite(fill) ? plat::clamp01(fill) : 0.0f;
    }
}

void CustomGameQuestItem::on_click_buttonTake() {
    // The button may be pressed in other states, so the state is checked here. questState is not
    // changed by this method; that is left to the QUEST_STATE_CHANGE handler.
    if (questState != QUEST_STATE::COMMITABLE || !questDb || !mQuest::Inst) return;
    mQuest::Inst->commit(questDb->id, false);
}

// ---- CustomArrowItem -----------------------------------------------------------------------

void CustomArrowItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_spriteIcon", spriteIcon); });
}

// Turns the arrow along the direction from GameMap::center to the entity, then picks the icon by
// the entity's type. Since it runs every frame, skillIconUrl records that the icon is already
// loaded and spares a reload.
void CustomArrowItem::setItem(EntityBase* entity) {
    if (!entity) return;
    const plat::Vec2 d = entity->position() - GameMap::center;
    const float rot = ToolsUI::worldDirToRotation(plat::Vec3{d.x, d.y, 0});
    setRotation(rot);
    // A new target has to drop the recorded icon, or the arrow would go on showing the previous
    // entity's picture.
    if (entity != curItem.inst()) {
        skillIconUrl.reset();
        curItem = entity;
    }
    if (auto* drop = dynamic_cast<EntityDropItem*>(entity)) {
        if (drop->skillId.empty()) {
            if (spriteIcon) spriteIcon->setVisible(false);
            skillIconUrl.reset();
        } else {
            if (spriteIcon) {
                spriteIcon->setVisible(true);
                // The icon sits inside the turned arrow, so the opposite angle keeps it upright:
                // an arrow at 90 holds its icon at -90.
                spriteIcon->setRotation(-rot);
            }
            if (!skillIconUrl)
                if (const mgrSkill::Skill* s = mgrSkill::getSkill(drop->skillId)) {
                    skillIconUrl = s->icon;
                    loadIcon(spriteIcon.get(), s->icon);
                }
        }
        setPage(this, 0);
    } else if (auto* mon = dynamic_cast<IBattleMonster*>(entity)) {
        setPage(this, 0);
        if (spriteIcon) {
            spriteIcon->setVisible(true);
            spriteIcon->setRotation(-rot);
        }
        // A monster without a role row leaves skillIconUrl empty, so the lookup is tried again on
        // the next call.
        if (!skillIconUrl)
            if (const db_d::role_db* row = mon->roleDb()) {
                skillIconUrl = row->icon;
                loadIcon(spriteIcon.get(), row->icon);
            }
    } else {
        // Entities that are neither drops nor monsters have no icon and use page 1.
        skillIconUrl.reset();
        if (spriteIcon) spriteIcon->setVisible(false);
        setPage(this, 1);
    }
}

// ---- CustomBtnBuildTower -------------------------------------------------------------------

void CustomBtnBuildTower::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_icon0", icon0).node("cc_icon1", icon1).node("cc_icon2", icon2);
        b.node("cc_spriteIcon", spriteIcon);
    });
}

void CustomBtnBuildTower::onCreate() {
    ExportViewTool::bindClickFunc(this, [this] { onClickSelf(); });
}

void CustomBtnBuildTower::setTowerId(const std::string& id) {
    towerId = id;
    towerDb = db::get_role_db(id);
    if (!towerDb) return;
    loadIcon(spriteIcon.get(), towerDb->icon);
    // The marks stand for the price: 3 keeps all three, 2 hides icon2, and 1 leaves icon0 alone. A
    // price outside 1 to 3 has no matching picture and is logged.
    switch (towerDb->costExp) {
    case 3: break;
    case 2:
        if (icon2) icon2->setVisible(false);
        break;
    case 1:
        if (icon2) icon2->setVisible(false);
        if (icon1) icon1->setVisible(false);
        break;
    default: plat::Log::error("建造塔消耗异常:" + id);
    }
}

void CustomBtnBuildTower::onClickSelf() {
    if (!towerDb || !GameManager::Inst) return;
    const float cost = static_cast<float>(towerDb->costExp);
    // The price is compared before anything is spent: with 2 diamonds and a cost of 3 the player
    // gets the alert and keeps both. An exact match is enough to build.
    if (GameManager::curDiamond < cost) {
        mgrAlert::alertText("宝石不足");
        return;
    }
    GameManager::curDiamond -= cost;
    Seams::battle.createTowerUnderHero(towerId);
}

// ---- CustomSKillShowItem -------------------------------------------------------------------

void CustomSKillShowItem::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_spriteIcon", spriteIcon);
        b.node("cc_progressBar", progressBar);
    });
}

void CustomSKillShowItem::setData(int group) {
    // An icon follows either a weapon or a potion, so each setter clears the other's source.
    water = nullptr;
    if (const mgrSkill::Skill* s = mgrSkill::getOne(group)) loadIcon(spriteIcon.get(), s->icon);
    Hero* h = battleHero();
    EntityWeapon* w = h ? h->getWeapon(group) : nullptr;
    weapon = w;
    // A group for which the hero holds no weapon still shows its icon, but without a progress
    // fill.
    if (progressBar) progressBar->setVisible(w != nullptr);
}

void CustomSKillShowItem::setWater(EntityWater* w) {
    weapon = nullptr;
    water = w;
    if (!w) return;
    if (const db_d::water_db* row = db::get_water_db(w->waterId())) loadIcon(spriteIcon.get(), row->icon);
}

void CustomSKillShowItem::onUpdate(float dt) {
    CustomComponent::onUpdate(dt);
    if (!progressBar) return;
    // The entity is checked on each update because it can die or be unloaded while the icon is
    // still shown. The cast to EntityWeapon holds because setData stores only what getWeapon
    // returned.
    if (EntityBase* w = weapon.inst(); w && w->bLoaded && !w->isDead) {
        progressBar->setFillAmount(static_cast<EntityWeapon*>(w)->getShotPercent());
        return;
    }
    if (!water) return;
    // The potion lives in the battle's list; once it has run out it is no longer there.
    GameManager* gm = GameManager::Inst;
    // Compares addresses only, so the stored pointer is not followed until the list has proved
    // that the potion still exists.
    const bool running = gm && std::any_of(gm->waterList.begin(), gm->waterList.end(),
                                           [this](const auto& p) { return p.get() == water; });
    if (!running) {
        water = nullptr;
        return;
    }
    progressBar->setFillAmount(water->percent());
}

// ---- small widgets -------------------------------------------------------------------------

void CustomAngelAnim::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_angle", angle); });
}

void CustomAngelAnim::onCreate() {
    if (!angle) return;
    angle->play(0, -1, 1, -1);
    angle->onPlayEnd().add([this](plat::ui::EventContext&) {
        // The callback is looked up when the clip ends, so the owner may set onPlayEnd after the
        // widget has been created.
        if (onPlayEnd) onPlayEnd();
    });
}

void CustomExpBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_textValue", textValue); });
}

void CustomExpBar::onUpdate(float dt) {
    CustomComponent::onUpdate(dt);
    // Drops the fraction, so 12.9 is shown as 12 and the text is written again only when the whole
    // number changes. shown_ starts at INT64_MIN, which makes a first value of 0 count as a
    // change.
    const auto v = static_cast<int64_t>(std::trunc(GameManager::curExp));
    if (v == shown_ || !textValue) return;
    shown_ = v;
    textValue->setText(std::to_string(v));
}

void CustomGameMark::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_mark", mark); });
}

void CustomRaidBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_spriteCuser", spriteCuser); });
}

void CustomRaidBar::onCreate() {
    if (!spriteCuser) return;
    // Swings between the cursor's layout position and x = 0 at an unchanged height. Yoyo runs
    // every second loop backwards, so there is no jump between loops.
    auto t = ToolsUI::tweenXY(spriteCuser.get(), {0, spriteCuser->y()}, 1);
    t->setLoops(1000, plat::tw::LoopType::Yoyo);
    t->setEase(plat::tw::Ease::InOutSine);
    tween = t;
}

void CustomRaidBar::dispose() {
    if (tween) tween->kill();
    CustomComponent::dispose();
}

// Freezes the cursor before reading it, so the result matches where it is seen to stop. At x = 130
// the thresholds 55 and 125 are passed and 195 is the first beyond it, giving 2; x = 125 also
// gives 2, since the comparison is strict.
int CustomRaidBar::stop() {
    if (tween) tween->kill();
    const float x = spriteCuser ? spriteCuser->x() : 0;
    for (int i = 0; i < 5; ++i)
        if (thresholds[i] > x) return i;
    return 4;
}

// Also true when no tween was ever made, as on a bar without a cursor node.
bool CustomRaidBar::isStoped() const {
    return !tween || !tween->isActive();
}
