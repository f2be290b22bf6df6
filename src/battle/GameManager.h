// The battle director: one per battle, on its own object "GameManager", reached through `Inst`.
// It builds the battle, steps it each frame under the pause mask, keeps the run's currencies,
// makes every bullet, monster and drop, answers the target searches and ends the run.
// Much of the battle state is class-wide so entities and screens read it without the director.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "combat/DataBullet.h"
#include "battle/MonsterGrid.h"
#include "core/FlatMap.h"
#include "core/ForeachContainer.h"
#include "core/IEventListener.h"
#include "core/KVEventDispatcher.h"
#include "core/ReuseInst.h"
#include "core/db_d.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {
class Texture;
class Camera;
} // namespace plat

class DataBullet;
class TaskManager;
class GameMap;
class CameraController;
class EntityDropItem;
class EntityBuilding;
class EntityTower;
class Timer;

enum class MapMode : int32_t { Normal = 0, TaFang = 1, PaTa = 2 };

// Pause mask bits, one per reason; flags, not counts.
struct PauseFlag {
    static constexpr int OpenBox = 2;
    static constexpr int speed_x2 = 4;
    static constexpr int free_lvup = 8;
    static constexpr int free_box = 16;
    static constexpr int sheng_ji = 32;
    static constexpr int zan_ting = 64;
    static constexpr int hero_dead = 128;
    static constexpr int debug = 256;
    static constexpr int wu_mang_xing = 512;
    static constexpr int open_dialog = 1024;
    static constexpr int auto_pickup = 2048;
    static constexpr int skill_fzq = 4096;
    static constexpr int guang_xing_dian_ji = 8192;
};

// Goal actions committed from the battle.
struct ACTION_ID {
    static constexpr const char* LEVEL_ROLE = "LEVEL_ROLE";
    static constexpr const char* LEVEL_MAP = "LEVEL_MAP";
    static constexpr const char* GAME_TIME = "GAME_TIME";
    static constexpr const char* LV_UP = "LV_UP";
    static constexpr const char* KILL_COUNT = "KILL_COUNT";
    static constexpr const char* GET_SKILL = "GET_SKILL";
    static constexpr const char* DAY_MAP = "DAY_MAP";
};

// Drop kinds.
enum class EntityDropType : int32_t {
    Exp = 0,
    Coin = 1,
    Diamon = 2,
    Hp = 3,
    Pickup = 4,
    Box1 = 5,
    Box2 = 6,
    Box3 = 7,
    Skill = 8,
    CustomItem = 9,
};

// A running potion, as the director keeps it.
class IBattleWater {
  public:
    virtual ~IBattleWater() = default;
    virtual const std::string& waterId() const = 0;
    virtual void start() = 0;
    virtual void resetDeltaTime() = 0;
    // One tick; true once the potion has run out.
    virtual bool update(float dt) = 0;
};

class GameManager : public plat::Component, public IEventListener {
  public:
    // Bullet and monster class tables: a callback per class id, filled once per process.
    using BulletCreaterFun = std::function<EntityBase*(const std::string& bulletId)>;
    using MonsterCreaterFun = std::function<IBattleMonster*(const std::string& monsterId)>;
    static constexpr int kBulletSlots = 30;
    static constexpr int kMonsterSlots = 64;
    static constexpr int maxArrLen = 1024;
    static constexpr int kDropRows = 16, kDropRings = 3, kDropSectors = 8;

    // Each entity class adds itself here (once per process, before the first battle).
    static void registerBulletClass(int classId, BulletCreaterFun fn);
    static void registerMonsterClass(int classId, MonsterCreaterFun fn);
    static bool hasBulletClass(int classId);
    static bool hasMonsterClass(int classId);
    // The tables in use: the entity the slot makes, or null (logged) for an empty slot or a class
    // id outside the table.
    static EntityBase* bulletFromSlot(int classId, const std::string& bulletId);
    static IBattleMonster* monsterFromSlot(int classId, const std::string& monsterId);
    // The tower-climb portal, preloaded with the battle and placed by openDoor.
    static constexpr const char* kDoorPrefab = "Assets/Game/res/prefab/Door.prefab";
    static constexpr const char* kSunEffectPrefab = "Assets/Artist/Effect/Prefab/fx_rayshine01.prefab";

    // Run parameters, set by the callers before `create`.
    static std::string heroId;
    static std::string weaponId;
    static const std::string& mapId() { return _mapId; }
    static void setMapId(const std::string& id);
    static const db_d::map_db* mapDb;
    static bool isSuper;
    static float coinAdd, moveSpeedAdd, monHpAdd;
    static bool isTaFangMode, isPaTaMode;

    // Battle clock, flags and tables.
    static GameManager* Inst;
    static bool isStart;
    static int pauseFlag;
    static float deltaTime;
    static float gameTime;
    static float debugMoreTime;
    static float leftAutoPickTime;
    static bool isAutoPickup() { return leftAutoPickTime > 0; }
    static bool isTaFangStart;
    static bool isInited;
    static std::set<EntityBase*> allWeapon;
    static float curExp, maxExp;
    static int curExpLevel, lastExpLevel;
    static float curDiamond, perSecDiamond;
    static int totalCoin, killCount;
    static int adRevieveCount;
    static int maxRevieveCount;
    static float savedExp;
    static int totalDropItemCount;
    static int totalMonsterCount;
    static int max_random_mon_count;
    static bool bItemDirty;

    // Stored settings ("1"/"0" in the save record).
    static bool bEffect();
    static void setBEffect(bool v);
    static bool bJoyStick();
    static void setBJoyStick(bool v);
    static bool bDamageNumber();
    static void setBDamageNumber(bool v);
    static bool isFirstGame();
    static void setIsFirstGame(bool v);
    static void initSetting();

    static bool isPause() { return pauseFlag != 0; }
    static bool isFreeTime();
    static bool hasTaFangGift();
    static bool canRandomSuperWeapon();

    // Lifecycle.
    static void create();
    static void destroy();
    static void pause(int flag);
    static void resume(int flag);
    // Back to the process's first state (engine reset between tests).
    static void resetStatics();

    bool isListenerValid() const override;
    virtual void onAddPreLoadRes(TaskManager& task);
    // The battle's assets in loading order, as onAddPreLoadRes adds them.
    struct PreloadItem {
        bool sprite = false;
        std::string key;
    };
    std::vector<PreloadItem> preloadList();
    virtual void startGame();
    virtual void gameOver(bool suc);
    void createRole(const std::string& id);
    void updateMapRes();

    // Camera.
    void shake(float time, float str, int count);
    void takePhoto(std::function<void(std::shared_ptr<plat::Texture>)> callback);

    // Economy.
    void addExp(float exp);
    void tryLevelUp();
    bool enoughExp(float value) const;
    bool costExp(float value);
    void addItem(const std::string& itemId, int count);
    bool costItem(const std::string& itemId, int count);
    int getItemCount(const std::string& itemId) const;
    bool enoughItem(const std::string& itemId, int count) const;
    bool enoughLvup(const db_d::building_up_db* row, bool bTip) const;
    bool costLvup(const db_d::building_up_db* row);
    void addWater(const std::string& waterId);
    void updateWater(float dt);
    // The potion kinds by water id, filled once per process by the potion classes; a null
    // function takes the kind out again.
    using WaterCreaterFun = std::function<std::unique_ptr<IBattleWater>(const std::string& waterId)>;
    static void registerWaterClass(const std::string& waterId, WaterCreaterFun fn);
    EntityDropItem* createItem(EntityDropType type, float expCount, const std::string& param);
    void pickupAllItem();
    void clearAllVisibleExp();
    void getAllVisibleExp();
    void refreshMapDropItem();
    void createMapObject();

    // Factories and finders.
    EntityBase* createBullet(const std::string& bulletId, EntityBase* shooter, const DataBullet* data,
                             EntityBase* attacker, BulletDataResetMode mode);
    EntityBase* createBulletLink(const std::string& bulletId, EntityBase* shooter, const DataBullet* data,
                                 EntityBase* attacker, BulletDataResetMode mode);
    IBattleMonster* newMonster(const std::string& monsterId);
    void createMonster(const CreateItem& item, MonsterCreateFrom from);
    void createWaveMonster(const CreateItem& item, MonsterCreateFrom from);
    IBattleMonster* createBoss(const std::string& monsterId);
    void addMonsterWave(const std::string& waveId, EntityBase* owner);
    // Up to `count` monsters nearest to `center` within `radius`, nearest first, into outList.
    void findNearestMonster(plat::Vec2 center, float radius, int count, std::vector<IBattleMonster*>& outList,
                            const MonsterSet* except);
    void findNearestMonster(plat::Vec3 center, float radius, int count, std::vector<IBattleMonster*>& outList,
                            const IBattleMonster* except);
    // Where the last search found its i-th monster: that monster's position.
    plat::Vec2 foundPosition(size_t i) const { return i < _foundAt.size() ? _foundAt[i] : plat::Vec2{0, 0}; }
    IBattleMonster* findRndOneMonsterInMap(const MonsterSet* except);
    void removeAllMonster();
    void killAllVisibleMonster();

    // Wave boundaries and run end.
    void onFreeTime(bool isFree);
    void onFreeTimeOver();
    void onDayTime(bool isDay);
    void onDayNightOver();
    void killOneMonster(const db_d::role_db& monsterDb, MonsterCreateFrom from);
    void staticMonsterKillCount();
    void commitGoal();

    // Tower-defence base: the wall and the shop, towers by class, removal after the building
    // pass, vehicles, revive of every building, and taps on buildings and the shop.
    void createWall(const std::string& id);
    EntityTower* createTower(const std::string& id);
    EntityTower* createTowerUnderHero(const std::string& id);
    // Out of buildingList and hidden at once; disposed after the building pass.
    void removeTower(EntityBuilding* building);
    EntityBuilding* getPlane() const;
    EntityBuilding* getBoat() const;
    void refullAllTower();
    void updateClickBuildBefore();
    bool updateClickBuilding();
    void onClickBuilding(EntityBase* entity);
    // Whether a screen of this name is open or opening.
    static bool isPanelOpenOrOpening(const std::string& panelName);
    // The shop's text and the unlock notice at a day start; its animation at wave boundaries.
    void updateShopUnlock();
    void playShop(const std::string& anim, bool loop);
    // Disposes the buildings removed since the last call.
    void flushRemovedTowers();
    std::vector<EntityBuilding*> removedTowers;

    // The pending weekly-quest monster.
    struct QuestMonster {
        float time = 0;
        std::string monsterId;
        bool bTip = false;
    };

    // Instance state.
    plat::ObjRef gameCameraGo;
    plat::CompRef<CameraController> cameraCtrl;
    IBattleHero* hero = nullptr;
    std::unique_ptr<GameMap> map;
    std::shared_ptr<IBattleSpawner> monCreater;
    std::shared_ptr<IBattleSpawner> monCreaterDayNight;
    std::vector<std::shared_ptr<IBattleSpawner>> monWaveList;
    std::optional<QuestMonster> questMonster;
    EntityBase* wall = nullptr;
    EntityBase* shop = nullptr;
    plat::ObjRef shopUnlockText;
    plat::ObjRef sunEffect;
    ForeachContainer<IBattleMonster*> monsterList;
    ForeachContainer<EntityBase*> bulletList;
    ForeachContainer<EntityDropItem*> dropItemList;
    std::vector<EntityBase*> buildingList;
    std::vector<std::unique_ptr<IBattleWater>> waterList;
    bool isCommitted = false;
    std::array<std::array<std::array<int, kDropSectors>, kDropRings>, kDropRows> drop_item_count_record{};
    // Kills of the run by role row, in id order; room for every row is made with the manager, so
    // the first kill of a kind allocates nothing.
    FlatMap<std::string, int> monsterStatis;
    float leftUpdateStatisTime = 0;
    std::map<std::string, int> item_date;
    float leftUpdateExpTime = 0;
    float leftDropTime = 1;
    std::string fireId;
    float fireRate = 0.1f;
    bool isClearAll = false;
    float clearAllTime = 0;
    bool canClickBuilding = false;
    // Set once the game-over screen has been asked for: a run ends once.
    bool gameOverRequested = false;

    // Engine hooks.
    void onCreated() override;
    void onUpdate() override;
    void onDestroyed() override;

  private:
    static std::string _mapId;

    // Creation reset, per-frame step, tear-down.
    void creationReset();
    void step();
    void tearDown();
    void createMap();
    void createMonsterCreater();
    void updateQuestMonster(float dt);
    void rollLootFire(float dt);
    void checkClearAll();
    void updateItemChange(float dt);
    void tryShowFinishAnim();

    // Nearest search scratch: buckets stamped with the search that wrote them, each holding the
    // monster nearest the front of the list; the grid the search walks.
    std::array<IBattleMonster*, maxArrLen> sortMonsterList{};
    std::array<uint32_t, maxArrLen> sortStamp{};
    std::array<uint32_t, maxArrLen> sortIndex{};
    std::array<plat::Vec2, maxArrLen> sortPosition{};
    uint32_t searchStamp = 0;
    MonsterGrid monsterGrid;
    std::vector<plat::Vec2> _foundAt;
    MonsterSet _tempSet;
};
