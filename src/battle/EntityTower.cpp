/*
 * Runs what each kind of tower does to the hero, the monsters and the drops around it.
 * EntityTower::make picks the class from the row's classId and takes the object from the pool;
 * after that the state hooks (enter, update, leave) drive it. The area towers poll on a countdown
 * instead of every frame, and where they leave a mark on the hero, a monster or a drop,
 * leaveNormal takes that mark off again. Power towers share one hero slot through towerList, the
 * shop is reachable through TowerShop::Inst, and the boat hooks itself into the hero's callbacks,
 * so it has to unhook before it goes.
 */
#include "battle/EntityTower.h"

#include <algorithm>
#include <cmath>

#include "battle/DataRole.h"
#include "battle/EntityDropItem.h"
#include "battle/EntityWall.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Monster.h"
#include "combat/Movers.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "platform/tween/Shortcuts.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"

// Towers that have been through init and not yet dispose; updatePowerState sums over these raw
// pointers, so a tower must leave the list before it is given up.
std::vector<TowerPower*> TowerPower::towerList;
TowerShop* TowerShop::Inst = nullptr;

namespace {

template <class T> EntityTower* take(const std::string& roleId) {
    return PoolManager::Inst().get<T>(PoolId::Monster, roleId);
}

// Gives 0 while the building has no current level row, so power and heal then add nothing.
float rowParam(const EntityBuilding& b) {
    return b.curUpDb ? b.curUpDb->param : 0.0f;
}

} // namespace

// ---- the plain tower ----

EntityTower* EntityTower::make(const std::string& roleId) {
    // The row is looked up first because its classId decides which C++ type is asked of the pool;
    // an id without a row never reaches the pool.
    const db_d::role_db* row = db::get_role_db(roleId);
    if (!row) return nullptr;
    switch (row->classId) {
    case TowerClassId::Power:
        return take<TowerPower>(roleId);
    case TowerClassId::ShowInvisible:
        return take<TowerShowInvisible>(roleId);
    case TowerClassId::Heal:
        return take<TowerHeal>(roleId);
    case TowerClassId::ScaleSpeed:
        return take<TowerCold>(roleId);
    case TowerClassId::Shop:
        return take<TowerShop>(roleId);
    case TowerClassId::Plane:
        return take<TowerFeiJi>(roleId);
    case TowerClassId::Boat:
        return take<TowerBoat>(roleId);
    case TowerClassId::Custom:
        return take<TowerCustom>(roleId);
    case TowerClassId::None:
    case TowerClassId::Base:
    case TowerClassId::Aoe:
    case TowerClassId::Normal:
    case TowerClassId::Frozen:
    case TowerClassId::FeiJiBase:
    case TowerClassId::BoatBase:
        return take<EntityTower>(roleId);
    // A class such as Wall2 (14) is no tower kind here, so it is logged and still yields a plain
    // tower.
    default:
        plat::Log::warn("未知塔类型:{}", row->classId);
        return take<EntityTower>(roleId);
    }
}

void EntityTower::init() {
    EntityBuilding::init();
    bool changed = false;
    // Adds up all the 塔攻击力 upgrades first and recomputes the weapon damage once afterwards, and
    // not at all when there are none.
    mgrRole::foreachUp([this, &changed](PropIndex idx, float v) {
        if (idx != PropIndex::塔攻击力) return;
        powerValue.add(v);
        changed = true;
    });
    if (changed) updateWeaponDamage();
}

void EntityTower::enterNormal(const std::any& data) {
    EntityBuilding::enterNormal(data);
    playAnim(kFirstLevelAnim, true);
}

// A vehicle base opens the level-up of its boat or plane when that already exists, otherwise the
// build panel. An empty slot (Base) goes to the build panel too, and other towers open their own
// level-up.
void EntityTower::onClick() {
    GameManager* gm = GameManager::Inst;
    const int cls = classId();
    if (cls == TowerClassId::BoatBase || cls == TowerClassId::FeiJiBase) {
        EntityBuilding* vehicle = gm ? (cls == TowerClassId::BoatBase ? gm->getBoat() : gm->getPlane()) : nullptr;
        if (vehicle) {
            vehicle->openLvup();
            return;
        }
        Seams::battle.Panel_jianzao(this);
        return;
    }
    if (cls == TowerClassId::Base) {
        Seams::battle.Panel_jianzao(this);
        return;
    }
    openLvup();
}

void EntityTower::foreachMonster(const std::function<void(Monster&, bool)>& callback) {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    const std::vector<IBattleMonster*>& list = gm->monsterList.getList();
    const plat::Vec2 at = position();
    // The list is the director's live one, not a copy. Walking from the end keeps the indices
    // still to come valid when a callback removes the current monster.
    for (size_t i = list.size(); i > 0; --i) {
        // If a callback removed several entries the index may now lie past the end; it is skipped
        // until it is back in range.
        if (i - 1 >= list.size()) continue;
        auto* m = dynamic_cast<Monster*>(list[i - 1] ? &list[i - 1]->entity() : nullptr);
        if (!m || m->isDead || !m->bLoaded) continue;
        callback(*m, plat::Vec2::distance(at, m->position()) <= effectRadius);
    }
}

Hero* EntityTower::battleHero() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr;
}

// A dead hero counts as outside, so power towers switch off and heal towers pause on his death.
// The edge of the radius counts as inside.
bool EntityTower::heroInRadius() const {
    Hero* h = battleHero();
    return h && !h->isDead && plat::Vec2::distance(position(), h->position()) <= effectRadius;
}

// ---- power ----

void TowerPower::init() {
    EntityTower::init();
    isPowerState = false;
    leftUpdateTime = 0;
    // The search keeps a tower that is initialised again from being listed twice, which would
    // count its param twice in the sum.
    if (std::find(towerList.begin(), towerList.end(), this) == towerList.end()) towerList.push_back(this);
}

void TowerPower::dispose() {
    EntityTower::dispose();
    towerList.erase(std::remove(towerList.begin(), towerList.end(), this), towerList.end());
    // Out of the list first: the slot then holds the others only.
    isPowerState = true;
    changeState(false);
}

// Rebuilds the slot from zero instead of adding and subtracting, so repeated calls can't drift:
// powered towers with params 0.2 and 0.3 write 0.5, and 0.3 once the first goes off. A negative
// slot id means there is nothing to write to.
void TowerPower::updatePowerState() {
    Hero* h = battleHero();
    if (!h || PowerValueId::Tower < 0) return;
    float sum = 0;
    for (TowerPower* t : towerList)
        if (t && t->isPowerState) sum += rowParam(*t);
    h->powerValue.set(PowerValueId::Tower, sum);
    h->updateWeaponDamage();
}

void TowerPower::changeState(bool s) {
    // Only a real change goes on, so the polling in updateNormal costs a recompute of the hero's
    // damage just when he crosses the radius.
    if (isPowerState == s) return;
    isPowerState = s;
    updatePowerState();
}

void TowerPower::updateNormal(float dt) {
    leftUpdateTime -= dt;
    if (leftUpdateTime > 0) return;
    // The countdown restarts at 0.2 whatever the overshoot, so the hero is tested about five times
    // a second at most.
    leftUpdateTime = 0.2f;
    changeState(heroInRadius());
}

void TowerPower::leaveNormal() {
    // Nothing polls the radius outside the normal state, so without this the hero would keep the
    // bonus of a tower that no longer works.
    changeState(false);
}

// ---- reveal ----

void TowerShowInvisible::updateNormal(float dt) {
    leftUpdateTime -= dt;
    if (leftUpdateTime > 0) return;
    leftUpdateTime = 0.1f;
    foreachMonster([](Monster& m, bool inside) {
        if (!m.isInvisible()) return;
        const int flag = m.showInvisibleFlag();
        // Only the Tower bit is set or cleared; the other bits of the flag pass through unchanged.
        // Writing the outside case as well hides a monster again within a tenth of a second of
        // leaving.
        m.setShowInvisibleFlag(inside ? (flag | ShowInvisibleFlag::Tower) : (flag & ~ShowInvisibleFlag::Tower));
    });
}

// Clears the bit on the whole list without testing distance or state, since no later pass of this
// tower would do it.
void TowerShowInvisible::leaveNormal() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    for (IBattleMonster* m : gm->monsterList.getList())
        if (m) m->setShowInvisibleFlag(m->showInvisibleFlag() & ~ShowInvisibleFlag::Tower);
}

// ---- heal ----

void TowerHeal::updateNormal(float dt) {
    leftUpdateTime -= dt;
    if (leftUpdateTime > 0) return;
    // One heal of param a second, not scaled by dt. The countdown starts at 0, so a newly made
    // tower heals on its first update.
    leftUpdateTime = 1;
    if (heroInRadius())
        if (Hero* h = battleHero()) h->heal(rowParam(*this));
}

// ---- cold ----

void TowerCold::updateNormal(float dt) {
    leftUpdateTime -= dt;
    if (leftUpdateTime > 0) return;
    leftUpdateTime = 0.1f;
    const float p = rowParam(*this);
    foreachMonster([p](Monster& m, bool inside) {
        // Monsters outside get 1 written on each pass, which gives a monster that walks out its
        // normal speed back without remembering who was slowed.
        if (m.mover) m.mover->setMoveScale(MoveScaleValueId::Tower, inside ? p : 1.0f);
    });
}

void TowerCold::leaveNormal() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    for (IBattleMonster* im : gm->monsterList.getList()) {
        auto* m = im ? dynamic_cast<Monster*>(&im->entity()) : nullptr;
        // A scale of 1 is neutral; without it monsters caught in the radius would stay slowed
        // after the tower stops updating.
        if (m && m->mover) m->mover->setMoveScale(MoveScaleValueId::Tower, 1);
    }
}

// ---- shop ----

TowerShop::TowerShop() {
    Inst = this;
}

void TowerShop::dispose() {
    EntityTower::dispose();
    // The test keeps an old shop that is disposed late from clearing the pointer of a newer one.
    if (Inst == this) Inst = nullptr;
}

bool TowerShop::inPickDistance(const EntityBase& e) const {
    return plat::Vec2::distance(position(), e.position()) < effectRadius;
}

// Marks the experience drops inside the radius and unmarks those outside. It runs on entering the
// normal state and after a level-up, not every frame, so a drop that appears in between is not
// marked here; inPickDistance can answer for a single one.
void TowerShop::updateAllDistance() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    for (EntityDropItem* d : gm->dropItemList.getList())
        if (d && d->type == EntityDropType::Exp) d->autoPickToTower = inPickDistance(*d);
}

void TowerShop::enterNormal(const std::any& data) {
    // A reused shop is the shop again.
    Inst = this;
    EntityTower::enterNormal(data);
    updateAllDistance();
}

void TowerShop::leaveNormal() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    for (EntityDropItem* d : gm->dropItemList.getList())
        if (d && d->type == EntityDropType::Exp) d->autoPickToTower = false;
}

void TowerShop::onLvup() {
    // The base level-up goes first, so the distance pass at the end measures with the radius as it
    // stands after the level-up.
    EntityTower::onLvup();
    mgrSkill::randomShopSkills();
    mgrRole::randomZhaoMuRole();
    updateAllDistance();
}

// ---- custom ----

void TowerCustom::enterDead(const std::any& data) {
    EntityTower::enterDead(data);
    deadTime = 0.5f;
}

void TowerCustom::updateDead(float dt) {
    deadTime -= dt;
    if (deadTime > 0) return;
    // Pushes the countdown far away so that further updates of the dead state don't ask for the
    // removal again.
    deadTime = 1e9f;
    if (GameManager* gm = GameManager::Inst) gm->removeTower(this);
}

// ---- plane ----

plat::Vec2 TowerFeiJi::home() const {
    EntityBase* p = parent();
    return p ? p->position() : bornPosition();
}

// The point under the plane where its target should be. flyToTarget stores the hover offset
// negated, so on arrival this falls on the monster's position at the time the flight was planned.
plat::Vec2 TowerFeiJi::attackPoint() const {
    return position() + plat::Vec2{findMonOffset.x, findMonOffset.y};
}

void TowerFeiJi::setSorting(int order) {
    SpriteSheetPlayer* p = animPlayer.get();
    if (plat::SpriteRenderer* r = p ? p->render.get() : nullptr) r->sortingOrder = order;
}

void TowerFeiJi::enterNormal(const std::any& data) {
    EntityTower::enterNormal(data);
    subState = PlaneState::MoveToOrigin;
    target = nullptr;
}

void TowerFeiJi::flyTo(plat::Vec2 p) {
    plat::SceneObject* v = view();
    if (!v) return;
    plat::Transform& t = v->transform();
    // A move still running would go on writing the same transform and fight the new one.
    plat::tw::killTweens(t);
    const float d = plat::Vec2::distance(position(), p);
    // Five units a second, capped at two seconds: 4 units take 0.8 s, and anything from 10 units
    // up takes 2 s and so flies faster.
    plat::tw::move(t, {p.x, p.y, t.position().z}, std::min(d / 5.0f, 2.0f))->setEase(plat::tw::Ease::InOutSine);
}

// Hovers on the near side of the target and above it. For a plane at x 0 and a monster at (5, 0)
// the offset is (-1, 1.5): it flies to (4, 1.5), and findMonOffset (1, -1.5) leads back to (5, 0).
void TowerFeiJi::flyToTarget(EntityRole& t) {
    const plat::Vec2 tp = t.position();
    const bool right = tp.x > position().x;
    const plat::Vec3 off = right ? offsetLeft : offsetRight;
    findMonOffset = {-off.x, -off.y, -off.z};
    // The absolute value comes first so that the sign depends on the side alone; multiplying by -1
    // each time would flip the picture on every call.
    viewScale.x = std::abs(viewScale.x) * (right ? 1.0f : -1.0f);
    if (SpriteSheetPlayer* p = animPlayer.get()) {
        const float rs = roleData ? roleData->roleScale : 1.0f;
        p->object().transform().setLocalScale({viewScale.x * rs, viewScale.y * rs, 1});
    }
    flyTo(tp + plat::Vec2{off.x, off.y});
}

void TowerFeiJi::goHome() {
    // Back in MoveToOrigin the plane searches again at the next update, so it can turn to a new
    // monster while still on its way home.
    target = nullptr;
    flyTo(home());
    subState = PlaneState::MoveToOrigin;
}

// In MoveToOrigin it takes the first monster within effectRadius of home, from the end of the
// list, not the nearest. In MoveToTarget it looks once a second whether to turn back or follow,
// and picks a new target as soon as the old one is dead or gone.
void TowerFeiJi::updateNormal(float dt) {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    if (subState == PlaneState::MoveToOrigin) {
        setSorting(-1);
        const plat::Vec2 h = home();
        const std::vector<IBattleMonster*>& list = gm->monsterList.getList();
        for (size_t i = list.size(); i > 0; --i) {
            auto* m = list[i - 1] ? dynamic_cast<EntityRole*>(&list[i - 1]->entity()) : nullptr;
            if (!m || m->isDead || !m->bLoaded) continue;
            if (plat::Vec2::distance(h, m->position()) > effectRadius) continue;
            target = m;
            flyToTarget(*m);
            subState = PlaneState::MoveToTarget;
            leftCheckTime = check_dis_time;
            setSorting(1);
            break;
        }
        return;
    }
    EntityRole* t = target.inst();
    if (t && !t->isDead) {
        leftCheckTime -= dt;
        if (leftCheckTime > 0) return;
        leftCheckTime = check_dis_time;
        // The leash is measured from home, not from the target, and comes first: past 8 units the
        // plane gives up even a living target. Within it, a drift of up to 0.3 is tolerated before
        // a new flight starts.
        if (plat::Vec2::distance(position(), home()) > 8)
            goHome();
        else if (plat::Vec2::distance(t->position(), attackPoint()) > 0.3f)
            flyToTarget(*t);
        return;
    }
    // With the target lost, one other monster within 1 unit of the attack point is enough to stay
    // out; otherwise the plane goes home.
    std::vector<IBattleMonster*> near;
    gm->findNearestMonster(attackPoint(), 1, 1, near, static_cast<const MonsterSet*>(nullptr));
    EntityRole* next = near.empty() ? nullptr : dynamic_cast<EntityRole*>(&near.front()->entity());
    if (next) {
        target = next;
        flyToTarget(*next);
    } else {
        goHome();
    }
}

// Ignores the radius asked for and searches 0.5 around the attack point, so weapons find only what
// the plane hovers over and nothing during most of an approach.
void TowerFeiJi::findNearestEnemy(float, int count, std::vector<EntityRole*>& list) {
    list.clear();
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    std::vector<IBattleMonster*> found;
    gm->findNearestMonster(attackPoint(), 0.5f, count, found, static_cast<const MonsterSet*>(nullptr));
    for (IBattleMonster* m : found)
        if (EntityRole* r = m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr) list.push_back(r);
}

// ---- boat ----

void TowerBoat::onHero() {
    Hero* h = battleHero();
    if (!h) return;
    if (plat::SceneObject* hv = h->viewObject.get()) hv->setActive(false);
    h->onHurt = [this](float d) {
        // A dead boat takes no more damage and returns false; otherwise the hit is passed on and
        // true is returned.
        if (isDead) return false;
        hurt(d, 0);
        return true;
    };
    h->onWaterStateChange = [this](bool inWater) {
        if (!inWater) offHero();
    };
    if (SpeedValueId::Boat >= 0) h->moveSpeed.set(SpeedValueId::Boat, 0.2f);
    bOnHero = true;
}

// Undoes onHero step by step. It is reached from the water callback, leaveNormal, enterDead and
// dispose, and bOnHero lets only the first of them act, so callbacks set by someone else later are
// left alone.
void TowerBoat::offHero() {
    Hero* h = battleHero();
    if (!h || !bOnHero) return;
    // A boat that outlives the ride gets fullHp(1); a dead one must not be filled up again.
    if (!isDead) fullHp(1);
    if (plat::SceneObject* hv = h->viewObject.get()) hv->setActive(true);
    h->onHurt = nullptr;
    h->onWaterStateChange = nullptr;
    if (SpeedValueId::Boat >= 0) h->moveSpeed.set(SpeedValueId::Boat, 0);
    bOnHero = false;
}

void TowerBoat::dispose() {
    // Comes before the base dispose, while the boat is still whole, so the hero is visible again
    // and holds no callback into it.
    offHero();
    EntityTower::dispose();
}

void TowerBoat::enterNormal(const std::any& data) {
    EntityTower::enterNormal(data);
    // A hero already in the water boards at once, without waiting for a change of his water state.
    if (Hero* h = battleHero(); h && h->inWater) onHero();
}

void TowerBoat::leaveNormal() {
    offHero();
}

void TowerBoat::updateNormal(float dt) {
    plat::SceneObject* v = view();
    if (!v) return;
    Hero* h = battleHero();
    if (bOnHero && h) {
        setPosition(h->position());
        // Moving straight up or down leaves the facing as it was.
        if (h->mover && h->mover->direction.x != 0) {
            viewScale.x = std::abs(viewScale.x) * (h->mover->direction.x > 0 ? 1.0f : -1.0f);
            if (SpriteSheetPlayer* p = animPlayer.get()) {
                const float rs = roleData ? roleData->roleScale : 1.0f;
                p->object().transform().setLocalScale({viewScale.x * rs, viewScale.y * rs, 1});
            }
        }
        return;
    }
    plat::Transform& t = v->transform();
    const plat::Vec3 lp = t.localPosition();
    const plat::Vec2 cur{lp.x, lp.y};
    const float d = cur.magnitude();
    // Snaps to the parent's origin when close, which also keeps the division by d below away from
    // zero.
    if (d <= 0.1f) {
        t.setLocalPosition({0, 0, lp.z});
        return;
    }
    // Drifts home at 2 units a second without overshooting: at local (3, 4) d is 5, and with dt
    // 0.1 the factor is 0.04, a step of (0.12, 0.16).
    const plat::Vec2 step = cur * (std::min(2.0f * dt, d) / d);
    t.setLocalPosition({lp.x - step.x, lp.y - step.y, lp.z});
}

void TowerBoat::enterDead(const std::any& data) {
    EntityTower::enterDead(data);
    // The hero is off at once; the boat leaves after the building pass.
    offHero();
    if (GameManager* gm = GameManager::Inst) gm->removeTower(this);
}
