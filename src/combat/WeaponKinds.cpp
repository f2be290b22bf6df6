/*
 * Decides how each weapon kind lays out the bullets of one shot. Most kinds work in two steps:
 * shot() queues an entry per bullet, and onBulletCreate() places and aims that bullet when its
 * entry is released. An entry's vec2 holds a direction for some kinds and a world point for
 * others, so the two methods of a kind have to agree on its meaning. Values kept in members
 * between the steps, such as a start angle or the monsters already picked, belong to the latest
 * shot. A few kinds skip the queue and create their bullets directly. The register functions at
 * the end make the kinds available by class id.
 */
#include "combat/WeaponKinds.h"

#include <algorithm>

#include "battle/GameManager.h"
#include "combat/BulletAreas.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/Monster.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

std::vector<int> WeaponYunShi::randomListX;
std::vector<int> WeaponYunShi::randomListY;

namespace {

// Angle zero for the rings and spins below, which turn this vector by their angle.
constexpr plat::Vec2 kUp{0, 1};

// Moves a just released bullet's spawn point by d.
void moveSpawn(EntityBullet* b, plat::Vec2 d) {
    b->setBornPosition(b->bornPosition() + d);
}

// The maker draws from the weapon pool under the weapon id, so it may hand out an object that has
// served before. State a kind adds must therefore be put back in its unuse() or set again by
// shot().
template <class Kind> void registerKind(int classId) {
    EntityWeapon::registerWeaponClass(classId, [](const std::string& weaponId) -> EntityWeapon* {
        return PoolManager::Inst().get<Kind>(PoolId::Weapon, weaponId);
    });
}

// Whether the queue already holds as many entries as the cap allows.
bool queueFull(const EntityShooter& w) {
    // Entries still waiting from earlier shots count too: with a cap of 5 and 3 waiting, a new
    // shot adds 2. Missing shooter data reads as full, so nothing is queued without it.
    return !w.shooterData || static_cast<int>(w.bulletList.size()) >= w.shooterData->bulletMaxCount;
}

} // namespace

// ---- WeaponFuTou / WeaponFuWenZhuiZong ----

void WeaponFuTou::queueFan(bool spread, bool capped) {
    // Queues a fan around the aim, one entry after another in time. With capped set, reaching the
    // cap ends the volley at once: entries already queued stay, and onShot() is not called.
    if (!shooterData || !attacker) return;
    plat::Vec2 dir;
    if (!getShotDir(dir)) return;
    const int n = getBulletCount();
    for (int b = 0; b < n; ++b) {
        // Integer division puts the straight shot in the middle: 3 bullets get k = -1, 0, 1, while
        // 4 get -2, -1, 0, 1 and so lean to the negative side.
        const int k = b - n / 2;
        if (capped && queueFull(*this)) return;
        auto info = takeInfo();
        // Entry b waits b intervals, so the fan opens from its most negative angle to its most
        // positive.
        info->leftTime = shooterData->shotDeltaTime * static_cast<float>(b);
        if (k == 0) {
            info->vec2 = dir;
        } else {
            // The extra turn is positive on both sides of the aim. With a step of 10 and an extra
            // of 3, k = -1 gives -7 and k = 1 gives 13. The middle bullet gets none and flies
            // exactly along the aim.
            const float extra = spread ? static_cast<float>(KVMath::random(1, 5)) : 0.0f;
            info->vec2 = rotate(dir, shooterData->shotDeltaDeg * static_cast<float>(k) + extra);
        }
        info->idx = b;
        bulletList.push_back(std::move(info));
    }
    attacker->onShot(this, nullptr);
}

void WeaponFuTou::shot() {
    queueFan(true, true);
}

void WeaponFuWenZhuiZong::shot() {
    queueFan(false, false);
}

// ---- WeaponFuTouSuper ----

void WeaponFuTouSuper::shot() {
    // Only arms the counters; Update() releases the bullets. A shot during a running spin starts
    // it over with a full count instead of adding to what was left.
    if (!shooterData || !attacker) return;
    leftCount = getBulletCount();
    curDeg = 0;
    leftDeltaTime = 0;
    _shotThisFrame = true;
    attacker->onShot(this, nullptr);
}

void WeaponFuTouSuper::Update(float dt) {
    // The base update runs first, so a shot it fires has set the counters before they are read
    // below.
    EntityWeapon::Update(dt);
    const bool fresh = _shotThisFrame;
    _shotThisFrame = false;
    // While the weapon or its owner is dead the spin stands still, with its count and angle kept.
    if (leftCount <= 0 || isDead || !shooterData || !attacker || attacker->isDead) return;
    // The first bullet leaves in the frame of the shot.
    if (!fresh) leftDeltaTime -= dt;
    if (leftDeltaTime > 0) return;
    // The wait is set anew, not added to, so at most one bullet leaves per frame and any overshoot
    // is dropped. At an interval of 0.05 and frames of 0.02 the wait runs 0.03, 0.01, -0.01, and a
    // bullet leaves every third frame.
    leftDeltaTime = shooterData->shotDeltaTime;
    // Counted before the bullet is made, so a failed creation uses up a shot but does not advance
    // the angle.
    --leftCount;
    EntityBullet* b = createTemplateBullet();
    if (!b) return;
    b->setBornPosition(shotPointPosition());
    b->setVisible(shooterData->bulletVisible);
    b->resetDirection(rotate(kUp, curDeg));
    // With a step of 30 the bullets leave at 0, -30, -60 and so on from straight up.
    curDeg -= shooterData->shotDeltaDeg;
}

// Drops a half-finished spin, which would otherwise carry on when the pooled weapon is used again.
void WeaponFuTouSuper::unuse() {
    EntityWeapon::unuse();
    leftCount = 0;
    curDeg = 0;
    leftDeltaTime = 0;
    _shotThisFrame = false;
}

// ---- WeaponBianZi ----

void WeaponBianZi::shot() {
    if (!shooterData || !attacker) return;
    plat::Vec2 dir;
    getShotDir(dir);
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) break;
        // Even entries keep the aim, odd ones take it mirrored left to right, so strikes alternate
        // sides.
        queueEntry(i, i % 2 == 0 ? dir : plat::Vec2{-dir.x, dir.y});
    }
}

void WeaponBianZi::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    EntityWeapon::onBulletCreate(info, bullet);
    if (!bullet) return;
    // Stacks the strikes upward by index: 0 starts 0.2 below the spawn point, 1 on it, 2 is 0.2
    // above.
    moveSpawn(bullet, {0, 0.2f * static_cast<float>(info.idx) - 0.2f});
    // The odd entries are those shot() mirrored; their view is flipped to match.
    if (info.idx % 2 == 0) return;
    if (plat::SceneObject* v = bullet->view()) {
        plat::Vec3 s = v->transform().localScale();
        s.y = -s.y;
        v->transform().setLocalScale(s);
    }
}

// ---- WeaponMoFa ----

void WeaponMoFa::shot() {
    if (!shooterData || !attacker) return;
    attacker->findNearestEnemy(shooterData->shotRadius, 1, shotTargets);
    if (shotTargets.empty() || !shotTargets[0]) return;
    // The position is taken once, so the whole volley heads for where the target stood at the
    // shot, even if it moves or dies before the last release.
    const plat::Vec2 at = shotTargets[0]->position();
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        queueEntry(i, at);
    }
    attacker->onShot(this, nullptr);
}

void WeaponMoFa::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    if (!bullet) return;
    // vec2 is a point here, not a direction. The aim is measured from the shot point at release,
    // so it allows for the owner's movement since the shot, and it ignores the small shift below,
    // which leaves the paths of bullets released from one spot parallel.
    bullet->resetDirection((info.vec2 - shotPointPosition()).normalized());
    const int m = KVMath::random(-3, 3);
    moveSpawn(bullet, {0, static_cast<float>(m) * 0.1f});
}

// ---- WeaponShengShui ----

void WeaponShengShui::shot() {
    if (!shooterData || !attacker) return;
    // Kept for the whole volley, so later releases ring the place of the shot and not the owner's
    // new position.
    startPos = shotPointPosition();
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        queueEntry(i);
    }
    // Fewer pools scatter more; six or more lie on the circle.
    ranSeed = (1.0f - std::clamp(static_cast<float>(n) / 6.0f, 0.0f, 1.0f)) * 0.5f;
    // Only the starting angle; onBulletCreate() moves it on with each release.
    startDeg = static_cast<float>(KVMath::random(1, 360));
    attacker->onShot(this, nullptr);
}

void WeaponShengShui::onBulletCreate(const BulletInfo&, EntityBullet* bullet) {
    if (!bullet || !shooterData) return;
    const float u = KVMath::random();
    // With 3 pools ranSeed is 0.25, so a draw of 0.5 gives 1.125 times the radius. With 6 or more
    // it is 0 and the radius is exact.
    const float r = (u * ranSeed + 1.0f) * bullet->bulletData.randomBornRadius;
    bullet->setBornPosition(startPos + rotate(kUp, startDeg) * r);
    const float u2 = KVMath::random();
    // The step widens by the same seed, five times as strongly: ranSeed 0.25 and a draw of 0.5
    // give 1.625 steps. Because the angle accumulates, each pool's place depends on those released
    // before it.
    startDeg -= shooterData->shotDeltaDeg * (u2 * ranSeed * 5.0f + 1.0f);
}

// ---- WeaponShengShuiSuper ----

void WeaponShengShuiSuper::shot() {
    if (!shooterData || !attacker) return;
    const float a = static_cast<float>(KVMath::random(1, 360));
    const float radius = bulletTemplateData ? bulletTemplateData->randomBornRadius : 0.0f;
    const plat::Vec2 centre = shotPointPosition();
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        // The finished spawn point is stored at the shot, so nothing is random at release. From a
        // = 90 with a step of 60 the points lie at 90, 30 and -30. Without template data the
        // radius is 0 and they share the centre.
        queueEntry(i, centre + rotate(kUp, a - static_cast<float>(i) * shooterData->shotDeltaDeg) * radius);
    }
    attacker->onShot(this, nullptr);
}

void WeaponShengShuiSuper::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    if (!bullet) return;
    bullet->setBornPosition(info.vec2);
    // A zero direction, since vec2 was used up as the position and gives no heading.
    bullet->resetDirection({0, 0});
}

// ---- WeaponShengJing ----

void WeaponShengJing::shot() {
    if (!shooterData || !attacker) return;
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        // Created at once without the queue, because the books share one orbit and must start it
        // together.
        EntityBullet* b = createTemplateBullet();
        if (!b) continue;
        b->attachTo(attackerShotPoint());
        b->setVisible(shooterData->bulletVisible);
        // Spacing follows the index, not the number created: 4 books sit at 0, 90, 180 and 270,
        // and a failed creation leaves its gap open.
        const float deg = 360.0f / static_cast<float>(n) * static_cast<float>(i);
        if (auto* book = dynamic_cast<BulletShengJing*>(b))
            book->deg = deg;
        else if (auto* rot = dynamic_cast<BulletShengJingRot*>(b))
            rot->deg = deg;
        // Placed on the orbit before the first frame is drawn.
        b->updateMove(0);
    }
    attacker->onShot(this, nullptr);
}

// ---- WeaponShanDian ----

void WeaponShanDian::shot() {
    if (!shooterData || !attacker) return;
    GameManager* gm = GameManager::Inst;
    // With no monster on the list the shot ends here, before anything is queued or onShot() is
    // called.
    if (!gm || gm->monsterList.getList().empty()) return;
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        queueEntry(i);
    }
    attacker->onShot(this, nullptr);
    // Starts the new volley with no monsters marked as picked; onBulletCreate() fills the set one
    // release at a time.
    attackTargets.clear();
}

void WeaponShanDian::onBulletCreate(const BulletInfo&, EntityBullet* bullet) {
    if (!bullet) return;
    bullet->resetDirection({1, 0});
    GameManager* gm = GameManager::Inst;
    // The target is chosen at release, not at the shot, and handed the picks so far. If none is
    // found the bullet keeps the spawn point it came with.
    IBattleMonster* m = gm ? gm->findRndOneMonsterInMap(&attackTargets) : nullptr;
    if (!m) return;
    attackTargets.insert(m);
    bullet->setBornPosition(m->entity().position());
}

// ---- WeaponFeiDao ----

void WeaponFeiDao::shot() {
    if (!shooterData || !attacker) return;
    plat::Vec2 dir;
    getShotDir(dir);
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) break;
        queueEntry(i, dir);
    }
}

void WeaponFeiDao::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    EntityWeapon::onBulletCreate(info, bullet);
    if (!bullet) return;
    const float x = KVMath::random(-0.4f, 0.4f);
    const float y = KVMath::random(-0.4f, 0.4f);
    moveSpawn(bullet, {x, y});
}

// ---- WeaponDianQiuSuper ----

void WeaponDianQiuSuper::shot() {
    if (!shooterData || !attacker) return;
    const float a = static_cast<float>(KVMath::random(1, 360));
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        // Spreads the volley evenly over a full turn from a random start: 8 bullets with a = 10
        // leave at 10, 55, 100 and so on.
        queueEntry(i, rotate(kUp, 360.0f / static_cast<float>(n) * static_cast<float>(i) + a));
    }
    attacker->onShot(this, nullptr);
}

// ---- WeaponDianQiu ----

void WeaponDianQiu::shot() {
    if (!shooterData || !attacker) return;
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) break;
        queueEntry(i);
    }
}

void WeaponDianQiu::onBulletCreate(const BulletInfo&, EntityBullet* bullet) {
    if (!bullet) return;
    plat::Vec2 dir;
    // The aim is read at each release, so bullets of one volley can part ways if it changes while
    // they wait. WeaponFeiDao instead fixes it at the shot.
    getShotDir(dir);
    bullet->resetDirection(dir);
    const float x = KVMath::random(-0.4f, 0.4f);
    const float y = KVMath::random(-0.4f, 0.4f);
    moveSpawn(bullet, {x, y});
}

// ---- WeaponMonBoom ----

void WeaponMonBoom::init() {
    EntityWeapon::init();
    // The first blast comes one full interval after the weapon is made.
    leftShotTime = weaponDb ? weaponDb->shotDelta : 0.0f;
}

// Restores the full first interval and drops a pending blast, so neither carries over to the
// weapon's next use.
void WeaponMonBoom::unuse() {
    EntityWeapon::unuse();
    leftShotTime = weaponDb ? weaponDb->shotDelta : 0.0f;
    _boomPending = false;
}

void WeaponMonBoom::Update(float dt) {
    // Checked before the base update, so a shot fired there sets off boom() only on the following
    // update. The flag is cleared first, giving one blast per request.
    if (_boomPending) {
        _boomPending = false;
        if (auto* m = dynamic_cast<Monster*>(attacker)) m->boom();
    }
    EntityWeapon::Update(dt);
}

void WeaponMonBoom::shot() {
    EntityWeapon::shot();
    if (dynamic_cast<Monster*>(attacker)) _boomPending = true;
}

// ---- WeaponJianZhen ----

void WeaponJianZhen::shot() {
    if (!shooterData || !attacker) return;
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        queueEntry(i);
    }
    attacker->onShot(this, nullptr);
}

void WeaponJianZhen::onBulletCreate(const BulletInfo&, EntityBullet* bullet) {
    if (!bullet) return;
    const float theta = KVMath::random(0.0f, 2.0f * plat::PI);
    // Drawn evenly by radius and not by area, so the bullets gather toward the centre.
    const float r = KVMath::random(0.0f, bullet->bulletData.randomBornRadius);
    bullet->setBornPosition(shotPointPosition() + plat::Vec2{plat::fcos(theta), plat::fsin(theta)} * r);
    if (plat::SceneObject* v = bullet->view()) v->transform().setLocalEulerZ(KVMath::random(-30.0f, 30.0f));
}

// ---- WeaponYunShi ----

void WeaponYunShi::init() {
    EntityWeapon::init();
    // The lists are static and shared by all weapons of this kind; making another one puts them
    // back in order for all.
    randomListX = {-3, -2, -1, 0, 1, 2, 3};
    randomListY = {-2, -1, 0, 1, 2};
}

void WeaponYunShi::shot() {
    if (!shooterData || !attacker) return;
    // Shuffled in place. Entries still waiting from an earlier shot look up their cell in the new
    // order.
    Tools::shuffle(randomListX);
    Tools::shuffle(randomListY);
    const int n = getBulletCount();
    for (int i = 0; i < n; ++i) {
        if (queueFull(*this)) return;
        queueEntry(i);
    }
    attacker->onShot(this, nullptr);
}

void WeaponYunShi::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    if (!bullet) return;
    const auto cell = [&info](const std::vector<int>& list) {
        // The index wraps round each list. With 7 columns and 5 rows, 35 successive indexes give
        // different cells as long as no shuffle comes between. An empty list yields 0, which also
        // avoids a remainder by zero.
        return list.empty() ? 0.0f : static_cast<float>(list[static_cast<size_t>(info.idx) % list.size()]);
    };
    const float x = cell(randomListX), y = cell(randomListY);
    const float v = KVMath::random(0.0f, 0.5f);
    const float w = KVMath::random(0.0f, 0.5f);
    // Cells are 1.5 apart and the jitter fills at most half of one, so neighbours stay separate:
    // column -3 with a jitter of 0.2 lands at -4.2.
    bullet->setBornPosition(shotPointPosition() + plat::Vec2{(v + x) * 1.5f, (w + y) * 1.5f});
}

// ---- registration ----

void registerVolleyWeapons() {
    // Later calls do nothing, and resetVolleyWeaponState() leaves this flag alone, so registration
    // lasts for the process.
    static bool done = false;
    if (done) return;
    done = true;
    registerKind<WeaponFuTou>(WeaponClassId::FuTou);
    registerKind<WeaponFuTouSuper>(WeaponClassId::FuTouSuper);
    registerKind<WeaponBianZi>(WeaponClassId::BianZi);
    registerKind<WeaponMoFa>(WeaponClassId::MoFa);
    registerKind<WeaponShengShui>(WeaponClassId::ShengShui);
    registerKind<WeaponShengShuiSuper>(WeaponClassId::ShengShuiSuper);
    registerKind<WeaponShengJing>(WeaponClassId::ShengJing);
    registerKind<WeaponShanDian>(WeaponClassId::ShanDian);
    registerKind<WeaponFeiDao>(WeaponClassId::FeiDao);
    registerKind<WeaponDianQiuSuper>(WeaponClassId::DianQiuSuper);
    registerKind<WeaponFuWenZhuiZong>(WeaponClassId::FuWenZhuiZong);
    registerKind<WeaponDianQiu>(WeaponClassId::DianQIu);
    registerKind<WeaponMonBoom>(WeaponClassId::MonBoom);
    registerKind<WeaponJianZhen>(WeaponClassId::JianZhen);
    registerKind<WeaponYunShi>(WeaponClassId::YunShi);
}

void registerVolleyWeaponViews() {
    plat::ComponentRegistry::add<WeaponShotOnce>("WeaponShotOnce");
    plat::ComponentRegistry::add<WeaponYunShiSmall>("WeaponYunShiSmall");
}

// After this the lists stay empty until a WeaponYunShi runs init() again.
void resetVolleyWeaponState() {
    WeaponYunShi::randomListX.clear();
    WeaponYunShi::randomListY.clear();
}
