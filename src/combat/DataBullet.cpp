#include "combat/DataBullet.h"

void DataBullet::resetFromDb(const std::string& id) {
    bulletId = id;
}
void DataBullet::copyFrom(const DataBullet& from) {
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
    return damageType >= 0 && damageType < 31 && (linkDamageTypeMask & (1 << damageType)) != 0;
}
