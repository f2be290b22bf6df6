/*
 * Runs one battle from preloading to tear-down. Static run parameters such as the map, hero and
 * weapon are chosen first; create() then attaches the director component, whose creationReset()
 * clears the counters and wires the entity lists. preloadList() gathers the assets, and
 * startGame() builds the map, the spawners and the hero in that order. After that step() advances
 * everything once per frame while isStart is set and no pause bit is held. tearDown() releases the
 * entities and assets, but most statics keep their values until the next creationReset() or
 * resetStatics().
 */
#include "battle/GameManager.h"
#include "battle/EntityBuilding.h"

#include <cmath>
#include <exception>
#include <set>

#include "battle/BattleLayers.h"
#include "battle/BattleSeams.h"
#include "battle/CameraController.h"
#include "battle/EntityDropItem.h"
#include "battle/GameMap.h"
#include "combat/EntityRole.h"
#include "combat/Movers.h"
#include "core/FileRecord.h"
#include "core/PoolManager.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/TaskManager.h"
#include "core/Timer.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "platform/time/Routine.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tweener.h"
#include "progression/mQuest.h"
#include "progression/mgrAlert.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"
#include "services/GameStatistics.h"

// Run parameters.
std::string GameManager::heroId;
std::string GameManager::weaponId;
std::string GameManager::_mapId;
const db_d::map_db* GameManager::mapDb = nullptr;
bool GameManager::isSuper = false;
float GameManager::coinAdd = 1, GameManager::moveSpeedAdd = 1, GameManager::monHpAdd = 1;
bool GameManager::isTaFangMode = false, GameManager::isPaTaMode = false;

// Battle clock, flags and tables.
GameManager* GameManager::Inst = nullptr;
bool GameManager::isStart = false;
// A set of bits, one or more per reason to pause; the battle steps only while it is 0.
int GameManager::pauseFlag = 0;
float GameManager::deltaTime = 0;
// Battle time in seconds: it stands still while paused and jumps ahead by debugMoreTime when a
// skip is asked for.
float GameManager::gameTime = 0;
// Seconds to skip; the next step() consumes them and sets this back to 0.
float GameManager::debugMoreTime = 0;
float GameManager::leftAutoPickTime = 0;
bool GameManager::isTaFangStart = false;
bool GameManager::isInited = false;
std::set<EntityBase*> GameManager::allWeapon;
float GameManager::curExp = 0, GameManager::maxExp = 0;
int GameManager::curExpLevel = 1, GameManager::lastExpLevel = 1;
float GameManager::curDiamond = 0, GameManager::perSecDiamond = 0;
int GameManager::totalCoin = 0, GameManager::killCount = 0;
int GameManager::adRevieveCount = 2;
int GameManager::maxRevieveCount = 2;
float GameManager::savedExp = 0;
int GameManager::totalDropItemCount = 0;
int GameManager::totalMonsterCount = 0;
int GameManager::max_random_mon_count = 300;
bool GameManager::bItemDirty = false;

namespace {

constexpr const char* kHeroContainer = "Assets/Game/res/prefab/role/HeroContainer.prefab";
constexpr const char* kHeroArrow = "Assets/Game/res/prefab/Arrow.prefab";
constexpr const char* kRoleEffectViews[] = {
    "Assets/Game/res/prefab/effect/Fire.prefab", "Assets/Game/res/prefab/effect/Ele.prefab",
    "Assets/Game/res/prefab/effect/Cold.prefab", "Assets/Game/res/prefab/effect/hudun.prefab"};
constexpr const char* kItemSkill = "Assets/Game/res/prefab/ItemSkill.prefab";
constexpr const char* kShopPrefab = "Assets/Game/res/prefab/map/Shop.prefab";

constexpr const char* kKeyEffect = "game_effect";
constexpr const char* kKeyJoyStick = "joystick";
constexpr const char* kKeyDamageNumber = "damagenumber";
constexpr const char* kKeyFirstGame = "firstgame";

// The four stored settings.
bool s_bEffect = false, s_bJoyStick = false, s_bDamageNumber = false, s_isFirstGame = false;

// What the entity classes registered, once per process.
struct Registrations {
    std::array<GameManager::BulletCreaterFun, GameManager::kBulletSlots> bullets;
    std::array<GameManager::MonsterCreaterFun, GameManager::kMonsterSlots> monsters;
};
// A function-local static is built at its first use, so registering works whatever order the
// static initialisers of other source files run in. resetStatics() leaves it alone, and the next
// create() can fill the factory tables from it again.
Registrations& registrations() {
    static Registrations r;
    return r;
}
// The tables the factories read, filled from the registrations at the first create.
std::array<GameManager::BulletCreaterFun, GameManager::kBulletSlots> bltCreateFuns;
std::array<GameManager::MonsterCreaterFun, GameManager::kMonsterSlots> monCreateFuns;

// The comma expression runs addResetHook during static initialisation and yields true; the
// constant exists only to carry that call.
[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { GameManager::resetStatics(); }), true);

// A key that was never stored counts as on, and only the exact text "0" is off. On a fresh install
// "firstgame" therefore reads as true.
bool settingOn(const char* key) {
    std::optional<std::string> v = FileRecord::getData(key);
    return !v || *v != "0";
}

void storeSetting(const char* key, bool v) {
    FileRecord::setData(key, v ? "1" : "0");
}

// Null without an engine or once its world is gone; tearDown() relies on this to tell the end of a
// battle from the end of the program.
plat::World* liveWorld() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->worldIfAlive() : nullptr;
}

// The statistics id of the run: entry 1 of the map row in super mode, else entry 0.
std::string statisticsId() {
    const db_d::map_db* row = GameManager::mapDb;
    const size_t at = GameManager::isSuper ? 1 : 0;
    // With super mode on and a one-entry list, at is 1 and the size 1, so the test holds and the
    // id falls back to "0" with an error in the log.
    if (!row || row->statistics.size() <= at) {
        plat::Log::error("map_db [{}]: statistics has no entry {}", GameManager::mapId(), at);
        return "0";
    }
    return std::to_string(row->statistics[at]);
}

// An entity step that throws is logged with its pool key and object id; the pass goes on.
void logStepFailure(const char* what, const EntityBase& e, const char* why) {
    plat::Log::error("GameManager: {} step failed [{}] object {}: {}", what, e.poolKey, e.objectId, why);
}
// Runs a step; what it throws goes to `onFail` with its text.
template <class F, class L> void guarded(F&& fn, L&& onFail) {
    try {
        fn();
    } catch (const std::exception& ex) {
        onFail(ex.what());
    } catch (...) {
        // Catches throws not derived from std::exception as well, so they do not unwind through
        // the frame step either.
        onFail("unknown exception");
    }
}
template <class F> void guardedStep(const char* what, const EntityBase& e, F&& fn) {
    guarded(fn, [&](const char* why) { logStepFailure(what, e, why); });
}

// A spawner step that throws is logged; the battle goes on.
template <class F> void guardedSpawnerStep(const char* what, F&& fn) {
    guarded(fn, [what](const char* why) { plat::Log::error("GameManager: {} step failed: {}", what, why); });
}

// Ends the caller's hold on the entity: it is either back in its pool or deleted, so the reference
// must not be used afterwards.
void putBack(EntityBase& e) {
    if (PoolManager::Inst().put(&e)) return;
    // Refused by its pool: nothing would ever free it.
    e.dispose();
    delete &e;
}

bool listHas(const std::vector<std::string>& list, const std::string& id) {
    for (const std::string& s : list)
        if (s == id) return true;
    return false;
}

} // namespace

// ---- registration ----

namespace {

// Puts a class's callback into its free slot; `call` names the registering call in the logs.
template <class Fn, size_t N>
void registerInSlot(std::array<Fn, N>& slots, const char* call, int classId, Fn fn) {
    // An empty callback is refused like a bad id, so a filled slot can be called without a further
    // check.
    if (classId < 0 || classId >= static_cast<int>(N) || !fn) {
        plat::Log::error("GameManager.{}: no slot {}", call, classId);
        return;
    }
    auto& slot = slots[static_cast<size_t>(classId)];
    // The first registration stands; a later one for the same id is logged and dropped.
    if (slot) {
        plat::Log::warn("GameManager.{}: slot {} is taken", call, classId);
        return;
    }
    slot = std::move(fn);
}

// The entity of a class slot, or null with a log for a slot no class fills.
template <class Fn, size_t N>
auto fromSlot(const std::array<Fn, N>& table, const char* kind, int classId, const std::string& id)
    -> decltype(table[0](id)) {
    // The range is tested before the cast, since -1 as size_t would index far beyond the table.
    if (classId < 0 || classId >= static_cast<int>(N) || !table[static_cast<size_t>(classId)]) {
        plat::Log::error("GameManager: {} class {} is not built yet [{}]", kind, classId, id);
        return nullptr;
    }
    return table[static_cast<size_t>(classId)](id);
}

} // namespace

void GameManager::registerBulletClass(int classId, BulletCreaterFun fn) {
    registerInSlot(registrations().bullets, "registerBulletClass", classId, std::move(fn));
}

void GameManager::registerMonsterClass(int classId, MonsterCreaterFun fn) {
    registerInSlot(registrations().monsters, "registerMonsterClass", classId, std::move(fn));
}

bool GameManager::hasBulletClass(int classId) {
    // Asks the registrations, not the factory tables, so the answer is right even before the first
    // create().
    return classId >= 0 && classId < kBulletSlots && registrations().bullets[static_cast<size_t>(classId)];
}

bool GameManager::hasMonsterClass(int classId) {
    return classId >= 0 && classId < kMonsterSlots && registrations().monsters[static_cast<size_t>(classId)];
}

// Reads the table that create() fills; before the first create() every slot is empty and the
// result is null.
EntityBase* GameManager::bulletFromSlot(int classId, const std::string& bulletId) {
    return fromSlot(bltCreateFuns, "bullet", classId, bulletId);
}

IBattleMonster* GameManager::monsterFromSlot(int classId, const std::string& monsterId) {
    return fromSlot(monCreateFuns, "monster", classId, monsterId);
}

// ---- run parameters and settings ----

void GameManager::setMapId(const std::string& id) {
    _mapId = id;
    // An unknown id gives a null row and turns both mode flags off; create() then refuses to start
    // a battle. Set the map before preloading, because preloadList() reads the id, the row and the
    // flags.
    mapDb = db::get_map_db(id);
    isTaFangMode = mapDb && mapDb->mode == static_cast<int32_t>(MapMode::TaFang);
    isPaTaMode = mapDb && mapDb->mode == static_cast<int32_t>(MapMode::PaTa);
}

bool GameManager::bEffect() {
    return s_bEffect;
}
// Updates the cached flag and the stored value together, so getters never need to read the record.
// The other three setters work the same way.
void GameManager::setBEffect(bool v) {
    s_bEffect = v;
    storeSetting(kKeyEffect, v);
}
bool GameManager::bJoyStick() {
    return s_bJoyStick;
}
void GameManager::setBJoyStick(bool v) {
    s_bJoyStick = v;
    storeSetting(kKeyJoyStick, v);
}
bool GameManager::bDamageNumber() {
    return s_bDamageNumber;
}
void GameManager::setBDamageNumber(bool v) {
    s_bDamageNumber = v;
    storeSetting(kKeyDamageNumber, v);
}
bool GameManager::isFirstGame() {
    return s_isFirstGame;
}
void GameManager::setIsFirstGame(bool v) {
    s_isFirstGame = v;
    storeSetting(kKeyFirstGame, v);
}

// Until this has run all four flags read false, even though a key missing from the record counts
// as on.
void GameManager::initSetting() {
    s_bEffect = settingOn(kKeyEffect);
    s_bJoyStick = settingOn(kKeyJoyStick);
    s_bDamageNumber = settingOn(kKeyDamageNumber);
    s_isFirstGame = settingOn(kKeyFirstGame);
}

bool GameManager::isFreeTime() {
    return Inst && Inst->monCreater && Inst->monCreater->isFreeTime();
}

bool GameManager::hasTaFangGift() {
    return Seams::battle.mgrStore_getBuyCount("3") > 0;
}

bool GameManager::canRandomSuperWeapon() {
    // supMin is in minutes and gameTime in seconds: a supMin of 5 opens this at gameTime 300.
    // Without a map row it stays false.
    return mapDb && gameTime >= static_cast<float>(mapDb->supMin) * 60.0f;
}

// ---- lifecycle ----

void GameManager::create() {
    if (Inst) {
        plat::Log::warn("GameManager.create: a director exists already");
        return;
    }
    plat::World* world = liveWorld();
    if (!world) return;
    // creationReset() takes the starting values from this row, so it must be in place before the
    // component is made.
    mapDb = db::get_map_db(_mapId);
    if (!mapDb) {
        plat::Log::error("GameManager.create: map_db has no row [{}]", _mapId);
        return;
    }
    // Both calls come before the component exists, because creationReset() already calls through
    // Seams::battle.
    Seams::newBattle();
    BattleSeams::newBattle();
    world->createObject("GameManager")->addComponent<GameManager>();
    // The tables are copied once, at the first create(). A class registered later shows up in
    // hasBulletClass() or hasMonsterClass(), but the factories see it only after resetStatics()
    // has cleared isInited.
    if (!isInited) {
        isInited = true;
        bltCreateFuns = registrations().bullets;
        monCreateFuns = registrations().monsters;
    }
}

// Only asks the world to destroy the object. The actual cleaning up, including clearing Inst,
// happens in tearDown() when the component is destroyed.
void GameManager::destroy() {
    if (!Inst) return;
    if (plat::World* world = liveWorld()) world->destroy(&Inst->object());
}

void GameManager::pause(int flag) {
    // Bits are added, so independent reasons to pause can overlap without knowing of each other.
    pauseFlag |= flag;
    if (plat::Engine::current()) plat::Physics2D::get().setAutoSimulation(false);
    mgrSound::pauseMusic();
}

void GameManager::resume(int flag) {
    // Clears only the caller's bits. After pause(1) and pause(2), resume(1) leaves 2, so physics
    // and music stay off until resume(2).
    pauseFlag &= ~flag;
    plat::Log::info("resume:{}", pauseFlag);
    if (pauseFlag == 0 && Inst) {
        plat::Physics2D::get().setAutoSimulation(true);
        mgrSound::resumeMusic();
    }
}

// Puts every static back to its initial value when the engine resets. It forgets pointers without
// freeing what they point to, so entities have to be released by tearDown(). A static added to
// this class needs a line here too, or its value leaks into the next session.
void GameManager::resetStatics() {
    heroId.clear();
    weaponId.clear();
    _mapId.clear();
    mapDb = nullptr;
    isSuper = false;
    coinAdd = moveSpeedAdd = monHpAdd = 1;
    isTaFangMode = isPaTaMode = false;
    Inst = nullptr;
    isStart = false;
    pauseFlag = 0;
    deltaTime = gameTime = debugMoreTime = leftAutoPickTime = 0;
    isTaFangStart = false;
    // Goes together with emptying the two tables below: with isInited left true, the next create()
    // would not refill them.
    isInited = false;
    bltCreateFuns = {};
    monCreateFuns = {};
    allWeapon.clear();
    curExp = maxExp = 0;
    curExpLevel = lastExpLevel = 1;
    curDiamond = perSecDiamond = 0;
    totalCoin = killCount = 0;
    adRevieveCount = maxRevieveCount = 2;
    savedExp = 0;
    totalDropItemCount = totalMonsterCount = 0;
    max_random_mon_count = 300;
    bItemDirty = false;
    s_bEffect = s_bJoyStick = s_bDamageNumber = s_isFirstGame = false;
}

bool GameManager::isListenerValid() const {
    // Turns false as soon as tearDown() clears Inst or another director takes its place.
    return Inst == this;
}

void GameManager::onCreated() {
    creationReset();
}

void GameManager::creationReset() {
    // Set first, since code reached from the calls below may look for the director through Inst.
    Inst = this;
    monsterStatis.reserve(db::get_role_db_map().size());
    Seams::battle.Panel_guanxingdianji_startGameTime(plat::Engine::get().time().unscaledTime());

    // Each update is guarded on its own, so one monster that throws does not keep the others from
    // moving this frame.
    monsterList.onForeach = [this](IBattleMonster* m) {
        guardedStep("monster", m->entity(), [m] { m->Update(deltaTime); });
    };
    monsterList.onAhead = [](IBattleMonster* m, int stage) {
        if (m) m->prefetchUpdate(stage);
    };
    // The count drops on removal whichever way the entity is then handled: retired until the
    // tear-down or given back to its pool.
    monsterList.onRemove = [](IBattleMonster* m) {
        totalMonsterCount -= 1;
        if (m->destoryWhenRemove()) {
            // Kept dead-marked and viewless until the tear-down: bullets, areas and finders that
            // still hold it see a dead monster.
            EntityRole::retire(&m->entity());
        } else {
            putBack(m->entity());
        }
    };
    bulletList.onForeach = [](EntityBase* b) { guardedStep("bullet", *b, [b] { b->Update(deltaTime); }); };
    bulletList.onRemove = [](EntityBase* b) { putBack(*b); };
    dropItemList.onForeach = [](EntityDropItem* d) {
        guardedStep("drop", *d, [d] { d->Update(deltaTime); });
    };
    dropItemList.onRemove = [this](EntityDropItem* d) {
        if (d->type == EntityDropType::CustomItem) {
            // These three are the row, ring and sector of the cell the drop was counted in.
            // Lowering the count frees the place in that cell, and the range check keeps a bad
            // value from writing outside the array.
            const int r = d->customIntValue1, g = d->customIntValue2, s = d->customIntValue3;
            if (r >= 0 && r < kDropRows && g >= 0 && g < kDropRings && s >= 0 && s < kDropSectors)
                drop_item_count_record[static_cast<size_t>(r)][static_cast<size_t>(g)]
                                      [static_cast<size_t>(s)] -= 1;
            else
                plat::Log::error("GameManager: drop cell ({}, {}, {}) is out of range", r, g, s);
        }
        // Comes last, because putBack() may delete the drop whose fields were read above.
        putBack(*d);
    };
    _tempSet.reserve(4);

    allWeapon.clear();
    mgrSkill::resetGameState();
    mgrMap::resetGameState();

    totalCoin = killCount = 0;
    gameTime = leftAutoPickTime = 0;
    pauseFlag = 0;
    isStart = false;

    // The row can be null here, so each value taken from it has a fallback: 0 for the resources
    // and 300 for the monster limit.
    const db_d::map_db* row = mapDb;
    curExp = row ? static_cast<float>(row->initExp) : 0.0f;
    curExpLevel = 1;
    curDiamond = row ? static_cast<float>(row->initBuildRes) : 0.0f;
    // buildRes is an amount per minute: 120 gives 2 per second, which step() adds as dt *
    // perSecDiamond.
    perSecDiamond = row ? row->buildRes / 60.0f : 0.0f;
    lastExpLevel = curExpLevel;
    maxExp = mgrSkill::getExpValue(1);

    // Refilled from the maximum, which is not reset here, so a changed maximum carries over to
    // later battles.
    adRevieveCount = maxRevieveCount;

    totalDropItemCount = 0;
    savedExp = 0;
    totalMonsterCount = 0;
    bItemDirty = false;
    isTaFangStart = false;
    max_random_mon_count = row ? row->maxMonsCount : 300;

    Seams::battle.TowerPower_clear();
    mgrRole::randomZhaoMuRole();
}

// Collects the keys of what this battle may show, as pairs of a sprite flag and a key. Empty keys
// are left out but duplicates are kept, so two monsters with the same prefab list it twice. It
// also sets questMonster, which startGame() reads later.
std::vector<GameManager::PreloadItem> GameManager::preloadList() {
    std::vector<PreloadItem> out;
    auto prefab = [&out](const std::string& key) {
        if (!key.empty()) out.push_back({false, key});
    };
    auto sprite = [&out](const std::string& key) {
        if (!key.empty()) out.push_back({true, key});
    };
    const std::string& id = _mapId;
    const db_d::map_db* row = mapDb;

    prefab(kHeroContainer);
    prefab(kHeroArrow);
    prefab(GameMap::kTile);
    prefab(kItemSkill);

    // tearDown() unloads these same four keys for this map; keep the two lists in step.
    if (id == "2") {
        sprite(GameMap::kLibrary1);
        sprite(GameMap::kLibrary2);
        prefab(GameMap::kLibraryTop);
        prefab(GameMap::kLibraryBottom);
    }

    if (isTaFangMode) {
        prefab(kShopPrefab);
        prefab(kSunEffectPrefab);
        for (const auto& e : db::get_role_db_map()) {
            const db_d::role_db& r = e.value;
            // An empty includeMap means the building is allowed on every map. tearDown() repeats
            // this filter to unload the same prefabs.
            if (r.type == static_cast<int32_t>(RoleType::Building) &&
                (r.includeMap.empty() || listHas(r.includeMap, id)))
                prefab(r.prefab);
        }
    } else if (isPaTaMode) {
        prefab(kDoorPrefab);
    }

    if (row) {
        sprite(row->bgName);
        prefab(row->mapRes);
    }

    if (const auto* floors = db::get_level_tower_db_map().get(id)) {
        for (const db_d::level_tower_db& f : *floors) {
            sprite(f.bgRes);
            prefab(f.mapRes);
        }
    }

    if (row) {
        // Walks mapObj1, mapObj2 and so on until the row type has no such field, so a further
        // column is picked up without a change here. The numbers must have no gap, since the first
        // missing field ends the loop.
        for (int n = 1;; ++n) {
            const std::string field = "mapObj" + std::to_string(n);
            if (!db_d::hasField<db_d::map_db>(field)) break;
            const auto* obj = db_d::fieldPtr<std::vector<std::string>>(*row, field);
            // An entry that does not have exactly three parts is skipped, and the walk goes on to
            // the next field.
            if (!obj || obj->size() != 3) continue;
            if (const db_d::role_db* r = db::get_role_db((*obj)[0]))
                prefab(r->prefab);
            else
                plat::Log::error("role_db has no row [{}] ({} of map {})", (*obj)[0], field, id);
        }
    }

    if (const db_d::role_db* hr = db::get_role_db(heroId)) {
        prefab(hr->prefab);
        // The effect views that every role template nests.
        for (const char* fx : kRoleEffectViews)
            prefab(fx);
    } else
        plat::Log::error("role_db has no row [{}] (the hero)", heroId);

    // Monsters of the waves, each wave once.
    std::set<std::string> waves;
    // Monsters lead to waves and waves to monsters. A lambda cannot name itself, so addWave is
    // handed along as a parameter and both can call on each other. An unknown monster id is logged
    // and does not stop the rest.
    auto addMonster = [&](const std::string& monsterId, auto& addWave) -> void {
        const db_d::role_db* r = db::get_role_db(monsterId);
        if (!r) {
            plat::Log::error("role_db has no row [{}] (a monster of map {})", monsterId, id);
            return;
        }
        // Views are added only for enemies with a prefab, but the wave a monster brings along is
        // followed below for every type.
        if (r->type == static_cast<int32_t>(RoleType::Enemy) && !r->prefab.empty()) {
            prefab(r->prefab);
            prefab(r->deadEffect);
        }
        // With two entries, the second is the id of a further wave.
        if (r->monsterWave.size() == 2) addWave(r->monsterWave[1], addWave);
    };
    auto addWave = [&](const std::string& waveId, auto& self) -> void {
        // insert() reports false for a wave already visited. This ends the recursion when a
        // monster of wave A brings wave B and a monster of B brings A again.
        if (waveId.empty() || !waves.insert(waveId).second) return;
        const auto* rows = db::get_monster_wave_db_map().get(waveId);
        if (!rows) return;
        for (const db_d::monster_wave_db& w : *rows) {
            for (const std::string& m : w.monsterIdList)
                addMonster(m, self);
            for (const std::string& g : w.groupIdList)
                if (const auto* groups = db::get_monster_group_db_map().get(g))
                    for (const db_d::monster_group_db& gr : *groups)
                        addMonster(gr.monsterId, self);
        }
    };
    if (const auto* levels = db::get_level_db_map().get(id))
        for (const db_d::level_db& l : *levels)
            addWave(l.waveId, addWave);
    if (const auto* days = db::get_day_night_db_map().get(id))
        for (const db_d::day_night_db& d : *days)
            addWave(d.waveId, addWave);

    // The weekly-quest monster of this map.
    questMonster.reset();
    // The quest monster was cleared just before, so it remains unset unless the quest can still
    // progress and names this map.
    const std::string questId = Seams::battle.mgrDailyQuest_getCurWeekQuestId();
    if (!questId.empty() && mQuest::Inst && mQuest::Inst->isUpdatable(questId)) {
        const db_d::quest_db* q = db::get_quest_db(questId);
        // The three parts are the map id, the monster id and the time in seconds.
        if (q && q->boss_info.size() == 3 && q->boss_info[0] == id) {
            QuestMonster qm;
            qm.monsterId = q->boss_info[1];
            char* end = nullptr;
            const std::string& t = q->boss_info[2];
            const float v = std::strtof(t.c_str(), &end);
            // The whole text must be a number, otherwise 30 seconds are used: "45" gives 45, while
            // "45s" and an empty text give 30.
            qm.time = (t.empty() || !end || *end != '\0') ? 30.0f : v;
            questMonster = qm;
            auto noWave = [](const std::string&, auto&) {};
            addMonster(qm.monsterId, noWave);
        }
    }

    // Bullets and weapons are taken from their whole tables, with no filter by map.
    for (const auto& e : db::get_bullet_db_map())
        prefab(e.value.prefab);
    for (const auto& e : db::get_weapon_db_map())
        prefab(e.value.prefab);
    return out;
}

void GameManager::onAddPreLoadRes(TaskManager& task) {
    for (const PreloadItem& item : preloadList()) {
        if (item.sprite)
            task.addSprite(item.key);
        else
            task.addPrefab(item.key);
    }
}

// Builds the battle in an order the parts depend on: createMap() finds the camera that the
// spawners and the hero need, and the spawner must exist before a saved run can set its wave.
// Needs a live director, a map row and a hero row.
void GameManager::startGame() {
    if (Inst != this || !mapDb) {
        plat::Log::error("GameManager.startGame: no battle to start");
        return;
    }
    // Tested before anything is built, so an unknown hero leaves no half-made battle behind.
    if (!db::get_role_db(heroId)) {
        plat::Log::error("GameManager.startGame: role_db has no row [{}]; the battle does not start", heroId);
        return;
    }
    BattleLayers::apply();
    createMap();
    createMonsterCreater();
    createRole(heroId);
    if (isPaTaMode && hero) {
        if (!weaponId.empty()) hero->addWeapon(weaponId);
        // Works on a copy, so calls made while restoring cannot change the saved data under the
        // loop. Time, wave, skills and revives continue where the saved run stood.
        if (const std::optional<PaTaData> pata = mgrMap::pata_data) {
            gameTime = pata->gameTime;
            if (monCreater) monCreater->resetToWave(pata->curWave);
            for (const std::string& s : pata->skills)
                hero->addSkill(s);
            hero->setReviveValue(pata->reviveCount);
        }
    }
    // Runs after the saved wave is restored, because the floor shown is looked up by the spawner's
    // current wave.
    updateMapRes();
    if (isTaFangMode) {
        createWall(mapDb->wallId);
        if (hasTaFangGift()) {
            curExp += 300;
            if (hero) hero->addSkill("930_0");
        }
    }
    // creationReset() clears pauseFlag but does not touch physics, and resume() does not switch it
    // on without a director. A battle left while paused would otherwise start the next one with
    // physics off.
    plat::Physics2D::get().setAutoSimulation(true);
    if (questMonster) {
        Timer::callLater(
            10,
            [this] {
                // Looked at again because ten seconds have passed and the quest monster may have
                // been cleared meanwhile.
                if (!questMonster) return;
                // Rounds seconds to whole minutes; in the default rounding mode halves go to the
                // even number, so 90 s gives 2 and 150 s gives 2 as well.
                const int minutes = static_cast<int>(std::nearbyint(questMonster->time / 60.0f));
                KVEventDispatcher::DispatchEventImm(
                    MSG::GAME_TIP, std::string(plat::Fmt::format(mgrLanguage::get("1073"), minutes)));
            },
            Timer::Owner(static_cast<const plat::Component*>(this)));
    }
}

void GameManager::createMap() {
    plat::World& world = plat::Engine::get().world();
    plat::SceneObject* mainCam = world.find("MainCamera");
    // Without a camera in the scene a plain one is made, so the controller and the map still have
    // something to work with.
    if (!mainCam) {
        plat::Log::error("GameManager.createMap: no object MainCamera");
        mainCam = world.createObject("MainCamera");
        mainCam->transform().setPosition({0, 0, -10});
        world.createObject("Camera", mainCam)->addComponent<plat::Camera>();
    }
    CameraController* ctrl = mainCam->getComponent<CameraController>();
    if (!ctrl) ctrl = mainCam->addComponent<CameraController>();
    cameraCtrl = ctrl->refAs<CameraController>();
    ctrl->setMaskAlpha(0);
    // Back to the standard size, since updateMapRes() may have left another one from a tower
    // floor.
    if (plat::Camera* c = ctrl->cam.get()) c->orthographicSize = 5;
    plat::SceneObject* camObj = world.find("Camera");
    // shake() moves this object rather than MainCamera, so shaking does not disturb the position
    // the controller works on.
    gameCameraGo = camObj ? camObj->ref() : plat::ObjRef{};
    plat::Camera* cam = camObj ? camObj->getComponent<plat::Camera>() : nullptr;
    map = std::make_unique<GameMap>(cam ? cam : ctrl->cam.get(), _mapId);
    // mapDb is used without a test from here on; startGame() has checked it before calling.
    if (!mapDb->music.empty()) mgrSound::playMusic(mapDb->music, true);
    fireId = mapDb->fireId;
    fireRate = mapDb->fireRate;
    // Minutes to seconds: a clearMonMin of 3 becomes 180.
    clearAllTime = static_cast<float>(mapDb->clearMonMin) * 60.0f;
    createMapObject();
    refreshMapDropItem();
    GameStatistics::statisOnStageStart(statisticsId(), "0");
}

void GameManager::createMonsterCreater() {
    // Both spawners share this callback, which holds a plain this. They must not outlive the
    // director, so tearDown() disposes and drops them.
    auto onCreate = [this](const CreateItem& item, MonsterCreateFrom from) { createMonster(item, from); };
    plat::SceneObject* camObj = gameCameraGo.get();
    plat::Camera* cam = camObj ? camObj->getComponent<plat::Camera>() : nullptr;
    monCreater = Seams::battle.MonsterCreater(cam, _mapId, onCreate);
    const auto* days = db::get_day_night_db_map().get(_mapId);
    // The day/night spawner exists only for maps with rows in that table, so its pointer is null
    // on others and each user tests it.
    if (days && !days->empty()) {
        monCreaterDayNight = Seams::battle.MonsterCreaterDayNight(_mapId, onCreate);
        if (monCreater) monCreater->update(0);
        if (monCreaterDayNight) monCreaterDayNight->update(0);
    }
}

void GameManager::createRole(const std::string& id) {
    if (hero) {
        // A replaced hero may still be reached (its weapons, bullets in flight): it is freed
        // with the battle.
        EntityBase& old = hero->entity();
        old.dispose();
        EntityRole::retire(&old);
        hero = nullptr;
    }
    // The seam may return null; the battle then goes on without a hero, which is why step() and
    // startGame() test the pointer.
    hero = Seams::battle.Hero(id);
    if (!hero) {
        plat::Log::error("GameManager.createRole: no hero made for [{}]", id);
        return;
    }
    // The movers and the camera keep plain pointers to the hero, so both are set again for each
    // new one and cleared in tearDown().
    MoveBase::heroObject = &hero->entity();
    if (CameraController* ctrl = cameraCtrl.get()) {
        ctrl->currentHero = &hero->entity();
        ctrl->resetPos();
    }
}

// Shows the floor that belongs to the current wave. Maps without tower floors, or a wave index
// without a row, keep what is on screen.
void GameManager::updateMapRes() {
    const auto* floors = db::get_level_tower_db_map().get(_mapId);
    if (!floors || !monCreater || !map) return;
    const db_d::level_tower_db* f = floors->get(monCreater->curWaveIdx());
    if (!f) return;
    map->changeMap(f->bgRes, f->mapRes);
    CameraController* ctrl = cameraCtrl.get();
    plat::Camera* c = ctrl ? ctrl->cam.get() : nullptr;
    if (!c) return;
    // Ends a size change still running from the previous floor, or two tweens would write
    // orthographicSize at once.
    plat::tw::killByTarget(c);
    // A cameraSize of 0 in the table means the standard size 5.
    const float size = f->cameraSize == 0 ? 5.0f : f->cameraSize;
    plat::tw::componentTween<float>(
        *c, [](plat::Camera& cc) { return cc.orthographicSize; },
        [](plat::Camera& cc, float v) { cc.orthographicSize = v; }, size, 0.5f)
        ->setEase(plat::tw::Ease::InOutSine);
}

void GameManager::shake(float time, float str, int count) {
    plat::SceneObject* o = gameCameraGo.get();
    if (!o) return;
    plat::Transform& tr = o->transform();
    // A shake cut short leaves the camera off its place. Returning it to the local origin first
    // keeps repeated shakes from adding up to a drift.
    plat::tw::killTweens(tr);
    tr.setLocalPosition({0, 0, 0});
    plat::tw::shakePosition(tr, time, str, count, 90.0f, true);
}

void GameManager::takePhoto(std::function<void(std::shared_ptr<plat::Texture>)> callback) {
    startRoutine(plat::routineOf([cb = std::move(callback)]() -> plat::Routine {
        // Waits until the frame is drawn, then captures before the flash starts, so the flash is
        // not in the picture.
        co_await plat::wait::endOfFrame();
        std::shared_ptr<plat::Texture> tex = Seams::battle.captureScreen();
        mgrAlert::playPhotoFlash();
        if (cb) cb(tex);
    }));
}

void GameManager::onUpdate() {
    step();
}

void GameManager::step() {
    // A paused step returns before the clock moves, so gameTime and the countdowns below stand
    // still as well.
    if (!isStart || pauseFlag != 0) return;
    const float dt = plat::Engine::get().time().deltaTime();
    deltaTime = dt;
    gameTime += dt;

    if (hero) {
        EntityBase& h = hero->entity();
        guardedStep("hero", h, [&h, dt] { h.Update(dt); });
    }

    // In this mode nothing spawns and no resource flows in until isTaFangStart is set; the other
    // modes spawn from the first step.
    if (!isTaFangMode || isTaFangStart) {
        if (IBattleSpawner* s = monCreater.get())
            guardedSpawnerStep("wave spawner", [s, dt] { s->update(dt); });
        if (IBattleSpawner* s = monCreaterDayNight.get())
            guardedSpawnerStep("day/night spawner", [s, dt] { s->update(dt); });
        if (isTaFangMode) curDiamond += dt * perSecDiamond;
    }

    // Goes backwards so that erasing the current entry does not shift those still to come. An
    // update may also shorten the list, hence the index test on each round.
    for (size_t i = monWaveList.size(); i > 0; --i) {
        if (i - 1 >= monWaveList.size()) continue;
        // A shared copy keeps the wave alive even if its own update takes it out of the list.
        std::shared_ptr<IBattleSpawner> w = monWaveList[i - 1];
        if (!w) continue;
        guardedSpawnerStep("owned wave", [&w, dt] { w->update(dt); });
        if (w->isStop()) {
            auto it = monWaveList.begin() + static_cast<std::ptrdiff_t>(i - 1);
            // The update may have rearranged the list, so the slot is erased only if it still
            // holds this same wave.
            if (it < monWaveList.end() && *it == w) monWaveList.erase(it);
        }
    }

    if (debugMoreTime > 0) {
        const float skip = debugMoreTime;
        auto skipOne = [skip](IBattleSpawner* s) {
            if (!s) return;
            // The flag is up only during the skipped stretch. guardedSpawnerStep() swallows a
            // throw, so the line after it lowers the flag in that case too.
            s->bSkipCreate = true;
            guardedSpawnerStep("spawner skip", [s, skip] { s->update(skip); });
            s->bSkipCreate = false;
        };
        skipOne(monCreater.get());
        skipOne(monCreaterDayNight.get());
        for (size_t i = 0; i < monWaveList.size(); ++i)
            skipOne(monWaveList[i].get());
        updateWater(skip);
        updateQuestMonster(skip);
        // Added on top of this frame's dt: a skip of 60 moves the clock by 60 seconds plus dt.
        gameTime += skip;
        debugMoreTime = 0;
    }

    monsterList.DoForeach();
    bulletList.DoForeach();
    dropItemList.DoForeach();

    // Backwards with an index test like the waves above, because a building may be removed during
    // the loop, for one when its view failed to load.
    for (size_t i = buildingList.size(); i > 0; --i) {
        if (i - 1 >= buildingList.size()) continue;
        EntityBase* b = buildingList[i - 1];
        if (b) guardedStep("building", *b, [b, dt] { b->Update(dt); });
        if (auto* bd = dynamic_cast<EntityBuilding*>(b); bd && bd->loadFailed()) removeTower(bd);
    }
    // Runs after the loop, when none of its building pointers is in use any more.
    flushRemovedTowers();
    updateClickBuildBefore();

    rollLootFire(dt);
    checkClearAll();
    updateWater(dt);
    updateItemChange(dt);
    leftAutoPickTime -= dt;
    updateQuestMonster(dt);

    // Counts battle time, not real time, so the kill statistics are brought up to date about every
    // 2 seconds of unpaused play.
    leftUpdateStatisTime -= dt;
    if (leftUpdateStatisTime <= 0) {
        leftUpdateStatisTime = 2;
        staticMonsterKillCount();
    }

    Seams::battle.JoyStick_updateKeyDown();
}

void GameManager::onDestroyed() {
    tearDown();
}

// Takes the battle apart from the outside in: spawners first, then the entity lists, the map and
// the hero, and last the retired entities that others might still have pointed to. Assets are
// unloaded only after that, when nothing here shows them any longer.
void GameManager::tearDown() {
    const bool engineAlive = liveWorld() != nullptr;
    // Comes first, while the lists, the spawners and the hero are all still there.
    commitGoal();

    Seams::battle.TowerPower_clear();
    if (plat::SceneObject* o = sunEffect.get()) o->world().destroy(o);
    sunEffect = {};
    if (shop) EntityRole::retire(shop);
    shop = nullptr;
    if (plat::SceneObject* o = shopUnlockText.get()) o->world().destroy(o);
    shopUnlockText = {};

    // The buildings the director made are disposed and freed with the battle; anything else in the
    // list belongs to whoever put it there.
    for (EntityBase* b : buildingList) {
        if (!b) continue;
        if (dynamic_cast<EntityBuilding*>(b))
            EntityRole::retire(b);
        else
            b->dispose();
    }
    buildingList.clear();
    flushRemovedTowers();
    wall = nullptr;
    if (monCreater) monCreater->dispose();
    if (monCreaterDayNight) monCreaterDayNight->dispose();
    for (auto& w : monWaveList)
        if (w) w->dispose();
    monCreater.reset();
    monCreaterDayNight.reset();
    monWaveList.clear();
    waterList.clear();

    bulletList.RemoveAll();
    monsterList.RemoveAll();
    dropItemList.RemoveAll();
    if (map) {
        map->dispose();
        map.reset();
    }
    // The hero goes after bullets and monsters, which may still reach it. Unlike a replaced hero
    // it is deleted directly, not retired.
    if (hero) {
        hero->entity().dispose();
        delete hero;
        hero = nullptr;
    }
    // Clears the plain pointers to the hero just deleted.
    MoveBase::heroObject = nullptr;
    if (CameraController* ctrl = cameraCtrl.get()) ctrl->currentHero = nullptr;
    // Frees dead monsters, replaced heroes and retired buildings. It has to wait until the lists
    // are empty, because their members may hold pointers to them.
    EntityRole::releaseRetired();

    KVEventDispatcher::RemoveEvent(this);
    // Leaves Inst alone if another director has already taken over.
    if (Inst == this) Inst = nullptr;

    // When the engine is shutting down there is no unloading to do, and the stage end is not
    // reported either.
    if (!engineAlive) return;
    // The unloading below goes by the current map id, row and mode, so these must not be changed
    // before the old battle is torn down.
    if (const auto* floors = db::get_level_tower_db_map().get(_mapId)) {
        for (const db_d::level_tower_db& f : *floors) {
            ResLoader::unloadRes(f.bgRes);
            ResLoader::unloadRes(f.mapRes);
        }
    }
    if (mapDb && !mapDb->bgName.empty()) ResLoader::unloadRes(mapDb->bgName);
    if (_mapId == "2") {
        for (const char* k :
             {GameMap::kLibrary1, GameMap::kLibrary2, GameMap::kLibraryTop, GameMap::kLibraryBottom})
            ResLoader::unloadRes(k);
    }
    if (isTaFangMode) {
        ResLoader::unloadRes(kShopPrefab);
        for (const auto& e : db::get_role_db_map()) {
            const db_d::role_db& r = e.value;
            if (r.type == static_cast<int32_t>(RoleType::Building) && !r.prefab.empty() &&
                (r.includeMap.empty() || listHas(r.includeMap, _mapId)))
                ResLoader::unloadRes(r.prefab);
        }
    }
    // The weapon choice does not carry over to the next battle, while the hero and map ids stay.
    weaponId.clear();
    // statisticsId() still works here because tearDown() leaves mapDb and isSuper as they were.
    GameStatistics::statisOnStageEnd(statisticsId(), false, "0");
}
