// The bullet kinds that fly a path of their own: axe, holy-water pool, crosses, pigeon, bone, rune
// and fire dragon; and the after-image view of the evolved cross.
#pragma once

#include <string>
#include <vector>

#include "combat/EntityBullet.h"
#include "core/GQueue.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {
class TrailRenderer;
}

// After-images: each one follows the one before it (the first follows this object) by the frames
// of `delayTime`; with a `rotateSpeed` the object and its after-images spin together.
class BulletAnim_ChanYing : public plat::Component {
  public:
    std::vector<plat::ObjRef> chanYing;
    std::vector<GQueue<plat::Vec3>> chanYingPos;
    float delayTime = 0.06f;
    float leftDelayTime = 0;
    float deg = 0;
    float rotateSpeed = 2;

    void onCreated() override;
    void onEnabled() override;
    void onLateUpdate() override;

  private:
    // One queue per after-image (more after-images than queues only when set after creation).
    void fitQueues();
};

// The thrown axe: a gravity arc when shot straight up the world, straight otherwise.
class BulletFuTou : public EntityBullet {
  public:
    static plat::Vec3 gravity;
    plat::Vec3 moveSpeed;

    void resetDirection(plat::Vec2 dir) override;
    void updateWorldUp(float dt) override;
};

// The evolved holy water: the pool drifts toward its owner while its collider is on.
class BulletShengShuiSuper : public EntityBullet {
  public:
    void OnEntityLoaded() override;
    void updateFlyMove(float dt) override;
};

// The boomerang cross: it slows down, stops and comes back ever faster.
class BulletShiZiJia : public EntityBullet {
  public:
    plat::Vec3 moveSpeed;
    plat::Vec3 gravity;

    void resetDirection(plat::Vec2 dir) override;
    void updateFlyMove(float dt) override;
};

// The evolved cross: a stronger pull back, a capped speed, and after-images that start to spin
// once it has stopped.
class BulletShiZiJiaSuper : public EntityBullet {
  public:
    plat::Vec3 moveSpeed;
    plat::Vec3 gravity;
    plat::CompRef<BulletAnim_ChanYing> chanYing;
    float maxSpeed = 0;
    bool startRot = false;

    void OnEntityLoaded() override;
    void resetDirection(plat::Vec2 dir) override;
    void updateFlyMove(float dt) override;
};

// The pigeon: it curves out sideways to its point and strikes on arrival.
class BulletGeZi : public EntityBullet {
  public:
    // The side the next pigeon curves out to; shared by all pigeons.
    static bool bRight;

    plat::Vec2 startDir{1, 0};
    float leftDeadTime = 0;
    plat::CompRef<plat::TrailRenderer> trail;
    // 0 striking, 1 lingering.
    int state = 0;

    void OnEntityLoaded() override;
    void unuse() override;
    void resetDirection(plat::Vec2 dir) override;
    void updateFlyMove(float dt) override;

  private:
    void setFirstColEnable(bool enable);
};

// The bone: every hit that leaves it alive sends it back the way it came.
class BulletGuTou : public EntityBullet {
  public:
    void resetData(const DataBullet* data, BulletDataResetMode mode) override;
    bool tanShe() override;
};

// The rune: it reflects off the screen edges.
class BulletFuWenZhuiZong : public EntityBullet {
  public:
    plat::CompRef<plat::TrailRenderer> trail;
    // The last edge crossing.
    plat::Vec2 point;

    void OnEntityLoaded() override;
    void unuse() override;
    void start() override;
    void updateFlyMove(float dt) override;

  private:
    // This shot's drawn colour, also for a trail bound after the shot started.
    plat::Color trailColor = plat::Color::white();
    void applyTrailColor();
};

// The fire dragon: it wanders from one random screen point to the next.
class BulletHuoLong : public EntityBullet {
  public:
    float rotTime = 1;
    float leftTime = 2;
    float speedRandomRate = 1;

    void init() override;
    void resetDirection(plat::Vec2 dir) override;
    void updateMove(float dt) override;
    // Draws the next point inside the screen and the time to keep it.
    void randomPos();
};

void registerProjectileBullets();
// The after-image component of the evolved cross.
void registerProjectileViews();
void resetProjectileBulletState();
