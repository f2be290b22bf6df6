// The link line between two bullets: it stretches from one to the other and hits with its colliders.
#pragma once

#include "combat/EntityBullet.h"
#include "core/ReuseInst.h"
#include "platform/core/Math.h"

class EntityBulletLine : public EntityBullet {
  public:
    // Length of the line art at scale 1.
    static constexpr float artLength = 0.8f;

    ReuseInst<EntityBullet> from;
    ReuseInst<EntityBullet> to;
    plat::Vec3 fromPos{};
    plat::Vec3 toPos{};

    void unuse() override;
    void OnEntityLoaded() override;
    // Follows both ends; ends when either is gone or dead.
    void updateMove(float dt) override;

    void setFromTo(EntityBullet* fromBullet, EntityBullet* toBullet);
};
