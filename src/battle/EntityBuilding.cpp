/*
 * A building runs on two states, Normal and Dead, and takes its hit points, animations, radius and
 * skill from the upgrade row that resetUp picks for its level. That data can be ready before the
 * view is, so OnEntityLoaded applies it again to the bar, the range shadow and the sign. Collision
 * callbacks fill attackerMap, and Update turns those contacts into timed hits through hurt. Death
 * empties the map and leaves a ruin, which revive brings back with full hit points.
 */
#include "battle/EntityBuilding.h"

#include <algorithm>
#include <cmath>

#include "battle/BehaviourScript.h"
#include "battle/DataRole.h"
#include "battle/EntitySkill.h"
#include "battle/EntityTower.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityWeapon.h"
#include "combat/Movers.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "platform/tween/Shortcuts.h"
#include "progression/mGoal.h"
#include "progression/mgrAlert.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"

EntityBuilding::EntityBuilding() = default;
EntityBuilding::~EntityBuilding() = default;

void EntityBuilding::init() {
    // The handlers must be in place before setNextState below, because the machine switches at
    // once and runs enterNormal inside that call.
    fsm.registerState(
        BuildingState::Normal, [this](const std::any& d) { enterNormal(d); },
        [this](float dt) { updateNormal(dt); }, [this] { leaveNormal(); });
    fsm.registerState(
        BuildingState::Dead, [this](const std::any& d) { enterDead(d); }, [this](float dt) { updateDead(dt); });
    if (!shooterData) shooterData = std::make_unique<DataShooter>();
    EntityRole::init();
    // A repeated init may still find the earlier mover; it goes back to its pool before another is
    // taken.
    if (mover) MoveBase::recycle(std::move(mover));
    mover = MoveBase::take<MoveNone>();
    if (mover) mover->reset(this, &moveSpeed);
    resetUp();
    updatelvupSign(GameManager::isFreeTime());
    fsm.setNextState(BuildingState::Normal);
}

void EntityBuilding::unuse() {
    EntityRole::unuse();
    attackerMap.clear();
}

// The tweens are killed while the handles still lead to the objects, before EntityRole::dispose;
// the sign's bobbing loops without end and would not finish by itself.
void EntityBuilding::dispose() {
    if (plat::SceneObject* s = lvupGo.get()) plat::tw::killTweens(s->transform());
    if (plat::SceneObject* v = view()) plat::tw::killTweens(v->transform());
    attackerMap.clear();
    if (mover) MoveBase::recycle(std::move(mover));
    EntityRole::dispose();
}

void EntityBuilding::OnEntityLoadFailed(const std::string& path, const std::string& why) {
    plat::Log::error("EntityBuilding: role_db [{}] view template [{}] {}, the building leaves the list", poolKey,
                     path, why);
    _loadFailed = true;
}

void EntityBuilding::OnEntityLoaded() {
    EntityRole::OnEntityLoaded();
    initCol();
    plat::SceneObject* v = view();
    if (!v) return;
    if (plat::SceneObject* bar = v->findDescendant("bar")) {
        if (auto* r = bar->getComponent<plat::SpriteRenderer>()) {
            hpBar = r->refAs<plat::SpriteRenderer>();
            r->drawMode = plat::SpriteDrawMode::Sliced;
            // The full width, from which setCurHp works out the shortened bar.
            originBarWidth = r->size.x;
            originBarHeight = r->size.y;
        }
    }
    if (plat::SceneObject* s = v->findDescendant("shadow")) shadowGo = s->ref();
    if (plat::SceneObject* l = v->findDescendant("lvup")) {
        lvupGo = l->ref();
        plat::Transform& t = l->transform();
        _lvupOrigin = t.localPosition();
        plat::tw::localMoveY(t, _lvupOrigin.y + 0.1f, 1.0f)->setLoops(-1, plat::tw::LoopType::Yoyo);
    }
    // The bar and the shadow as they stand now.
    setCurHp(curHp());
    if (plat::SceneObject* s = shadowGo.get())
        s->transform().setLocalScale({2 * effectRadius, 2 * effectRadius, 1});
    updatelvupSign(GameManager::isFreeTime());
}

void EntityBuilding::initCol() {
    plat::SceneObject* v = view();
    if (!v) return;
    for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true)) {
        plat::SceneObject& o = c->object();
        // An object with two colliders comes up twice in this loop; the check keeps it from
        // getting a second relay that would report the same contact again.
        if (o.getComponent<BehaviourCollision>()) continue;
        auto* relay = o.addComponent<BehaviourCollision>();
        relay->setCollisionCallback([this](const plat::Collision& col) { onAttackerEnter(col); },
                                    [this](const plat::Collision& col) { onAttackerExit(col); });
    }
}

// ---- contact attack ----

void EntityBuilding::onAttackerEnter(const plat::Collision& c) {
    if (isDead || !c.otherObject) return;
    auto* script = c.otherObject->getComponent<BehaviourScript>();
    EntityRole* role = script ? EntityRole::of(script->entity()) : nullptr;
    if (!role || role->type != RoleType::Enemy) return;
    // The key is the object's handle id, which onAttackerExit computes the same way, so a repeated
    // enter changes nothing and the exit finds its entry.
    const uint64_t key = c.otherObject->ref().id();
    if (attackerMap.count(key)) return;
    attackerMap.emplace(key, ReuseInst<EntityRole>(role));
}

void EntityBuilding::onAttackerExit(const plat::Collision& c) {
    if (!c.otherObject) return;
    attackerMap.erase(c.otherObject->ref().id());
}

void EntityBuilding::updateContactAttack() {
    if (attackerMap.empty()) return;
    const float t = GameManager::gameTime;
    _attackScratch.clear();
    // The keys are copied because hurt can end in enterDead, which clears attackerMap in mid-loop
    // and would invalidate an iterator over it. For the same reason each key is looked up again.
    for (const auto& e : attackerMap)
        _attackScratch.push_back(e.first);
    for (uint64_t key : _attackScratch) {
        if (isDead) break;
        auto it = attackerMap.find(key);
        if (it == attackerMap.end()) continue;
        EntityRole* a = it->second.inst();
        if (!a || a->isDead) {
            attackerMap.erase(it);
            continue;
        }
        if (t < a->lastAttackBuildingTime) continue;
        // Holds the time of the next permitted hit, not of the last one: a hit at 10.0 with
        // shotDelta 0.5 stores 10.5. It lives on the monster, so one that touches two buildings
        // has a single timer for both.
        a->lastAttackBuildingTime = t + (a->shooterData ? a->shooterData->shotDelta : 0.0f);
        hurt(a->atk, 0);
    }
}

void EntityBuilding::Update(float dt) {
    if (_loadFailed) return;
    EntityRole::Update(dt);
    if (bUpdateOrder && bLoaded) setSortingOnce();
    updateContactAttack();
}

// Buildings stand still: their drawing order by height is set once, the bar and the sign above it.
// A building standing on another (the wall's slots and towers) draws above its host, ordered among
// its siblings by their height on the host; by world height alone the upper ones would sit under it.
void EntityBuilding::setSortingOnce() {
    bUpdateOrder = false;
    plat::SceneObject* v = view();
    SpriteSheetPlayer* p = animPlayer.get();
    plat::SpriteRenderer* r = p ? p->render.get() : nullptr;
    if (!v || !r) return;
    const float y = v->transform().position().y;
    // Height 2.5 gives -250 and height 1 gives -100, so the lower building is drawn in front.
    auto base = static_cast<int32_t>(std::nearbyint(y * -100.0f));
    int32_t shadow = base - 1;
    const EntityBase* host = parent();
    if (const plat::SceneObject* hv = host ? host->view() : nullptr) {
        const float hy = hv->transform().position().y;
        const auto hostBase = static_cast<int32_t>(std::nearbyint(hy * -100.0f));
        // With the host at height 1 and this building at 1.5, the host has -100 and this one gets
        // -100 + 14 - 2 = -88; a sibling at 1.25 gets -87 and lies in front. At 3.5 units above
        // the host the 14 is used up and both orders meet.
        base = hostBase + kAboveHost + static_cast<int32_t>(std::nearbyint((y - hy) * -kHostSpread));
        // The range shadow stays on the ground, under the host.
        shadow = hostBase - 1;
    }
    r->sortingOrder = base;
    if (plat::SpriteRenderer* bar = hpBar.get()) bar->sortingOrder = base + 2;
    if (plat::SceneObject* s = lvupGo.get())
        if (auto* lr = s->getComponent<plat::SpriteRenderer>()) lr->sortingOrder = base + 3;
    if (plat::SceneObject* s = shadowGo.get())
        if (auto* sr = s->getComponent<plat::SpriteRenderer>()) sr->sortingOrder = shadow;
}

// ---- hit points ----

float EntityBuilding::barFraction() const {
    const float maxHp = roleData ? roleData->maxHp : 0.0f;
    // Written as a negation so that a NaN maxHp also gives 0.
    if (!(maxHp > 0)) return 0;
    return std::clamp(curHp() / maxHp, 0.0f, 1.0f);
}

void EntityBuilding::setCurHp(float value) {
    EntityRole::setCurHp(value);
    plat::SpriteRenderer* r = hpBar.get();
    if (!r) return;
    const float f = barFraction();
    // The left end stays put for a bar centred on its pivot: with a full width of 2 and f = 0.5
    // the width is 1 and the centre moves to -0.5, so it spans -1 to 0.
    r->size = {f * originBarWidth, originBarHeight};
    r->object().transform().setLocalPosition({-originBarWidth / 2 + f * originBarWidth / 2, 0, 0});
}

void EntityBuilding::fullHp(float hpPercent) {
    if (!roleData) return;
    const float base = curUpDb ? static_cast<float>(curUpDb->hp)
                               : (roleDb ? static_cast<float>(roleDb->hp) : 0.0f);
    // Set before setCurHp, which measures the bar against it. With mapHpValue 1.5 and a row hp of
    // 200 this is 300, and an hpPercent of 0.5, a fraction, then asks for 150.
    roleData->maxHp = mapHpValue * base;
    setCurHp(roleData->maxHp * hpPercent);
    playNormalAnim();
}

float EntityBuilding::hurt(float totalDamage, int32_t damageTag) {
    playNormalAnim();
    addHurtEffect();
    return EntityRole::hurt(totalDamage, damageTag);
}

void EntityBuilding::addHurtEffect() {
    // Hits can come in quick succession; at most one shake starts per kHurtShakeGap, and the wait
    // is counted even when there is no player to shake.
    if (leftHurtTime > 0) return;
    leftHurtTime = kHurtShakeGap;
    SpriteSheetPlayer* p = animPlayer.get();
    if (!p) return;
    plat::Transform& t = p->object().transform();
    plat::tw::killTweens(t, true);
    plat::tw::shakePosition(t, 0.15f, 0.05f, 10, 90, true);
}

void EntityBuilding::updateHurt(float dt) {
    leftHurtTime -= dt;
}

// isDead is set before the switch, so playNormalAnim already refuses and cannot replace the dead
// animation. A second call returns early and does not enter the state again.
void EntityBuilding::dead() {
    if (isDead) return;
    isDead = true;
    fsm.setNextState(BuildingState::Dead);
}

// isDead has to fall first, since playNormalAnim, reached from fullHp and enterNormal, does
// nothing while it is set. The argument is ignored: the building comes back with full hit points.
void EntityBuilding::revive(float) {
    isDead = false;
    fullHp(1);
    fsm.setNextState(BuildingState::Normal);
}

// ---- animation ----

void EntityBuilding::playAnim(const std::string& name, bool loop) {
    if (name.empty()) return;
    if (SpriteSheetPlayer* p = animPlayer.get()) p->play(name, loop);
}

void EntityBuilding::playNormalAnim() {
    if (isDead || !animPlayer.get()) return;
    const float maxHp = roleData ? roleData->maxHp : 0.0f;
    // The damaged look begins at exactly half: with maxHp 200 it shows at 100 but not at 101. A
    // row without damagedAnim keeps its normal animation.
    if (curUpDb && !curUpDb->damagedAnim.empty() && curHp() <= maxHp * 0.5f)
        playAnim(curUpDb->damagedAnim, false);
    else if (curUpDb)
        playAnim(curUpDb->normalAnim, true);
}

void EntityBuilding::setColliderEnabled(bool on) {
    if (plat::Collider2D* c = collider2d.get()) c->setEnabled(on);
}

// ---- states ----

void EntityBuilding::enterNormal(const std::any&) {
    playNormalAnim();
    setColliderEnabled(true);
}

void EntityBuilding::updateNormal(float) {}
void EntityBuilding::leaveNormal() {}

void EntityBuilding::enterDead(const std::any&) {
    // Contacts from before the collapse must not go on hitting after a revive.
    attackerMap.clear();
    if (curUpDb) playAnim(curUpDb->deadAnim, false);
    setColliderEnabled(false);
}

void EntityBuilding::updateDead(float) {}

// ---- levels ----

const db_d::building_up_db* EntityBuilding::upRow(int index) const {
    const auto* rows = db::get_building_up_db_map().get(poolKey);
    if (!rows || rows->empty()) return nullptr;
    // An index out of range gives the nearest row: with three rows, -1 gives row 0 and 5 gives row
    // 2. The empty check comes first because clamp needs an upper bound that is not below the
    // lower one.
    return rows->get(std::clamp(index, 0, rows->count() - 1));
}

int EntityBuilding::getMaxLevel() const {
    const auto* rows = db::get_building_up_db_map().get(poolKey);
    return rows ? rows->count() : 0;
}

int EntityBuilding::classId() const {
    return roleDb ? roleDb->classId : 0;
}

// Applies the row of the current level. Without a row, the skill, radius and shadow stay as they
// were.
void EntityBuilding::resetUp() {
    curUpDb = upRow(level - 1);
    if (!curUpDb) return;
    if (!curUpDb->skillId.empty()) addSkill(curUpDb->skillId);
    playNormalAnim();
    effectRadius = curUpDb->radius;
    // The scale is the diameter: radius 3 gives 6. During init the shadow may not be bound yet, so
    // OnEntityLoaded sets the same scale.
    if (plat::SceneObject* s = shadowGo.get())
        s->transform().setLocalScale({2 * effectRadius, 2 * effectRadius, 1});
}

// resetUp goes first so that fullHp fills up to the new row's hp. The level limit is checked in
// canLvupOrFix, not here.
void EntityBuilding::onLvup() {
    level += 1;
    resetUp();
    fullHp(1);
}

void EntityBuilding::onFreeTime(bool isFreeTime) {
    // A ruin is not healed for free, but its sign is still updated, since a repair may be
    // affordable.
    if (isFreeTime && !isDead) fullHp(1);
    updatelvupSign(isFreeTime);
}

void EntityBuilding::openLvup() {
    if (getMaxLevel() == 0) {
        mgrAlert::alertText(mgrLanguage::get("46"));
        return;
    }
    if (isDead)
        Seams::battle.Panel_jianzhuxiufu(this);
    else
        Seams::battle.Panel_jianzhushengji(this);
}

bool EntityBuilding::canLvupOrFix() const {
    GameManager* gm = GameManager::Inst;
    if (!gm) return false;
    if (isDead) return curUpDb && GameManager::curExp >= static_cast<float>(curUpDb->fixCost);
    if (isMaxLevel()) return false;
    const auto* rows = db::get_building_up_db_map().get(poolKey);
    // Row 0 belongs to level 1, so the index `level` is the row of the next level. The isMaxLevel
    // check above keeps it inside the list.
    return rows && gm->enoughLvup(rows->get(level), false);
}

void EntityBuilding::updatelvupSign(bool isFreeTime) {
    plat::SceneObject* sign = lvupGo.get();
    if (!sign) return;
    if (!isFreeTime) {
        sign->setActive(false);
        return;
    }
    GameManager* gm = GameManager::Inst;
    auto anyBuildable = [gm](int gid) {
        if (!gm) return false;
        for (const std::string& id : mgrMap::getAllBuildTower(gid)) {
            const auto* rows = db::get_building_up_db_map().get(id);
            if (rows && gm->enoughLvup(rows->get(0), false)) return true;
        }
        return false;
    };
    bool show = false;
    switch (classId()) {
    case TowerClassId::BoatBase:
    case TowerClassId::FeiJiBase: {
        const bool boat = classId() == TowerClassId::BoatBase;
        // An existing vehicle is judged by its own upgrade or repair; until there is one, the sign
        // stands for what could be built, from group 3 for the boat and group 2 for the plane.
        EntityBuilding* vehicle = gm ? (boat ? gm->getBoat() : gm->getPlane()) : nullptr;
        show = vehicle ? vehicle->canLvupOrFix() : anyBuildable(boat ? 3 : 2);
        break;
    }
    case TowerClassId::Base:
        show = anyBuildable(1);
        break;
    default:
        show = canLvupOrFix();
        break;
    }
    sign->setActive(show);
}

// ---- weapons and skills ----

EntitySkill* EntityBuilding::addSkill(const std::string& skillId) {
    EntitySkill* skill = EntityRole::addSkill(skillId);
    if (!skill || !skill->skillData) return skill;
    const int group = skill->skillData->group;
    // Committed after the skill has been added, so getSkillLevel is asked with it in place. The
    // skills that resetUp adds from upgrade rows come through here too.
    mGoal::commit(ACTION_ID::LV_UP, getSkillLevel(group), std::to_string(group), GOAL_COMMIT_MODE::BIGGER);
    mGoal::commit(ACTION_ID::GET_SKILL, 1, skillId, GOAL_COMMIT_MODE::ADD);
    return skill;
}

EntityWeapon* EntityBuilding::addWeapon(const std::string& weaponId) {
    EntityWeapon* w = EntityRole::addWeapon(weaponId);
    if (w) GameManager::allWeapon.insert(w);
    return w;
}
