/*
 * Keeps hero ownership, hero locks, map locks and bought upgrades in static maps, and answers
 * questions about them together with the configuration tables. At start the saved record is read
 * first, the tables then fill in ids the record lacks, and only after that do quest and item
 * events arrive. Those events and direct calls go through the get, unlock and upgrade methods,
 * which change a map in memory and write that whole map back. The list of recruitable heroes is
 * apart from this: it is drawn on first request from the usable heroes of the current map and is
 * not saved.
 */
#include "progression/mgrRole.h"

#include "core/JsonKind.h"

#include <algorithm>
#include <exception>

#include "battle/BattleRoles.h"
#include "battle/GameManager.h"
#include "combat/EntityRole.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mQuest.h"
#include "services/GameStatistics.h"

namespace {

// The comma expression runs the registration during static initialisation and leaves true as the
// value of the constant.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrRole::reset(); }), true);

// An unknown id and an id with an empty row list both come back as null, so a caller with a
// non-null result may read row 0 without another check.
const db_d::up_db_id_arr* upRows(std::string_view upId) {
    const db_d::up_db_id_arr* rows = db::get_up_db_map().get(upId);
    return rows && !rows->empty() ? rows : nullptr;
}

// Rows bought that still exist (a shrunk table keeps the rest).
int boughtRows(std::string_view upId, const db_d::up_db_id_arr& rows) {
    // With 5 rows in the table, a saved level of 7 counts as 5 and a negative one as 0, which
    // keeps row indexes in range.
    return std::clamp(mgrRole::getUpLevel(upId), 0, rows.count());
}

bool inList(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A hero without a table row sorts as order 0.
int roleOrder(const std::string& id) {
    const db_d::role_db* row = db::get_role_db_map().get(id);
    return row ? row->order : 0;
}

} // namespace

// Clears memory only. The saved record is not touched, so the next loadRecord brings the saved
// state back.
void mgrRole::reset() {
    Inst = nullptr;
    roleGetState.clear();
    roleLockState.clear();
    mapLockState.clear();
    upUnlockState.clear();
    zhaomuRoleList.reset();
}

void mgrRole::onCreated() {
    Inst = this;
}

void mgrRole::onDestroyed() {
    // If a newer component has already taken over Inst, the end of the older one must not clear
    // it.
    if (Inst == this) Inst = nullptr;
}

void mgrRole::onStart() {
    // The record has to come before the start rules: they fill in only missing ids, so a saved
    // value wins over the table's default.
    loadRecord();
    applyStartRules();
    KVEventDispatcher::RegisterEvent(BASE_MSG::QUEST_STATE_CHANGE, this,
                                     [this](const std::any& a) { onQuestStateChange(a); });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ITEM_CHANGE, this,
                                     [this](const std::any& a) { onItemChange(a); });
}

// What is filled in here is not saved at once. It reaches the record with the next save of the
// same map, and until then each start works it out again.
void mgrRole::applyStartRules() {
    for (const auto& e : db::get_role_db_map()) {
        const db_d::role_db& row = e.value;
        // A hero row without a skill gets neither ownership nor a lock from this loop.
        if (row.skillId.empty()) continue;
        if (!roleGetState.contains(row.id) && row.price == 0) roleGetState.insert_or_assign(row.id, true);
        // Runs after the price rule, so a hero just given for price 0 already counts as owned and
        // gets no lock from its own row.
        if (row.locked && !isRoleGetted(row.id) && !roleLockState.contains(row.id))
            roleLockState.insert_or_assign(row.id, true);
    }
    for (const auto& e : db::get_quest_db_map()) {
        const db_d::quest_db& q = e.value;
        // A saved false is also an entry, so a hero unlocked in an earlier session is not locked
        // again by its quest.
        if (!q.roleId.empty() && !roleLockState.contains(q.roleId))
            roleLockState.insert_or_assign(q.roleId, true);
        if (!q.mapId.empty() && !mapLockState.contains(q.mapId)) mapLockState.insert_or_assign(q.mapId, true);
    }
}

void mgrRole::onQuestStateChange(const std::any& payload) {
    try {
        // The payload holds a pointer to the event. The cast returns a pointer to that pointer, or
        // null for another type, hence the two checks before the event is read.
        auto* const* ev = std::any_cast<QuestStateChangeEvent*>(&payload);
        if (!ev || !*ev || (*ev)->state != QUEST_STATE::COMMITABLE || !(*ev)->questDb) return;
        // Copies: the handlers below may reload what the row lives in.
        const db_d::quest_db q = *(*ev)->questDb;
        if (!q.roleId.empty()) unlockRole(q.roleId);
        if (!q.mapId.empty()) unlockMap(q.mapId);
        // Without an item manager the coins are skipped, while the unlocks above have already been
        // made and saved.
        if (q.coinCount > 0 && mItem::Inst)
            mItem::Inst->addItem(ITEM_ID::COIN, q.coinCount, ITEM_CHANGE_REASON::NONE);
    } catch (const std::exception& ex) {
        plat::Log::error("mgrRole: quest change failed: {}", ex.what());
    }
}

void mgrRole::onItemChange(const std::any& payload) {
    try {
        auto* const* ev = std::any_cast<ItemChangeEvent*>(&payload);
        if (!ev || !*ev || !(*ev)->itemDb) return;
        const db_d::item_db& row = *(*ev)->itemDb;
        if (row.type != 5 || row.unlcokRoleId.empty()) return;
        // A copy, because the calls below run with the id after the table row was read.
        const std::string roleId = row.unlcokRoleId;
        unlockRole(roleId);
        // Passing true keeps the statistics event from being sent for a hero that came through an
        // item.
        getRole(roleId, true);
    } catch (const std::exception& ex) {
        plat::Log::error("mgrRole: item change failed: {}", ex.what());
    }
}

// ---- records ----

std::string mgrRole::encodeBoolMap(const BoolMap& m) {
    plat::Json j = plat::Json::object();
    for (const auto& [id, v] : m)
        j[id] = v;
    return plat::dumpJson(j);
}

std::string mgrRole::encodeIntMap(const IntMap& m) {
    plat::Json j = plat::Json::object();
    for (const auto& [id, v] : m)
        j[id] = v;
    return plat::dumpJson(j);
}

mgrRole::BoolMap mgrRole::decodeBoolMap(std::string_view text) {
    BoolMap out;
    if (text.empty()) return out;
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return out;
    for (const auto& [id, v] : j->items()) {
        // One value that is not a boolean discards the whole map: {"a":true,"b":1} gives an empty
        // map, not just "a". decodeIntMap is more lenient and loses only the bad entry.
        if (!v.is_boolean()) return {};
        out.insert_or_assign(id, v.get<bool>());
    }
    return out;
}

mgrRole::IntMap mgrRole::decodeIntMap(std::string_view text, std::string_view key) {
    IntMap out;
    if (text.empty()) return out;
    const std::optional<plat::Json> j = plat::tryParseJson(text);
    if (!j || !j->is_object()) return out;
    for (const auto& [id, v] : j->items()) {
        int32_t n = 0;
        if (!jsonInt32(v, n)) {
            plat::Log::warn("mgrRole: \"{}\" entry [{}] is not an integer ({}), dropped", key, id, v.dump());
            continue;
        }
        out.insert_or_assign(id, n);
    }
    return out;
}

void mgrRole::loadRecord() {
    // A missing record becomes empty text, which the decoders turn into an empty map.
    auto text = [](const char* key) { return FileRecord::getData(key).value_or(""); };
    roleGetState = decodeBoolMap(text(ROLE_GET_KEY));
    roleLockState = decodeBoolMap(text(ROLE_LOCK_KEY));
    mapLockState = decodeBoolMap(text(MAP_LOCK_KEY));
    upUnlockState = decodeIntMap(text(UP_UNLOCK_KEY), UP_UNLOCK_KEY);
}

void mgrRole::saveRoleGet() {
    FileRecord::setData(ROLE_GET_KEY, encodeBoolMap(roleGetState));
}

void mgrRole::saveRoleLock() {
    FileRecord::setData(ROLE_LOCK_KEY, encodeBoolMap(roleLockState));
}

void mgrRole::saveMapLock() {
    FileRecord::setData(MAP_LOCK_KEY, encodeBoolMap(mapLockState));
}

void mgrRole::saveUpUnlock() {
    FileRecord::setData(UP_UNLOCK_KEY, encodeIntMap(upUnlockState));
}

// ---- roles and maps ----

bool mgrRole::isRoleGetted(std::string_view roleId) {
    // An id without an entry counts as not obtained.
    const bool* v = roleGetState.get(roleId);
    return v && *v;
}

bool mgrRole::isRoleUnlock(std::string_view roleId) {
    // Only a stored true locks. An id without an entry is unlocked, the opposite default to
    // ownership; isMapUnlock follows the same rule.
    const bool* v = roleLockState.get(roleId);
    return !(v && *v);
}

bool mgrRole::isMapUnlock(std::string_view mapId) {
    const bool* v = mapLockState.get(mapId);
    return !(v && *v);
}

// Ownership implies unlocked, so both maps change and both are saved.
void mgrRole::getRole(const std::string& roleId, bool useCdkey) {
    roleGetState.insert_or_assign(roleId, true);
    unlockRole(roleId);
    saveRoleGet();
    if (!useCdkey) GameStatistics::statisCommonEvent("10021", roleId, "0");
}

void mgrRole::unlockRole(const std::string& roleId) {
    roleLockState.insert_or_assign(roleId, false);
    saveRoleLock();
}

void mgrRole::unlockMap(const std::string& mapId) {
    mapLockState.insert_or_assign(mapId, false);
    saveMapLock();
}

std::vector<std::string> mgrRole::getAllRole(std::string_view mapId) {
    // Pointers into the table, used only within this call; the result carries copies of the ids.
    std::vector<const db_d::role_db*> rows;
    const std::vector<std::string>& hidden = db::tessel_db::hide_role;
    for (const auto& e : db::get_role_db_map()) {
        const db_d::role_db& row = e.value;
        // Ownership is not asked here: an unlocked hero the player has not obtained is still
        // listed.
        if (row.type != -1 || row.hide || !isRoleUnlock(row.id) || inList(hidden, row.id)) continue;
        // An empty includeMap means the hero is usable on every map.
        if (!row.includeMap.empty() && !inList(row.includeMap, mapId)) continue;
        rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const db_d::role_db* a, const db_d::role_db* b) { return a->order < b->order; });
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const db_d::role_db* r : rows)
        out.push_back(r->id);
    return out;
}

void mgrRole::unlockAllRole() {
    for (auto& [id, locked] : roleLockState)
        locked = false;
    for (auto& [id, got] : roleGetState)
        got = true;
    saveRoleGet();
    saveRoleLock();
}

void mgrRole::unlockAllMap() {
    for (auto& [id, locked] : mapLockState)
        locked = false;
}

bool mgrRole::isTowerUnlock(const std::string& preSkillId) {
    if (preSkillId.empty()) return true;
    GameManager* gm = GameManager::Inst;
    // Without a battle or a hero, a tower that names a skill stays locked.
    EntityRole* role = gm && gm->hero ? EntityRole::of(&gm->hero->entity()) : nullptr;
    return role && role->containsSkill(preSkillId);
}

// ---- upgrades ----

int mgrRole::getUpLevel(std::string_view upId) {
    const int32_t* v = upUnlockState.get(upId);
    return v ? *v : 0;
}

int mgrRole::getUpMaxLevel(std::string_view upId) {
    const db_d::up_db_id_arr* rows = upRows(upId);
    return rows ? rows->count() : 0;
}

// The number of rows bought is also the index of the next row: with 2 of 5 bought, the price is
// read from index 2, the third row. At the last level the result is 0, so a price of 0 alone does
// not tell a free upgrade from a finished one.
int mgrRole::getUpPrice(std::string_view upId) {
    const db_d::up_db_id_arr* rows = upRows(upId);
    if (!rows) return 0;
    const int level = getUpLevel(upId);
    const db_d::up_db* next = level < rows->count() ? rows->get(level) : nullptr;
    return next ? next->price : 0;
}

float mgrRole::getCurValue(std::string_view upId) {
    const db_d::up_db_id_arr* rows = upRows(upId);
    if (!rows) return 0;
    const int n = boughtRows(upId, *rows);
    float sum = 0;
    // Row values are increments. Values 1, 2 and 3 with two rows bought give 3.
    for (int i = 0; i < n; ++i)
        sum += rows->get(i)->value;
    return sum;
}

float mgrRole::getTotalValue(std::string_view upId) {
    const db_d::up_db_id_arr* rows = upRows(upId);
    if (!rows) return 0;
    float sum = 0;
    for (const db_d::up_db& r : *rows)
        sum += r.value;
    return sum;
}

void mgrRole::lvup(const std::string& upId) {
    const db_d::up_db_id_arr* rows = upRows(upId);
    if (!rows) return;
    const int level = getUpLevel(upId);
    // At the last level nothing is bought, counted or saved.
    if (level >= rows->count()) return;
    // The statistics id is taken from the first row whatever the level, and the level sent is the
    // one being reached.
    const int stat = rows->get(0)->statistics;
    if (stat > 0) GameStatistics::statisCommonEvent(std::to_string(stat), std::to_string(level + 1), "0");
    upUnlockState.insert_or_assign(upId, level + 1);
    saveUpUnlock();
}

void mgrRole::foreachUp(const std::function<void(PropIndex, float)>& fun) {
    if (!fun) return;
    // A copy: the callback may buy.
    const IntMap state = upUnlockState;
    for (const auto& [id, level] : state) {
        const db_d::up_db_id_arr* rows = upRows(id);
        if (!rows) {
            plat::Log::warn("mgrRole.foreachUp: upgrade [{}] has no up_db rows, skipped", id);
            continue;
        }
        // A saved level above the table is cut to the row count: level 7 with 5 rows reads its
        // stat from index 4. The check below keeps level 0 from reading index -1.
        const int n = std::min(level, rows->count());
        if (n <= 0) continue;
        fun(static_cast<PropIndex>(rows->get(n - 1)->type), getCurValue(id));
    }
}

// ---- recruitable heroes ----

void mgrRole::randomZhaoMuRole() {
    std::vector<std::string> candidates = getAllRole(GameManager::mapId());
    // Shuffling and then cutting picks the heroes at random; the later sort only decides how they
    // are shown. With 8 candidates and 3 slots, 3 random heroes appear by order.
    Tools::shuffle(candidates);
    // The shop tower's extra slots come with the tower-defence base; none until it exists.
    const int slots = db::game_cnf::shop_item_count;
    // A negative slot count is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    const size_t n = std::min(static_cast<size_t>(std::max(slots, 0)), candidates.size());
    std::vector<std::string> list(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(n));
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return roleOrder(a) < roleOrder(b); });
    zhaomuRoleList = std::move(list);
}

std::vector<std::string> mgrRole::getZhaoMuRole() {
    // A draw that found nobody still sets the list, so an empty result is kept and not drawn again
    // on each call.
    if (!zhaomuRoleList) randomZhaoMuRole();
    return *zhaomuRoleList;
}

void mgrRole::alertRoleShopPanel() {
    if (!zhaomuRoleList) randomZhaoMuRole();
    if (Seams::Panel_shop_juese) Seams::Panel_shop_juese();
}

// ---- tower-climb lists ----

std::vector<std::string> mgrRole::getPaTaWeapons() {
    std::vector<std::string> out;
    for (const auto& e : db::get_weapon_db_map())
        if (e.value.gid == 1) out.push_back(e.value.id);
    return out;
}

std::vector<std::string> mgrRole::getPaTaQiangHuaWeapons() {
    std::vector<std::pair<int, std::string>> ids;
    for (const auto& e : db::get_weapon_up_db_map()) {
        if (e.value.empty()) continue;
        const db_d::weapon_db* w = db::get_weapon_db_map().get(e.key);
        // An upgrade whose weapon has no row is still listed, with order 0.
        ids.emplace_back(w ? w->order : 0, e.key);
    }
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (auto& p : ids)
        out.push_back(std::move(p.second));
    return out;
}
