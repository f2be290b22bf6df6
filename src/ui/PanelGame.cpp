/*
 * Runs the battle screen: it starts the battle, shows its state and tears it down again.
 * onWeight() picks one of three modes and arranges the layout, and onLoaded() registers the event
 * handlers, starts the battle and fills the lists. After that, events change single parts, while
 * onUpdate() polls the battle director for clocks, counters, the hero's bars and the edge arrows.
 * Advert buttons pause the battle with a bit of their own, which the advert's result clears.
 * dispose() removes the handlers before it destroys the battle. The last shown second, the kill
 * count and the quest list's fold state are static and outlive the panel until resetClassState().
 */
#include "ui/PanelGame.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "battle/EntityBase.h"
#include "battle/EntityCycle.h"
#include "battle/EntityDropItem.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "combat/MonsterCreater.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/ObjExtentions.h"
#include "core/Pool.h"
#include "core/Seams.h"
#include "core/SkillStruct.h"
#include "core/TaskManager.h"
#include "core/Tools.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "progression/mGoal.h"
#include "progression/mQuest.h"
#include "progression/mgrAlert.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"
#include "services/PanelAdDialog.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "services/mgrVideoRecorder.h"
#include "ui/CustomJoyStick.h"
#include "ui/Director.h"
#include "ui/JoyStick.h"
#include "ui/PanelLoading.h"
#include "ui/ScaleButton.h"
#include "ui/ToolsUI.h"

using namespace plat::ui;

namespace {

// advBit() turns the first four names into pause bits; the skill offer has its own dialog in
// onLoaded() and never passes through requestAdv().
constexpr const char* kFreeLvup = "free_lvup";
constexpr const char* kFreeBox = "free_box";
constexpr const char* kAutoPickup = "auto_pickup";
constexpr const char* kSpeedX2 = "speed_x2";
constexpr const char* kSkillOffer = "skill_fzq";
constexpr const char* kOfferSkill = "item_9_1";

// Whole seconds, truncated toward zero.
int wholeSeconds(float t) {
    return static_cast<int>(std::trunc(t));
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Null is accepted, so a node missing from the layout costs no more than its own display.
void setShown(Node* n, bool v) {
    if (n) n->setVisible(v);
}

} // namespace

PanelGame::PanelGame() {
    bShowMask = false;
    // Sent during construction, before the layout is bound and before this panel's own handlers
    // exist.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_START);
}

PanelGame::~PanelGame() = default;

void PanelGame::resetClassState() {
    // No real second or kill count is -1, so the next update sees a change and writes the text.
    gameTime = -1;
    enemyCount = -1;
    bQuestIsOpen = true;
}

void PanelGame::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_debugInfo", debugInfo);
        b.node("cc_textGameTime", textGameTime);
        b.node("cc_textLevel", textLevel);
        b.node("cc_textWaveLevel", textWaveLevel);
        b.node("cc_textNightTip", textNightTip);
        b.node("cc_textLeftAutoPickupTime", textLeftAutoPickupTime);
        b.node("cc_joystick", joystick);
        b.node("cc_heroHpBar", heroHpBar);
        b.node("cc_spriteHp", spriteHp);
        b.node("cc_spriteO2", spriteO2);
        b.node("cc_groupO2", groupO2);
        b.button("cc_buttonStartImm", buttonStartImm, [this] { on_click_buttonStartImm(); });
        b.node("cc_comEnemyCount", comEnemyCount);
        b.node("cc_textKillEnemyCount", textKillEnemyCount);
        b.node("cc_comDayNight", comDayNight);
        b.node("cc_comBarExpOrEnemy", comBarExpOrEnemy);
        b.node("cc_comBarCoin", comBarCoin);
        b.node("cc_comBarItem1", comBarItem1);
        b.node("cc_comBarItem2", comBarItem2);
        b.node("cc_comAwardExp", comAwardExp);
        b.node("cc_textAwardExpCount", textAwardExpCount);
        b.button("cc_buttonAdLvup", buttonAdLvup, [this] { on_click_buttonAdLvup(); });
        b.button("cc_buttonAdBox", buttonAdBox, [this] { on_click_buttonAdBox(); });
        b.button("cc_buttonAdAutoPickup", buttonAdAutoPickup, [this] { on_click_buttonAdAutoPickup(); });
        b.button("cc_buttonAdx2", buttonAdx2, [this] { on_click_buttonAdx2(); });
        b.node("cc_comGameBox", comGameBox);
        b.node("cc_bossHpBar", bossHpBar);
        b.node("cc_spriteBossHp", spriteBossHp);
        b.button("cc_buttonOpenQuest", buttonOpenQuest, [this] { on_click_buttonOpenQuest(); });
        b.node("cc_btnBuildTower1", btnBuildTower1);
        b.node("cc_btnBuildTower2", btnBuildTower2);
        b.node("cc_btnBuildTower3", btnBuildTower3);
        b.scaleButton("cc_buttonSetting", buttonSetting, [this] { on_click_buttonSetting(); });
        b.scaleButton("cc_buttonRecycleTower", buttonRecycleTower, [this] { on_click_buttonRecycleTower(); });
        b.node("cc_spriteExpBar", spriteExpBar);
        b.node("cc_topGroup", topGroup);
        b.node("cc_topLeft", topLeft);
        b.node("cc_topRight", topRight);
        b.node("cc_bottomRight", bottomRight);
        b.node("cc_groupQuest", groupQuest);
        b.node("cc_groupBtnBuild", groupBtnBuild);
        b.node("cc_spriteQuestBg", spriteQuestBg);
        b.node("cc_listWeapon", listWeapon);
        b.node("cc_listItem", listItem);
        b.node("cc_listWater", listWater);
        b.node("cc_listQuest", listQuest);
    });
    // A missing node is logged and play goes on, which is why the rest of the class tests node
    // pointers before using them.
    for (const std::string& n : missingNodes)
        plat::Log::error("PanelGame: the layout has no node " + n);
}

void PanelGame::onWeight() {
    if (!GameManager::Inst) {
        // Only the title screen's start button gets here.
        plat::Log::error("PanelGame: opened without a battle director");
        // Set before the close, because closing leads to dispose(), which must then leave the
        // battle, the goals and the time scale alone. onLoaded() tests it too.
        noDirector_ = true;
        close(true);
        return;
    }
    const db_d::map_db* row = GameManager::mapDb;
    // The mode number picks the page and is clamped to those that exist: mode 5 with three pages
    // selects page 2, and a controller without pages gets 0.
    if (Controller* c = GetResControllerAt(0); c && row)
        c->selectedIndex(std::clamp(static_cast<int>(row->mode), 0, std::max(0, c->pageCount() - 1)));
    if (GameManager::isTaFangMode) {
        updateFun = Mode::TaFang;
        if (comBarExpOrEnemy) comBarExpOrEnemy->setIcon(2);
        const std::vector<std::string> empty;
        const std::vector<std::string>& items = row ? row->showItems : empty;
        // Fewer shown items than counters: the missing ones are hidden.
        const std::shared_ptr<CustomCounterBar>* bars[2] = {&comBarItem1, &comBarItem2};
        for (size_t i = 0; i < 2; ++i) {
            if (!*bars[i]) continue;
            if (i < items.size() && !items[i].empty())
                (*bars[i])->setItem(items[i]);
            else
                (*bars[i])->setVisible(false);
        }
        // The same empty wallId makes tryShowTowerSelect() open the tower selection.
        if (row && row->wallId.empty())
            if (Controller* c = GetResController("tower")) c->selectedIndex(1);
    } else if (GameManager::isPaTaMode) {
        updateFun = Mode::PaTa;
        // This mode shows no quests, and onLoaded() returns before the quest list is filled.
        setShown(buttonOpenQuest.get(), false);
        setShown(groupQuest.get(), false);
    } else {
        updateFun = Mode::Normal;
    }
    ObjExtentions::WidgetLeft(buttonOpenQuest.get());
    ObjExtentions::WidgetLeft(groupQuest.get());
    ObjExtentions::WidgetTop(buttonStartImm.get());
    ObjExtentions::WidgetTop(topGroup.get());
    ObjExtentions::WidgetRightTop(buttonSetting ? buttonSetting->guiNode() : nullptr, false, false);
    ObjExtentions::WidgetRightTop(topRight.get(), false, false);
    ObjExtentions::WidgetLeftTop(topLeft.get(), false, false);
    ObjExtentions::WidgetRightBottom(bottomRight.get(), false, false);
    // The stick covers the whole play area, beyond the design size too.
    if (joystick && resNode) {
        // Both screen corners are turned into the layout's own units, so their difference is the
        // size: corners at -60, 0 and 780, 1280 give a stick of 840 by 1280.
        const plat::Vec2 topLeftPt = resNode->globalToLocal({0, 0});
        const plat::Vec2 bottomRightPt = resNode->globalToLocal(resNode->root() ? resNode->root()->screenSize() : plat::Vec2{});
        joystick->setXY(topLeftPt);
        joystick->setSize(bottomRightPt.x - topLeftPt.x, bottomRightPt.y - topLeftPt.y);
    }
    // These start hidden. The oxygen bar, the boss bar and the tip appear through their events,
    // the experience reward through the start button.
    for (Node* n : std::initializer_list<Node*>{groupO2.get(), debugInfo.get(), comAwardExp.get(),
                                                textNightTip.get(), bossHpBar.get()})
        setShown(n, false);
    if (resNode) resNode->setBatching(true);
}

void PanelGame::registerEvents() {
    // Each handler is registered with the panel as its owner, which is how RemoveEvent(this) in
    // dispose() finds them again.
    auto on = [this](const char* id, std::function<void(const std::any&)> fn) {
        KVEventDispatcher::RegisterEvent(id, this, [id, fn = std::move(fn)](const std::any& d) {
            // A handler's failure ends the step, not the battle.
            try {
                fn(d);
            } catch (const std::exception& e) {
                plat::Log::error(std::string("PanelGame: ") + id + ": " + e.what());
            }
        });
    };
    on(MSG::GAME_FINISH, [this](const std::any&) { close(false); });
    on(MSG::ADD_SKILL, [this](const std::any&) { refreshWeaponList(); });
    on(MSG::ADD_ARROW_ITEM, [this](const std::any& d) {
        EntityBase* e = nullptr;
        // any_cast accepts only the exact stored type, so the two pointer types are tried in turn.
        if (auto* p = std::any_cast<EntityBase*>(&d))
            e = *p;
        else if (auto* q = std::any_cast<EntityDropItem*>(&d))
            e = reinterpret_cast<EntityBase*>(*q);
        if (!e) {
            plat::Log::error("PanelGame: ADD_ARROW_ITEM without an entity");
            return;
        }
        addArrow(e);
    });
    on(MSG::ROLE_LEVEL_UP, [this](const std::any&) {
        if (textLevel) textLevel->setText(mgrLanguage::get(LANG_LEVEL) + std::to_string(GameManager::curExpLevel));
    });
    on(MSG::ROLE_REVIEVE, [this](const std::any&) { playRevive(); });
    on(BASE_MSG::ADV_SHOW_SUC, [this](const std::any& d) { onAdvResult(d, true); });
    on(BASE_MSG::ADV_SHOW_FAIL, [this](const std::any& d) { onAdvResult(d, false); });
    on(MSG::WATER_CHANGED, [this](const std::any&) {
        // The list is rebuilt before its count is set, because the row renderer reads it by index.
        // The pointers are borrowed from the battle director, which owns the water entities.
        waterList.clear();
        if (GameManager* gm = GameManager::Inst)
            for (auto& w : gm->waterList)
                waterList.push_back(w.get());
        if (listWater) listWater->setItemCount(static_cast<int>(waterList.size()));
    });
    on(MSG::GAME_TIP, [this](const std::any& d) {
        const auto* s = std::any_cast<std::string>(&d);
        if (!s) {
            plat::Log::error("PanelGame: GAME_TIP without a text");
            return;
        }
        if (!textNightTip) return;
        textNightTip->setText(*s);
        textNightTip->setVisible(true);
        // A pulse still running for an older tip would hide the new text when it completes, so it
        // is ended first.
        ToolsUI::killTweens(textNightTip.get());
        std::weak_ptr<TextField> tip = textNightTip;
        ToolsUI::playBreathe(textNightTip.get(), 0.9f, 1.1f, 0.8f, 3, [tip] {
            if (auto t = tip.lock()) t->setVisible(false);
        });
    });
    on(MSG::FLY_EXP_TO_UI, [this](const std::any& d) { onFlyExp(d); });
    on(MSG::HIDE_GAME_UI, [this](const std::any& d) {
        const auto* b = std::any_cast<bool>(&d);
        if (!b) {
            plat::Log::error("PanelGame: HIDE_GAME_UI without a flag");
            return;
        }
        onHideGameUi(*b);
    });
    on(MSG::SHOW_O2_BAR, [this](const std::any& d) {
        const auto* b = std::any_cast<bool>(&d);
        if (!b) {
            plat::Log::error("PanelGame: SHOW_O2_BAR without a flag");
            return;
        }
        setShown(groupO2.get(), *b);
        // The bar starts full each time; updateHeroHp() scales it while the group is visible.
        if (spriteO2) spriteO2->setScale(1, 1);
    });
    on(MSG::SHOW_UI_MASK, [this](const std::any& d) {
        // The sender may store the time as a float or as an int, and any_cast does not convert
        // between them.
        if (const auto* f = std::any_cast<float>(&d))
            onShowUiMask(*f);
        else if (const auto* i = std::any_cast<int>(&d))
            onShowUiMask(static_cast<float>(*i));
        else
            plat::Log::error("PanelGame: SHOW_UI_MASK without a time");
    });
    on(MSG::SHOW_BOSS_HP, [this](const std::any& d) {
        const auto* b = std::any_cast<bool>(&d);
        if (!b) {
            plat::Log::error("PanelGame: SHOW_BOSS_HP without a flag");
            return;
        }
        setShown(bossHpBar.get(), *b);
        // Back to full width, so a new boss does not begin with the previous one's remaining
        // health.
        if (spriteBossHp) spriteBossHp->setWidth(kBossBarWidth);
    });
    on(MSG::UPDATE_BOSS_HP, [this](const std::any& d) {
        const auto* v = std::any_cast<float>(&d);
        if (!v) {
            plat::Log::error("PanelGame: UPDATE_BOSS_HP without a value");
            return;
        }
        // Clamping lets a NaN through, so finiteness is tested first and anything else counts as
        // 0. A value of 1.3 fills the bar and 0.25 fills a quarter.
        const float f = std::isfinite(*v) ? clamp01(*v) : 0.0f;
        if (spriteBossHp) spriteBossHp->setWidth(f * kBossBarWidth);
    });
    on(MSG::QUEST_STATE_CHANGE, [this](const std::any& d) {
        const QuestStateChangeEvent* ev = nullptr;
        // A pointer to const and one to non-const are different types for any_cast, so both are
        // tried.
        if (auto* p = std::any_cast<QuestStateChangeEvent*>(&d)) ev = *p;
        if (auto* q = std::any_cast<const QuestStateChangeEvent*>(&d)) ev = *q;
        if (ev && ev->questDb && ev->questDb->type == 1 && ev->state == QUEST_STATE::FINISHED) updateQuestList();
        // Runs for every quest change, also for those that leave the list as it is.
        mGoal::flushRecord();
    });
    on(MSG::GAME_WAVE_START, [this](const std::any&) {
        if (!GameManager::isPaTaMode || !textWaveLevel) return;
        GameManager* gm = GameManager::Inst;
        // The index starts at 0 and players count from 1; without a monster creator the label
        // shows wave 1.
        const int wave = gm && gm->monCreater ? gm->monCreater->curWaveIdx() + 1 : 1;
        textWaveLevel->setText(plat::Fmt::format(mgrLanguage::get(LANG_CLIMB_WAVE), wave));
    });
    on(MSG::TOWER_SELECT, [this](const std::any&) {
        const auto& ids = mgrMap::selectTowerIds;
        const std::shared_ptr<CustomBtnBuildTower>* btns[3] = {&btnBuildTower1, &btnBuildTower2, &btnBuildTower3};
        // Missing ids are passed as null, which hides the button: with two towers selected the
        // third button disappears.
        for (size_t i = 0; i < 3; ++i)
            fillTower(*btns[i], i < ids.size() ? &ids[i] : nullptr);
    });
}

void PanelGame::onLoaded() {
    if (noDirector_) return;
    // The handlers come before startGame(), so events sent while the battle starts are not missed.
    registerEvents();
    GameManager::Inst->startGame();
    // Goals stay off for the whole battle; dispose() turns them on again.
    mGoal::setEnable(false);
    if (listWeapon)
        listWeapon->setItemRenderer([this](int i, const NodePtr& row) {
            auto* item = dynamic_cast<CustomSKillShowItem*>(row.get());
            // The range test matters because a row may be drawn for an index that a shorter, newer
            // list no longer has. The other renderers follow the same rule.
            if (item && i >= 0 && i < static_cast<int>(wpList.size())) item->setData(wpList[i]);
        });
    if (listItem)
        listItem->setItemRenderer([this](int i, const NodePtr& row) {
            auto* item = dynamic_cast<CustomSKillShowItem*>(row.get());
            if (item && i >= 0 && i < static_cast<int>(itemList.size())) item->setData(itemList[i]);
        });
    if (listWater)
        listWater->setItemRenderer([this](int i, const NodePtr& row) {
            auto* item = dynamic_cast<CustomSKillShowItem*>(row.get());
            if (item && i >= 0 && i < static_cast<int>(waterList.size()))
                item->setWater(dynamic_cast<EntityWater*>(waterList[i]));
        });
    if (listQuest)
        listQuest->setItemRenderer([this](int i, const NodePtr& row) {
            auto* item = dynamic_cast<CustomGameQuestItem*>(row.get());
            if (item && i >= 0 && i < static_cast<int>(dailyList.size())) item->setData(dailyList[i]);
        });
    // Called after the renderers are installed, since setting an item count makes the list ask for
    // its rows.
    refreshWeaponList();
    if (GameManager::isTaFangMode) {
        checkAdvUi(kAutoPickup, buttonAdAutoPickup.get());
    } else {
        checkAdvUi(kFreeLvup, buttonAdLvup.get());
        checkAdvUi(kFreeBox, buttonAdBox.get());
    }
    checkAdvUi(kSpeedX2, buttonAdx2.get());
    if (!GameManager::isPaTaMode && mgrAdv::checkActive(kSkillOffer, false)) {
        // The battle waits under this bit until the offer is answered. Both callbacks must release
        // it, and both then go on to the tower selection, so the two dialogs do not overlap.
        GameManager::pause(PauseFlag::skill_fzq);
        std::weak_ptr<Node> weak = weak_from_this();
        auto self = [weak] { return std::static_pointer_cast<PanelGame>(weak.lock()); };
        PanelAdDialogContext offer;
        offer.desc = mgrLanguage::get(LANG_SKILL_OFFER);
        offer.advName = kSkillOffer;
        offer.sureCallback = [self] {
            // The director and the hero are looked up when the offer is accepted, as they may have
            // gone since the dialog opened.
            if (GameManager* gm = GameManager::Inst)
                if (gm->hero) gm->hero->addSkill(kOfferSkill);
            GameManager::resume(PauseFlag::skill_fzq);
            if (auto p = self(); p && !p->isDisposed()) p->tryShowTowerSelect();
        };
        offer.cancleCallback = [self] {
            GameManager::resume(PauseFlag::skill_fzq);
            if (auto p = self(); p && !p->isDisposed()) p->tryShowTowerSelect();
        };
        Director::openPanel<PanelAdDialog>(std::move(offer));
    } else {
        tryShowTowerSelect();
    }
    mgrVideoRecorder::startRecordGameVideo();
    if (comGameBox) comGameBox->tryStart();
    if (GameManager::isPaTaMode) {
        // Sent by hand to give the wave label its first text. The event goes to every listener,
        // not just to this panel.
        KVEventDispatcher::DispatchEventImm(MSG::GAME_WAVE_START);
        return;
    }
    updateQuestList();
    // The flag is kept from the previous battle. If the list was open, it is shown for five
    // seconds and then folded by the same toggle the button uses; if it was folded, it starts
    // hidden with the controller on page 1.
    if (bQuestIsOpen) {
        std::weak_ptr<Node> weak = weak_from_this();
        Timers::callLater(this, 5.0f, [weak] {
            auto p = std::static_pointer_cast<PanelGame>(weak.lock());
            if (p && !p->isDisposed()) p->on_click_buttonOpenQuest();
        });
    } else {
        setShown(groupQuest.get(), false);
        if (resNode)
            if (Controller* c = resNode->getControllerAt(2)) c->selectedIndex(1);
    }
}

void PanelGame::tryShowTowerSelect() {
    const db_d::map_db* row = GameManager::mapDb;
    if (GameManager::isTaFangMode && row && row->wallId.empty()) Seams::Panel_tower_select();
}

// ---- per frame -------------------------------------------------------------------------------

void PanelGame::onUpdate(float dt) {
    PanelBase::onUpdate(dt);
    // The base update may have disposed the panel, and the battle may not be running yet; in
    // either case nothing below may read its state.
    if (isDisposed() || !GameManager::isStart || !GameManager::Inst) return;
    switch (updateFun) {
    case Mode::Normal: updateMode_NormalMap(); break;
    case Mode::TaFang: updateMode_TaFangMap(); break;
    case Mode::PaTa: updateMode_PaTaMap(); break;
    }
    updateHeroHp();
    updateArrow();
}

namespace {
void writeClock(const std::shared_ptr<TextField>& text) {
    const int s = wholeSeconds(GameManager::gameTime);
    // The text is written only when the whole second changes: 75.2 and 75.9 both give 75, so the
    // second call returns here.
    if (s == PanelGame::gameTime) return;
    PanelGame::gameTime = s;
    if (text) text->setText(Tools::formatTime(s));
}
} // namespace

void PanelGame::updateMode_NormalMap() {
    if (comBarCoin) comBarCoin->setIntValue(GameManager::totalCoin);
    if (comBarExpOrEnemy) comBarExpOrEnemy->setIntValue(GameManager::killCount);
    // The test keeps the division from running with a zero maximum. With 30 of 120 points the bar
    // is scaled to 0.25.
    if (GameManager::maxExp > 0 && spriteExpBar)
        spriteExpBar->setScaleX(clamp01(GameManager::curExp / GameManager::maxExp));
    writeClock(textGameTime);
}

void PanelGame::updateMode_PaTaMap() {
    if (comBarExpOrEnemy) comBarExpOrEnemy->setIntValue(GameManager::killCount);
    writeClock(textGameTime);
}

void PanelGame::updateMode_TaFangMap() {
    GameManager* gm = GameManager::Inst;
    auto* w = gm ? dynamic_cast<MonsterCreater*>(gm->monCreater.get()) : nullptr;
    // Time left means the countdown is shown; none left means the fight is on and the kill counter
    // takes its place.
    if (w && w->leftNextWaveTime > 0) {
        // Before the defence has started, the start button is hidden and the two labels stay as
        // they are.
        const bool waiting = GameManager::isTaFangStart;
        if (waiting) {
            setShown(comEnemyCount.get(), false);
            setShown(textGameTime.get(), true);
            const int s = wholeSeconds(w->leftNextWaveTime);
            // This uses the same stored second as writeClock(), which does not clash because a
            // panel runs a single mode.
            if (s != gameTime) {
                gameTime = s;
                if (textGameTime) textGameTime->setText(mgrLanguage::get(LANG_NEXT_WAVE) + Tools::formatTime(s));
            }
        }
        setShown(buttonStartImm.get(), waiting);
    } else if (w) {
        setShown(textGameTime.get(), false);
        setShown(comEnemyCount.get(), true);
        setShown(buttonStartImm.get(), false);
        const int kills = w->waveKillCount();
        // The text and the pulse both depend on a changed count, so a frame without a kill does
        // not restart the animation.
        if (kills != enemyCount) {
            enemyCount = kills;
            if (textKillEnemyCount)
                textKillEnemyCount->setText(std::to_string(kills) + "/" + std::to_string(w->waveFinishCount));
            pulseEnemyCount();
        }
    }
    // This mode shows experience in the counter that displays kills in the other two, cut to a
    // whole number.
    if (comBarExpOrEnemy) comBarExpOrEnemy->setIntValue(static_cast<int>(std::trunc(GameManager::curExp)));
    if (comBarCoin) comBarCoin->setIntValue(GameManager::totalCoin);
    if (comDayNight) comDayNight->updateTime();
    updateAutoPickup();
}

void PanelGame::pulseEnemyCount() {
    if (!comEnemyCount) return;
    // Built at the first kill and kept, so later kills only replay it. Each half has a fixed start
    // value, so a restart in mid-pulse still runs from 1 to 1.2 and back instead of growing from
    // the current scale.
    if (!killCountTween) {
        Node* n = comEnemyCount.get();
        killCountTween = plat::tw::TweenManager::main().sequence();
        killCountTween->append(ToolsUI::tweenScale(n, {1.2f, 1.2f}, 0.1f)->setFrom({1, 1}));
        killCountTween->append(ToolsUI::tweenScale(n, {1, 1}, 0.1f)->setFrom({1.2f, 1.2f}));
        killCountTween->setAutoKill(false);
        return;
    }
    killCountTween->pause();
    killCountTween->restart();
}

void PanelGame::updateAutoPickup() {
    if (!textLeftAutoPickupTime) return;
    if (GameManager::leftAutoPickTime <= 0) {
        textLeftAutoPickupTime->setText("");
        return;
    }
    const int s = wholeSeconds(GameManager::leftAutoPickTime);
    // Compared with a member of its own, because the main clock runs at the same time and uses the
    // static one.
    if (s == leftTime) return;
    leftTime = s;
    textLeftAutoPickupTime->setText(Tools::formatTime(s));
}

void PanelGame::updateHeroHp() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !gm->hero || !resNode) return;
    EntityBase& he = gm->hero->entity();
    if (!he.bLoaded) return;
    if (heroHpBar) {
        // The hero moves in world space and the bar in the layout, so the point is converted each
        // frame before the bar's offset is added to y.
        plat::Vec2 p = ToolsUI::worldToLocalPoint(resNode.get(), he.positionV3());
        heroHpBar->setXY(p.x, p.y + kHeroBarDrop);
    }
    auto* hero = dynamic_cast<Hero*>(gm->hero);
    if (spriteHp) {
        // While `onHurt` is set the bar shows the boat's health instead of the hero's. If no boat
        // is found, the bar keeps its last scale.
        if (hero && hero->onHurt) {
            if (auto* boat = dynamic_cast<EntityRole*>(Seams::battle.GameManager_getBoat())) {
                // A maximum of 0 gives an empty bar instead of a division by zero.
                const float max = boat->roleData ? boat->roleData->maxHp : 0;
                spriteHp->setScaleX(max > 0 ? clamp01(boat->curHp() / max) : 0);
            }
        } else if (hero) {
            const float max = hero->roleData ? hero->roleData->maxHp : 0;
            spriteHp->setScaleX(max > 0 ? clamp01(hero->curHp() / max) : 0);
        }
    }
    if (hero && groupO2 && groupO2->visible() && spriteO2)
        spriteO2->setScaleX(hero->o2ValueMax > 0 ? clamp01(hero->o2Value / hero->o2ValueMax) : 0);
}

// ---- arrows ----------------------------------------------------------------------------------

void PanelGame::addArrow(EntityBase* e) {
    // An entry blocks a new arrow only while its handle is still live. A recycled entity can come
    // back at the same address, and the old entry must not stop it from getting an arrow.
    for (auto& a : dropBoxList)
        if (a.key == e && a.entity.inst()) return;
    std::shared_ptr<CustomArrowItem> arrow;
    if (auto slot = Pool::Inst().getByKey<mgrAlert::PooledView>(ARROW_POOL, false))
        arrow = std::dynamic_pointer_cast<CustomArrowItem>(slot->view);
    // A pooled view may have been disposed or be of another type, so a new one is made whenever
    // the pool gives nothing usable.
    if (!arrow || arrow->isDisposed())
        arrow = std::dynamic_pointer_cast<CustomArrowItem>(Package::createObjectFromURL(ARROW_URL));
    if (!arrow) {
        plat::Log::error(std::string("PanelGame: no arrow ") + ARROW_URL);
        return;
    }
    // The arrow's centre sits on the screen edge, so half of it shows.
    arrow->setPivot(0.5f, 0.5f, true);
    if (resNode) resNode->addChild(arrow);
    ArrowEntry entry;
    entry.key = e;
    entry.entity.setInst(e);
    entry.arrow = arrow;
    dropBoxList.push_back(std::move(entry));
    // Places the new arrow at once, so it is not drawn for a frame wherever it was last used.
    updateArrow();
}

void PanelGame::removeArrowAt(size_t i) {
    // Moved out first, since the erase destroys the entry. The arrow is then taken off the screen
    // and returned to the pool for the next addArrow().
    std::shared_ptr<CustomArrowItem> arrow = std::move(dropBoxList[i].arrow);
    dropBoxList.erase(dropBoxList.begin() + static_cast<long>(i));
    if (!arrow) return;
    arrow->removeFromParent();
    Pool::Inst().putByKey(ARROW_POOL, std::make_unique<mgrAlert::PooledView>(mgrAlert::PooledView{arrow}));
}

void PanelGame::updateArrow() {
    // Runs from the back, so removing an entry shifts only those already handled.
    for (size_t i = dropBoxList.size(); i > 0; --i) {
        const size_t k = i - 1;
        if (k >= dropBoxList.size()) continue;
        ArrowEntry& a = dropBoxList[k];
        EntityBase* e = a.entity.inst();
        // Recycled or destroyed counts as dead; a dead entity keeps its arrow only with the flag.
        if (!e || (e->isDead && !e->alwaysShowArrowInUi)) {
            removeArrowAt(k);
            continue;
        }
        if (!a.arrow) continue;
        // An arrow points to something outside the view; a visible entity, or one still loading,
        // needs none.
        if (!e->bLoaded || e->isVisible()) {
            a.arrow->setVisible(false);
            continue;
        }
        plat::Vec2 hit;
        // The arrow goes where the line from the map centre to the entity crosses the screen's
        // edge. With the centre at 0, 0 and the right edge at 5, an entity at 20, 0 puts it at 5,
        // 0.
        if (!KVMath::segment_rect(GameMap::center, e->position(), GameMap::screenRect, hit)) {
            a.arrow->setVisible(false);
            continue;
        }
        const plat::Vec2 p = ToolsUI::worldToLocalPoint(resNode.get(), {hit.x, hit.y, 0});
        a.arrow->setXY(p);
        a.arrow->setVisible(true);
        a.arrow->setItem(e);
    }
}

// ---- weapons, items, quests ------------------------------------------------------------------

void PanelGame::refreshWeaponList() {
    GameManager* gm = GameManager::Inst;
    auto* role = gm && gm->hero ? dynamic_cast<EntityRole*>(&gm->hero->entity()) : nullptr;
    if (!role) return;
    std::vector<int> items, weapons;
    // Each group is listed once, in the order first met: groups 4, 7, 4 give 4, 7.
    auto addOnce = [](std::vector<int>& list, int g) {
        if (std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
    };
    for (const auto& s : role->skillList)
        if (s && s->skillData && s->skillData->type == SkillStruct::SkillType::物品 && !s->skillData->bRepeat)
            addOnce(items, s->skillData->group);
    for (EntityWeapon* w : role->weaponList)
        if (w && w->weaponDb) addOnce(weapons, w->weaponDb->skillGroup);
    // Both lists are replaced before any count is set, so the renderers never read a half-built
    // list.
    wpList = std::move(weapons);
    itemList = std::move(items);
    if (listWeapon) listWeapon->setItemCount(static_cast<int>(wpList.size()));
    if (listItem) listItem->setItemCount(static_cast<int>(itemList.size()));
}

void PanelGame::updateQuestList() {
    // Hidden first, so that having no unfinished quests leaves both hidden after the early return.
    setShown(groupQuest.get(), false);
    setShown(buttonOpenQuest.get(), false);
    std::optional<std::vector<std::string>> ids = Seams::mgrDailyQuest_getUnfinishedDaily();
    dailyList = ids ? std::move(*ids) : std::vector<std::string>();
    if (dailyList.empty()) return;
    if (listQuest) listQuest->setItemCount(static_cast<int>(dailyList.size()));
    setShown(groupQuest.get(), true);
    setShown(buttonOpenQuest.get(), true);
}

void PanelGame::on_click_buttonOpenQuest() {
    // Clicks during the animation are ignored; `done` clears the flag when the fold has finished.
    if (bIsOpening) return;
    bIsOpening = true;
    bQuestIsOpen = !bQuestIsOpen;
    const bool open = bQuestIsOpen;
    // When opening, the group must be visible before it grows. When closing, it is hidden only in
    // `done`, after it has shrunk.
    if (open) setShown(groupQuest.get(), true);
    const float to = open ? 1.0f : 0.0f;
    if (listQuest) ToolsUI::tweenScaleY(listQuest.get(), to, 0.2f);
    std::weak_ptr<Node> weak = weak_from_this();
    auto done = [weak] {
        auto p = std::static_pointer_cast<PanelGame>(weak.lock());
        if (!p || p->isDisposed()) return;
        p->bIsOpening = false;
        setShown(p->groupQuest.get(), PanelGame::bQuestIsOpen);
    };
    // The completion hangs on the background's tween. Without a background it runs at once, or the
    // button would stay blocked.
    if (spriteQuestBg)
        ToolsUI::tweenScaleY(spriteQuestBg.get(), to, 0.2f)->onComplete(done);
    else
        done();
    if (resNode)
        if (Controller* c = resNode->getControllerAt(2)) c->selectedIndex(open ? 0 : 1);
}

// ---- adverts ---------------------------------------------------------------------------------

int PanelGame::advBit(const std::string& advName) {
    if (advName == kFreeLvup) return PauseFlag::free_lvup;
    if (advName == kFreeBox) return PauseFlag::free_box;
    if (advName == kAutoPickup) return PauseFlag::auto_pickup;
    if (advName == kSpeedX2) return PauseFlag::speed_x2;
    // Zero marks an advert this panel does not handle, and onAdvResult() ignores its result.
    return 0;
}

void PanelGame::requestAdv(const std::string& advName) {
    if (GameManager::isPause()) return;
    // The bit is set only for a request the advert manager took; a refused one leaves the run going.
    if (mgrAdv::dispatchAdv(advName, std::string(), true, false)) GameManager::pause(advBit(advName));
}

void PanelGame::on_click_buttonAdLvup() {
    // requestAdv() makes the same test, but the debug alert below does not go through it and must
    // not open during a pause either.
    if (GameManager::isPause()) return;
    if (GConst::daren_mode) {
        Seams::mgrAlert_alertGameDebug();
        return;
    }
    requestAdv(kFreeLvup);
}

void PanelGame::on_click_buttonAdBox() {
    requestAdv(kFreeBox);
}

void PanelGame::on_click_buttonAdAutoPickup() {
    if (GameManager::isPause()) return;
    if (GConst::daren_mode) {
        Seams::mgrAlert_alertGameDebug();
        return;
    }
    requestAdv(kAutoPickup);
}

void PanelGame::on_click_buttonAdx2() {
    if (GameManager::isPause()) return;
    if (GConst::daren_mode) {
        Seams::mgrAlert_alertGameDebug();
        return;
    }
    requestAdv(kSpeedX2);
}

void PanelGame::onAdvResult(const std::any& data, bool suc) {
    const auto* u = std::any_cast<AdvUserData>(&data);
    if (!u) {
        plat::Log::error("PanelGame: an advert result without its user data");
        return;
    }
    const std::string name = u->advName.value_or("");
    const int bit = advBit(name);
    // Results of every advert arrive here, including banners and adverts of other screens.
    if (bit == 0) return;
    if (!suc) {
        plat::Log::info("on msg adv fail:" + name);
        GameManager::resume(bit);
        return;
    }
    // Both outcomes clear the bit set by requestAdv(); otherwise the battle would stay paused.
    GameManager::resume(bit);
    if (name == kFreeLvup) {
        mgrSkill::alertSkillPanel(false);
        setShown(buttonAdLvup.get(), false);
    } else if (name == kFreeBox) {
        mgrSkill::alertBox(EntityDropType::Box1);
        setShown(buttonAdBox.get(), false);
    } else if (name == kAutoPickup) {
        // Unlike the other three, this button stays visible, so the advert can be requested again.
        if (GameManager* gm = GameManager::Inst) gm->pickupAllItem();
    } else if (name == kSpeedX2) {
        // The double speed lasts until dispose() sets the scale back to 1.
        if (plat::Engine* e = plat::Engine::current()) e->time().setTimeScale(2);
        setShown(buttonAdx2.get(), false);
    }
}

// ---- other buttons ---------------------------------------------------------------------------

void PanelGame::on_click_buttonSetting() {
    Seams::Panel_zanting();
}

void PanelGame::on_click_buttonStartImm() {
    GameManager* gm = GameManager::Inst;
    auto* w = gm ? dynamic_cast<MonsterCreater*>(gm->monCreater.get()) : nullptr;
    if (!w) return;
    const db_d::level_db* row = w->lastWaveDb();
    const float delta = row ? static_cast<float>(row->deltaTime) : 0.0f;
    // A pause of no length: the whole reward while time is left, none otherwise.
    const float r = delta > 0 ? clamp01(w->leftNextWaveTime / delta) : (w->leftNextWaveTime > 0 ? 1.0f : 0.0f);
    // Cleared after the share has been worked out from it. With 5 of 20 seconds left the share is
    // 0.25, so a wave worth 100 pays 25.
    w->leftNextWaveTime = 0;
    const float exp = row ? static_cast<float>(row->exp) : 0.0f;
    const int reward = static_cast<int>(KVMath::round(exp * r, 0));
    if (reward <= 0) return;
    gm->addExp(static_cast<float>(reward));
    if (!comAwardExp) return;
    // The tween moves the node, so its resting height is stored on first use. A negative value
    // means not stored yet, and later presses start from the stored height, not from a
    // half-finished move.
    if (originTipY < 0) originTipY = comAwardExp->y();
    if (textAwardExpCount) textAwardExpCount->setText("+" + std::to_string(reward));
    Node* n = comAwardExp.get();
    ToolsUI::killTweens(n);
    n->setVisible(true);
    n->setScale(0, 0);
    n->setAlpha(1);
    n->setY(originTipY + 60);
    // The label pops up in 0.15 seconds, holds for 1 and then fades while it rises 60 units in
    // 0.5, since the joined tween runs beside the fade. That makes 1.65 seconds in all.
    auto seq = plat::tw::TweenManager::main().sequence();
    seq->append(ToolsUI::tweenScale(n, {1, 1}, 0.15f)->setEase(plat::tw::Ease::OutBack));
    seq->appendInterval(1.0f);
    seq->append(ToolsUI::tweenAlpha(n, 0, 0.5f));
    seq->join(ToolsUI::tweenY(n, originTipY, 0.5f));
    std::weak_ptr<Node> weak = comAwardExp;
    seq->appendCallback([weak] {
        if (auto c = weak.lock()) c->setVisible(false);
    });
    // With the node as its tag, the whole sequence can be ended by node, including its pause and
    // its last callback.
    seq->setTarget(n);
}

void PanelGame::on_click_buttonRecycleTower() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !gm->hero) return;
    const plat::Vec2 h = gm->hero->entity().position();
    EntityBase* best = nullptr;
    // Also the search limit: a building at this distance or further is not chosen. At equal
    // distances the first in the list wins.
    float bestDist = 1000000;
    for (EntityBase* b : gm->buildingList) {
        if (!b || b->isDead) continue;
        const float d = plat::Vec2::distance(h, b->position());
        if (d < bestDist) {
            bestDist = d;
            best = b;
        }
    }
    if (!best) return;
    // The refund is read before the removal, which may destroy the building. A building that is
    // not a role, or has no table row, is removed without one.
    if (auto* role = dynamic_cast<EntityRole*>(best); role && role->roleDb)
        GameManager::curDiamond += static_cast<float>(role->roleDb->costExp);
    Seams::battle.GameManager_removeTower(best);
}

// ---- events --------------------------------------------------------------------------------

void PanelGame::onFlyExp(const std::any& data) {
    plat::Vec3 p;
    if (const auto* v3 = std::any_cast<plat::Vec3>(&data))
        p = *v3;
    else if (const auto* v2 = std::any_cast<plat::Vec2>(&data))
        p = {v2->x, v2->y, 0};
    else {
        plat::Log::error("PanelGame: FLY_EXP_TO_UI without a world point");
        return;
    }
    Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP);
    if (!layer || !comBarExpOrEnemy) return;
    // Both ends in the flying layer's own space.
    const plat::Vec2 from = ToolsUI::worldToLocalPoint(layer, p);
    // The counter's centre goes through global space, because the counter and the flying layer
    // have different parents.
    const plat::Vec2 to = layer->globalToLocal(
        comBarExpOrEnemy->localToGlobal({comBarExpOrEnemy->width() / 2, comBarExpOrEnemy->height() / 2}));
    for (int i = 0; i < 10; ++i)
        mgrAlert::burstOutAndJumpTo("ui://main/Gem1", 0.5f, {from.x, from.y, 0}, {to.x, to.y, 0}, 1.6f, nullptr);
}

void PanelGame::onHideGameUi(bool hide) {
    if (!resNode) return;
    // Ends a fade still running the other way, so the two do not fight over the alpha.
    ToolsUI::killTweens(resNode.get());
    if (hide) {
        ToolsUI::tweenAlpha(resNode.get(), 0, 0.5f);
        if (joystick) {
            // Ends the touch before the stick is hidden, as a hidden stick may never see the
            // finger lift. JoyStick::endDir() below clears the shared gesture too, also when there
            // is no stick and the keys feed it; otherwise the hero would keep walking.
            joystick->endTouch();
            joystick->setVisible(false);
        }
        JoyStick::endDir();
    } else {
        ToolsUI::tweenAlpha(resNode.get(), 1, 0.5f);
        if (joystick) joystick->setVisible(true);
    }
}

void PanelGame::onShowUiMask(float t) {
    Component* layer = Director::getDialogLayer();
    auto mask = std::dynamic_pointer_cast<Component>(Package::createObjectFromURL(CustomScreenMask::URL));
    if (!layer || !mask) return;
    layer->addChild(mask);
    mask->setXY((layer->width() - mask->width()) / 2, (layer->height() - mask->height()) / 2);
    mask->setAlpha(0);
    auto seq = plat::tw::TweenManager::main().sequence();
    // Half the time goes to darkening and half to clearing: 3 seconds give 1.5 each.
    seq->append(ToolsUI::tweenAlpha(mask.get(), 1, t / 2));
    seq->append(ToolsUI::tweenAlpha(mask.get(), 0, t / 2));
    std::weak_ptr<Component> weak = mask;
    // The mask sits on the dialog layer, not in this panel, so it has to dispose of itself.
    seq->appendCallback([weak] {
        if (auto m = weak.lock(); m && !m->isDisposed()) m->dispose();
    });
}

void PanelGame::playRevive() {
    auto angel = std::dynamic_pointer_cast<CustomAngelAnim>(Package::createObjectFromURL(CustomAngelAnim::URL));
    Root* root = Root::inst();
    if (!angel || !resNode) return;
    resNode->addChild(angel);
    // The middle of the root is converted to the layout's own space, where the angel is placed as
    // a child.
    const plat::Vec2 c = root ? resNode->rootToLocal({root->width() / 2, root->height() / 2}) : plat::Vec2{};
    angel->setXY(c);
    // The angel stores this callback itself, so a strong reference would keep it alive for good.
    std::weak_ptr<CustomAngelAnim> weak = angel;
    angel->onPlayEnd = [weak] {
        if (auto a = weak.lock(); a && !a->isDisposed()) a->dispose();
    };
}

// ---- lifetime ----------------------------------------------------------------------------------

void PanelGame::dispose() {
    // Destroying the battle and re-enabling the goals must happen once, even if the panel is
    // disposed again.
    if (disposedOnce_) return;
    disposedOnce_ = true;
    const bool hadDirector = !noDirector_;
    // These arrows are disposed with the panel instead of going back to the pool.
    for (auto& a : dropBoxList)
        if (a.arrow) a.arrow->dispose();
    dropBoxList.clear();
    if (killCountTween) {
        killCountTween->kill();
        killCountTween.reset();
    }
    PanelBase::dispose();
    // The handlers go before the battle is destroyed, so events sent during that step do not reach
    // a disposed panel.
    KVEventDispatcher::RemoveEvent(this);
    if (!hadDirector) return;
    GameManager::destroy();
    mGoal::setEnable(true);
    // Ends the double speed an advert may have set, which would otherwise carry over to the next
    // screens.
    if (plat::Engine* e = plat::Engine::current()) e->time().setTimeScale(1);
}

// ---- build buttons ---------------------------------------------------------------------------

void PanelGame::fillTower(const std::shared_ptr<CustomBtnBuildTower>& btn, const std::string* towerId) {
    if (!btn) return;
    if (!towerId || towerId->empty()) {
        btn->setVisible(false);
        return;
    }
    btn->setVisible(true);
    btn->setTowerId(*towerId);
    // Starts at nothing and pops up after half a second, each time the selection changes.
    btn->setScale(0, 0);
    UiTween::scale(btn.get(), {1, 1}, 0.3f)->setDelay(0.5f).setEase(Ease::OutBack);
}

void PanelGame::fillSeam() {
    Seams::fill([] {
        Seams::PanelGame = [](std::any ctx) {
            std::shared_ptr<TaskManager> task;
            // The task is optional: a context of any other type leaves it null, and the loading
            // screen opens without one.
            if (auto* t = std::any_cast<std::shared_ptr<TaskManager>>(&ctx)) task = *t;
            Director::openPanelWithLoading<PanelGame, PanelLoading>(task);
        };
    });
}
