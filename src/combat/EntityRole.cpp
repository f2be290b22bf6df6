/*
 * Carries a fighting entity through its pooled life: hit points, weapons, skills, running effects
 * and the rule for a hit. A bullet calls attack on its attacker, which draws kill and critical,
 * lowers the target's hit points through hurt, credits the shooter and then starts the effect of
 * the damage type and the push. Update ticks weapons, effects and the colour feedback. init sets
 * up the data, OnEntityLoaded adds what needs the view, and weapons or one-shot skills that leave
 * a role are parked in a shared list until tear-down, since pointers to them may still be in use.
 */
#include "combat/EntityRole.h"

#include <algorithm>
#include <cmath>

#include "battle/DataRole.h"
#include "battle/EntityCycle.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "combat/Movers.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "progression/mgrSkill.h"

const plat::Color EntityRole::frozenColor{0, 0.52f, 0.82f, 1};
const plat::Color EntityRole::alpha0Color{1, 1, 1, 0};
const plat::Color EntityRole::critColor{1, 0.922f, 0.016f, 1};

namespace {

// Disposed entities and spent one-shot skills, kept until the director's tear-down.
struct Retired {
    std::vector<EntityBase*> entities;
    std::vector<std::unique_ptr<EntitySkill>> skills;
};
Retired& retired() {
    static Retired r;
    return r;
}

// The comma expression registers the hook while statics are set up and yields true; the flag
// exists just to make that happen.
[[maybe_unused]] const bool kRetiredHooked =
    (plat::Engine::addResetHook([] { EntityRole::releaseRetired(); }), true);

// The tower-defence wave index of the day/night spawner, clamped to a list of `size` entries.
size_t waveIndex(size_t size) {
    int idx = 0;
    if (GameManager* gm = GameManager::Inst)
        if (gm->monCreaterDayNight) idx = gm->monCreaterDayNight->curWaveIdx();
    // Waves past the end use the last entry: wave index 7 with 5 entries gives 4. The list must
    // not be empty, or the upper bound would be -1; both callers test that first.
    idx = std::clamp(idx, 0, static_cast<int>(size) - 1);
    return static_cast<size_t>(idx);
}

plat::SpriteRenderer* rendererOf(SpriteSheetPlayer* p) {
    return p ? p->render.get() : nullptr;
}

// Scratch list of the nearest search.
std::vector<IBattleMonster*>& nearScratch() {
    static std::vector<IBattleMonster*> list;
    return list;
}

} // namespace

EntityRole::EntityRole() = default;

EntityRole::~EntityRole() {
    // A role freed from its pool without a dispose still owns its weapons.
    for (EntityWeapon* w : weaponList)
        if (w) retire(w);
}

void EntityRole::init() {
    EntityShooter::init();
    roleDb = db::get_role_db(poolKey);
    type = roleDb ? static_cast<RoleType>(roleDb->type) : RoleType::Enemy;
    moveSpeed.clear();
    moveSpeed.setBaseValue(roleDb ? roleDb->speed : 0.0f);
    moveSpeed.mul(GameManager::moveSpeedAdd);
    roleData = std::make_unique<DataRole>();
    roleData->maxHp = roleDb ? static_cast<float>(roleDb->hp) : 0.0f;
    // A role attacks on its own account; its weapons are given the same pointer in addWeapon.
    attacker = this;
    isChuanCiShield = roleDb && roleDb->bChuanCiShield;
    // Needs the role data made above, since fullHp returns early without it.
    fullHp(1);
    resetAtk();
    if (roleDb && !roleDb->skillId.empty()) addSkill(roleDb->skillId);
    LoadView(roleDb ? roleDb->prefab : std::string());
}

void EntityRole::reuse() {
    EntityShooter::reuse();
    // Cleared first, so that changes from the last life and the moveSpeedAdd factor do not pile up
    // from one reuse to the next.
    moveSpeed.clear();
    moveSpeed.setBaseValue(roleDb ? roleDb->speed : 0.0f);
    moveSpeed.mul(GameManager::moveSpeedAdd);
    // Worked out again because the wave, the level and the hit point factor may have changed since
    // the last life.
    fullHp(1);
    resetAtk();
}

void EntityRole::unuse() {
    stopBuffs();
    lastAttackBuildingTime = 0;
    // Undoes any change of mass made during the life, using the value read when the view loaded.
    if (plat::Body2D* rb = rigidBody.get()) rb->setMass(originMass);
    // Must be tested before leftHurtTime is cleared below: a flash cut short by the removal would
    // otherwise leave its tint on the reused sprite.
    if (leftHurtTime > 0)
        if (plat::SpriteRenderer* r = rendererOf(animPlayer.get())) r->color = originColor;
    // Queued bullets of the weapons go with the role: a reused role starts without them.
    for (EntityWeapon* w : weaponList) {
        if (!w) continue;
        w->bulletList.clear();
    }
    EntityShooter::unuse();
    leftHurtTime = 0;
}

void EntityRole::dispose() {
    roleData.reset();
    for (EntityWeapon* w : weaponList)
        if (w) retire(w);
    // The retired list owns these weapons now; emptied here, so the destructor does not retire
    // them a second time.
    weaponList.clear();
    shotPoint = nullptr;
    spriteHudun.reset();
    EntityShooter::dispose();
}

// Fills in everything that depends on the view. Weapons added while it was still loading are hung
// on the role here; addWeapon does that itself once there is a view.
void EntityRole::OnEntityLoaded() {
    plat::SceneObject* v = view();
    if (!v) return;
    if (auto* rb = v->getComponent<plat::Body2D>()) {
        rigidBody = rb->refAs<plat::Body2D>();
        originMass = rb->mass();
    }
    if (auto* col = v->getComponentInChildren<plat::Collider2D>(true)) {
        collider2d = col->refAs<plat::Collider2D>();
        // Only a circle supplies a radius; with any other shape the earlier value stays.
        if (auto* circle = dynamic_cast<plat::CircleCollider*>(col)) _colliderRadius = circle->radius();
    }
    for (EntityWeapon* w : weaponList) {
        if (!w) continue;
        w->setParent(this);
        w->attacker = this;
    }
    if (plat::SceneObject* h = v->findDescendant("hudun")) {
        if (auto* r = h->getComponent<plat::SpriteRenderer>()) {
            spriteHudun = r->refAs<plat::SpriteRenderer>();
            r->color = alpha0Color;
        }
    }
    plat::SceneObject* sp = v->findDescendant("shotPoint");
    // A view without such a child shoots from its own origin.
    shotPoint = sp ? &sp->transform() : &v->transform();

    using cnf = db::game_cnf;
    // The last argument is never read; its type tells the lambda which effect class to build. A
    // slot already filled is kept, so a second load makes no second effect. bit is the effect's
    // place in runningBuffs, and offset is added to the role's draw order when it ticks.
    auto make = [this, v]<class T>(std::unique_ptr<EntityBuff>& slot, const char* child, int count,
                                   float delta, int bit, int offset, T*) {
        if (slot) return;
        plat::SceneObject* shown = child ? v->findDescendant(child) : nullptr;
        slot = std::make_unique<T>(shown, this);
        if (child && !shown) slot->lazyViewName = child;
        slot->set(count, delta);
        slot->runningBit = bit;
        slot->orderOffset = offset;
    };
    make(fireBuff, "Fire", cnf::fire_buff_count, cnf::fire_buff_delta_time, 0, 1,
         static_cast<EntityBuffFire*>(nullptr));
    make(eleBuff, "Ele", cnf::ele_buff_count, cnf::ele_buff_delta_time, 1, 2,
         static_cast<EntityBuffEle*>(nullptr));
    make(coldBuff, "Cold", cnf::cold_buff_count, cnf::cold_buff_delta_time, 2, 0,
         static_cast<EntityBuffCold*>(nullptr));
    make(frozenBuff, nullptr, cnf::frozen_buff_count, cnf::frozen_buff_delta_time, 3, 0,
         static_cast<EntityBuffFrozen*>(nullptr));
    make(smallBuff, nullptr, 1, 100000.0f, 4, 0, static_cast<EntityBuffSmall*>(nullptr));
}

void EntityRole::Update(float dt) {
    EntityShooter::Update(dt);
    // The index and the fresh size test keep the walk valid if a weapon's update adds another
    // weapon and the vector moves.
    for (size_t i = 0; i < weaponList.size(); ++i)
        if (EntityWeapon* w = weaponList[i]) w->Update(dt);
    // Most roles run no buff: the hook is not called for them (it would do nothing).
    if (!isDead && runningBuffs != 0) updateBuff(dt);
    updateHurt(dt);
    updateHuJiaEffect(dt);
}

// ---- hit points ----

void EntityRole::setCurHp(float value) {
    // Healing cannot go past the maximum nor damage below zero, and without role data the value is
    // held at 0.
    const float maxHp = roleData ? roleData->maxHp : 0.0f;
    _curHp = std::clamp(value, 0.0f, std::max(0.0f, maxHp));
}

float EntityRole::leftHpPercent() const {
    const float maxHp = roleData ? roleData->maxHp : 0.0f;
    if (maxHp == 0.0f) return 0;
    return curHp() / maxHp;
}

void EntityRole::fullHp(float hpPercent) {
    if (!roleData) return;
    // Only enemies get their maximum from here: first the wave list in tower defence, then the
    // rate times the current level, then the plain hp. With a factor of 1.5, a rate of 20 and
    // level 4 the maximum is 120, and an hpPercent of 0.5 leaves 60.
    if (type == RoleType::Enemy && roleDb) {
        const db_d::role_db& row = *roleDb;
        if (GameManager::isTaFangMode && !row.hpList.empty())
            roleData->maxHp =
                GameManager::monHpAdd * static_cast<float>(row.hpList[waveIndex(row.hpList.size())]);
        else if (row.hpRateWithHero > 0)
            roleData->maxHp =
                GameManager::monHpAdd * row.hpRateWithHero * static_cast<float>(GameManager::curExpLevel);
        else
            roleData->maxHp = GameManager::monHpAdd * static_cast<float>(row.hp);
    }
    setCurHp(roleData->maxHp * hpPercent);
}

void EntityRole::resetAtk() {
    if (!roleDb) return;
    if (GameManager::isTaFangMode && !roleDb->atkList.empty())
        atk = roleDb->atkList[waveIndex(roleDb->atkList.size())];
    else
        atk = roleDb->atk;
}

float EntityRole::hurt(float totalDamage, int32_t damageTag) {
    float damage = totalDamage;
    // With this shield a hit costs exactly 1 unless its tag has the ChuanCi bit: 250 becomes 1,
    // and so does 0.4.
    if (isChuanCiShield && (damageTag & DamageTag::ChuanCi) == 0) damage = 1;
    setCurHp(curHp() - damage);
    if (curHp() <= 0) dead();
    // The whole damage is returned even if fewer points were left: 30 on a role with 10 returns
    // 30, and attack uses that for the total and the healing.
    return damage;
}

void EntityRole::dead() {
    isDead = true;
}

void EntityRole::revive(float hpPercent) {
    isDead = false;
    fullHp(hpPercent);
}

// ---- the hit rule ----

BulletAttackBefore EntityRole::onHurtBefore(EntityBullet*) {
    // The plain role accepts every hit; the other two answers are handled in
    // EntityBullet::attackRole.
    return BulletAttackBefore::Success;
}

bool EntityRole::draw(float rate) {
    return Tools::randomEnable(rate);
}

void EntityRole::attack(EntityRole* target, EntityBullet* bullet) {
    if (!target || !bullet) return;
    EntityShooter* shooter = bullet->shooter;
    // An outright kill bypasses hurt and everything after it: no number, no damage total, no
    // healing, no effect.
    if (target->roleDb && target->roleDb->bKill && roleData && draw(roleData->killRate)) {
        target->dead();
        return;
    }
    if (!shooter) {
        plat::Log::error("EntityRole.attack: bullet [{}] has no shooter", bullet->bulletId);
        return;
    }
    float damage = shooter->getBulletDamage(bullet->bulletId);
    const bool crit = roleData && draw(roleData->critRate);
    if (crit) damage *= roleData->critDamage;
    // dealt is what the target reports, not what was sent. A critical of 40 times 2 sends 80, but
    // a shielded target may report 1, and then the number shown, the healing and the burn all work
    // from 1.
    const float dealt = target->hurt(damage, shooter->damageTag);
    target->addHurtNum(crit, dealt);
    if (target->isChuanCiShield) target->addHuJiaEffect(bullet->position() - target->position());
    shooter->totalDamage += dealt;
    if (shooter->healFromAttackRate > 0) heal(dealt * shooter->healFromAttackRate);
    // Comes on top of the healing by rate: 80 dealt at a rate of 0.05 heals 4, and a kill adds
    // healWhenKill.
    if (target->isDead && shooter->healWhenKill > 0) heal(shooter->healWhenKill);

    using cnf = db::game_cnf;
    // The shooter's template decides the effect, not the bullet's own data; without a template the
    // type counts as 1.
    const int damageType = shooter->bulletTemplateData ? shooter->bulletTemplateData->damageType : 1;
    switch (static_cast<SkillStruct::DamageType>(damageType)) {
    case SkillStruct::DamageType::电流:
        if (draw(cnf::ele_buff_rate) && target->eleBuff) target->eleBuff->start();
        break;
    case SkillStruct::DamageType::寒冷:
        if (target->coldBuff) target->coldBuff->start();
        break;
    case SkillStruct::DamageType::火焰:
        // Set before the start, so the burn works from this hit. A later hit replaces the value
        // even when it is weaker.
        target->fireAtk = dealt * cnf::fire_buff_damage_rate;
        if (target->fireBuff) target->fireBuff->start();
        break;
    case SkillStruct::DamageType::冻结:
        if (draw(shooter->bulletTemplateData->frozenRate) && target->frozenBuff) target->frozenBuff->start();
        break;
    default:
        break;
    }

    const float force = bullet->bulletData.repelForce;
    if (force > 0 && !(target->roleDb && target->roleDb->bImmunity)) {
        // The push runs from the attacker to the target, whichever way the bullet was flying.
        const plat::Vec2 dir = (target->position() - position()).normalized();
        target->addRepel(dir * force, true);
    }
}

void EntityRole::addRepel(plat::Vec2 dir, bool bAnti) {
    // A frozen role is not pushed at all. Otherwise a new push replaces the one before instead of
    // adding to it.
    if (frozenBuff && frozenBuff->isStart) return;
    // The row's anti scales the push: 1 keeps it whole and 0 cancels it.
    if (bAnti) dir *= roleDb ? roleDb->anti : 1.0f;
    if (mover) mover->repelDirection = dir;
}

// ---- hit feedback ----

void EntityRole::addHurtNum(bool bCrit, float damage) {
    if (!GameManager::bDamageNumber()) return;
    // Halves go to the even neighbour under the default rounding mode, so 2.5 shows as 2 and 3.5
    // as 4.
    const long long shown = std::llrint(static_cast<double>(std::nearbyint(damage)));
    Seams::battle.CustomDamageNum_playItem(std::to_string(shown), positionV3(),
                                           bCrit ? critColor : plat::Color::white());
}

void EntityRole::addHurtEffect() {
    if (!GameManager::bEffect()) return;
    plat::SpriteRenderer* r = rendererOf(animPlayer.get());
    // A flash with more than 0.1 left is not restarted, so a stream of hits does not hold the
    // sprite at full white.
    if (!r || leftHurtTime > 0.1f) return;
    leftHurtTime = TOTAL_HURT_TIME;
    r->color = plat::Color::white();
}

void EntityRole::updateHurt(float dt) {
    if (leftHurtTime <= 0) return;
    leftHurtTime -= dt;
    if (!bLoaded) return;
    plat::SpriteRenderer* r = rendererOf(animPlayer.get());
    if (!r) return;
    // The flash fades to the frozen tint while the role is frozen, or it would wipe that tint out.
    const plat::Color base = frozenBuff && frozenBuff->isStart ? frozenColor : originColor;
    r->color = plat::Color::lerp(base, plat::Color::white(), leftHurtTime / TOTAL_HURT_TIME);
}

void EntityRole::addHuJiaEffect(plat::Vec2 dir) {
    leftHuJiaTime = TOTAL_HU_JIA_TIME;
    // attack passes the vector from the role to the bullet, so the shield sprite turns to the side
    // that was hit.
    if (plat::SpriteRenderer* r = spriteHudun.get()) r->object().transform().setRight({dir.x, dir.y, 0});
}

void EntityRole::updateHuJiaEffect(float dt) {
    if (leftHuJiaTime <= 0) return;
    plat::SpriteRenderer* r = spriteHudun.get();
    if (!r) return;
    // Counted down only after the sprite was found, so the effect is not used up while the view is
    // missing.
    leftHuJiaTime -= dt;
    r->color = plat::Color::lerp(alpha0Color, plat::Color::white(), leftHuJiaTime / TOTAL_HU_JIA_TIME);
}

// ---- effects ----

int EntityRole::getRenderOrder() const {
    plat::SpriteRenderer* r = rendererOf(animPlayer.get());
    return r ? r->drawOrder() : 0;
}

void EntityRole::updateBuff(float dt) {
    if (isDead || runningBuffs == 0) return;
    const int r = getRenderOrder();
    // The bits are tested inside the loop, so an effect stopped by an earlier tick is skipped and
    // a later one it started still runs in this frame. A runningBuffs of 5 has bits 0 and 2 set
    // and ticks fire and cold.
    EntityBuff* const buffs[] = {fireBuff.get(), eleBuff.get(), coldBuff.get(), frozenBuff.get(),
                                 smallBuff.get()};
    // Burning, electric, cold, frozen, shrink; a tick may stop or start another.
    for (EntityBuff* b : buffs)
        if (b && b->runningBit >= 0 && (runningBuffs & (1 << b->runningBit)))
            b->updateTick(dt, r + b->orderOffset);
}

void EntityRole::stopBuffs() {
    for (auto* b : {fireBuff.get(), eleBuff.get(), coldBuff.get(), frozenBuff.get(), smallBuff.get()})
        if (b) b->stop();
}

// ---- weapons and skills ----

EntityWeapon* EntityRole::addWeapon(const std::string& weaponId) {
    const db_d::weapon_db* row = db::get_weapon_db(weaponId);
    if (!row) {
        plat::Log::error("EntityRole.addWeapon: no weapon row [{}], nothing added", weaponId);
        return nullptr;
    }
    EntityWeapon* w = EntityWeapon::create(row->classId, weaponId);
    if (!w) return nullptr;
    weaponList.push_back(w);
    if (view()) w->setParent(this);
    w->attacker = this;
    // Skills already held may act on the new weapon. The weapon's own skill is added after this
    // loop, so it does not get this call.
    for (size_t i = 0; i < skillList.size(); ++i)
        if (EntitySkill* s = skillList[i].get()) s->onWeaponAdd(w);
    if (!row->skillId.empty()) addSkill(row->skillId);
    return w;
}

void EntityRole::removeWeapon(const std::string& weaponId) {
    for (auto it = weaponList.begin(); it != weaponList.end(); ++it) {
        EntityWeapon* w = *it;
        if (!w || w->getId() != weaponId) continue;
        weaponList.erase(it);
        retire(w);
        return;
    }
}

void EntityRole::updateWeaponDamage() {
    for (EntityWeapon* w : weaponList)
        if (w) w->updateAllBulletDamage();
}

EntitySkill* EntityRole::addSkill(const std::string& skillId) {
    const SkillStruct::sSkill* data = mgrSkill::getSkill(skillId);
    if (!data) return nullptr;
    auto owned = std::make_unique<EntitySkill>(skillId, data);
    EntitySkill* skill = owned.get();
    skillList.push_back(std::move(owned));
    // The skill is already in the list while it takes effect, so getSkillLevel counts it. The call
    // may change the list, so the entry is searched for again below instead of trusting its old
    // place.
    if (skill->onSkillAddToRole(this)) {
        // A skill that acts once leaves the list; the caller may still read it.
        for (auto it = skillList.begin(); it != skillList.end(); ++it) {
            if (it->get() != skill) continue;
            retired().skills.push_back(std::move(*it));
            skillList.erase(it);
            break;
        }
    }
    return skill;
}

// The level is the number of held skills of the group, so three entries mean level 3; a one-shot
// skill that has left the list no longer counts.
int EntityRole::getSkillLevel(int group) const {
    int n = 0;
    for (const auto& s : skillList)
        if (s && s->skillData && s->skillData->group == group) ++n;
    return n;
}

bool EntityRole::containsSkill(const std::string& skillId) const {
    for (const auto& s : skillList)
        if (s && s->skillId == skillId) return true;
    return false;
}

plat::Transform* EntityRole::getShotPoint() {
    return shotPoint;
}

// Searches around the shot point, not the role's centre. Monsters that are not roles are dropped
// after the search, so the list may hold fewer than count.
void EntityRole::findNearestEnemy(float radius, int count, std::vector<EntityRole*>& list) {
    list.clear();
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    std::vector<IBattleMonster*>& found = nearScratch();
    gm->findNearestMonster(shotPointPosition(), radius, count, found,
                           static_cast<const MonsterSet*>(nullptr));
    for (IBattleMonster* m : found)
        if (EntityRole* r = m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr) list.push_back(r);
    found.clear();
}

// ---- retired entities ----

void EntityRole::retire(EntityBase* entity) {
    if (!entity) return;
    auto& list = retired().entities;
    // Listed twice, an entity would be deleted twice at the release.
    if (entity->isDisposed && std::find(list.begin(), list.end(), entity) != list.end()) return;
    if (!entity->isDisposed) entity->dispose();
    // Without a battle nothing can reach it any more (a pool emptied after the battle).
    if (!GameManager::Inst) {
        GameManager::allWeapon.erase(entity);
        delete entity;
        return;
    }
    list.push_back(entity);
}

void EntityRole::releaseRetired() {
    Retired& r = retired();
    // Moved out first, because deleting a role retires the weapons it still owns, and that may add
    // to the list during the walk.
    std::vector<EntityBase*> entities = std::move(r.entities);
    r.entities.clear();
    for (EntityBase* e : entities) {
        // Taken out before the delete, so allWeapon is not left with a dangling pointer.
        GameManager::allWeapon.erase(e);
        delete e;
    }
    r.skills.clear();
}
