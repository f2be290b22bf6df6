// The firing machinery of every role, weapon and bullet: the shot clock, the two ways of aiming,
// the fan of a shot, the volley queue and the damage per bullet id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/EntityBase.h"
#include "combat/DamageCalculator.h"
#include "combat/DataBullet.h"
#include "core/ValueIterators.h"
#include "platform/core/Math.h"

namespace plat {
class Transform;
}

class EntityRole;
class EntityBullet;

enum class WeaponShotDir : int32_t { Target = 0, RoleDirection = 1, WorldUp = 2, Horizion = 3 };

class DataShooter {
  public:
    virtual ~DataShooter() = default;
    int32_t bulletCount = 1;
    int32_t bulletMaxCount = 0;
    float shotDelta = 0;
    float shotRadius = 8;
    float shotDeltaDeg = 0;
    float shotDeltaTime = 0;
    WeaponShotDir shotDir = WeaponShotDir::Target;
    bool bulletVisible = true;
};

class DataWeapon : public DataShooter {};

// One queued bullet of a volley; pooled under "info".
struct BulletInfo {
    static constexpr const char* kPoolKey = "info";
    float leftTime = 0;
    plat::Vec2 vec2{};
    int idx = 0;
};

class EntityShooter : public EntityBase {
  public:
    EntityShooter();
    ~EntityShooter() override;

    // The shot clock of every frame first.
    // The role on whose behalf this fires (a role is its own); the five factors are read from it.
    EntityRole* attacker = nullptr;
    std::unique_ptr<DataShooter> shooterData;
    float leftShotTime = 0;
    float cdValue = 1;
    bool isShotEnable = false;
    std::vector<std::unique_ptr<BulletInfo>> bulletList;
    std::unique_ptr<DataBullet> bulletTemplateData;
    std::vector<EntityRole*> shotTargets;
    DamageCalculator damageCalculator;
    std::map<std::string, float> bulletDamageCache;
    std::map<std::string, float> bulletBaseAtk;
    float healFromAttackRate = 0;
    float healWhenKill = 0;
    int currentUpFlag = 0;
    float totalTime = 0;
    double totalDamage = 0;
    int countValue = 0;
    ValueIterators powerValue{1};
    float bulletSpeedValue = 1;
    float timeValue = 1;
    int32_t damageTag = 0;

    void init() override;
    void Update(float dt) override;
    void reuse() override;
    void unuse() override;
    void dispose() override;

    virtual void shot();
    void shotTarget();
    virtual void shotNoTarget();
    // False only when the Target mode finds no enemy (dir is then the attacker's facing).
    bool getShotDir(plat::Vec2& dir);
    int getBulletCount() const;
    float getShotDelta() const;
    // 0 while the interval is 0.
    float getShotPercent() const;
    float getTotalTime() const;
    void updateBulletList(float dt);
    virtual void onBulletCreate(const BulletInfo& info, EntityBullet* bullet);
    float getBulletDamage(const std::string& bulletId);
    virtual void updateAllBulletDamage();

    // v turned by `deg` degrees about z.
    static plat::Vec2 rotate(plat::Vec2 v, float deg);

  protected:
    // A queue entry from the pool "info".
    static std::unique_ptr<BulletInfo> takeInfo();
    static void putInfo(std::unique_ptr<BulletInfo> info);
    // Appends entry `i` of a volley: it leaves shotDeltaTime × i after the shot.
    void queueEntry(int i, plat::Vec2 vec2 = {0, 0});
    // A bullet of the template's id from the director, or null.
    EntityBullet* createTemplateBullet();
    plat::Transform* attackerShotPoint() const;
    // The world position of the attacker's shot point (the attacker's own without one).
    plat::Vec2 shotPointPosition() const;

  private:
    // The damage of a base attack with this shooter's operations and the attacker's power.
    float computeDamage(float base);
    // Turns the in-use stamp into the seconds in use.
    void stopClock();
    bool _inUse = false;
};
