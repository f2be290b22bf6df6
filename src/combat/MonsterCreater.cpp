/*
 * Turns level, day/night and monster-wave rows into pending items and hands each due item to the
 * creation callback. A spawner's nextWave loads the rows, sets the wave clock to zero and then
 * calls resetList to build the items; update advances the clock and lets runList visit them. The
 * clock has to be set before the build, because rows that start earlier than it are skipped. The
 * pending list, the clock and the stop flag sit in the shared base. A list epoch tells a running
 * visit that a callback has emptied or rebuilt the list under it.
 */
#include "combat/MonsterCreater.h"

#include <exception>
#include <utility>

#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "core/KVMath.h"
#include "core/Pool.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/sys/Log.h"
#include "progression/mGoal.h"

namespace {

// A position list of fewer than two numbers counts as empty.
void copyPos(const std::vector<float>& from, std::vector<float>& to) {
    // An emptied list is what resetList tests for when it falls back to the owner's position, so a
    // lone number here also leads to that fallback.
    if (from.size() < 2)
        to.clear();
    else
        to.assign(from.begin(), from.end());
}

// A uniform pick of a list entry (the list is not empty).
template <class T> const T& pick(const std::vector<T>& list) {
    const int n = static_cast<int>(list.size());
    // With an empty list the upper bound would be -1 and the index invalid, so both callers test
    // for empty first.
    return list[static_cast<size_t>(KVMath::random(0, n - 1))];
}

plat::Vec2 heroPos() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? gm->hero->entity().position() : plat::Vec2{0, 0};
}

} // namespace

// ---- shared part ----

MonsterCreaterBase::MonsterCreaterBase(MonsterCreateFrom from, MonsterCreateCallback cb)
    : onCreate(std::move(cb)), _from(from) {}

MonsterCreaterBase::~MonsterCreaterBase() {
    releaseList();
}

// Releasing the list also raises the epoch, so a stop made from inside a creation callback ends
// the running visit. The wave rows stay loaded.
void MonsterCreaterBase::stop() {
    releaseList();
    _isStop = true;
}

// Does what stop does and also gives back the list's memory.
void MonsterCreaterBase::dispose() {
    releaseList();
    _createList.shrink_to_fit();
    _isStop = true;
}

// A pooled item still carries the values of its last use, so they are overwritten here. monsterId
// is not: both branches of resetList assign it themselves.
std::unique_ptr<CreateItem> MonsterCreaterBase::takeItem() {
    std::unique_ptr<CreateItem> item = Pool::Inst().getByKey<CreateItem>(kItemPoolKey, true);
    item->createTime = 0;
    item->deltaTime = 0;
    item->count = 1;
    item->monsterType = MonsterMoveType::Follow;
    item->startPos.clear();
    item->destPos.clear();
    item->data1 = 0;
    item->data2 = 0;
    item->bArrow = false;
    item->waveRow = -1;
    return item;
}

// The epoch rises even when the list is already empty. runList compares it only for inequality, so
// a wrap to 0 does no harm.
void MonsterCreaterBase::releaseList() {
    ++_listEpoch;
    for (std::unique_ptr<CreateItem>& item : _createList)
        Pool::Inst().putByKey(kItemPoolKey, std::move(item));
    _createList.clear();
}

// The old rows go before the lookup, so an unknown id leaves a wave without rows and resetList
// then builds nothing. The argument may be _waveId itself, as in the monster-owned wave; assigning
// a string to itself is harmless.
void MonsterCreaterBase::loadWave(const std::string& waveId) {
    _waveId = waveId;
    _waveList.clear();
    const db_d::monster_wave_db_id_arr* rows = db::get_monster_wave_db_map().get(waveId);
    // A row naming no wave has nothing to spawn.
    if (!rows) {
        if (waveId.empty()) return;
        plat::Log::error("MonsterCreater: monster_wave_db has no wave [{}]", waveId);
        return;
    }
    _waveList.assign(rows->begin(), rows->end());
}

// A row can give one item for its own monster list, repeated `count` times, and one item for each
// member of a picked group. The random picks are made here, so building the same wave again may
// choose other monsters.
void MonsterCreaterBase::resetList() {
    releaseList();
    const bool isWave = _from == MonsterCreateFrom::Wave;
    const std::vector<float>* owned = ownerStart();
    for (size_t r = 0; r < _waveList.size(); ++r) {
        const db_d::monster_wave_db& row = _waveList[r];
        // At wave time 12 a row starting at 10 is dropped and one starting at 12 is kept. nextWave
        // sets the time to 0 beforehand, so a fresh wave keeps its rows from 0 on.
        if (row.startTime < _curWaveTime) continue;
        // Drawn once per row, so the monsters of a repeated item share one angle.
        const float angle = isWave ? KVMath::random(0.0f, 360.0f) : 0.0f;
        if (row.count > 0 && !row.monsterIdList.empty()) {
            std::unique_ptr<CreateItem> item = takeItem();
            // One pick serves the whole item: its `count` monsters all have the same id.
            item->monsterId = pick(row.monsterIdList);
            item->count = row.count;
            item->createTime = row.startTime;
            item->deltaTime = row.deltaTime;
            item->waveRow = static_cast<int>(r);
            if (isWave && row.type != 0) {
                item->monsterType = MonsterMoveType::RandLine;
                item->data1 = angle;
                // Grows with the square root of the count: 25 monsters give 3 and 100 give 6.
                item->data2 = 0.6f * plat::fsqrt(static_cast<float>(row.count));
            }
            if (owned) item->startPos = *owned;
            _createList.push_back(std::move(item));
        }
        // Reached also when the row's own count is 0, so a row may consist of a group alone.
        if (row.groupIdList.empty()) continue;
        const std::string& groupId = pick(row.groupIdList);
        const db_d::monster_group_db_id_arr* group = db::get_monster_group_db_map().get(groupId);
        if (!group) {
            plat::Log::error("MonsterCreater: wave [{}] row {}: no monster_group_db group [{}]", _waveId, r,
                             groupId);
            continue;
        }
        int j = 0;
        for (const db_d::monster_group_db& g : *group) {
            std::unique_ptr<CreateItem> item = takeItem();
            item->monsterId = g.monsterId;
            item->monsterType = static_cast<MonsterMoveType>(g.monsterType);
            copyPos(g.startPos, item->startPos);
            copyPos(g.destPos, item->destPos);
            // An owned wave's group row without a start position starts where its owner did.
            if (owned && item->startPos.empty()) item->startPos = *owned;
            item->bArrow = g.bArrow;
            item->count = 1;
            // Group members fall due 0.01 apart: with a row start of 10, the third is due at
            // 10.02.
            item->createTime = row.startTime + static_cast<float>(j) * 0.01f;
            item->waveRow = static_cast<int>(r);
            _createList.push_back(std::move(item));
            ++j;
        }
    }
}

// Without a callback the item still counts as made, since runList has lowered its count before the
// call.
void MonsterCreaterBase::create(const CreateItem& item) {
    if (!onCreate) return;
    // A creation that throws counts as made: the item moves on and the visit goes on.
    try {
        onCreate(item, _from);
    } catch (const std::exception& ex) {
        plat::Log::error("MonsterCreater: wave [{}] row {}: creating [{}] failed: {}", _waveId, item.waveRow,
                         item.monsterId, ex.what());
    } catch (...) {
        plat::Log::error("MonsterCreater: wave [{}] row {}: creating [{}] failed", _waveId, item.waveRow,
                         item.monsterId);
    }
}

// Walks from the end so that an entry can be removed during the visit. An item gives at most one
// monster per call, even when several are overdue; the rest follow on later calls.
void MonsterCreaterBase::runList() {
    const uint32_t epoch = _listEpoch;
    for (size_t i = _createList.size(); i > 0; --i) {
        CreateItem& item = *_createList[i - 1];
        if (_curWaveTime < item.createTime) continue;
        // Tested before the count is lowered, so items held back by the limit lose nothing and are
        // tried again on the next call. It is read anew for each item because a creation in this
        // pass may have raised it.
        if (GameManager::totalMonsterCount >= GameManager::max_random_mon_count) break;
        item.count -= 1;
        if (bSkipCreate) {
            // Drops the whole item, including the repeats still to come.
            item.count = 0;
        } else if (!db::get_role_db(item.monsterId)) {
            plat::Log::error("MonsterCreater: wave [{}] row {}: no role_db row [{}]; nothing is made",
                             _waveId, item.waveRow, item.monsterId);
            // Ends the item instead of trying its repeats, so the error is logged once per item.
            item.count = 0;
        } else {
            // The callback may stop the spawner or rebuild its list. `item` then refers to
            // something this list no longer owns, so the epoch has to be compared before it is
            // touched again.
            create(item);
            // A creation that ended the spawner leaves nothing to visit.
            if (epoch != _listEpoch) return;
        }
        if (item.count > 0) {
            // Counts from the planned time, not the current one, so a late visit does not shift
            // the later ones: planned at 5 with a delta of 2 and made at 5.3, the next is due at
            // 7.
            item.createTime += item.deltaTime;
            continue;
        }
        Pool::Inst().putByKey(kItemPoolKey, std::move(_createList[i - 1]));
        // The hole is filled with the last entry, which this downward walk has already visited, so
        // nothing is skipped or run twice. The list's order is not kept.
        if (i - 1 != _createList.size() - 1) _createList[i - 1] = std::move(_createList.back());
        _createList.pop_back();
    }
}

// ---- wave spawner ----

MonsterCreater::MonsterCreater(plat::Camera* camera, const std::string& id, MonsterCreateCallback cb)
    : MonsterCreaterBase(MonsterCreateFrom::Wave, std::move(cb)), levelId(id) {
    // Without a camera min and max stay zero, and the library rule then places monsters at the
    // centre's x.
    if (camera) {
        const plat::Vec3 p0 = camera->screenToWorldPoint({0, 0, 0});
        const plat::Vec3 p1 = camera->screenToWorldPoint(
            {static_cast<float>(plat::Screen::width()), static_cast<float>(plat::Screen::height()), 0});
        // Half the view plus one unit: a view of 20 by 10 gives max {11, 6} and min {-11, -6}.
        // These are offsets from a centre, not world positions.
        const plat::Vec3 half = (p1 - p0) * 0.5f + plat::Vec3{1, 1, 1};
        max = half.xy();
        min = plat::Vec2{0, 0} - max;
    }
    if (const db_d::level_db_id_arr* rows = db::get_level_db_map().get(levelId))
        waveInfoList.assign(rows->begin(), rows->end());
    // The getters capture `this`, so they are valid only while this object lives at its address.
    if (levelId == "2")
        posGetter = [this] { return getRandomCreataPoint_tushuguan(); };
    else if (levelId == "3")
        posGetter = [this] { return getRandomCreataPoint_tafang(); };
    else
        posGetter = [this] { return getRandomCreataPoint_shenlin(); };
    // Runs the director's callbacks from within the constructor, before the caller has the spawner
    // in hand. A level without rows stops here at once.
    nextWave(false);
}

void MonsterCreater::nextWave(bool freeTime) {
    ++_curWaveIdx;
    if (_curWaveIdx < 0 || static_cast<size_t>(_curWaveIdx) >= waveInfoList.size()) {
        stop();
        if (GameManager::Inst) GameManager::Inst->onFreeTimeOver();
        return;
    }
    const db_d::level_db& row = waveInfoList[static_cast<size_t>(_curWaveIdx)];
    // A negative kill target acts as 0.
    waveFinishCount = row.finishCount < 0 ? 0 : row.finishCount;
    loadWave(row.waveId);
    _curWaveTime = 0;
    _isFreeTime = freeTime;
    // The index has already moved on, so this is the wave just finished, and its deltaTime sets
    // the length of the pause. With no such row the pause is 0 and ends on the next update.
    const db_d::level_db* last = lastWaveDb();
    leftNextWaveTime = freeTime && last ? static_cast<float>(last->deltaTime) : 0.0f;
    if (GameManager::Inst) GameManager::Inst->onFreeTime(_isFreeTime);
    _waveKillCount = 0;
    resetList();
}

// During free time neither the wave clock nor the list moves. The update that ends the pause
// spawns nothing; the wave starts running on the one after.
void MonsterCreater::update(float dt) {
    if (_isStop) return;
    if (_isFreeTime) {
        leftNextWaveTime -= dt;
        if (leftNextWaveTime <= 0) {
            _isFreeTime = false;
            if (GameManager::Inst) GameManager::Inst->onFreeTime(false);
        }
        return;
    }
    _curWaveTime += dt;
    runList();
    // The stop flag is read again because a creation may have stopped the spawner. The wave ends
    // on kills alone, and nextWave discards items still pending. A target of 0 is met after a
    // single pass of the list.
    if (!_isStop && _waveKillCount >= waveFinishCount) nextWave(true);
}

void MonsterCreater::resetToWave(int idx) {
    if (idx < 0) {
        plat::Log::error("MonsterCreater.resetToWave: wave {} is below 0; the first wave starts", idx);
        idx = 0;
    }
    // nextWave raises the index first, so wave 3 is entered from 2. Clearing the stop flag lets a
    // finished spawner start again; an index past the last row stops it once more.
    _curWaveIdx = idx - 1;
    _isStop = false;
    nextWave(false);
}

// Still works when the index has run one past the end: with 5 waves and index 5 it returns row 4.
const db_d::level_db* MonsterCreater::lastWaveDb() const {
    const int i = _curWaveIdx - 1;
    if (i < 0 || static_cast<size_t>(i) >= waveInfoList.size()) return nullptr;
    return &waveInfoList[static_cast<size_t>(i)];
}

plat::Vec2 MonsterCreater::getRandomCreataPoint() {
    return posGetter ? posGetter() : plat::Vec2{0, 0};
}

void MonsterCreater::debug_AddOne(const std::string& monsterId) {
    const db_d::role_db* row = db::get_role_db(monsterId);
    if (!row) {
        plat::Log::error("MonsterCreater.debug_AddOne: no role_db row [{}]", monsterId);
        return;
    }
    // The load may finish after the spawner is gone. The lambda holds the callback weakly and does
    // nothing once its owner has been destroyed.
    std::weak_ptr<MonsterCreateCallback> cb = _debugCreate;
    *_debugCreate = onCreate;
    ResLoader::loadResHandle(row->prefab, std::string(), [cb, monsterId](const plat::AssetHandle& h) {
        std::shared_ptr<MonsterCreateCallback> fn = cb.lock();
        if (!fn || !*fn || !h) return;
        // Goes straight to the callback, past the pending list, so the monster limit and
        // bSkipCreate do not apply to it.
        CreateItem item;
        item.monsterId = monsterId;
        item.count = 1;
        item.monsterType = MonsterMoveType::Follow;
        item.createTime = 0;
        (*fn)(item, MonsterCreateFrom::Wave);
    });
}

// The segment is 100 times `dir` long, so with a unit direction an edge further away than 100 is
// not reached. A miss gives {0, 0}.
plat::Vec2 MonsterCreater::edgePoint(plat::Vec2 center, plat::Vec2 dir, const plat::Rect& rect) {
    plat::Vec2 ret{0, 0};
    if (!KVMath::segment_rect(center, center + dir * 100.0f, rect, ret)) return {0, 0};
    return ret;
}

plat::Vec2 MonsterCreater::shenlinPoint(plat::Vec2 center, const plat::Rect& rect, plat::Vec2 avgDir,
                                        float angleDeg) {
    const float a = angleDeg * plat::Deg2Rad;
    const float c = plat::fcos(a), s = plat::fsin(a);
    // A plain rotation that keeps the length: {1, 0} turned by 90 degrees becomes {0, 1}.
    const plat::Vec2 dir{avgDir.x * c - avgDir.y * s, avgDir.x * s + avgDir.y * c};
    return edgePoint(center, dir, rect);
}

plat::Vec2 MonsterCreater::pushFromWall(plat::Vec2 point, plat::Vec2 center, plat::Vec2 wall) {
    const plat::Vec2 d = point - center;
    // No way out from the centre itself.
    if (d.sqrMagnitude() <= 0) return point;
    const plat::Vec2 step = d.normalized();
    // 25 is the square of the distance 5. On one axis with the centre at 0, the point at 8 and the
    // wall at 10, seven steps lead past the wall to 15, where the loop ends. The cap of 100 steps
    // bounds the walk.
    for (int i = 0; i < 100 && (point - wall).sqrMagnitude() < 25.0f; ++i)
        point = point + step;
    return point;
}

plat::Vec2 MonsterCreater::getRandomCreataPoint_shenlin() {
    plat::Vec2 avg{1, 0};
    if (GameManager* gm = GameManager::Inst)
        if (auto* h = gm->hero ? dynamic_cast<Hero*>(gm->hero) : nullptr) avg = h->avgDir;
    // Up to 100 degrees to either side leaves the 160 degrees behind the average direction free of
    // spawns.
    const float angle = KVMath::random(-100.0f, 100.0f);
    return shenlinPoint(GameMap::center, GameMap::screenMonsterCreateOutSide, avg, angle);
}

plat::Vec2 MonsterCreater::getRandomCreataPoint_tushuguan() {
    const float x = GameMap::center.x + (KVMath::randomBool() ? min.x : max.x);
    // The height is an absolute world range, while x is taken relative to the map's centre.
    const float y = KVMath::random(-5.12f, 5.12f);
    return {x, y};
}

plat::Vec2 MonsterCreater::getRandomCreataPoint_tafang() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !gm->hero || !gm->hero->entity().bLoaded) return {0, 0};
    plat::Vec2 p;
    // Compares squares: beyond 10 units from the origin the hero's direction steers the spawn, and
    // within it any direction is equally likely.
    if (gm->hero->entity().position().sqrMagnitude() > 100.0f)
        p = getRandomCreataPoint_shenlin();
    else
        p = edgePoint(GameMap::center, KVMath::randomOnUnitCircle(), GameMap::screenMonsterCreateOutSide);
    if (gm->wall) p = pushFromWall(p, GameMap::center, gm->wall->position());
    return p;
}

// ---- day/night spawner ----

MonsterCreaterDayNight::MonsterCreaterDayNight(const std::string& id, MonsterCreateCallback cb)
    : MonsterCreaterBase(MonsterCreateFrom::Night, std::move(cb)), levelId(id) {
    if (const db_d::day_night_db_id_arr* rows = db::get_day_night_db_map().get(levelId))
        waveInfoList.assign(rows->begin(), rows->end());
    nextWave();
}

void MonsterCreaterDayNight::nextWave() {
    ++_curWaveIdx;
    // Committed before the end check, so passing the last row counts too: three rows commit 1, 2,
    // 3 and finally 4.
    mGoal::commit(ACTION_ID::DAY_MAP, _curWaveIdx + 1, levelId, GOAL_COMMIT_MODE::BIGGER);
    if (_curWaveIdx < 0 || static_cast<size_t>(_curWaveIdx) >= waveInfoList.size()) {
        stop();
        if (GameManager::Inst) GameManager::Inst->onDayNightOver();
        return;
    }
    const db_d::day_night_db& row = waveInfoList[static_cast<size_t>(_curWaveIdx)];
    loadWave(row.waveId);
    _curWaveTime = 0;
    isDay = true;
    // totalTime keeps the full length of the phase while leftTime counts down.
    totalTime = leftTime = static_cast<float>(row.dayTime);
    nightTime = static_cast<float>(row.nightTime);
    if (GameManager::Inst) GameManager::Inst->onDayTime(true);
    resetList();
}

// The wave clock stands still by day, so row start times count from nightfall although the items
// were built at the start of the day. Night ends by time alone, whatever is still pending.
void MonsterCreaterDayNight::update(float dt) {
    if (_isStop) return;
    leftTime -= dt;
    if (isDay) {
        if (leftTime <= 0) {
            isDay = false;
            totalTime = leftTime = nightTime;
            if (GameManager::Inst) GameManager::Inst->onDayTime(false);
        }
        return;
    }
    _curWaveTime += dt;
    runList();
    if (!_isStop && leftTime <= 0) {
        // nextWave returns early after the last row without setting the day flag, so it is set
        // here first.
        isDay = true;
        nextWave();
    }
}

// ---- monster-owned wave ----

MonsterCreaterWave::MonsterCreaterWave(const std::string& waveId, EntityBase* o, MonsterCreateCallback cb)
    : MonsterCreaterBase(MonsterCreateFrom::MonsterWave, std::move(cb)), owner(o) {
    // The position is copied once and has to be in place before nextWave, because resetList reads
    // it through ownerStart. A wave without an owner gets the origin.
    const plat::Vec2 p = o ? o->bornPosition() : plat::Vec2{0, 0};
    startPos = {p.x, p.y};
    _waveId = waveId;
    nextWave();
}

void MonsterCreaterWave::nextWave() {
    loadWave(_waveId);
    _curWaveTime = 0;
    resetList();
}

void MonsterCreaterWave::update(float dt) {
    if (_isStop) return;
    EntityBase* o = owner.inst();
    // A dead or missing owner ends the wave and drops its pending items. An emptied list ends it
    // too, on the update after the last creation.
    if (o && !o->isDead && !_createList.empty()) {
        _curWaveTime += dt;
        runList();
        return;
    }
    stop();
}

// ---- seam ----

void MonsterCreater::registerClasses() {
    Seams::fill([] {
        using BE = Seams::BattleEntries;
        // Each entry makes a new spawner per call and returns it as the seam's pointer type, so a
        // caller needs no knowledge of the concrete class.
        Seams::battle.MonsterCreater = [](plat::Camera* cam, const std::string& mapId,
                                          BE::CreateFn cb) -> BE::SpawnerPtr {
            return std::make_shared<MonsterCreater>(cam, mapId, std::move(cb));
        };
        Seams::battle.MonsterCreaterDayNight = [](const std::string& mapId,
                                                  BE::CreateFn cb) -> BE::SpawnerPtr {
            return std::make_shared<MonsterCreaterDayNight>(mapId, std::move(cb));
        };
        Seams::battle.MonsterCreaterWave = [](const std::string& waveId, EntityBase* owner,
                                              BE::CreateFn cb) -> BE::SpawnerPtr {
            return std::make_shared<MonsterCreaterWave>(waveId, owner, std::move(cb));
        };
    });
}
