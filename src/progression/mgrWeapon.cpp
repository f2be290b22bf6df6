/*
 * Keeps weapon levels in one static map, read from a JSON save record on start and written back
 * whole after each level-up. A weapon missing from the map counts as level 1, and level n is
 * looked up as row n - 1 of the weapon's table.
 */
#include "progression/mgrWeapon.h"

#include "core/JsonKind.h"

#include "core/FileRecord.h"
#include "platform/core/Engine.h"
#include "platform/data/Json.h"
#include "platform/sys/Log.h"

namespace {
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrWeapon::reset(); }), true);

// An empty row list is reported as null too, so callers make one test and can rely on at least one
// row.
const db_d::weapon_up_db_id_arr* rowsOf(const std::string& wpId) {
    const db_d::weapon_up_db_id_arr* rows = db::get_weapon_up_db_map().get(wpId);
    return rows && !rows->empty() ? rows : nullptr;
}
} // namespace

void mgrWeapon::reset() {
    Inst = nullptr;
    weapon_level_data.clear();
}

void mgrWeapon::onCreated() {
    Inst = this;
}

void mgrWeapon::onStart() {
    loadRecord();
}

void mgrWeapon::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

// Clearing first means an absent or unparsable record leaves every weapon at level 1.
void mgrWeapon::loadRecord() {
    weapon_level_data.clear();
    const std::optional<std::string> text = FileRecord::getData(SAVE_KEY);
    if (!text || text->empty()) return;
    const std::optional<plat::Json> j = plat::tryParseJson(*text);
    if (!j || !j->is_object()) return;
    for (const auto& [id, v] : j->items()) {
        int32_t level = 0;
        // One bad entry costs only that weapon its level; the next saveRecord then writes the
        // record without it.
        if (!jsonInt32(v, level)) {
            plat::Log::warn("mgrWeapon.loadRecord: weapon [{}] has level {}, not an integer; dropped", id,
                            v.dump());
            continue;
        }
        weapon_level_data.insert_or_assign(id, level);
    }
}

void mgrWeapon::saveRecord() {
    plat::Json j = plat::Json::object();
    for (const auto& [id, lv] : weapon_level_data)
        j[id] = lv;
    FileRecord::setData(SAVE_KEY, plat::dumpJson(j));
}

int mgrWeapon::getWeaponLevel(const std::string& wpId) {
    const int32_t* lv = weapon_level_data.get(wpId);
    return lv ? *lv : 1;
}

bool mgrWeapon::isMaxLevel(const std::string& wpId) {
    const db_d::weapon_up_db_id_arr* rows = rowsOf(wpId);
    return rows && getWeaponLevel(wpId) >= rows->count();
}

const db_d::weapon_up_db* mgrWeapon::getWeaponUpDb(const std::string& wpId, int level) {
    const db_d::weapon_up_db_id_arr* rows = rowsOf(wpId);
    if (!rows) return nullptr;
    const int lv = level == -1 ? getWeaponLevel(wpId) : level;
    const int n = rows->count();
    // With 5 rows, level 0 yields the first row and level 9 the fifth; clamping keeps the index
    // below within the list.
    if (lv < 1 || lv > n) {
        const int clamped = lv < 1 ? 1 : n;
        plat::Log::warn("mgrWeapon.getWeaponUpDb: weapon [{}] has no level {}; level {} used", wpId, lv,
                        clamped);
        return rows->get(clamped - 1);
    }
    return rows->get(lv - 1);
}

void mgrWeapon::lvup(const std::string& wpId) {
    if (isMaxLevel(wpId)) return;
    // The first strengthening stores 2, because an absent weapon already reads as 1.
    weapon_level_data.insert_or_assign(wpId, getWeaponLevel(wpId) + 1);
    saveRecord();
}
