/*
 * Moves a run through its phases and ends it. Free time and daybreak clear or burn monsters,
 * update the shop and, for free time, notify the buildings; the two "over" handlers stop the
 * spawners and freeze the hero. The paths that end a run lead to gameOver, some through a timer or
 * an animation load, and gameOverRequested lets just one final result through. Kills gather per
 * monster id in killOneMonster and are handed to the goals in batches, which empties the tally.
 */
#include <cmath>

#include "battle/CameraController.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "core/KVMath.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/Timer.h"
#include "platform/assets/AssetService.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/sys/Log.h"
#include "progression/mGoal.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"

namespace {

// A loaded template: decoded, or parsed from its text; null when nothing arrived.
std::shared_ptr<const plat::Template> templateFrom(const plat::AssetHandle& h, const std::string& key) {
    // A decoded template is preferred and text is parsed only without one. Text that fails to
    // parse gives null, which callers handle like a missing template.
    if (auto t = h.get<plat::Template>()) return t;
    if (auto text = h.get<plat::TextAsset>()) {
        std::string why;
        auto t = plat::Template::parse(text->text(), key, &why);
        if (!t) plat::Log::warn("GameManager: the template [{}] does not parse ({})", key, why);
        return t;
    }
    return nullptr;
}

bool isEnemy(const IBattleMonster* m) {
    return m->roleType() == RoleType::Enemy;
}

} // namespace

// The hero's body leaves the simulation: it stands where the run stopped.
static void freezeHero(IBattleHero* hero) {
    if (!hero) return;
    if (plat::SceneObject* v = hero->entity().view())
        if (auto* b = v->getComponent<plat::Body2D>()) b->setSimulated(false);
}

// Handles both edges of free time, and does nothing before the run has started. The buildings are
// told at either edge, after the shop and the monsters have been dealt with.
void GameManager::onFreeTime(bool isFree) {
    if (!isStart) return;
    if (isFree) {
        if (shop) {
            mgrSkill::randomShopSkills();
            Seams::battle.Shop_play("normal", true);
        }
        // Enemies from other sources, such as the weekly-quest monster created as MonsterWave,
        // live on through free time, as do Origin movers.
        monsterList.Foreach([](IBattleMonster*& m) {
            if (isEnemy(m) && m->createFrom() == MonsterCreateFrom::Wave &&
                m->moveType() != MonsterMoveType::Origin)
                m->dead();
        });
        if (isPaTaMode) {
            Seams::battle.openDoor();
            if (monCreater && monCreater->canSaveWave()) mgrMap::savePaTaData();
            mgrMap::trySaveBestData();
        }
    } else {
        if (shop) Seams::battle.Shop_play("dead", true);
        if (isPaTaMode) KVEventDispatcher::DispatchEventImm(MSG::GAME_WAVE_START);
    }
    // The size is read again at each step, so a building that changes buildingList in its handler
    // leaves no stale iterator.
    for (size_t i = 0; i < buildingList.size(); ++i)
        if (EntityBase* b = buildingList[i]) Seams::battle.EntityBuilding_onFreeTime(b, isFree);
}

// Spawners stop first so that nothing new appears. With isPaTaMode the win follows after 5 s with
// the interface hidden; otherwise the field is cleared and gameOver is not called from here.
void GameManager::onFreeTimeOver() {
    if (monCreater) monCreater->stop();
    for (auto& w : monWaveList)
        if (w) w->stop();
    freezeHero(hero);
    if (isPaTaMode) {
        KVEventDispatcher::DispatchEventImm(MSG::HIDE_GAME_UI, true);
        // Owned by the director: a battle left within the 5 s ends nothing.
        Timer::callLater(
            5, [this] { gameOver(true); }, Timer::Owner(static_cast<const plat::Component*>(this)));
    } else {
        removeAllMonster();
    }
}

void GameManager::onDayTime(bool isDay) {
    // The first day is reported while the spawner is still being made.
    plat::Log::info("GameManager: {} {} begins at {:.2f} s", isDay ? "day" : "night",
                    monCreaterDayNight ? monCreaterDayNight->curWaveIdx() + 1 : 1, gameTime);
    // Nightfall is logged and goes no further; the rest belongs to daybreak in tower defence.
    if (!isStart || !isTaFangMode || !isDay) return;
    const int day = (monCreaterDayNight ? monCreaterDayNight->curWaveIdx() : 0) + 1;
    // Night enemies burn, each with its own random value from 0 to 1. The others, Origin movers
    // included, are checked against the day counted from 1.
    monsterList.Foreach([day](IBattleMonster*& m) {
        if (isEnemy(m) && m->createFrom() == MonsterCreateFrom::Night &&
            m->moveType() != MonsterMoveType::Origin)
            m->burn(KVMath::random(0.0f, 1.0f));
        else
            m->checkMonsterWave(day);
    });

    // The effect is created on the first daybreak that finds none alive and is kept for later
    // days, which is why the timer below hides it instead of destroying it.
    plat::SceneObject* sun = sunEffect.get();
    if (!sun) {
        if (auto tpl = templateFrom(ResLoader::getCacheHandle(kSunEffectPrefab), kSunEffectPrefab)) {
            plat::InstantiateOptions opt;
            if (CameraController* ctrl = cameraCtrl.get()) opt.parent = &ctrl->object();
            sun = plat::instantiate(*tpl, opt);
            if (sun) sunEffect = sun->ref();
        } else {
            plat::Log::warn("GameManager: [{}] is not loaded", kSunEffectPrefab);
        }
    }
    if (sun) {
        sun->setActive(true);
        Timer::callLater(
            3.5f,
            [ref = sunEffect] {
                if (plat::SceneObject* o = ref.get()) o->setActive(false);
            },
            Timer::Owner(static_cast<const plat::Component*>(this)));
    }
    refreshMapDropItem();
    Seams::battle.Shop_updateUnlock();
}

void GameManager::onDayNightOver() {
    if (monCreater) monCreater->stop();
    if (monCreaterDayNight) monCreaterDayNight->stop();
    for (auto& w : monWaveList)
        if (w) w->stop();
    freezeHero(hero);
    KVEventDispatcher::DispatchEventImm(MSG::HIDE_GAME_UI, true);
    removeAllMonster();
    tryShowFinishAnim();
}

// Ends the run at once when the map has no finish animation or it was played before. Otherwise the
// animation is loaded first.
void GameManager::tryShowFinishAnim() {
    const std::string anim = mapDb ? mapDb->finishAnim : std::string();
    if (anim.empty() || mgrMap::isFinishAnimPlayed(_mapId)) {
        gameOver(true);
        return;
    }
    mgrMap::playFninshAnim(_mapId);
    // Dropped when the director is gone by the time the template arrives.
    ResLoader::loadResHandle(anim, std::string(),
                             [self = refAs<GameManager>(), anim](const plat::AssetHandle& h) {
                                 GameManager* gm = self.get();
                                 if (!gm || gm->isMarkedForDestroy() || gm->object().isMarkedForDestroy())
                                     return;
                                 if (auto tpl = templateFrom(h, anim)) {
                                     // Once the animation exists, this callback does not call
                                     // gameOver; it does so only when the template is missing,
                                     // does not parse or cannot be instantiated.
                                     if (plat::instantiate(*tpl)) return;
                                 }
                                 gm->gameOver(true);
                             });
}

void GameManager::checkClearAll() {
    if (clearAllTime <= 0 || isClearAll || !monCreater) return;
    // Fires up to 0.5 early: with clearAllTime at 60 it runs once the wave time reaches 59.5.
    // isClearAll then keeps it to a single time.
    if (clearAllTime > monCreater->curWaveTime() + 0.5f) return;
    isClearAll = true;
    removeAllMonster();
    monCreater->resetList();
}

void GameManager::killOneMonster(const db_d::role_db& monsterDb, MonsterCreateFrom from) {
    if (from == MonsterCreateFrom::Wave && monCreater)
        monCreater->setWaveKillCount(monCreater->waveKillCount() + 1);
    killCount += 1;
    monsterStatis[monsterDb.id] += 1;
    // The hero gets 1 of invincible time, matching the delay before the win is declared.
    if (monsterDb.bGameOver) {
        if (hero) hero->setLeftInvincibleTime(1);
        Timer::callLater(
            1, [this] { gameOver(true); }, Timer::Owner(static_cast<const plat::Component*>(this)));
    }
}

// A win or a final defeat sets gameOverRequested and later calls are ignored. Offering a revive
// leaves it unset, so the run can still end afterwards.
void GameManager::gameOver(bool suc) {
    if (gameOverRequested) {
        plat::Log::info("GameManager.gameOver({}): the run has ended already", suc);
        return;
    }
    staticMonsterKillCount();
    if (isTaFangMode) {
        const int day = monCreaterDayNight ? monCreaterDayNight->curWaveIdx() : 0;
        // A wave index of 5 gives 500 times a factor from 0.8 to 1.2, so 400 to 600 coins. The
        // factor is drawn again on each call that gets this far.
        totalCoin =
            static_cast<int>(std::nearbyint(static_cast<float>(day) * 100.0f * KVMath::random(0.8f, 1.2f)));
    }
    plat::Log::info("run end: map={} hero={} gameTime={:.4f} killCount={} totalCoin={} curExp={:.4f} "
                    "curExpLevel={} curHp={:.4f}",
                    _mapId, heroId, gameTime, killCount, totalCoin, curExp, curExpLevel,
                    hero ? hero->curHp() : 0.0f);
    if (suc) {
        gameOverRequested = true;
        Seams::battle.Panel_gameover(true);
        return;
    }
    const bool freeRevive = hero && hero->reviveValue() > 0;
    // A revive held by the hero is enough by itself; the advert is asked about only without one
    // and while adRevieveCount is above 0.
    if (freeRevive || (adRevieveCount > 0 && Seams::battle.mgrAdv_getActive("revieve"))) {
        Seams::battle.Panel_fuhuo();
        return;
    }
    gameOverRequested = true;
    Seams::battle.Panel_gameover(false);
}

void GameManager::staticMonsterKillCount() {
    for (const auto& [id, count] : monsterStatis)
        mGoal::commit(ACTION_ID::KILL_COUNT, count, id, GOAL_COMMIT_MODE::ADD);
    // Emptying the tally lets gameOver and commitGoal both call this, each kill being sent once.
    monsterStatis.clear();
}

void GameManager::commitGoal() {
    if (isCommitted) return;
    isCommitted = true;
    // Kills reach the untargeted goals through the per-id commits; no separate total is sent.
    mGoal::commit(ACTION_ID::GAME_TIME, static_cast<int>(gameTime), heroId, GOAL_COMMIT_MODE::ADD);
    staticMonsterKillCount();
}
