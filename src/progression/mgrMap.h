// Maps around a battle: the tower-defence tables merged into the normal ones, the level selection's
// lists, super-mode locks, finishing animations, the run's buildable towers and recipes, and the
// tower-climb run and best result.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Json.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

// A tower-climb run in progress.
struct PaTaData {
    std::string heroId;
    std::string weaponId;
    std::vector<std::string> skills;
    int32_t reviveCount = 0;
    int32_t curWave = 0;
    float gameTime = 0;
};

// The tower-climb best result.
struct PaTaBestData {
    int32_t wave = 0;
    int32_t gameTime = 0;
};

// A manager on the persistent Main object; its state is static.
class mgrMap : public plat::Component {
  public:
    static constexpr const char* FINISH_ANIM_KEY = "finish_anim_state";
    static constexpr const char* PATA_KEY = "pata_data";
    static constexpr const char* BEST_KEY = "best_data";
    static constexpr const char* PATA_MAP_ID = "100";

    static inline mgrMap* Inst = nullptr;

    static inline plat::OrderedMap<std::string, int32_t> finish_anim_state;
    static inline std::optional<PaTaData> pata_data;
    static inline PaTaBestData bestData;
    // Chosen on the tower choice screen for this run.
    static inline std::vector<std::string> selectTowerIds;
    // Skills whose tower unlock notice showed in this run.
    static inline std::set<std::string, std::less<>> tower_jie_suo_state_cache;
    static inline std::map<int, std::vector<std::string>> bdIdCache;

    void onCreated() override;
    void onDestroyed() override;

    // Map ids of a mode that are not hidden, by `order` (ties in table order).
    static std::vector<std::string> getMapList(int gameMode);
    // False, with a toast naming the quest, while the map's unlock quest is not completed.
    static bool checkSuperModeState(const std::string& mapId);
    static bool isFinishAnimPlayed(const std::string& mapId);
    static void playFninshAnim(const std::string& mapId);
    // Called when a battle director is created.
    static void resetGameState();
    // Buildable towers of a site group on the battle's map, by `order`; cached for the run.
    static std::vector<std::string> getAllBuildTower(int gid);
    static void tryAlertTowerUnlockTip(const std::string& skillId);
    // Super groups of the battle's map, in table order.
    static std::vector<std::string> getMiJiIds();
    static void savePaTaData();
    static void trySaveBestData();
    static void startPaTaGame(const std::string& heroId, const std::string& weaponId);

    // Record texts and readers; a reader gives nullopt for a value of the wrong shape.
    static std::string encodePaTa(const PaTaData& data);
    static std::optional<PaTaData> decodePaTa(std::string_view text);
    static std::string encodeBest(const PaTaBestData& data);
    static std::optional<PaTaBestData> decodeBest(std::string_view text);

    // Copies level_tower_db into level_db and monster_wave2_db into monster_wave_db; a loaded
    // configuration is merged once.
    static void mergeTables();
    static void loadRecord();

    // Back to the start-of-process state (engine reset hook).
    static void reset();
};
