/*
 * Decides which maps and towers the player can use, keeps three saved records (finish animations
 * already played, the last tower run and the best result) and joins the second level and wave
 * tables to the main ones. onCreated loads the records and merges the tables, so both are in place
 * before the queries are used. Tower lists and shown unlock tips are cached for one run and depend
 * on the current map, so resetGameState must clear them between runs.
 */
#include "progression/mgrMap.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleRoles.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "combat/EntityRole.h"
#include "core/FileRecord.h"
#include "core/KVMath.h"
#include "core/Seams.h"
#include "core/TaskManager.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "progression/mQuest.h"
#include "progression/mgrAlert.h"

namespace {

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrMap::reset(); }), true);

// The lists this manager added, by id: a later creation over the same configuration finds them
// and does not merge again.
std::map<std::string, const void*> s_mergedLevels;
// Both maps survive reset, because the tables whose lists they describe belong to db and not to
// this manager. The addresses are only compared, never followed.
std::map<std::string, const void*> s_mergedWaves;

bool holds(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::string battleMapId() {
    return GameManager::mapId();
}

// Copies whole lists from src into dst by id, converting each row to Dst. Lists are not mixed: an
// id that dst already holds keeps its rows and none from src are added.
template <class DstMap, class SrcMap, class Dst>
void mergeInto(DstMap& dst, const SrcMap& src, std::map<std::string, const void*>& merged,
               const char* dstName, const char* srcName) {
    for (const auto& e : src) {
        if (const auto* have = dst.get(e.key)) {
            auto it = merged.find(e.key);
            // The same id at the same address is the list an earlier merge added, so it is passed
            // over quietly. Another address means the table brought that id itself, which is a
            // conflict to log.
            if (it != merged.end() && it->second == static_cast<const void*>(have)) continue;
            plat::Log::error(
                "mgrMap: {} id [{}] exists in {} already; its rows stay, the {} rows are not merged", srcName,
                e.key, dstName, srcName);
            continue;
        }
        auto* list = dst.add(e.key, {});
        if (!list) continue;
        for (const auto& row : e.value)
            list->add(db_d::convertType<Dst>(row));
        // Remembered so that the next creation recognises its own list; a list that could not be
        // added is not recorded.
        merged[e.key] = list;
    }
}

// Accepts only JSON integers that fit 32 bits, so 1.5 and "1" are refused. On failure out keeps
// its value.
bool readInt(const plat::Json& j, int32_t& out) {
    if (!j.is_number_integer()) return false;
    // Handled apart because a large unsigned value would wrap when read as signed:
    // 18446744073709551615 would become -1 and pass the range check below.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT32_MAX)) return false;
        out = static_cast<int32_t>(u);
        return true;
    }
    const int64_t v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

} // namespace

// Clears memory only; the saved records stay and loadRecord reads them again for the next
// instance.
void mgrMap::reset() {
    Inst = nullptr;
    finish_anim_state.clear();
    pata_data.reset();
    bestData = {};
    selectTowerIds.clear();
    tower_jie_suo_state_cache.clear();
    bdIdCache.clear();
}

void mgrMap::onCreated() {
    Inst = this;
    loadRecord();
    mergeTables();
}

void mgrMap::onDestroyed() {
    // A newer instance may already have taken Inst, and destroying the older one must not clear
    // it.
    if (Inst == this) Inst = nullptr;
}

// Each record goes back to its default before it is read, so missing, empty or undecodable text
// leaves the default and nothing of an earlier load remains.
void mgrMap::loadRecord() {
    finish_anim_state.clear();
    if (auto text = FileRecord::getData(FINISH_ANIM_KEY); text && !text->empty()) {
        if (auto j = plat::tryParseJson(*text); j && j->is_object()) {
            // A value that is not an integer still counts as played and is stored as 1, because
            // only the presence of the id matters to isFinishAnimPlayed.
            for (const auto& [id, v] : j->items())
                finish_anim_state.insert_or_assign(id, v.is_number_integer() ? v.get<int32_t>() : 1);
        }
    }
    pata_data.reset();
    if (auto text = FileRecord::getData(PATA_KEY); text && !text->empty()) pata_data = decodePaTa(*text);
    bestData = {};
    if (auto text = FileRecord::getData(BEST_KEY); text && !text->empty())
        if (auto best = decodeBest(*text)) bestData = *best;
}

// Afterwards a lookup in the main level or wave table also finds the ids that came from the second
// one.
void mgrMap::mergeTables() {
    db::AllDbType& all = db::allDbs();
    mergeInto<db_d::level_db_map, db_d::level_tower_db_map, db_d::level_db>(
        all.level_db, all.level_tower_db, s_mergedLevels, "level_db", "level_tower_db");
    mergeInto<db_d::monster_wave_db_map, db_d::monster_wave2_db_map, db_d::monster_wave_db>(
        all.monster_wave_db, all.monster_wave2_db, s_mergedWaves, "monster_wave_db", "monster_wave2_db");
}

std::vector<std::string> mgrMap::getMapList(int gameMode) {
    std::vector<const db_d::map_db*> rows;
    for (const auto& e : db::get_map_db_map()) {
        if (e.value.mode != gameMode || holds(db::tessel_db::hide_map, e.key)) continue;
        // Points into the table, so sorting moves pointers and not whole rows.
        rows.push_back(&e.value);
    }
    // Stable, so maps with equal order stay in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const db_d::map_db* a, const db_d::map_db* b) { return a->order < b->order; });
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const db_d::map_db* r : rows)
        out.push_back(r->id);
    return out;
}

// Not a pure question: when the map is locked by its quest it also shows a tip. An unknown map
// gives false without one.
bool mgrMap::checkSuperModeState(const std::string& mapId) {
    const db_d::map_db* row = db::get_map_db(mapId);
    if (!row) return false;
    const std::string& questId = row->unlockQuestId;
    if (questId.empty()) return true;
    // A collected quest keeps its map open.
    const QuestRecordItem* rec = mQuest::Inst ? mQuest::Inst->query(questId) : nullptr;
    // A finished quest is enough even before its reward is collected. With no record, or no
    // mQuest, the map counts as locked.
    if (rec && (rec->state == QUEST_STATE::COMMITABLE || rec->state == QUEST_STATE::FINISHED)) return true;
    const db_d::quest_db* quest = db::get_quest_db(questId);
    // Falls back to the quest id when there is no row, so the tip still names something.
    const std::string name = quest ? mgrLanguage::get(quest->name) : questId;
    mgrAlert::alertText(plat::Fmt::format("完成{0}后解锁", name));
    return false;
}

bool mgrMap::isFinishAnimPlayed(const std::string& mapId) {
    return finish_anim_state.contains(mapId);
}

// Plays nothing itself: it marks the map as played and saves. A second call for the same map
// returns before writing.
void mgrMap::playFninshAnim(const std::string& mapId) {
    if (finish_anim_state.contains(mapId)) return;
    finish_anim_state.insert_or_assign(mapId, 1);
    // One key holds all maps, so the whole set is written again each time.
    plat::Json j = plat::Json::object();
    for (const auto& [id, v] : finish_anim_state)
        j[id] = v;
    FileRecord::setData(FINISH_ANIM_KEY, plat::dumpJson(j));
}

// The tower cache is keyed by group alone although its lists depend on the map, so without this a
// run on another map would get the previous map's towers.
void mgrMap::resetGameState() {
    bdIdCache.clear();
    tower_jie_suo_state_cache.clear();
    selectTowerIds.clear();
}

std::vector<std::string> mgrMap::getAllBuildTower(int gid) {
    if (auto it = bdIdCache.find(gid); it != bdIdCache.end()) return it->second;
    // The entry exists before it is filled, so a group without towers is cached as an empty list
    // and not searched for again.
    std::vector<std::string>& list = bdIdCache[gid];
    const std::string mapId = battleMapId();
    std::vector<const db_d::role_db*> rows;
    for (const auto& e : db::get_role_db_map()) {
        const db_d::role_db& r = e.value;
        if (r.type != static_cast<int>(RoleType::Building) || r.gid != gid) continue;
        // An empty includeMap allows the tower on every map; otherwise the current map must be
        // listed.
        if (!r.includeMap.empty() && !holds(r.includeMap, mapId)) continue;
        rows.push_back(&r);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const db_d::role_db* a, const db_d::role_db* b) { return a->order < b->order; });
    for (const db_d::role_db* r : rows)
        list.push_back(r->id);
    // A copy: the cache is cleared with the run.
    return list;
}

// Only the first tower in group 1 that needs this skill matters. The tip is shown once per skill
// and run; later calls find the skill in the cache and return quietly.
void mgrMap::tryAlertTowerUnlockTip(const std::string& skillId) {
    const std::vector<std::string> towers = getAllBuildTower(1);
    for (const std::string& id : towers) {
        const db_d::role_db* r = db::get_role_db(id);
        if (!r || r->preSkillId != skillId) continue;
        if (!tower_jie_suo_state_cache.contains(skillId)) {
            tower_jie_suo_state_cache.insert(skillId);
            // The any holds a std::string, so the receiver has to cast to exactly that type.
            Seams::Panel_gongxijiesuo(std::any(skillId));
        }
        return;
    }
}

// Uses the same includeMap rule as the towers, but returns ids in table order and caches nothing.
std::vector<std::string> mgrMap::getMiJiIds() {
    const std::string mapId = battleMapId();
    std::vector<std::string> out;
    for (const auto& e : db::get_super_group_db_map())
        if (e.value.includeMap.empty() || holds(e.value.includeMap, mapId)) out.push_back(e.key);
    return out;
}

// The key names must match those in decodePaTa, which ignores keys it does not know; a name
// changed on one side only would lose that field without an error.
std::string mgrMap::encodePaTa(const PaTaData& d) {
    plat::Json j = plat::Json::object();
    j["heroId"] = d.heroId;
    j["weaponId"] = d.weaponId;
    j["skills"] = d.skills;
    j["reviveCount"] = d.reviveCount;
    j["curWave"] = d.curWave;
    j["gameTime"] = plat::jsonFloat(d.gameTime);
    return plat::dumpJson(j);
}

// All or nothing for the known keys: {"curWave":5} gives wave 5 and defaults for the rest, while
// {"curWave":"5"} rejects the whole record. Missing keys keep their defaults and unknown ones are
// skipped.
std::optional<PaTaData> mgrMap::decodePaTa(std::string_view text) {
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return std::nullopt;
    PaTaData d;
    for (const auto& [key, v] : j->items()) {
        if (key == "heroId" || key == "weaponId") {
            if (!v.is_string()) return std::nullopt;
            (key == "heroId" ? d.heroId : d.weaponId) = v.get<std::string>();
        } else if (key == "skills") {
            if (!v.is_array()) return std::nullopt;
            for (const auto& s : v) {
                if (!s.is_string()) return std::nullopt;
                d.skills.push_back(s.get<std::string>());
            }
        } else if (key == "reviveCount" || key == "curWave") {
            if (!readInt(v, key == "reviveCount" ? d.reviveCount : d.curWave)) return std::nullopt;
        } else if (key == "gameTime") {
            if (!v.is_number()) return std::nullopt;
            const double t = v.get<double>();
            if (!std::isfinite(t)) return std::nullopt;
            d.gameTime = static_cast<float>(t);
        }
    }
    return d;
}

// The time here is a whole number, unlike the fractional one in the run record.
std::string mgrMap::encodeBest(const PaTaBestData& d) {
    plat::Json j = plat::Json::object();
    j["wave"] = d.wave;
    j["gameTime"] = d.gameTime;
    return plat::dumpJson(j);
}

// Follows the rules of decodePaTa: one known key with a bad value rejects everything, and
// loadRecord then keeps the default result.
std::optional<PaTaBestData> mgrMap::decodeBest(std::string_view text) {
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return std::nullopt;
    PaTaBestData d;
    for (const auto& [key, v] : j->items()) {
        if (key == "wave") {
            if (!readInt(v, d.wave)) return std::nullopt;
        } else if (key == "gameTime") {
            if (!readInt(v, d.gameTime)) return std::nullopt;
        }
    }
    return d;
}

// Takes a snapshot of the current run. Without a wave creator the wave is 0, and without a hero
// the skills and revive count stay at their defaults.
void mgrMap::savePaTaData() {
    GameManager* gm = GameManager::Inst;
    PaTaData d;
    d.heroId = GameManager::heroId;
    d.weaponId = GameManager::weaponId;
    d.curWave = gm && gm->monCreater ? gm->monCreater->curWaveIdx() : 0;
    d.gameTime = KVMath::round(GameManager::gameTime, 2);
    if (gm && gm->hero) {
        // Only an EntityRole has a skill list; for another kind of entity no skills are saved, but
        // the revive count still is.
        if (auto* role = dynamic_cast<EntityRole*>(&gm->hero->entity()))
            for (const auto& s : role->skillList)
                if (s) d.skills.push_back(s->getId());
        d.reviveCount = gm->hero->reviveValue();
    }
    FileRecord::setData(PATA_KEY, encodePaTa(d));
    // Comes after encoding, because the move leaves d without its contents.
    pata_data = std::move(d);
}

// A higher wave always wins, and on the same wave the shorter time does. With a best of wave 10 at
// 300, wave 11 at 900 replaces it, wave 10 at 299.5 is stored as 299, and wave 10 at 300.2 changes
// nothing.
void mgrMap::trySaveBestData() {
    GameManager* gm = GameManager::Inst;
    const int w = gm && gm->monCreater ? gm->monCreater->curWaveIdx() : 0;
    const float t = GameManager::gameTime;
    // Rounded down for storage, while the comparison uses the exact time, so another run within
    // the same second does not count as better.
    const auto secs = static_cast<int32_t>(std::floor(t));
    if (bestData.wave < w) {
        bestData.wave = w;
        bestData.gameTime = secs;
    } else if (bestData.wave == w && t < static_cast<float>(bestData.gameTime)) {
        bestData.gameTime = secs;
    } else {
        return;
    }
    FileRecord::setData(BEST_KEY, encodeBest(bestData));
}

// The choices are static fields of GameManager and are written before create, so the new manager
// finds them already set.
void mgrMap::startPaTaGame(const std::string& heroId, const std::string& weaponId) {
    GameManager::heroId = heroId;
    GameManager::weaponId = weaponId;
    GameManager::setMapId(PATA_MAP_ID);
    // This and the three factors below go back to neutral values, so nothing set for an earlier
    // game carries over into this one.
    GameManager::isSuper = false;
    GameManager::coinAdd = 1;
    GameManager::moveSpeedAdd = 1;
    GameManager::monHpAdd = 1;
    // Created first because the new manager adds its preload work to it, and the game panel then
    // receives the same task.
    std::shared_ptr<TaskManager> task = TaskManager::create();
    GameManager::create();
    if (GameManager* gm = GameManager::Inst) gm->onAddPreLoadRes(*task);
    // The any holds a std::shared_ptr<TaskManager>, and a receiver has to cast to exactly that
    // type.
    Seams::PanelGame(std::any(task));
}
