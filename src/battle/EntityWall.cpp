/*
 * Builds the base wall and its underwater variant, each of which fills its surroundings with tower
 * slots once its view is loaded. EntityWall::make chooses the class from the row; bindWall then
 * runs the load steps both kinds share: the building's own, the towers, the finger hint. The
 * underwater wall adds an oxygen area whose trigger sets bInArea, and its updates turn that flag
 * into oxygen gained or spent and into the hero's water state.
 */
#include "battle/EntityWall.h"

#include <cmath>

#include "battle/BehaviourScript.h"
#include "battle/EntityTower.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "core/KVEventDispatcher.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "platform/tween/Shortcuts.h"
#include "progression/mgrRole.h"

EntityWall* EntityWall::make(const std::string& roleId) {
    const db_d::role_db* row = db::get_role_db(roleId);
    if (!row) return nullptr;
    switch (row->classId) {
    case TowerClassId::None:
        return PoolManager::Inst().get<EntityWall>(PoolId::Monster, roleId);
    case TowerClassId::Wall2:
        return PoolManager::Inst().get<EntityWall2>(PoolId::Monster, roleId);
    // An unexpected class is logged and still gives a plain wall, so null is returned here only
    // for an id without a row.
    default:
        plat::Log::warn("未知城墙类型:{}", row->classId);
        return PoolManager::Inst().get<EntityWall>(PoolId::Monster, roleId);
    }
}

void EntityWall::init() {
    // Starts from 1 on every init, so a wall initialised again doesn't pile the upgrades up: 0.2
    // and 0.1 give 1.3 each time. The sum is complete before the building's init runs.
    mapHpValue = 1;
    mgrRole::foreachUp([this](PropIndex idx, float v) {
        if (idx == PropIndex::墙最大生命) mapHpValue += v;
    });
    EntityBuilding::init();
    alwaysShowArrowInUi = true;
}

void EntityWall::setBornPosition(plat::Vec2 p) {
    EntityBuilding::setBornPosition(p);
    // A square centred on the wall, kept in world units for isVisible; it follows the born
    // position and is not updated by other moves.
    outBound = {p.x - kHalfBound, p.y - kHalfBound, 2 * kHalfBound, 2 * kHalfBound};
}

bool EntityWall::isVisible() const {
    if (!GameMap::live) return false;
    const plat::Rect& s = GameMap::screenRect;
    // The two rectangles must overlap on both axes; merely touching edges count as not visible.
    return outBound.x < s.xMax() && s.x < outBound.xMax() && outBound.y < s.yMax() && s.y < outBound.yMax();
}

void EntityWall::bindWall() {
    EntityBuilding::OnEntityLoaded();
    createTower();
    bindHint();
}

void EntityWall::OnEntityLoaded() {
    bindWall();
}

void EntityWall::bindHint() {
    plat::SceneObject* v = view();
    plat::SceneObject* f = v ? v->findDescendant("finger") : nullptr;
    if (!f) return;
    finger = f->ref();
    // The finger is shown in the first game only.
    if (!GameManager::isFirstGame()) {
        f->setActive(false);
        return;
    }
    plat::Transform& t = f->transform();
    auto seq = plat::tw::sequence();
    // Both turns are relative, 30 degrees one way and 30 back, so each loop of 1.2 s ends at the
    // starting angle and the swing repeats without a jump.
    seq->append(plat::tw::localRotateZ(t, 30, 0.6f)->setRelative());
    seq->append(plat::tw::localRotateZ(t, -30, 0.6f)->setRelative());
    seq->setLoops(-1);
}

EntityBuilding* EntityWall::addTower(const std::string& roleId, plat::Vec2 at) {
    GameManager* gm = GameManager::Inst;
    if (!gm) return nullptr;
    if (!db::get_role_db(roleId)) {
        // One flag serves all ids: the first missing row is logged and later ones are silent,
        // which keeps eight equal slots from writing eight errors.
        static bool logged = false;
        if (!logged) plat::Log::error("EntityWall: role_db has no row [{}]; no tower there", roleId);
        logged = true;
        return nullptr;
    }
    EntityTower* t = gm->createTower(roleId);
    if (!t) return nullptr;
    // The parent is set before the born position, so the offsets from createTower are given to a
    // tower that already hangs on the wall.
    t->setParent(this);
    t->setBornPosition(at);
    return t;
}

void EntityWall::createTower() {
    for (plat::Vec2 at : {plat::Vec2{-1, 1}, plat::Vec2{-1, -1}, plat::Vec2{1, 1}, plat::Vec2{1, -1}})
        addTower(kSlotId, at);
    if (mgrRole::isRoleUnlock(kCentreId)) addTower(kCentreId, {0, 0});
}

void EntityWall::onClick() {
    openLvup();
}

// ---- underwater ----

void EntityWall2::OnEntityLoaded() {
    bindWall();
    plat::SceneObject* v = view();
    if (plat::SceneObject* a = v ? v->findDescendant("o2Area") : nullptr) {
        o2Area = a->ref();
        auto* relay = a->getComponent<BehaviourTrigger>();
        // The relay is added only when the view has none, so a view that already carries one gets
        // new callbacks instead of a second component.
        if (!relay) relay = a->addComponent<BehaviourTrigger>();
        relay->setTriggerCallback([this](plat::Collider2D&) { bInArea = true; },
                                  [this](plat::Collider2D&) { bInArea = false; });
        // The view can arrive before or after the normal state begins; enterNormal can't switch on
        // an area not yet bound, so the state is read here as well.
        a->setActive(fsm.getState() == BuildingState::Normal);
    }
    KVEventDispatcher::DispatchEventImm(MSG::SHOW_O2_BAR, true);
    alwaysShowArrowInUi = true;
}

// Eight slots 45 degrees apart on an ellipse: i = 0 lies at (2.5, 0), i = 2 at (0, 2.1).
void EntityWall2::createTower() {
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 45.0f * plat::Deg2Rad;
        addTower(kSlotId, {2.5f * plat::fcos(a), 2.1f * plat::fsin(a)});
    }
    if (mgrRole::isRoleUnlock(kCentreId2)) addTower(kCentreId2, {0, 0});
}

void EntityWall2::enterNormal(const std::any& data) {
    EntityWall::enterNormal(data);
    if (plat::SceneObject* a = o2Area.get()) a->setActive(true);
}

// Collects time and charges it in portions of at least 0.1 s. The whole sum is passed on, so
// nothing is lost: frames of 0.04 s charge 0.12 on the third.
void EntityWall2::costO2(float dt) {
    updateTime += dt;
    if (updateTime < 0.1f) return;
    GameManager* gm = GameManager::Inst;
    if (auto* h = gm && gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr) h->costO2(updateTime);
    updateTime = 0;
}

void EntityWall2::updateNormal(float dt) {
    GameManager* gm = GameManager::Inst;
    auto* h = gm && gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr;
    if (bInArea) {
        // The gain is param per second, applied each frame, unlike the cost, which goes through
        // the collected time.
        if (h) h->addO2((curUpDb ? curUpDb->param : 0.0f) * dt);
    } else {
        costO2(dt);
    }
    if (h) h->setInWater(!bInArea);
}

void EntityWall2::leaveNormal() {
    // The area is switched off, so the flag is cleared by hand and the hero put back in the water;
    // a later normal state then starts as outside until the trigger fires.
    bInArea = false;
    if (plat::SceneObject* a = o2Area.get()) a->setActive(false);
    GameManager* gm = GameManager::Inst;
    if (auto* h = gm && gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr) h->setInWater(true);
}

void EntityWall2::updateDead(float dt) {
    // With the wall dead there is no area to refill in, so the hero's oxygen only runs down.
    costO2(dt);
}
