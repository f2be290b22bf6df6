// The damageable battle entity: hit points, attack, weapons, skills, status effects, knockback,
// the piercing-resistant shield and the hit feedback. `attack` is the game's damage rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "combat/EntityShooter.h"
#include "core/ValueIterators.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace db_d {
struct role_db;
}
namespace plat {
class Body2D;
class Collider2D;
class SpriteRenderer;
class Transform;
} // namespace plat

class DataRole;
class EntityWeapon;
class EntitySkill;
class EntityBuff;
class MoveBase;

// What a role answers before a bullet's hit.
enum class BulletAttackBefore : int32_t { Success = 0, Ignore = 1, Fail = 2 };

class EntityRole : public EntityShooter {
  public:
    static constexpr float TOTAL_HURT_TIME = 0.15f;
    static constexpr float TOTAL_HU_JIA_TIME = 0.3f;
    static const plat::Color frozenColor;
    static const plat::Color alpha0Color;
    // The colours of a hurt hit's number.
    static const plat::Color critColor;

    EntityRole();
    ~EntityRole() override;

    RoleType type = RoleType::Enemy;
    std::unique_ptr<DataRole> roleData;
    const db_d::role_db* roleDb = nullptr;
    plat::CompRef<plat::Collider2D> collider2d;
    float originMass = 0;
    bool isChuanCiShield = false;
    std::vector<std::unique_ptr<EntitySkill>> skillList;
    plat::CompRef<plat::SpriteRenderer> spriteHudun;
    plat::Transform* shotPoint = nullptr;
    float lastAttackBuildingTime = 0;
    float fireAtk = 0;
    std::unique_ptr<EntityBuff> fireBuff, eleBuff, coldBuff, frozenBuff, smallBuff;

    void init() override;
    void reuse() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoaded() override;
    void Update(float dt) override;

    virtual float curHp() const { return _curHp; }
    // Clamped to [0, maxHp].
    virtual void setCurHp(float value);
    // curHp / maxHp; 0 while maxHp is 0.
    float leftHpPercent() const;
    float colliderRadius() const { return _colliderRadius; }
    virtual void fullHp(float hpPercent);
    void resetAtk();
    virtual void updateBuff(float dt);
    virtual void heal(float) {}
    virtual int getRenderOrder() const;
    virtual BulletAttackBefore onHurtBefore(EntityBullet* bullet);
    virtual float hurt(float totalDamage, int32_t damageTag);
    // One hit of `bullet` on `target`, called on the attacking role.
    virtual void attack(EntityRole* target, EntityBullet* bullet);
    virtual void addHurtNum(bool bCrit, float damage);
    virtual void dead();
    virtual void revive(float hpPercent);
    virtual EntityWeapon* addWeapon(const std::string& weaponId);
    void removeWeapon(const std::string& weaponId);
    void updateWeaponDamage();
    virtual EntitySkill* addSkill(const std::string& skillId);
    int getSkillLevel(int group) const;
    bool containsSkill(const std::string& skillId) const;
    virtual void onShot(EntityShooter* /*shooter*/, EntityRole* /*target*/) {}
    virtual plat::Transform* getShotPoint();
    virtual void addRepel(plat::Vec2 dir, bool bAnti);
    virtual void findNearestEnemy(float radius, int count, std::vector<EntityRole*>& list);
    virtual void addHurtEffect();
    virtual void updateHurt(float dt);
    void addHuJiaEffect(plat::Vec2 dir);
    void updateHuJiaEffect(float dt);

    // The role of an entity, or null.
    static EntityRole* of(EntityBase* e) { return dynamic_cast<EntityRole*>(e); }
    // A draw with rate r: succeeds when r > 0 and r >= a uniform value in [0, 1].
    static bool draw(float rate);
    // Keeps a disposed entity (a weapon, a replaced hero) dead-marked and viewless until
    // releaseRetired: bullets in flight and the run's weapon set may still reach it. Without a
    // battle it is freed at once.
    static void retire(EntityBase* entity);
    // Frees what was retired (the director's tear-down).
    static void releaseRetired();

    EntityRole* asRole() override { return this; }
    // This role as a battle monster, or null; the cast is made once, a role's kind never changes.
    IBattleMonster* asBattleMonster() {
        if (!_monsterCastDone) {
            _monsterCast = dynamic_cast<IBattleMonster*>(this);
            _monsterCastDone = true;
        }
        return _monsterCast;
    }

  protected:
    // Stops the five effects (back to the pool).
    void stopBuffs();

  private:
    IBattleMonster* _monsterCast = nullptr;
    bool _monsterCastDone = false;

  protected:
    float _curHp = 0;

  public:
    // What a frame's step reads, last: next to the fields of the derived roles that follow.
    ValueIterators moveSpeed{0};
    float atk = 0;
    plat::CompRef<plat::Body2D> rigidBody;
    std::vector<EntityWeapon*> weaponList;
    std::unique_ptr<MoveBase> mover;
    plat::Vec2 lookFacing{1, 0};
    // Bits of the five effects now running, in their tick order: idle ones are not touched.
    int runningBuffs = 0;
    float leftHurtTime = 0;
    float leftHuJiaTime = 0;

  protected:
    float _colliderRadius = 0;
};
