// Heroes and maps the player owns or has yet to unlock, the permanent upgrades, and the run's list
// of recruitable heroes. State is static; the component on Main reads the record on its first frame
// and listens for quest and item changes.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IEventListener.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

enum class PropIndex : int;

namespace db_d {
struct up_db;
}

class mgrRole : public plat::Component, public IEventListener {
  public:
    using BoolMap = plat::OrderedMap<std::string, bool>;
    using IntMap = plat::OrderedMap<std::string, int32_t>;

    static constexpr const char* ROLE_GET_KEY = "role_get_state";
    static constexpr const char* ROLE_LOCK_KEY = "role_lock_state";
    static constexpr const char* MAP_LOCK_KEY = "map_lock_state";
    static constexpr const char* UP_UNLOCK_KEY = "up_unlock_state";

    static inline mgrRole* Inst = nullptr;

    // true = obtained.
    static inline BoolMap roleGetState;
    // true = locked.
    static inline BoolMap roleLockState;
    static inline BoolMap mapLockState;
    // Upgrade id -> rows bought.
    static inline IntMap upUnlockState;
    // The run's recruitable heroes; empty until the first draw.
    static inline std::optional<std::vector<std::string>> zhaomuRoleList;

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

    // Roles and maps.
    static bool isRoleGetted(std::string_view roleId);
    static bool isRoleUnlock(std::string_view roleId);
    static bool isMapUnlock(std::string_view mapId);
    static void getRole(const std::string& roleId, bool useCdkey);
    static void unlockRole(const std::string& roleId);
    static void unlockMap(const std::string& mapId);
    // Usable heroes for a map, by order (table order for ties).
    static std::vector<std::string> getAllRole(std::string_view mapId);
    // Only entries already present change; nothing is added.
    static void unlockAllRole();
    // Not saved: the next unlockMap writes the whole map.
    static void unlockAllMap();
    // True when empty or the battle's hero holds that skill.
    static bool isTowerUnlock(const std::string& preSkillId);

    // Permanent upgrades. An id without rows has maximum 0, price 0 and value 0.
    static int getUpLevel(std::string_view upId);
    static int getUpMaxLevel(std::string_view upId);
    static int getUpPrice(std::string_view upId);
    static float getCurValue(std::string_view upId);
    static float getTotalValue(std::string_view upId);
    // Payment is the caller's.
    static void lvup(const std::string& upId);
    // Every bought upgrade: its stat and summed value.
    static void foreachUp(const std::function<void(PropIndex, float)>& fun);

    // Recruitable heroes.
    static void randomZhaoMuRole();
    static std::vector<std::string> getZhaoMuRole();
    static void alertRoleShopPanel();

    // Tower-climb lists.
    static std::vector<std::string> getPaTaWeapons();
    static std::vector<std::string> getPaTaQiangHuaWeapons();

    // Record texts.
    static std::string encodeBoolMap(const BoolMap& m);
    static std::string encodeIntMap(const IntMap& m);
    // Empty map when the text is absent or unreadable.
    static BoolMap decodeBoolMap(std::string_view text);
    // Non-integer entries are dropped with a warning.
    static IntMap decodeIntMap(std::string_view text, std::string_view key);

    static void loadRecord();
    static void saveRoleGet();
    static void saveRoleLock();
    static void saveMapLock();
    static void saveUpUnlock();

    // Back to the start-of-process state (engine reset hook).
    static void reset();

  private:
    void onQuestStateChange(const std::any& payload);
    void onItemChange(const std::any& payload);
    static void applyStartRules();
};
