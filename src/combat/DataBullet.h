// The data one bullet flies with, or a shooter's template for its bullets.
#pragma once

#include <cstdint>
#include <string>

// How a new bullet takes its data.
enum class BulletDataResetMode : int32_t { FromDb_AtkExtends = 0, FromTemplate = 1, FromDb = 2 };

class DataBullet {
  public:
    std::string bulletId;
    int32_t type = 1; // 2 is a laser: it stays and only turns
    float moveSpeed = 0;
    float bulletScale = 1;
    int32_t damageType = 1;
    float atkDeltaTime = 1; // > 0 after a reset: area damage on a clock
    bool bStayOnRole = false;
    bool bTrack = false;
    bool bThrough = false;
    bool bTanShe = false;
    bool bFenLie = false;
    bool bBoom = false; // not read: explosions follow boomBulletId
    float randomBornRadius = 0;
    float param1 = 0;
    bool bZiFenLie = false;
    float ziFenLieDeltaTime = 0;
    bool bFenLieLinkParent = false;
    int32_t linkDamageTypeMask = 0;
    float fenLieLinkDeltaTime = 0;
    std::string linkBulletId;
    std::string boomBulletId;
    int32_t lifeCount = 0;
    float lifeTime = 0;
    float repelForce = 0;
    float frozenRate = 0;

    // The row's values and the fixed defaults; an unknown row is logged and leaves the defaults.
    void resetFromDb(const std::string& id);
    // Every field but boomBulletId (kept); bBoom becomes false.
    void copyFrom(const DataBullet& from);
    void copyAtkFrom(const DataBullet& from);
    // Bit damageType of linkDamageTypeMask.
    bool isLinkable() const;
};
