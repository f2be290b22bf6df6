// Calls into screens and widgets that are not built yet. Each entry is a plain function object;
// its default body logs "<name> is not built yet" once, keeps the call's arguments for tests,
// shows nothing and runs at once any callback its callers wait for. The class's owner replaces
// the entry's body with the real call.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat::ui {
class Component;
class Node;
} // namespace plat::ui
namespace plat {
class Camera;
class Texture;
} // namespace plat
namespace db_d {
struct exp_db;
} // namespace db_d
class EntityBase;
class EntitySkill;
class IBattleHero;
class IBattleMonster;
class IBattleSpawner;
struct CreateItem;
enum class MonsterCreateFrom : int32_t;

// The confirm dialog's context: title, text and the two answers.
struct DialogContext {
    std::string title;
    std::string desc;
    std::function<void()> onYes;
    std::function<void()> onNo;
};

// One call that reached a default body.
struct SeamCall {
    std::string name; // "IconAnim.burstOutAndJumpTo", "PanelDialog", ...
    std::vector<std::any> args;
};

struct Seams {
    using Done = std::function<void(bool)>;
    using View = std::shared_ptr<plat::ui::Component>;
    using Action = std::function<void()>;

    // Battle screens: the reward pop-up (context: ItemInfo) and the confirm dialog.
    static std::function<void(std::any context, Done onCreated)> Panel_gongxihuode;
    static std::function<void(DialogContext context)> PanelDialog;
    // Main menu: the item screen (context: ItemInfo).
    static std::function<void(std::any context, Done onCreated)> PanelItemGet;
    // Battle screens opened by the progression managers, each with its context: the level-up
    // choice (skill ids), the chest (skill ids), the in-run shop and the recruit shop (none), the
    // tower unlock notice (skill id), the battle HUD behind a loading screen (its loading task), and
    // the developer's list (labels; the choice's index, or -1 when cancelled, goes to onPick).
    static std::function<void(std::any context)> Panel_shengji;
    static std::function<void(std::any context)> Panel_baoxiang;
    static std::function<void()> Panel_shop;
    static std::function<void()> Panel_shop_juese;
    static std::function<void(std::any context)> Panel_gongxijiesuo;
    // The evolution recipe list, opened on top of the level-up screen as a single instance.
    static std::function<void()> Panel_miji;
    static std::function<void(std::any context)> PanelGame;
    static std::function<void(std::vector<std::string> labels, int width, std::function<void(int)> onPick)>
        EditorList_openList;

    // Battle HUD: the pause screen, the bonus box screen (its callback runs when it closes), the
    // tower choice of wall-less tower-defence maps, the developer's in-battle cheat list, today's
    // unfinished daily quests (none: no list).
    static std::function<void()> Panel_zanting;
    static std::function<void(std::function<void()> onClosed)> Panel_gamebox;
    static std::function<void()> Panel_tower_select;
    // Run end and pause: the main menu after the result, the share screen with the captured picture
    // (the picture is released when the screen is not shown).
    static std::function<void()> Panel_zhuejiemian;
    static std::function<void(std::shared_ptr<plat::Texture> texture)> PanelShare;
    static std::function<void()> mgrAlert_alertGameDebug;
    static std::function<std::optional<std::vector<std::string>>()> mgrDailyQuest_getUnfinishedDaily;

    // HUD: the flying icon. `create` makes an empty one (null: none can be made).
    struct IconAnimEntry {
        std::function<View()> create;
        std::function<void(const View&, const std::string& url)> setUrl;
        std::function<void(const View&, float time, plat::Vec2 from, plat::Vec2 to, float scale,
                           Action onFinish)>
            burstOutAndJumpTo;
        std::function<void(const View&, float time, plat::Vec3 from, plat::Vec3 to, float radiusRate,
                           Action onFinish)>
            bezierTo;
    };
    static IconAnimEntry IconAnim;
    // HUD: the item gain/loss pop-up, created, added to the top layer at gPos and filled.
    static std::function<void(const std::string& itemId, int amount, plat::Vec2 gPos)> ViewTipIcon;
    // HUD: the number pop-up. `create` builds one from the "main" package (null: none).
    struct CustomScoreBarEntry {
        std::function<View()> create;
        std::function<void(const View&, float x, float y, float value)> play;
    };
    static CustomScoreBarEntry CustomScoreBar;
    // Battle world: a particle effect shown on the UI at a world position, sorted at `order`,
    // playing for `time` seconds.
    static std::function<void(const std::string& url, plat::Vec3 worldPos, int order, float time)> GEffect;

    // Main menu: the level list of a game mode (context: the mode, an int) behind the wait overlay,
    // and the screens and managers the menu's buttons reach that are not made yet.
    static std::function<void(std::any context, Done onCreated)> Panel_guanqia;
    static std::function<void()> Panel_PaTaStart;
    static std::function<void()> Panel_PaTaSelect;
    static std::function<void()> Panel_chengjiu;
    static std::function<void()> Panel_daojuqianghua;
    static std::function<void()> Panel_DailyQuest;
    static std::function<void()> Panel_Store;
    static std::function<void()> Panel_qiandao;
    static std::function<void()> PanelCdKey;
    static std::function<void()> PanelAgeTip;
    static std::function<void()> mgrOnlineRewards_collect;
    // The developer menu, brought up as a single instance.
    static std::function<void()> DebugMain;

    // SDK runtime statistics: the one-byte mask of the scrambled upload body (0 leaves it as it is).
    struct KVHttpEntry {
        std::function<std::uint8_t(const std::string& body)> scrambleMask;
    };
    static KVHttpEntry KVHttp;
    // SDK runtime statistics: the outcome of one remote-configuration request (the accepted
    // configuration text, or the failure text; the other is empty).
    struct KVStatisManagerEntry {
        std::function<void(std::optional<std::string> tesselText, std::optional<std::string> failMsg)>
            reportTesselResultWithFailMsg;
    };
    static KVStatisManagerEntry KVStatisManager;
    // The guide manager, asked by the screen base's advert steps: until it exists every guide
    // counts as finished and none as running.
    struct mgrGuideEntry {
        std::function<bool()> isAllGuideFinished;
        std::function<bool()> isGuiding;
    };
    static mgrGuideEntry mgrGuide;
    // SDK runtime ad engine: work start, open (false: no outcome will come; otherwise onEnd gets
    // the request's ad item: its state, 2 being a success, its advId and its tag), close and click.
    struct KVAdvManagerEntry {
        using OnEnd = std::function<void(int32_t state, std::string advId, std::string tag)>;
        std::function<void()> startWork;
        std::function<bool(std::optional<std::string> advId, const std::string& dataJson, OnEnd onEnd)> openAdv;
        std::function<void(std::optional<std::string> advId, bool byUser)> closeAdv;
        std::function<void(std::optional<std::string> advId)> clickAdv;
    };
    static KVAdvManagerEntry KVAdvManager;

    // Calls of the battle director into managers, screens and entity factories of later classes.
    // Their defaults are installed by the battle code (`addDefaults`); names follow the calls.
    struct BattleEntries {
        using CreateFn = std::function<void(const CreateItem&, MonsterCreateFrom)>;
        using SpawnerPtr = std::shared_ptr<IBattleSpawner>;
        // The shop tower as the drops see it.
        struct ShopInfo {
            plat::Vec2 position;
            float radius = 0;
            // The potion price factor of the shop's current upgrade row.
            float shopPrice = 1;
            float shopExp = 0;
        };

        // Managers.
        std::function<std::string()> mgrDailyQuest_getCurWeekQuestId;
        std::function<int(const std::string& goodsId)> mgrStore_getBuyCount;
        std::function<bool(const std::string& point)> mgrAdv_getActive;
        // HUD: a damage or heal number at a world position.
        std::function<void(const std::string& text, plat::Vec3 worldPos, plat::Color color)>
            CustomDamageNum_playItem;
        // Screens.
        std::function<void(bool suc)> Panel_gameover;
        std::function<void()> Panel_fuhuo;
        std::function<void(float unscaledTime)> Panel_guanxingdianji_startGameTime;
        std::function<void()> Panel_guanxingdianji_tryAlert;
        std::function<void()> JoyStick_updateKeyDown;
        // Tower defence: a released stick touch as a tap on a building; the boat the hero rides
        // (null: none); a building taken off the map.
        std::function<void()> GameManager_updateClickBuilding;
        std::function<EntityBase*()> GameManager_getBoat;
        std::function<void(EntityBase* building)> GameManager_removeTower;
        // Entity factories; null when nothing can be made.
        std::function<IBattleHero*(const std::string& heroId)> Hero;
        std::function<IBattleMonster*(const std::string& fireId)> EntityFire;
        std::function<SpawnerPtr(plat::Camera* camera, const std::string& mapId, CreateFn onCreate)>
            MonsterCreater;
        std::function<SpawnerPtr(const std::string& mapId, CreateFn onCreate)> MonsterCreaterDayNight;
        std::function<SpawnerPtr(const std::string& waveId, EntityBase* owner, CreateFn onCreate)>
            MonsterCreaterWave;
        // Tower defence base.
        std::function<EntityBase*(const std::string& wallId)> Wall;
        std::function<EntityBase*()> Shop;
        std::function<std::optional<ShopInfo>()> TowerShop_Inst;
        // The HUD's build button: a tower of this row under the hero.
        std::function<void(const std::string& towerId)> createTowerUnderHero;
        std::function<void(const std::string& anim, bool loop)> Shop_play;
        std::function<void()> Shop_updateUnlock;
        std::function<void()> TowerPower_clear;
        std::function<void(EntityBase* building, bool isFree)> EntityBuilding_onFreeTime;
        std::function<void(EntityBase* building, bool isFree)> EntityBuilding_refreshUpSign;
        // A tower skill on a building; every building revived or refilled; the hero off its boat.
        std::function<EntitySkill*(EntityBase* building, const std::string& skillId)> EntityBuilding_addSkill;
        std::function<void()> refullAllTower;
        std::function<void(EntityBase* hero)> Boat_getOff;
        // Building screens, each with its building as context: the build screen of a slot or
        // vehicle base, the upgrade card and the repair card.
        std::function<void(EntityBase* building)> Panel_jianzao;
        std::function<void(EntityBase* building)> Panel_jianzhushengji;
        std::function<void(EntityBase* building)> Panel_jianzhuxiufu;
        std::function<void()> openDoor;
        // The end-of-frame screen capture.
        std::function<std::shared_ptr<plat::Texture>()> captureScreen;
    };
    static BattleEntries battle;
    // Names of the battle entries log once per battle.
    static void newBattle();
    // Default bodies installed by another layer: run at every reset, before the fills.
    static void addDefaults(std::function<void()> install);
    // Records a battle call (logged once per battle).
    static void recordBattle(const std::string& name, std::vector<std::any> args);

    // What reached the default bodies, in call order.
    static const std::vector<SeamCall>& calls();
    static std::vector<SeamCall> callsOf(const std::string& name);
    static void clearCalls();
    // Default bodies, an empty record, and each "not built yet" line once more; then the fills.
    static void reset();
    // A built class's real bodies: `install` runs now and again after every reset.
    static void fill(std::function<void()> install);
    // Logs the class once and records the call (for default bodies).
    static void record(const std::string& cls, const std::string& name, std::vector<std::any> args);
};
