/*
 * Fills a bullet record from its database row or another record, and tests its damage type against
 * its link mask.
 */
#include "combat/DataBullet.h"

#include "core/db.h"

void DataBullet::resetFromDb(const std::string& id) {
    bulletId = id;
    // Set before the lookup, so a reused record drops its old values here even when the id is
    // unknown.
    damageType = 1;
    linkDamageTypeMask = 0;
    bulletScale = 1;
    ziFenLieDeltaTime = 0;
    fenLieLinkDeltaTime = 0;
    frozenRate = 0;
    bTanShe = bFenLie = bBoom = bZiFenLie = bFenLieLinkParent = false;
    // An unknown row is logged by the lookup; the record keeps its other values.
    const db_d::bullet_db* row = db::get_bullet_db(id);
    if (!row) return;
    type = row->type;
    bTrack = row->bTrack;
    bThrough = row->bThrough;
    moveSpeed = row->speed;
    randomBornRadius = row->rndBornRadius;
    param1 = row->param1;
    linkBulletId = row->linkBulletId;
    boomBulletId = row->boomBulletId;
    atkDeltaTime = row->atkDeltaTime;
    bStayOnRole = row->bStayOnRole;
    lifeCount = row->lifeCount;
    lifeTime = row->lifeTime;
    repelForce = row->repelForce;
}

void DataBullet::copyFrom(const DataBullet& from) {
    if (&from == this) {
        bBoom = false;
        return;
    }
    // The assignment below overwrites every field, so the id to keep is copied out first.
    const std::string boom = boomBulletId;
    *this = from;
    boomBulletId = boom;
    bBoom = false;
}

void DataBullet::copyAtkFrom(const DataBullet& from) {
    damageType = from.damageType;
    linkDamageTypeMask = from.linkDamageTypeMask;
}

bool DataBullet::isLinkable() const {
    // The range test keeps the shift valid and off the sign bit. With mask 10, type 3 tests 8 and
    // passes, type 2 tests 4 and fails.
    return damageType >= 0 && damageType < 31 && (linkDamageTypeMask & (1 << damageType)) != 0;
}
