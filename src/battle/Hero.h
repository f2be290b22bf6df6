// The player's role in a battle: states, stats and their slots, permanent upgrades, shield,
// invincibility, healing, experience skills, death and revive, oxygen, the reveal of invisible
// monsters, the view with its arrow and shadow, and the role switch.
#pragma once

#include <functional>
#include <string>

#include "battle/BattleRoles.h"
#include "battle/DataRole.h"
#include "combat/EntityRole.h"
#include "platform/scene/Handle.h"

class MoveCtrl;

// Slot ids of the hero's stat chains, assigned by each hero's init (the index of an add-0 step).
struct PowerValueId {
    static inline int Tower = -1, Water = -1;
};
struct SpeedValueId {
    static inline int Water = -1, Boat = -1;
};
struct ExpValueId {
    static inline int Water = -1;
};
struct JianShangValueId {
    static inline int Water = -1;
};

// The hero stats of the upgrade and stat screens.
enum class PropIndex : int {
    最大生命值 = 0,
    恢复 = 1,
    护甲 = 2,
    移动速度 = 3,
    力量 = 4,
    范围 = 5,
    弹道速度 = 6,
    持续时间 = 7,
    数量 = 8,
    冷却 = 9,
    幸运 = 10,
    成长 = 11,
    贪婪 = 12,
    磁铁 = 13,
    复活 = 14,
    重新选择 = 15,
    跳过 = 16,
    墙最大生命 = 17,
    塔攻击力 = 18,
};

class Hero : public EntityRole, public IBattleHero {
  public:
    struct HeroState {
        static constexpr const char* Alive = "Alive";
        static constexpr const char* Dead = "Dead";
        static constexpr const char* InPool = "InPool";
    };
    static constexpr const char* kContainerPrefab = "Assets/Game/res/prefab/role/HeroContainer.prefab";
    static constexpr const char* kArrowPrefab = "Assets/Game/res/prefab/Arrow.prefab";
    static constexpr float waterSpeedRate = 0.8f;
    static constexpr const char* kLossSound = "sxf_loss.ogg";
    static inline const std::string kRun = "run";
    static inline const std::string kIdle = "idle";

    // A hero of the role row `heroId`, initialised (null, logged, without a row).
    static Hero* make(const std::string& heroId);
    // Fills the director's hero entry (once per process, and again after every seam reset).
    static void registerClass();

    float luckValue_ = 1;
    float rangeValue_ = 1;
    float coinValue = 1;
    int reviveValue_ = 0;
    int reselectValue = 0;
    int jumpValue = 0;
    ValueIterators expValue{1};
    float o2Value = 0, o2ValueMax = 30;
    plat::ObjRef viewObject;
    plat::ObjRef shieldEffect, qipao;
    plat::Transform* arrow = nullptr;
    plat::CompRef<plat::SpriteRenderer> shadowRender;
    bool changedRole_ = false;
    bool inWater = false;
    std::function<bool(float)> onHurt;
    bool isMoving = false;
    std::string overrideAnim;
    plat::Vec2 avgDir{1, 0};
    plat::Vec2 sumDir{0, 0};
    int sumCount = 0;
    float leftShieldTime = 0, curShieldValue = 0;
    float leftInvincibleTime_ = 0;
    float invincibleTime = 0, invincibleCd = 0, leftInvincibleCd = 0;
    float invincibleTimeFromHurt = 0, invincibleCdFromHurt = 0, leftInvincibleCdFromHurt = 0;
    float leftUpdateShowTime = 0;
    bool bShowInvisible = false;
    float healNum = 0;
    float leftTimeStayHeal = 0, leftTimeHealPerSecHeal = 0, leftTimeDurationHeal = 0;
    float shadowAlpha = -1;
    plat::Color showColor = plat::Color::white();
    plat::Color hideColor{1, 1, 1, 0};
    std::function<void(bool)> onWaterStateChange;

    void init() override;
    void reuse() override;
    void dispose() override;
    void LoadView(const std::string& path) override;
    void OnEntityLoaded() override;
    void Update(float dt) override;

    void fullHp(float hpPercent) override;
    void heal(float value) override;
    void healByRate(float rate) override;
    int getRenderOrder() const override { return 0; }
    float hurt(float totalDamage, int32_t damageTag) override;
    void hurtRealDamage(float value);
    void dead() override;
    void revive(float hpPercent) override;
    bool isInvincible() const { return leftInvincibleTime_ > 0; }
    EntitySkill* addSkill(const std::string& skillId) override;
    void addExpSkill(int level) override;
    EntityWeapon* addWeapon(const std::string& weaponId) override;
    EntityWeapon* getWeapon(const std::string& weaponId) const;
    EntityWeapon* getWeapon(int group) const;
    plat::Transform* getShotPoint() override;
    void switchRole(const std::string& roleId);
    void setInWater(bool value);
    void costO2(float value);
    void addO2(float value);
    void setShowInvisible(bool value);
    void setShadowAlpha(float alpha);
    // One permanent upgrade of stat `idx` with value v.
    void initUpValue(int idx, float v);
    // False for the view-less hero of the stat screens: its skills change stats and weapons only.
    bool inBattle() const;
    // The arrow once it has arrived (null before).
    plat::Transform* arrowTransform() const;
    plat::ObjRef arrowObject;

    // What the director and the drops read.
    EntityBase& entity() override { return *this; }
    float pickRange() const override;
    float luckValue() const override { return luckValue_; }
    float rangeValue() const override { return rangeValue_; }
    plat::Vec2 heroFacing() const override { return lookFacing; }
    int reviveValue() const override { return reviveValue_; }
    void setReviveValue(int value) override { reviveValue_ = value; }
    float leftInvincibleTime() const override { return leftInvincibleTime_; }
    void setLeftInvincibleTime(float value) override { leftInvincibleTime_ = value; }
    float curHp() const override { return EntityRole::curHp(); }
    void setCurHp(float value) override { EntityRole::setCurHp(value); }
    bool changedRole() const override { return changedRole_; }

  protected:
    // The view-less hero of the stat screens binds nothing.
    bool _viewless = false;
    std::string _rolePath;
    bool _shadowShown = false;
    MoveCtrl* heroMover() const;
    void aliveStep(float dt);
    void enterDead();
    // The reveal's scan of the monsters' masks (the monsters build it).
    void updateShowInvisible(bool reveal);
};

// A view-less hero for stat screens: every stat and weapon of init, nothing of the battle.
class HeroData : public Hero {
  public:
    explicit HeroData(const std::string& heroId);
    // Gives its weapons back (they are freed with the next battle's end or the engine).
    ~HeroData() override;
    void LoadView(const std::string&) override {}
    void updateAllBulletDamage() override {}
};

// The texts and icons of the hero stats.
struct PropReader {
    static std::string toString(int idx);
    static std::string getDesc(int idx);
    static std::string getIcon(int idx);
    static std::string getFromHero(int idx, const Hero& hero);
};
