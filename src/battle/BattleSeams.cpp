/*
 * Gives the battle's calls into other parts of the game default functions, for use while nothing
 * else has filled the entries. With one exception, a default records its name through
 * Seams::recordBattle, and those with a result return a neutral one: zero, an empty string, null
 * or an empty optional. install is handed to Seams::addDefaults during static initialisation.
 * newBattle moves the counter that keeps the per-frame entry from recording on every frame.
 */
#include "battle/BattleSeams.h"

#include "battle/BattleRoles.h"
#include "battle/GameManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "services/mgrAdv.h"

namespace {

using BE = Seams::BattleEntries;

// Number of the current battle, compared only for equality with the last one seen.
int s_battle = 0;

// Assigns the entries anew, so running it again drops replacements made since and starts
// updateKeyDown afresh with seen at -1.
void install() {
    BE& b = Seams::battle;
    b.mgrDailyQuest_getCurWeekQuestId = [] {
        Seams::recordBattle("mgrDailyQuest.getCurWeekQuestId", {});
        return std::string();
    };
    b.mgrStore_getBuyCount = [](const std::string& goodsId) {
        Seams::recordBattle("mgrStore.getBuyCount", {goodsId});
        return 0;
    };
    // Forwards to mgrAdv itself and records nothing, so the caller gets that class's own answer.
    b.mgrAdv_getActive = [](const std::string& point) { return mgrAdv::getActive(point); };
    b.CustomDamageNum_playItem = [](const std::string& text, plat::Vec3 pos, plat::Color color) {
        Seams::recordBattle("CustomDamageNum.playItem", {text, pos, color});
    };
    b.Panel_gameover = [](bool suc) { Seams::recordBattle("Panel_gameover", {suc}); };
    b.Panel_fuhuo = [] { Seams::recordBattle("Panel_fuhuo", {}); };
    b.Panel_guanxingdianji_startGameTime = [](float t) {
        Seams::recordBattle("Panel_guanxingdianji.startGameTime", {t});
    };
    b.Panel_guanxingdianji_tryAlert = [] { Seams::recordBattle("Panel_guanxingdianji.tryAlert", {}); };
    // Called every running frame: logged and recorded once per battle.
    b.JoyStick_updateKeyDown = [seen = -1]() mutable {
        // seen lives in the lambda between calls. It starts at -1, so the first frame with
        // s_battle at 0 records and sets it to 0; later frames return here until newBattle makes
        // s_battle 1, and the next frame records once more.
        if (seen == s_battle) return;
        seen = s_battle;
        Seams::recordBattle("JoyStick.updateKeyDown", {});
    };
    b.GameManager_updateClickBuilding = [] { Seams::recordBattle("GameManager.updateClickBuilding", {}); };
    b.GameManager_getBoat = []() -> EntityBase* {
        Seams::recordBattle("GameManager.getBoat", {});
        return nullptr;
    };
    b.GameManager_removeTower = [](EntityBase* building) {
        Seams::recordBattle("GameManager.removeTower", {building});
    };
    // This and the factory entries that follow make nothing and return null, so the caller must
    // test the result before using it.
    b.Hero = [](const std::string& heroId) -> IBattleHero* {
        Seams::recordBattle("Hero", {heroId});
        return nullptr;
    };
    b.EntityFire = [](const std::string& fireId) -> IBattleMonster* {
        Seams::recordBattle("EntityFire", {fireId});
        return nullptr;
    };
    // The camera and the creation callback are ignored, so this default never asks for a monster.
    b.MonsterCreater = [](plat::Camera*, const std::string& mapId, BE::CreateFn) -> BE::SpawnerPtr {
        Seams::recordBattle("MonsterCreater", {mapId});
        return nullptr;
    };
    b.MonsterCreaterDayNight = [](const std::string& mapId, BE::CreateFn) -> BE::SpawnerPtr {
        Seams::recordBattle("MonsterCreaterDayNight", {mapId});
        return nullptr;
    };
    b.MonsterCreaterWave = [](const std::string& waveId, EntityBase* owner, BE::CreateFn) -> BE::SpawnerPtr {
        Seams::recordBattle("MonsterCreaterWave", {waveId, owner});
        return nullptr;
    };
    b.Wall = [](const std::string& wallId) -> EntityBase* {
        Seams::recordBattle("Wall", {wallId});
        return nullptr;
    };
    b.Shop = []() -> EntityBase* {
        Seams::recordBattle("Shop", {});
        return nullptr;
    };
    // An empty optional lets the caller tell the absence of a shop from a shop with default
    // values.
    b.TowerShop_Inst = [] {
        Seams::recordBattle("TowerShop.Inst", {});
        return std::optional<BE::ShopInfo>();
    };
    b.createTowerUnderHero = [](const std::string& towerId) {
        Seams::recordBattle("GameManager.createTowerUnderHero", {towerId});
    };
    b.Shop_play = [](const std::string& anim, bool loop) { Seams::recordBattle("Shop.play", {anim, loop}); };
    b.Shop_updateUnlock = [] { Seams::recordBattle("Shop.updateUnlock", {}); };
    b.TowerPower_clear = [] { Seams::recordBattle("TowerPower.clear", {}); };
    b.EntityBuilding_onFreeTime = [](EntityBase* building, bool isFree) {
        Seams::recordBattle("EntityBuilding.onFreeTime", {building, isFree});
    };
    b.EntityBuilding_refreshUpSign = [](EntityBase* building, bool isFree) {
        Seams::recordBattle("EntityBuilding.refreshUpSign", {building, isFree});
    };
    b.EntityBuilding_addSkill = [](EntityBase* building, const std::string& skillId) -> EntitySkill* {
        Seams::recordBattle("EntityBuilding.addSkill", {building, skillId});
        return nullptr;
    };
    b.refullAllTower = [] { Seams::recordBattle("refullAllTower", {}); };
    b.Boat_getOff = [](EntityBase* hero) { Seams::recordBattle("Boat.getOff", {hero}); };
    b.Panel_jianzao = [](EntityBase* building) { Seams::recordBattle("Panel_jianzao", {building}); };
    b.Panel_jianzhushengji = [](EntityBase* building) {
        Seams::recordBattle("Panel_jianzhushengji", {building});
    };
    b.Panel_jianzhuxiufu = [](EntityBase* building) { Seams::recordBattle("Panel_jianzhuxiufu", {building}); };
    b.openDoor = [] { Seams::recordBattle("openDoor", {}); };
    // No picture is taken: the shared pointer is null and must be tested before use.
    b.captureScreen = [] {
        Seams::recordBattle("captureScreen", {});
        return std::shared_ptr<plat::Texture>();
    };
}

// The comma expression runs addDefaults for its effect and yields true, which gives the call a
// variable to initialise.
[[maybe_unused]] const bool kInstalled = (Seams::addDefaults(install), true);

} // namespace

namespace BattleSeams {

// Needed once at the start of each battle, before its first frame; without it a second battle
// would not record updateKeyDown.
void newBattle() {
    ++s_battle;
}

} // namespace BattleSeams
