// The weapon kinds with companions or persistent bullets: pigeons (9, 10), flying swords (17),
// fire dragons (19), the saw ring (20) and the blade (21).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "combat/EntityWeapon.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace plat {
class SpriteRenderer;
class Transform;
} // namespace plat

// Pigeons: a bird roams beside the hero and sends pigeons to a ring circling it.
class WeaponGeZi : public EntityWeapon {
  public:
    static constexpr float geZiMaxMoveSpeed = 4.5f;
    static constexpr float maxGeZiDis = 1.5f;
    // Successive pigeon weapons turn their rings in alternate directions.
    static int createState;

    plat::ObjRef geZi;
    plat::ObjRef circle;
    plat::CompRef<plat::SpriteRenderer> circleRender;
    plat::Color normalColor{1, 1, 1, 0.7f};
    plat::Color idleColor{1, 1, 1, 0.1f};
    plat::Vec3 circleOriginScale{1, 1, 1};
    float deg = 0;
    float atkRadius = 0.3f;
    float rotSpeed = 30;
    float curRotSpeed = 0;
    plat::Vec2 geZiMoveDir{1, 0};
    float curGeZiMoveSpeed = 1;
    int rotDir = 1;

    void reuse() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoaded() override;
    void Update(float dt) override;
    void updateSortOrder() override {}
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
    virtual void updateGeZi(float dt);

  protected:
    // The ring's offset from the weapon at angle `d`.
    plat::Vec2 ringOffset(float d) const;
    // Queues `n` pigeons for ring `idx`.
    void queueVolley(int n, int idx);
    // The pigeon's target point for the ring at `d` turning at `speed`.
    plat::Vec2 pigeonTarget(float d, float speed) const;
    void faceBird(plat::SceneObject* bird) const;
    void placeRing(const plat::ObjRef& ring, float d);
    int volleySize() const;
};

// The evolved pigeons: a second ring opposite the first, turning the other way.
class WeaponGeZiSuper : public WeaponGeZi {
  public:
    plat::ObjRef circle2;
    plat::CompRef<plat::SpriteRenderer> circleRender2;
    float deg2 = 0;
    float curRotSpeed2 = 0;

    void OnEntityLoaded() override;
    void Update(float dt) override;
    void shot() override;
    void onBulletCreate(const BulletInfo& info, EntityBullet* bullet) override;
};

class WeaponFeiJian;
class IBattleMonster;

// One flying sword: orbits its weapon, flies out to a target, strikes and flies back.
class FeiJianItem {
  public:
    static constexpr int Orbit = 0, FlyOut = 1, FlyBack = 2, Waiting = 3;

    WeaponFeiJian* weapon = nullptr;
    plat::ObjRef transform;
    plat::Vec2 rotatePos{0, 0};
    plat::Vec2 targetPos{0, 0};
    plat::Vec2 startPos{0, 0};
    float time = 0;
    float maxMoveTime = 0;
    float deg = 0;
    int state = Orbit;

    bool isFlying() const { return state != Orbit; }
    void setTarget(float x, float y, float delay, float speed);
    void update(float dt);

  private:
    plat::Vec2 pos() const;
    void setPos(plat::Vec2 p);
    void setRot(float z);
    // Eased progress of the flight at `t`; a flight of no time is already there.
    float ease(float t) const;
};

// Flying swords orbiting the weapon, thrown at the nearest monster.
class WeaponFeiJian : public EntityWeapon {
  public:
    static constexpr float kOrbitRadius = 1.5f;
    static constexpr float kFindRadius = 5;

    int curBulletCount = 0;
    plat::ObjRef template_;
    std::vector<std::unique_ptr<FeiJianItem>> bullets;
    float deg = 0;
    float deltaDeg = 0;
    int animIdx = 0;

    void OnEntityLoaded() override;
    void Update(float dt) override;
    void updateSortOrder() override {}
    void shot() override;
    void dispose() override;
    void createFeiJian(plat::Vec2 at);

  private:
    void addSword();
    std::vector<IBattleMonster*> _found;
};

// The blade: follows behind the hero, lunges, then lets its flash play out.
class WeaponDaoGuang : public EntityWeapon {
  public:
    static constexpr int Following = 0, Lunging = 1, Waiting = 2;

    plat::Vec2 shotDir{1, 0};
    plat::Vec2 startPos{0, 0};
    plat::Vec2 destPos{0, 0};
    float destRot = 0;
    plat::Vec2 idlePos{0, 0};
    int curState = Following;
    float totalTime = 0;
    float curTime = 0;

    void unuse() override;
    void Update(float dt) override;
    void shot() override;
    void nextState();
};

// The saw ring: one persistent ring of as many saws as the bullet count.
class WeaponDianJu : public EntityWeapon {
  public:
    static constexpr int kRingClassId = 13;
    int curBulletCount = 0;

    void unuse() override;
    void shot() override;
    void onWeaponUp() override;
};

// Fire dragons: as many persistent dragons as the bullet count.
class WeaponHuoLong : public EntityWeapon {
  public:
    int curBulletCount = 0;

    void unuse() override;
    void shot() override;
    void onWeaponUp() override;
};

void registerCompanionWeapons();
// Class-wide state of these kinds back to its start (between two battles in one process).
void resetCompanionWeaponState();
