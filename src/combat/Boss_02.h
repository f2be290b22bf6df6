// The circling boss: it visits nine stops 4 units around the hero, fires one volley of its weapon
// at each, turns its armoured front towards the hero and is hurt only from behind.
#pragma once

#include <string>

#include "combat/Boss_0Parts.h"
#include "combat/Monster.h"
#include "platform/render/Material.h"

class EntityWeapon;

class Boss_02 : public Boss {
  public:
    static constexpr float move_time = 5;
    static constexpr float stay_time = 2;
    static constexpr float rot_speed = 0.9f;
    static constexpr float kStopRadius = 4;
    static constexpr float kColliderRadius = 1.5f;
    static constexpr float kPointBlank = 1.5f;
    static constexpr float kFrontDot = -0.1f;
    static constexpr const char* kWeaponId = "b_102";

    plat::Vec3 targetPos{};
    plat::ObjRef body, shadow;
    EntityWeapon* weapon = nullptr;
    plat::MaterialPtr bodyMat;
    int dirState = 0;
    int moveState = 0;
    float leftTime = 0;

    void OnEntityLoaded() override;
    void updateSortOrder() override { _sorted.apply(position().y); }
    // The hidden effect views wait until first shown; their sprites then join the sorted parts.
    void onLazyViewChildBuilt(plat::SceneObject& child) override { _sorted.add(child); }
    void unuse() override;
    void setBornPosition(plat::Vec2 p) override;
    BulletAttackBefore onHurtBefore(EntityBullet* bullet) override;
    float hurt(float totalDamage, int32_t damageTag) override;
    void dead() override;
    void addHurtEffect() override;
    void updateHurt(float dt) override;

    // The additive material whose tint is the hurt flash, shared by every circling boss.
    static plat::MaterialPtr phantomMaterial();

    // The stop at `dirState` around the hero; advances dirState (after 8 comes 0).
    plat::Vec3 getNextPos();
    // Turns the facing towards the hero (at most rot_speed × dt, or at once); a hero standing on
    // the boss leaves the facing as it is.
    void updateRotToHero(float dt, bool atOnce);
    // Switches to firing: one volley, then stay_time seconds.
    void startFire();

  protected:
    void updateAlive(float dt) override;

  private:
    BossParts::SortedParts _sorted;
    void applyFacing();
    void setTint(plat::Color c);
};
