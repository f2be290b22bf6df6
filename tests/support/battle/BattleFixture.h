// The battle half of the fixture, as a plain library that tests and benchmarks share: the battle
// world, the desktop SDK stand-in behind the bridge, the save record and the statistics reporter in
// the engine's data folder, the base modules, and a battle started in the callers' order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BattleWorld.h"
#include "StandIns.h"
#include "battle/GameManager.h"
#include "platform/core/Math.h"

class SdkStandin;
class EntityDropItem;
class Hero;
namespace plat {
class Engine;
class SceneObject;
} // namespace plat

namespace nwtest {

// The fixture's rows (tests/data/battle).
inline constexpr const char* kBattleMap = "801";
inline constexpr const char* kTaFangMap = "802";
inline constexpr const char* kBattleHero = "8001";
inline constexpr const char* kBattleMonster = "8101";
inline constexpr const char* kGameOverMonster = "8102";
inline constexpr const char* kObjectMonster = "8103";
// Its row starts the wave "w8901" on day 2.
inline constexpr const char* kSecondDayMonster = "8901";

// What the callers set before `create`.
struct RunParams {
    bool isSuper = false;
    float coinAdd = 1, moveSpeedAdd = 1, monHpAdd = 1;
    std::string weaponId;
};

class BattleFixture {
  public:
    using Strings = std::vector<std::string>;

    explicit BattleFixture(plat::Engine& engine);
    ~BattleFixture();
    BattleFixture(const BattleFixture&) = delete;
    BattleFixture& operator=(const BattleFixture&) = delete;

    // World, SDK stand-in, bridge, save record, statistics, base modules and stand-ins; false (with
    // the reason logged) when a step failed.
    bool setUp(const BattleWorld::Options& options = {});
    // Run parameters, `create`, the preload list on a real loading task run to its end,
    // `startGame`, then frames until `isStart`. False when any of it did not happen.
    bool startBattle(const std::string& mapId, const std::string& heroId, const RunParams& params = {});
    // The loading task's end and `startGame` only (a test that looks between them).
    bool create(const std::string& mapId, const std::string& heroId, const RunParams& params = {});
    bool preload();
    // The director's object destroyed and its tear-down run.
    void endBattle();

    // A monster of the row `id` born at `at`, following the hero, listed and counted.
    IBattleMonster* spawnMonster(const std::string& id, plat::Vec2 at);
    // A drop through the director's createItem, born at `at`; null when none is made.
    EntityDropItem* drop(EntityDropType type, float count, plat::Vec2 at);
    void frames(int n = 1);
    template <class P> bool framesUntil(P pred, int maxFrames = 600) {
        return world_.stepUntil(pred, maxFrames);
    }

    // Every listed entity's position (to 1e-4) and isDead, the director's counters and the mask.
    std::string digest() const;

    GameManager* gm() const { return GameManager::Inst; }
    // The battle's hero (null while there is none or it is not a Hero).
    Hero* hero() const;
    // A skill catalogue of the test's own (a JSON array of skill records) in place of the file's.
    static void useSkills(std::string_view json);
    BattleWorld& world() { return world_; }
    // The "/c/postQuorvane" arrays the SDK stand-in received since the last clear.
    std::vector<Strings> statistics() const;
    void clearStatistics();
    SdkStandin* standin = nullptr;
    plat::SceneObject* root = nullptr;

  private:
    plat::Engine& engine_;
    BattleWorld world_;
};

} // namespace nwtest
