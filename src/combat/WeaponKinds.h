// The volley weapon kinds (class ids 1 to 8, 11 to 16 and 18), the monster healer and the
// behaviour-less weapon view components.
#pragma once

#include <vector>

#include "battle/BattleRoles.h"
#include "combat/EntityWeapon.h"
#include "platform/scene/Component.h"

// Thrown axes: a fan queued one after another, side steps with a little extra spread.
class WeaponFuTou : public EntityWeapon {
  public:
    void shot() override;

  protected:
    // The fan of the aim; `spread` adds 1 to 5 degrees to side steps, `capped` stops at the cap.
    void queueFan(bool spread, bool capped);
};

// A spiral released from the shot point, one bullet per interval.
class WeaponFuTouSuper : public EntityWeapon {
  public:
    void shot() override;
    void Update(float dt) override;
    void unuse() override;

    int leftCount = 0;
    float curDeg = 0;
    float leftDeltaTime = 0;

  private:
    bool _shotThisFrame = false;
};

// Whips to both sides, one lash above the other.
class WeaponBianZi : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// Bolts at where the nearest enemy stood at the time of the shot.
class WeaponMoFa : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// Pools laid round the shot point, looser the fewer they are.
class WeaponShengShui : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;

    plat::Vec2 startPos{};
    float startDeg = 0;
    float ranSeed = 0;
};

// Pools on an exact circle round the shot point.
class WeaponShengShuiSuper : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// Books spread evenly on their orbit, all at once.
class WeaponShengJing : public EntityWeapon {
  public:
    void shot() override;
};

// Lightning on random monsters, never the same one twice in a volley.
class WeaponShanDian : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;

    MonsterSet attackTargets;
};

// Knives along the aim, each from a slightly different spot.
class WeaponFeiDao : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// Orbs in every direction from a random start angle.
class WeaponDianQiuSuper : public EntityWeapon {
  public:
    void shot() override;
};

// Runes: the axes' fan without spread or cap.
class WeaponFuWenZhuiZong : public WeaponFuTou {
  public:
    void shot() override;
};

// Orbs aimed when they leave, not when queued.
class WeaponDianQiu : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// A monster's self-destruct: one plain shot, then its carrier explodes. The carrier goes into its
// explode state at the weapon's next update, after one physics step: a dead attacker's bullets hit
// nothing, so the blast needs its monster alive when it touches.
class WeaponMonBoom : public EntityWeapon {
  public:
    void init() override;
    void unuse() override;
    void Update(float dt) override;
    void shot() override;

  private:
    bool _boomPending = false;
};

// Swords dropped at random spots of a disc round the shot point.
class WeaponJianZhen : public EntityWeapon {
  public:
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// Meteors on a grid of cells round the shot point, shuffled every shot.
class WeaponYunShi : public EntityWeapon {
  public:
    static std::vector<int> randomListX;
    static std::vector<int> randomListY;

    void init() override;
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

// A monster's healer: it never fires.
class WeaponHealMon : public EntityWeapon {
  public:
    void shot() override {}
};

// Template markers of the weapon views; they do nothing themselves.
class WeaponShotOnce : public plat::Component {};
class WeaponYunShiSmall : public plat::Component {};

// Puts every volley kind in the weapon class table (once per process).
void registerVolleyWeapons();
// The view components of the volley weapons' templates.
void registerVolleyWeaponViews();
// Class-wide state of the volley kinds back to its start (between two battles in one process).
void resetVolleyWeaponState();
