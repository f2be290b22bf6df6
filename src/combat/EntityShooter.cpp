/*
 * Runs the firing of a shooter: a cooldown counted down in `Update` triggers `shot`, which asks
 * the director for template bullets and fans them out at targets or along a fixed direction.
 * Bullets queued with a delay sit in `bulletList` and are released by the same `Update`. Count,
 * cooldown and power factors are read from `attacker`, not from the shooter itself. Damage is
 * worked out per bullet id and cached until it is refreshed. `totalTime` has two meanings,
 * switched by `_inUse`: a start stamp while in use, a duration afterwards.
 */
#include "combat/EntityShooter.h"

#include <algorithm>

#include "battle/GameManager.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "core/Pool.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"

namespace {

// v turned by `deg` degrees about z.
plat::Vec2 rotateDeg(plat::Vec2 v, float deg) {
    if (deg == 0.0f) return v;
    const float r = deg * plat::Deg2Rad;
    const float c = plat::fcos(r), s = plat::fsin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

EntityShooter::EntityShooter() = default;
EntityShooter::~EntityShooter() = default;

plat::Vec2 EntityShooter::rotate(plat::Vec2 v, float deg) {
    return rotateDeg(v, deg);
}

void EntityShooter::init() {
    EntityBase::init();
    // A new shooter counts its time from its creation, as a reused one does from its reuse.
    totalTime = GameManager::gameTime;
    _inUse = true;
}

void EntityShooter::Update(float dt) {
    EntityBase::Update(dt);
    // A disabled or dead shooter, or a dead attacker, freezes the queue as well as the cooldown:
    // delayed bullets wait and go on later with their remaining time.
    if (!isShotEnable || isDead || !shooterData || !attacker || attacker->isDead) return;
    leftShotTime -= dt;
    if (leftShotTime <= 0) {
        // The interval is reloaded, not added, so overshoot is dropped: 0.01 left and a dt of 0.03
        // restart at the full interval. At most one shot leaves per update, even after a long
        // frame.
        leftShotTime = getShotDelta();
        shot();
    }
    // Runs after the shot, so an entry queued by `shot` with no delay leaves in the same update.
    if (!bulletList.empty()) updateBulletList(dt);
}

void EntityShooter::reuse() {
    EntityBase::reuse();
    totalDamage = 0;
    totalTime = GameManager::gameTime;
    _inUse = true;
}

void EntityShooter::unuse() {
    EntityBase::unuse();
    for (auto& info : bulletList)
        info.reset();
    bulletList.clear();
    // With no cooldown left, the first active update after reuse fires at once unless something
    // sets the clock before it.
    leftShotTime = 0;
    bUpdateOrder = true;
    stopClock();
}

void EntityShooter::dispose() {
    EntityBase::dispose();
    stopClock();
}

void EntityShooter::stopClock() {
    // `unuse` and `dispose` both come here. Without this guard a second call would treat the
    // duration as a stamp: started at 100 and stopped at 130 gives 30, and a repeat at 150 would
    // give 120.
    if (!_inUse) return;
    _inUse = false;
    totalTime = GameManager::gameTime - totalTime;
}

void EntityShooter::shot() {
    if (shooterData && shooterData->shotDir != WeaponShotDir::Target)
        shotNoTarget();
    else
        shotTarget();
}

void EntityShooter::shotTarget() {
    if (!shooterData || !attacker) return;
    const int m = getBulletCount();
    attacker->findNearestEnemy(shooterData->shotRadius, m, shotTargets);
    const int s = static_cast<int>(shotTargets.size());
    if (s == 0) return;
    // Fewer enemies than bullets: real targets are repeated until there are m. `s` stays at the
    // original size, so the index only reaches found enemies. With m = 5 and s = 2 the added
    // indices are 1, 0, 1.
    for (int k = m; k > s; --k)
        shotTargets.push_back(shotTargets[static_cast<size_t>(k % s)]);
    const int n = static_cast<int>(shotTargets.size());
    const int a = -(n / 2);
    // The middle entry is the one where k is 0, so the fan is built around the line to it. Five
    // bullets turn by -30 to 30 degrees; four turn by -30, -15, 0 and 15, one more on the negative
    // side.
    EntityRole* centre = shotTargets[static_cast<size_t>(n / 2)];
    const plat::Vec2 from = shotPointPosition();
    for (int i = 0; i < n; ++i) {
        const int k = a + i;
        EntityBullet* b = createTemplateBullet();
        if (!b) continue;
        b->setBornPosition(from);
        if (k != 0) {
            const plat::Vec2 dir =
                rotateDeg(centre->position() - from, static_cast<float>(k) * 15.0f).normalized();
            // Side bullets fly along their fan angle; only tracking ones also get their own
            // target.
            if (b->bulletData.bTrack) b->setTarget(shotTargets[static_cast<size_t>(i)]);
            b->resetDirection(dir);
        } else {
            b->setTarget(centre);
        }
    }
    attacker->onShot(this, centre);
}

bool EntityShooter::getShotDir(plat::Vec2& dir) {
    if (!attacker || !shooterData) {
        dir = {1, 0};
        return true;
    }
    switch (shooterData->shotDir) {
    case WeaponShotDir::Target: {
        attacker->findNearestEnemy(shooterData->shotRadius, 1, shotTargets);
        if (shotTargets.empty()) {
            dir = attacker->lookFacing;
            return false;
        }
        // Measured from the attacker's position, not from its shot point.
        dir = (shotTargets[0]->position() - attacker->position()).normalized();
        return true;
    }
    case WeaponShotDir::RoleDirection:
        dir = attacker->lookFacing;
        return true;
    case WeaponShotDir::WorldUp:
        dir = {0, 1};
        return true;
    case WeaponShotDir::Horizion:
        dir = attacker->lookFacing.x >= 0 ? plat::Vec2{1, 0} : plat::Vec2{-1, 0};
        return true;
    default:
        if (plat::Transform* t = attackerShotPoint())
            dir = t->right().xy();
        else
            dir = {1, 0};
        return true;
    }
}

void EntityShooter::shotNoTarget() {
    if (!shooterData || !attacker) return;
    plat::Vec2 dir;
    // The result is ignored: when no enemy is found, `dir` still holds the attacker's facing and
    // the shot goes that way.
    getShotDir(dir);
    const int n = getBulletCount();
    const int a = -(n / 2);
    const bool stay = bulletTemplateData && bulletTemplateData->bStayOnRole;
    for (int i = a; i < a + n; ++i) {
        EntityBullet* b = createTemplateBullet();
        if (!b) continue;
        if (stay) {
            b->attachTo(attackerShotPoint());
        } else {
            b->setBornPosition(shotPointPosition());
        }
        b->setVisible(shooterData->bulletVisible);
        // `i` runs from -(n / 2), so three bullets at 10 degrees turn by -10, 0 and 10.
        b->resetDirection(rotateDeg(dir, shooterData->shotDeltaDeg * static_cast<float>(i)));
    }
    attacker->onShot(this, nullptr);
}

int EntityShooter::getBulletCount() const {
    if (!shooterData) return 0;
    const int extra = attacker ? attacker->countValue : 0;
    // The cap applies after the attacker's bonus: 3 + 2 with a maximum of 4 gives 4. A maximum of
    // 0, the default, yields no bullets.
    return std::min(extra + shooterData->bulletCount, shooterData->bulletMaxCount);
}

float EntityShooter::getShotDelta() const {
    if (!shooterData) return 0;
    return shooterData->shotDelta * (attacker ? attacker->cdValue : 1.0f);
}

float EntityShooter::getShotPercent() const {
    const float delta = getShotDelta();
    if (delta == 0.0f) return 0;
    // The share of the cooldown still to wait, falling towards 0. It can exceed 1 if the interval
    // shrinks while the clock runs.
    return leftShotTime / delta;
}

float EntityShooter::getTotalTime() const {
    return _inUse ? GameManager::gameTime - totalTime : totalTime;
}

void EntityShooter::updateBulletList(float dt) {
    for (size_t i = 0; i < bulletList.size();) {
        BulletInfo* info = bulletList[i].get();
        info->leftTime -= dt;
        if (info->leftTime > 0) {
            ++i;
            continue;
        }
        // The entry is taken out before the bullet is created, so the loop holds no reference into
        // the list during those calls. `i` stays put because the next entry slides into its place.
        std::unique_ptr<BulletInfo> entry = std::move(bulletList[i]);
        bulletList.erase(bulletList.begin() + static_cast<std::ptrdiff_t>(i));
        if (EntityBullet* b = createTemplateBullet()) {
            b->setBornPosition(shotPointPosition());
            if (shooterData) b->setVisible(shooterData->bulletVisible);
            onBulletCreate(*entry, b);
        }
        // Returned to the pool even when no bullet could be created; the entry is not retried.
        putInfo(std::move(entry));
    }
}

void EntityShooter::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    if (bullet) bullet->resetDirection(info.vec2);
}

float EntityShooter::computeDamage(float base) {
    // Without a template the damage type falls back to 1, and without an attacker the power is 1.
    const int type = bulletTemplateData ? bulletTemplateData->damageType : 1;
    const float power = attacker ? attacker->powerValue.value() : 1.0f;
    return damageCalculator.getDamage(static_cast<SkillStruct::DamageType>(type), base) * power;
}

float EntityShooter::getBulletDamage(const std::string& bulletId) {
    // A cached value ignores later changes of power or damage operations until
    // `updateAllBulletDamage` recomputes it.
    if (auto it = bulletDamageCache.find(bulletId); it != bulletDamageCache.end()) return it->second;
    float damage = 0;
    if (auto base = bulletBaseAtk.find(bulletId); base != bulletBaseAtk.end()) {
        damage = computeDamage(base->second);
    } else {
        const db_d::bullet_db* row = db::get_bullet_db(bulletId);
        const float atk = row ? row->atk : 0.0f;
        // Storing the base lets later refreshes recompute this id without another table lookup. An
        // id with no row is kept with a base of 0.
        bulletBaseAtk[bulletId] = atk;
        damage = computeDamage(atk);
        plat::Log::warn("理论上不存在没有初始化的子弹，除非是技能添加的:" + bulletId);
    }
    bulletDamageCache[bulletId] = damage;
    return damage;
}

void EntityShooter::updateAllBulletDamage() {
    // Refreshes only ids already cached; others are computed on first request. A cached id without
    // a base keeps its number.
    for (auto& [id, damage] : bulletDamageCache)
        if (auto base = bulletBaseAtk.find(id); base != bulletBaseAtk.end())
            damage = computeDamage(base->second);
}

std::unique_ptr<BulletInfo> EntityShooter::takeInfo() {
    // Pooled entries may carry values from an earlier volley, so each is reset to defaults.
    std::unique_ptr<BulletInfo> info = Pool::Inst().getByKey<BulletInfo>(BulletInfo::kPoolKey, true);
    *info = BulletInfo{};
    return info;
}

void EntityShooter::queueEntry(int i, plat::Vec2 vec2) {
    auto info = takeInfo();
    // With a `shotDeltaTime` of 0.1, entries 0, 1 and 2 wait 0, 0.1 and 0.2.
    info->leftTime = shooterData ? shooterData->shotDeltaTime * static_cast<float>(i) : 0.0f;
    info->vec2 = vec2;
    info->idx = i;
    bulletList.push_back(std::move(info));
}

void EntityShooter::putInfo(std::unique_ptr<BulletInfo> info) {
    Pool::Inst().putByKey(BulletInfo::kPoolKey, std::move(info));
}

EntityBullet* EntityShooter::createTemplateBullet() {
    GameManager* gm = GameManager::Inst;
    // Callers must accept null: without a director, a template or a bullet id nothing is created.
    if (!gm || !bulletTemplateData || bulletTemplateData->bulletId.empty()) return nullptr;
    EntityBase* e = gm->createBullet(bulletTemplateData->bulletId, this, bulletTemplateData.get(), attacker,
                                     BulletDataResetMode::FromTemplate);
    return dynamic_cast<EntityBullet*>(e);
}

plat::Transform* EntityShooter::attackerShotPoint() const {
    return attacker ? attacker->getShotPoint() : nullptr;
}

plat::Vec2 EntityShooter::shotPointPosition() const {
    if (plat::Transform* t = attackerShotPoint()) return t->position().xy();
    return attacker ? attacker->position() : position();
}
