// Permanent upgrades owned by the player, planted straight into the loaded up_db table and the
// role manager's levels: one single-row upgrade per (stat index, value), ids "8700", "8701", ...
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/db.h"
#include "progression/mgrRole.h"

namespace nwtest {

inline void ownUpgrades(const std::vector<std::pair<int, float>>& ups) {
    mgrRole::upUnlockState.clear();
    int n = 0;
    for (const auto& [idx, v] : ups) {
        const std::string id = std::to_string(8700 + n++);
        db_d::up_db row;
        row.id = id;
        row.idx = 1;
        row.type = idx;
        row.value = v;
        db_d::up_db_id_arr rows;
        rows.add(row);
        db::get_up_db_map().set(id, std::move(rows));
        mgrRole::upUnlockState.insert_or_assign(id, 1);
    }
}

} // namespace nwtest
