// Permanent weapon strengthening: a weapon's levels are its weapon_up_db rows, level n the n-th.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/db.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

// A manager on the persistent Main object; its state is static.
class mgrWeapon : public plat::Component {
  public:
    static constexpr const char* SAVE_KEY = "weapon_level_data";

    static inline mgrWeapon* Inst = nullptr;
    // Levels of the weapons strengthened so far.
    static inline plat::OrderedMap<std::string, int32_t> weapon_level_data;

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

    // 1 when the weapon was never strengthened.
    static int getWeaponLevel(const std::string& wpId);
    // False for a weapon without rows.
    static bool isMaxLevel(const std::string& wpId);
    // The row of a level (-1: the current one); a level outside the rows is clamped to them, and
    // a weapon without rows has none.
    static const db_d::weapon_up_db* getWeaponUpDb(const std::string& wpId, int level);
    // One level up and saved; nothing at the maximum. The caller pays.
    static void lvup(const std::string& wpId);

    static void loadRecord();
    static void saveRecord();

    // Back to the start-of-process state (engine reset hook).
    static void reset();
};
