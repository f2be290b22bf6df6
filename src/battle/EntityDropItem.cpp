/*
 * Carries a drop from lying idle, through flying to the hero or the tower-defence shop, to
 * granting its content and leaving the map. The states are hooks in one shared table: onIdleStep
 * picks the target, flyStep moves the drop and on arrival calls dead and then grant. The creator
 * has to set type and the ids before start and before the first idle step, since the icon and the
 * auto pickup are decided from them. Pooling goes through unuse and reuse, and
 * GameManager::totalDropItemCount follows the drops in use.
 */
#include "battle/EntityDropItem.h"

#include <cmath>
#include <optional>

#include "battle/GameMap.h"
#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"

namespace {

IBattleHero* liveHero() {
    return GameManager::Inst ? GameManager::Inst->hero : nullptr;
}

// The tower-defence shop, where one stands.
std::optional<Seams::BattleEntries::ShopInfo> liveShop() {
    if (!GameManager::isTaFangMode) return std::nullopt;
    return Seams::battle.TowerShop_Inst();
}

// Halves go to the even neighbour.
int roundCount(float v) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

void playPickSound() {
    mgrSound::playSoundIfTimeout(EntityDropItem::kPickSound, 0.2f);
}

} // namespace

void EntityDropItem::onFlyToHeroEnter(const std::any& data) {
    // A gem whose shop went keeps its speed on the way to the hero.
    if (data.type() == typeid(bool) && std::any_cast<bool>(data)) return;
    // A box starts at 20, which flyStep caps to moveSpeed in its first step. Other drops start at
    // -5, so they first back away from the hero: at 15 per second of gain they turn after a third
    // of a second and reach the default 9 after about 0.93 s.
    curSpeed = isBox() ? 20.0f : -5.0f;
}

void EntityDropItem::onFlyToTowerEnter(const std::any&) {
    curSpeed = -5.0f;
}

void EntityDropItem::init() {
    // Built once, by the first drop, and shared by the later ones. The hooks are member functions,
    // so the table holds no drop of its own.
    static const auto states = SimpleFSM::sharedStates({
        {ExpState::Idle, StateFun::of<EntityDropItem, &EntityDropItem::onIdleEnterState, &EntityDropItem::onIdleStep>()},
        {ExpState::FlayToHero,
         StateFun::of<EntityDropItem, &EntityDropItem::onFlyToHeroEnter, &EntityDropItem::flyToHeroStep>()},
        {ExpState::FlayToTower,
         StateFun::of<EntityDropItem, &EntityDropItem::onFlyToTowerEnter, &EntityDropItem::flyToTowerStep>()},
        {ExpState::Remove, StateFun::of<EntityDropItem, &EntityDropItem::onRemoveEnterState>()},
    });
    // The table is in place before LoadView, because OnEntityLoaded asks for the idle state.
    fsm.useStates(states, this);
    EntityBase::init();
    LoadView(poolKey);
    GameManager::totalDropItemCount += 1;
}

void EntityDropItem::reuse() {
    EntityBase::reuse();
    // Also a drop pooled while idle, which does not enter "idle" again.
    pendingIdleCheck = true;
    fsm.setNextState(ExpState::Idle);
    GameManager::totalDropItemCount += 1;
}

void EntityDropItem::unuse() {
    // The count taken in init or reuse is given back here, so the three methods have to stay in
    // balance.
    EntityBase::unuse();
    if (plat::SceneObject* q = qipao.get()) q->setActive(false);
    autoPickToHero = false;
    autoPickToTower = false;
    count = 0;
    itemId.clear();
    skillId.clear();
    // Far outside a normal pick range, so a reused drop is not picked up on its old distance while
    // leftUpdateTime still runs.
    distanceToHero = 10000;
    GameManager::totalDropItemCount -= 1;
}

void EntityDropItem::OnEntityLoaded() {
    // Both handles are emptied first: a view without these children must not leave the drop
    // holding those of its former view.
    spriteIcon.reset();
    qipao.reset();
    if (plat::SceneObject* v = view()) {
        // A map object lies as a pickup on the template it has as a monster: the body that
        // template carries would block roles and stop bullets, so a drop switches it off.
        for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true))
            c->setEnabled(false);
        if (plat::SceneObject* icon = v->findDirectChild("icon")) {
            if (auto* r = icon->getComponent<plat::SpriteRenderer>()) {
                spriteIcon = r->refAs<plat::SpriteRenderer>();
                r->sortingOrder = kSortingOrder;
            }
        }
        if (plat::SceneObject* q = v->findDirectChild("qipao")) {
            qipao = q->ref();
            q->setActive(false);
        }
    }
    fsm.setNextState(ExpState::Idle);
}

void EntityDropItem::updateSortOrder() {
    // Drops lie below every role, whatever their height on screen: the order is set once.
}

void EntityDropItem::start() {
    // The same range of kinds as isBox, so a skill drop is announced along with the chests.
    if (type >= EntityDropType::Box1 && type <= EntityDropType::Skill)
        KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, this);
    setIcon();
}

void EntityDropItem::setIcon() {
    // A skill drop, or one without an item id, keeps the sprite its view came with. Without a
    // loaded view there is no renderer to set.
    if (!bLoaded || !spriteIcon.get() || !skillId.empty() || itemId.empty()) return;
    const db_d::item_db* row = db::get_item_db(itemId);
    if (!row) {
        plat::Log::error("EntityDropItem: item_db has no row [{}]", itemId);
        return;
    }
    // The row's sprite is a pair, atlas name and then sprite name. A row of another length leaves
    // the icon alone.
    if (row->sprite.size() != 2) return;
    std::string atlas = kAtlasPath;
    atlas.replace(atlas.find("{0}"), 3, row->sprite[0]);
    ObjExtentions::LoadSprite(spriteIcon.get(), atlas, row->sprite[1]);
    if (row->sprite[1] == "Crimson")
        if (plat::SceneObject* q = qipao.get()) q->setActive(true);
}

void EntityDropItem::onIdleEnter() {
    pendingIdleCheck = true;
}

void EntityDropItem::onIdleStep(float dt) {
    // Decided once per stay in idle, and for gems alone. Auto pickup to the hero goes before the
    // shop, whose radius is tested against the place where the gem lies now.
    if (pendingIdleCheck) {
        pendingIdleCheck = false;
        if (type == EntityDropType::Exp) {
            if (GameManager::isAutoPickup()) {
                autoPickToHero = true;
            } else if (auto shop = liveShop()) {
                autoPickToTower = plat::Vec2::distance(position(), shop->position) < shop->radius;
            } else {
                autoPickToTower = false;
            }
        }
    }
    IBattleHero* hero = liveHero();
    leftUpdateTime -= dt;
    if (leftUpdateTime <= 0) {
        if (hero) distanceToHero = plat::Vec2::distance(position(), hero->entity().position());
        // Ordinary kinds are measured every 0.2 s, and the same beat removes them, with nothing
        // granted, once they lie outside the screen area. The other kinds keep the timer at 0, so
        // they are measured at each step and stay when off screen.
        if (isOrdinary()) {
            leftUpdateTime = 0.2f;
            if (GameMap::live && !GameMap::screenMapObjectOutSide.contains(position())) {
                fsm.setNextState(ExpState::Remove);
                return;
            }
        } else {
            leftUpdateTime = 0;
        }
    }
    const float pickRange = hero ? hero->pickRange() : 0.0f;
    // The hero goes before the shop: a gem marked for the shop still flies to a hero who is in
    // range.
    if ((hero && distanceToHero < pickRange) || autoPickToHero) {
        if (isBox()) {
            // A box is not drawn in from afar. The hero has to come within 0.5 of it, on top of
            // the range test above.
            if (distanceToHero < 0.5f) fsm.setNextState(ExpState::FlayToHero);
        } else {
            gotoHero();
        }
    } else if (autoPickToTower) {
        fsm.setNextState(ExpState::FlayToTower);
    }
}

void EntityDropItem::gotoHero() {
    // Calls from outside the idle step land here too, so boxes and drops that are already spent
    // are refused.
    if (isBox() || isDead) return;
    fsm.setNextState(ExpState::FlayToHero);
}

void EntityDropItem::flyStep(float dt, bool toTower) {
    plat::Vec2 target;
    if (toTower) {
        auto shop = liveShop();
        if (!shop) {
            // The shop went while the gem was on its way: it goes to the hero instead.
            autoPickToTower = false;
            // The true tells onFlyToHeroEnter to keep the present speed, so the gem does not back
            // away a second time.
            fsm.setNextState(ExpState::FlayToHero, true);
            return;
        }
        target = shop->position;
    } else {
        IBattleHero* hero = liveHero();
        // Without a hero the drop hangs where it is and gains no speed.
        if (!hero) return;
        target = hero->entity().position();
    }
    const plat::Vec2 pos = position();
    const plat::Vec2 d = target - pos;
    const float dist = d.magnitude();
    // The test uses the top speed, not the present one: with moveSpeed 9 and dt 0.02 a drop within
    // 0.18 has arrived. It also catches a distance of 0 before the division below, and keeps a
    // step from passing the target.
    if (dist <= moveSpeed * dt) {
        // Dead comes before the grant: gotoHero refuses a dead drop, so nothing the grant sets off
        // can send this one flying again.
        dead();
        grant();
        return;
    }
    curSpeed = std::fmin(curSpeed + 15.0f * dt, moveSpeed);
    setPosition(pos + d * (curSpeed * dt / dist));
}

void EntityDropItem::onRemoveEnter() {
    // The way out for a drop that left the screen: unlike an arrival, it grants nothing.
    isDead = true;
    setAutoRemove(true);
}

void EntityDropItem::dead() {
    isDead = true;
    setAutoRemove(true);
    // Leaves the flying state as well, so that one arrival is granted once.
    fsm.setNextState(SimpleFSM::ST_NONE);
}

bool EntityDropItem::isBox() const {
    // Relies on the order of the enum: the chests and the skill drop have to stay next to each
    // other.
    return type >= EntityDropType::Box1 && type <= EntityDropType::Skill;
}

void EntityDropItem::grant() {
    GameManager* gm = GameManager::Inst;
    IBattleHero* hero = liveHero();
    switch (type) {
    case EntityDropType::Exp:
        if (gm) gm->addExp(count);
        playPickSound();
        break;
    case EntityDropType::Coin: {
        const int n = roundCount(count);
        // The running total rises even when there is no mItem to take the coins.
        GameManager::totalCoin += n;
        if (mItem::Inst) mItem::Inst->addItem(ITEM_ID::COIN, n, -1);
        playPickSound();
        break;
    }
    case EntityDropType::Diamon:
        if (mItem::Inst) mItem::Inst->addItem(ITEM_ID::DIAMOND, roundCount(count), -1);
        break;
    case EntityDropType::Hp:
        if (hero) hero->healByRate(db::game_cnf::hp_heal_rate);
        playPickSound();
        break;
    case EntityDropType::Pickup:
        if (gm) gm->pickupAllItem();
        playPickSound();
        break;
    case EntityDropType::Box1:
    case EntityDropType::Box2:
    case EntityDropType::Box3:
        mgrSkill::alertBox(type);
        break;
    case EntityDropType::Skill:
        if (skillId.empty()) break;
        if (hero) hero->addSkill(skillId);
        playPickSound();
        break;
    case EntityDropType::CustomItem: {
        const db_d::item_db* row = db::get_item_db(itemId);
        if (!row) {
            plat::Log::error("EntityDropItem: item_db has no row [{}]", itemId);
            break;
        }
        // An item whose row names a skill gives that skill, and its count is not used. Other items
        // go to the director in the rounded count.
        if (!row->skillId.empty()) {
            if (hero) hero->addSkill(row->skillId);
            playPickSound();
        } else if (gm) {
            gm->addItem(itemId, roundCount(count));
        }
        break;
    }
    }
}
