/*
 * Runs the battle's monsters: pooled roles driven by a role row, a mover and a state machine.
 * While alive, a monster steps its mover, turns its sprite, checks the map bounds and uses up its
 * life time. The calls dead, remove, boom and burn only request a state; the enter and update
 * functions do the work and count leftDeadTime down until the entity is released. Kills and drops
 * are reported from the Dead state or once a burn delay runs out, not from Remove or Boom. The
 * subclasses at the end replace single hooks for movement, damage and hit colours.
 */
#include "combat/Monster.h"
#include "core/Seams.h"

#include <charconv>
#include <cmath>

#include "battle/BehaviourScript.h"
#include "battle/DataRole.h"
#include "battle/EntityCycle.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Boss_0Parts.h"
#include "combat/EntityFire.h"
#include "combat/Movers.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/core/Prefetch.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "progression/mgrAlert.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"

namespace {

const std::string kRun = "run";
const std::string kIdle = "idle";
const std::string kDead = "dead";
const std::string kNormal = "normal";

// The whole number a text holds, or nothing.
bool readInt(const std::string& text, int& out) {
    // The whole text must be the number: "12" is accepted, while "12a", " 12" and an empty text
    // are not. On a false return out may already have been written, so callers must not use it.
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && !text.empty();
}

// The object's x scale, unsigned.
float scaleX(const EntityBase& e) {
    // A mirrored object has a negative x scale, which would turn a scaled radius negative; without
    // a view the scale counts as 1.
    plat::SceneObject* v = e.view();
    return v ? std::fabs(v->transform().localScale().x) : 1.0f;
}

// A row's life time; 0 or less (or no row) never ends.
float lifeTimeOf(const db_d::role_db* row) {
    return !row || row->lifeTime <= 0 ? 1000000.0f : static_cast<float>(row->lifeTime);
}

// Gives each class its own maker. The monster id is the pool key, which init later reads as the id
// of the role row.
template <class T> void registerSlot(int classId) {
    GameManager::registerMonsterClass(classId, [](const std::string& monsterId) -> IBattleMonster* {
        return PoolManager::Inst().get<T>(PoolId::Monster, monsterId);
    });
}

} // namespace

void Monster::registerClasses() {
    registerSlot<Monster>(0);
    registerSlot<MonsterBigBoss>(1);
    registerSlot<MonsterSkill>(4);
    registerSlot<MonsterAStar>(6);
    BossParts::registerBossClasses();
    EntityFire::registerClass();
}

Monster::Monster() = default;
Monster::~Monster() = default;

// ---- set-up and pool hooks ----

void Monster::init() {
    shooterData = std::make_unique<DataShooter>();
    // The state table is built once and shared by every monster; only the fsm bound to this object
    // is per instance.
    static const auto states = SimpleFSM::sharedStates({
        {MonsterState::Alive, StateFun::of<Monster, &Monster::enterAlive, &Monster::updateAlive>()},
        {MonsterState::Dead, StateFun::of<Monster, &Monster::enterDead, &Monster::updateDead>()},
        {MonsterState::Remove, StateFun::of<Monster, &Monster::enterRemove, &Monster::updateRemove>()},
        {MonsterState::Boom, StateFun::of<Monster, &Monster::enterBoom, &Monster::updateBoom>()},
        {MonsterState::Burn, StateFun::of<Monster, &Monster::enterBurn, &Monster::updateBurn>()},
    });
    fsm.useStates(states, this);

    // The row first: a cached view binds inside the role set-up.
    const db_d::role_db* row = db::get_role_db(poolKey);
    leftLifeTime = lifeTimeOf(row);
    if (row) {
        shooterData->shotDelta = row->atkDelta;
        _isInvisible = row->bInvisible;
    } else {
        // A missing row does not stop the set-up. The life time is then practically endless, and
        // later code checks roleDb before reading from it.
        plat::Log::error("Monster: role_db has no row [{}]", poolKey);
    }
    EntityRole::init();
}

void Monster::reuse() {
    EntityRole::reuse();
    // Facing 0 means not yet known, so the first sideways move sets the sprite again even if the
    // last life ended facing the same way.
    _facing = 0;
    _heightOrdered = false;
    // The previous life has used this up, so it is refilled from the row.
    leftLifeTime = lifeTimeOf(EntityRole::roleDb);
}

void Monster::unuse() {
    // A finished monster rests in None; asking for Alive here lets the next use start from a
    // living state.
    fsm.setNextState(MonsterState::Alive);
    leftUpdateMapBoundTime = kMapBoundFirst;
    _showInvisibleFlag = 0;
    // Without this, a monster once made by a MonsterWave would keep that mark and drop nothing in
    // its next life.
    _createFrom = MonsterCreateFrom::Wave;
    showBurnEffect(false);
    EntityRole::unuse();
}

void Monster::dispose() {
    // The mover is handed back to MoveBase instead of being destroyed, because setMoveType takes
    // its movers from there.
    if (mover) MoveBase::recycle(std::move(mover));
    burnEffect.reset();
    _stepClips = {};
    _lazyParts.clear();
    EntityRole::dispose();
}

void Monster::OnEntityLoadFailed(const std::string& path, const std::string& why) {
    // Out of the battle with one line: it never holds a place under the live limit.
    plat::Log::error("Monster: role_db [{}] view template [{}] {}, the monster is removed", poolKey, path,
                     why == "missing" ? std::string("did not load") : "does not read (" + why + ")");
    // Update tests this flag first and then only repeats the removal request, so a monster without
    // a view never runs its states.
    _loadFailed = true;
    setAutoRemove(true);
}

void Monster::OnEntityLoaded() {
    EntityRole::OnEntityLoaded();
    _facing = 0;
    _heightOrdered = false;
    isShotEnable = true;
    if (plat::SceneObject* v = view()) {
        // BurnEffect is one of the lazy children, so it may be absent here; showBurnEffect then
        // builds it on first use.
        if (plat::SceneObject* b = v->findDescendant("BurnEffect")) {
            if (auto* p = b->getComponent<SpriteSheetPlayer>()) burnEffect = p->refAs<SpriteSheetPlayer>();
            b->setActive(false);
        }
    }
    // A mover taken before the body existed takes it now.
    if (_moverNeedsBody && mover) setMoveType(_moveType, _moveDest);
    fsm.setNextState(MonsterState::Alive);
}

// These children are left out of the view until something asks for them by name. The array is
// static, so the returned span stays valid after the call.
std::span<const std::string_view> Monster::lazyViewChildren() const {
    static constexpr std::string_view kLazy[] = {"BurnEffect", "Fire", "Ele", "Cold"};
    return kLazy;
}

void Monster::Update(float dt) {
    if (_loadFailed) {
        setAutoRemove(true);
        return;
    }
    EntityRole::Update(dt);
}

void Monster::updateSortOrder() {
    // Ordering by height is set up once per life. The flag stays clear while the renderer or the
    // view is missing, so the call is tried again later.
    if (_heightOrdered) return;
    SpriteSheetPlayer* p = animPlayer.get();
    plat::SceneObject* v = view();
    plat::SpriteRenderer* r = p ? p->render.get() : nullptr;
    if (!r || !v) return;
    r->orderByHeight(*v, kSortPerUnit);
    _heightOrdered = true;
}

// Only hints to the cache, with no effect on the result of a step. Stage 0 asks for the monster's
// own fields, stage 1 follows the pointers held in them, and a later stage follows the body; run
// in order, each stage can read what the one before it requested.
void Monster::prefetchUpdate(int stage) const {
    using plat::prefetchRange;
    if (stage == 0) {
        // Only the fields a step reads: the vtable, then the three groups that lead or end
        // the classes of the chain.
        __builtin_prefetch(this);
        // These ranges run from one member to another, so they depend on the declaration order:
        // moving a field out of its group silently removes it from the prefetch.
        prefetchRange(&bLoaded, &animPlayer + 1);
        fsm.prefetchStep();
        prefetchRange(&attacker, &bulletList + 1);
        prefetchRange(&moveSpeed, &_heightOrdered + 1);
        return;
    }
    const plat::Body2D* rb = rigidBody.get();
    if (stage == 1) {
        // The size of a follow mover is used whichever kind is held.
        if (mover) prefetchRange(mover.get(), sizeof(MoveRbFollow));
        fsm.prefetchCurrent();
        if (const SpriteSheetPlayer* anim = animPlayer.get()) anim->prefetchStep();
        if (rb) prefetchRange(rb, sizeof(plat::Body2D));
        if (const plat::SceneObject* v = view()) prefetchRange(&v->transform(), sizeof(plat::Transform));
        return;
    }
    if (rb) rb->prefetchSimulation();
}

// ---- movement ----

void Monster::setMoveType(MonsterMoveType type, plat::Vec2 destination) {
    // The old mover goes back before another is taken. Type and destination are remembered so that
    // OnEntityLoaded can repeat this call.
    if (mover) MoveBase::recycle(std::move(mover));
    _moveType = type;
    _moveDest = destination;
    // Before the view is loaded a mover finds no body to drive, so it is marked to be taken again
    // after loading. The kinds that stand still clear the mark.
    _moverNeedsBody = !bLoaded;
    switch (type) {
    case MonsterMoveType::Line:
    case MonsterMoveType::Fixed: {
        auto m = MoveBase::take<MoveLine>();
        // The mover gets the address of moveSpeed, not its present value.
        m->reset(this, &moveSpeed);
        // Line and Fixed share one mover class; the last argument, true only for Fixed, tells them
        // apart.
        m->setDest({destination.x, destination.y, 0}, type == MonsterMoveType::Fixed);
        mover = std::move(m);
        break;
    }
    case MonsterMoveType::Follow: {
        auto m = MoveBase::take<MoveRbFollow>();
        m->reset(this, &moveSpeed);
        mover = std::move(m);
        break;
    }
    case MonsterMoveType::Path: {
        auto m = MoveBase::take<MovePath>();
        m->reset(this, &moveSpeed);
        mover = std::move(m);
        break;
    }
    case MonsterMoveType::None:
    case MonsterMoveType::Origin:
        // A still monster holds a MoveNone instead of no mover, because updateAlive ends at once
        // without one.
        mover = MoveBase::take<MoveNone>();
        _moverNeedsBody = false;
        break;
    default:
        _moverNeedsBody = false;
        break;
    }
    if (mover) mover->scaleImmunity = EntityRole::roleDb && EntityRole::roleDb->bImmunity;
}

// ---- states ----

void Monster::playAnim(const std::string& name, bool loop) {
    if (SpriteSheetPlayer* p = animPlayer.get()) p->play(name, loop);
}

void Monster::playStepClipSlow(SpriteSheetPlayer& p, bool run) {
    // The clip indexes belong to one animation set. When the player holds a different set they are
    // looked up again, since the old numbers could point at other clips.
    if (!p.anims.sharedWith(_stepClips)) {
        _stepClips = p.anims;
        _runClip = p.indexOf(kRun);
        _idleClip = p.indexOf(kIdle);
    }
    // The sequence on is the one asked for: play() would change nothing.
    const int want = run ? _runClip : _idleClip;
    // A negative index, for a clip the set lacks, never takes this shortcut and is left to play().
    if (want >= 0 && p.currentAnimIndex == want) return;
    p.play(run ? kRun : kIdle, true);
}

void Monster::physicsOn(bool on) {
    if (plat::Body2D* rb = rigidBody.get()) {
        // The velocity is cleared before the body leaves the simulation, so no old motion is
        // waiting when it is switched on again.
        if (!on) rb->setVelocity({0, 0});
        rb->setSimulated(on);
    }
}

void Monster::stopBody() {
    playAnim(kDead, false);
    physicsOn(false);
}

void Monster::enterAlive(const std::any&) {
    playAnim(kRun, true);
    // Dying and removal switch the body off, so a pooled monster needs it back on when it starts
    // another life.
    physicsOn(true);
}

void Monster::updateAlive(float dt) {
    // Without a mover neither the map check nor the life time advances.
    if (!mover) return;
    mover->update(dt, *this);
    const plat::Vec2 dir = mover->direction;
    if (dir.x != 0 || dir.y != 0) {
        if (SpriteSheetPlayer* p = animPlayer.get()) {
            playStepClip(*p, true);
            // Moving straight up or down gives 0, which keeps the sprite on its last side.
            const int8_t facing = dir.x > 0 ? 1 : dir.x < 0 ? -1 : 0;
            if (facing != 0 && facing != _facing) turnSprite(*p, facing);
        }
        // Set only while moving, so a standing monster keeps its last direction.
        lookFacing = dir;
    } else if (SpriteSheetPlayer* p = animPlayer.get()) {
        playStepClip(*p, false);
    }
    // The drawing order follows in the entity step, right after this state step.
    updateMapBound(dt);
    leftLifeTime -= dt;
    // The end of the life time goes through remove, not dead: the monster leaves without a
    // reported kill and without drops.
    if (leftLifeTime <= 0) remove(EntityRole::roleDb ? EntityRole::roleDb->deadTime : 0.0f);
}

void Monster::turnSprite(SpriteSheetPlayer& p, int8_t facing) {
    plat::Transform& t = p.transform();
    plat::Vec3 s = t.localScale();
    // Only the sign changes, so the size survives: -1.5 with facing 1 becomes 1.5. A positive
    // scale is taken to mean facing right.
    const float x = facing > 0 ? std::fabs(s.x) : -std::fabs(s.x);
    if (x != s.x) {
        s.x = x;
        t.setLocalScale(s);
    }
    _facing = facing;
}

void Monster::updateMapBound(float dt) {
    leftUpdateMapBoundTime -= dt;
    if (leftUpdateMapBoundTime > 0) return;
    leftUpdateMapBoundTime = kMapBoundDelta;
    if (GameMap::screenMonsterOutSide.contains(position())) return;
    // What happens outside the area depends on the movement. A follower is put back at a random
    // creation point and a Line monster leaves, while a Fixed one leaves only after it has
    // stopped, so it may cross the outside on its way. The other kinds stay where they are.
    switch (_moveType) {
    case MonsterMoveType::Follow:
        if (GameManager* gm = GameManager::Inst)
            if (gm->monCreater) setPosition(gm->monCreater->getRandomCreataPoint());
        break;
    case MonsterMoveType::Line:
        remove(0);
        break;
    case MonsterMoveType::Fixed:
        if (mover && !mover->isMoving) remove(0);
        break;
    default:
        break;
    }
}

void Monster::dead() {
    // A monster dies once: a corpse, a burning or exploding one, or one leaving, stays as it is.
    if (isDead || EntityBase::autoRemove() || fsm.getState() == MonsterState::Remove) return;
    // The base call marks the death now; the effect, the kill count and the drops follow when the
    // machine enters Dead.
    EntityRole::dead();
    fsm.setNextState(MonsterState::Dead);
}

void Monster::enterDead(const std::any&) {
    const db_d::role_db* row = EntityRole::roleDb;
    leftDeadTime = row ? row->deadTime : 0.0f;
    stopBody();
    if (row && !row->deadEffect.empty())
        mgrAlert::alertEffect(row->deadEffect, positionV3(), kDeadEffectTime);
    reportKill();
}

// Shared by enterDead and the end of a burn delay. Each path must reach it once per life, or the
// kill and its drops would count twice.
void Monster::reportKill() {
    if (GameManager* gm = GameManager::Inst)
        if (EntityRole::roleDb) gm->killOneMonster(*EntityRole::roleDb, _createFrom);
    dropItem();
}

void Monster::updateDead(float dt) {
    if (mover) mover->update(dt, *this);
    countDownToNone(dt);
}

void Monster::countDownToNone(float dt) {
    leftDeadTime -= dt;
    if (leftDeadTime > 0) return;
    setAutoRemove(true);
    fsm.setNextState(MonsterState::None);
}

void Monster::remove(float time) {
    if (isDead || EntityBase::autoRemove()) return;
    // Stored here because enterRemove receives no time of its own.
    leftDeadTime = time;
    fsm.setNextState(MonsterState::Remove);
}

void Monster::enterRemove(const std::any&) {
    physicsOn(false);
    playAnim(kDead, false);
}

void Monster::updateRemove(float dt) {
    countDownToNone(dt);
}

void Monster::boom() {
    if (isDead || EntityBase::autoRemove()) return;
    fsm.setNextState(MonsterState::Boom);
}

void Monster::enterBoom(const std::any&) {
    // The base version is called because Monster::dead would request the Dead state in place of
    // this one.
    EntityRole::dead();
    leftDeadTime = 0.5f;
    stopBody();
}

void Monster::updateBoom(float dt) {
    countDownToNone(dt);
}

void Monster::burn(float burnDelay) {
    // A corpse does not burn into a second kill.
    if (isDead || EntityBase::autoRemove()) return;
    // The delay travels as the state's data and must be a float: enterBurn casts to exactly that
    // type and takes 0 for anything else.
    fsm.setNextState(MonsterState::Burn, burnDelay);
}

void Monster::enterBurn(const std::any& data) {
    // The monster counts as dead from here on, so a further dead, boom or burn call returns early,
    // although it keeps moving until the delay is over.
    EntityRole::dead();
    const float* delay = std::any_cast<float>(&data);
    burnTime = delay ? *delay : 0.0f;
    leftDeadTime = EntityRole::roleDb ? EntityRole::roleDb->deadTime : 0.0f;
}

void Monster::updateBurn(float dt) {
    // With a delay of 0.5 and steps of 0.25, the first step only moves the monster. The second
    // reaches 0, shows the effect, stops the body, reports the kill once and already starts the
    // final countdown.
    if (burnTime > 0) {
        burnTime -= dt;
        if (burnTime > 0) {
            if (mover) mover->update(dt, *this);
            return;
        }
        showBurnEffect(true);
        if (SpriteSheetPlayer* p = burnEffect.get()) {
            p->stop();
            p->play(kNormal, false);
        }
        stopBody();
        reportKill();
    }
    countDownToNone(dt);
}

void Monster::showBurnEffect(bool show) {
    // Hiding never builds the child, so unuse can call this for a monster that has not burned.
    if (show && !burnEffect)
        if (plat::SceneObject* b = buildLazyViewChild("BurnEffect"))
            if (auto* p = b->getComponent<SpriteSheetPlayer>()) burnEffect = p->refAs<SpriteSheetPlayer>();
    if (SpriteSheetPlayer* p = burnEffect.get()) p->object().setActive(show);
}

// ---- drops ----

void Monster::dropItem() {
    // The parts below are decided independently, so one monster can leave experience, a skill, an
    // item and a box together.
    if (_createFrom == MonsterCreateFrom::MonsterWave) return;
    GameManager* gm = GameManager::Inst;
    const db_d::role_db* row = EntityRole::roleDb;
    if (!gm || !row) return;
    Hero* hero = gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr;

    if (row->expRate > 0 && Tools::randomEnable(row->expRate)) {
        // The shop tower's level adds to the hero's experience factor.
        const auto shop = Seams::battle.TowerShop_Inst();
        // The shop's bonus is added to the hero's factor, not multiplied with it: 10 experience
        // with a factor of 1.25 and a bonus of 0.25 gives 15. Without a hero the factor is 1.
        const float amount =
            row->exp * ((hero ? hero->expValue.value() : 1.0f) + (shop ? shop->shopExp : 0.0f));
        if (EntityDropItem* gem = gm->createItem(EntityDropType::Exp, amount, std::string())) {
            // Experience that found no item earlier is carried by this one: 5 saved and 3 earned
            // make a gem of 8.
            gem->count = amount + GameManager::savedExp;
            if (GameManager::savedExp > 0) {
                GameManager::savedExp = 0;
                // A gem that carries saved experience appears at a random angle, 2.5 to 4 units
                // from the hero, since part of it comes from other monsters' deaths.
                const float a = KVMath::random(0.0f, 2.0f * plat::PI);
                const float d = KVMath::random(2.5f, 4.0f);
                const plat::Vec2 from = hero ? hero->position() : position();
                gem->setBornPosition(from + plat::Vec2{plat::fcos(a), plat::fsin(a)} * d);
            } else {
                gem->setBornPosition(getDropPosition());
            }
        } else {
            // No item could be made, so the amount waits for the next gem instead of being lost.
            GameManager::savedExp += amount;
        }
    }

    if (!row->dropSkillId.empty() && Tools::randomEnable(row->dropSkillRate))
        if (EntityDropItem* s = gm->createItem(EntityDropType::Skill, 0, row->dropSkillId))
            s->setBornPosition(position());

    if (type == RoleType::Object) {
        const float luck = hero ? hero->luckValue() : 1.0f;
        // Luck scales every weight except the coin's, so a higher luck makes coins relatively
        // rarer. Rounding is half to even: with a luck of 1.5, a weight of 3 becomes 4 and a
        // weight of 5 becomes 8.
        auto lucky = [luck](int w) { return static_cast<int>(std::nearbyint(static_cast<float>(w) * luck)); };
        const int weights[4] = {row->coinWeight, lucky(row->hpWeight), lucky(row->pickupWeight),
                                lucky(row->fireWeaponWeight)};
        const int i = Tools::circleRandom(weights);
        EntityDropItem* item = nullptr;
        // If the draw falls on the coin but the row holds no coins, nothing is dropped in its
        // place.
        if (i == 0 && row->coin > 0) {
            item = gm->createItem(EntityDropType::Coin, 0, std::string());
            if (item)
                item->count =
                    (hero ? hero->coinValue : 1.0f) * static_cast<float>(row->coin) * GameManager::coinAdd;
        } else if (i == 1) {
            item = gm->createItem(EntityDropType::Hp, 0, std::string());
        } else if (i == 2) {
            item = gm->createItem(EntityDropType::Pickup, 0, std::string());
        }
        if (item) item->setBornPosition(getDropPosition());
    }

    if (row->bDropBox)
        if (EntityDropItem* box = gm->createItem(mgrSkill::dropBox(), 0, std::string()))
            box->setBornPosition(position());
}

// ---- fighting ----

EntityRole* Monster::heroRole() {
    GameManager* gm = GameManager::Inst;
    // Null outside a battle or without a hero; shot and findNearestEnemy both rely on that.
    return gm && gm->hero ? dynamic_cast<EntityRole*>(&gm->hero->entity()) : nullptr;
}

// For a plain monster a shot is a hit by contact, with no bullet. The reach is the sum of both
// scaled radii plus a small gap: radii of 0.5 at scale 2 and 0.4 at scale 1 give 1.4 plus
// kContactGap. distanceToHero is updated even when the hero is out of reach.
void Monster::shot() {
    EntityRole* hero = heroRole();
    if (!hero) return;
    const plat::Vec2 d = hero->position() - position();
    distanceToHero = plat::fsqrt(d.x * d.x + d.y * d.y);
    const float reach =
        colliderRadius() * scaleX(*this) + hero->colliderRadius() * scaleX(*hero) + kContactGap;
    if (distanceToHero <= reach) hero->hurt(atk, 0);
}

float Monster::hurt(float totalDamage, int32_t damageTag) {
    const float dealt = EntityRole::hurt(totalDamage, damageTag);
    addHurtEffect();
    static const std::string hitSound = kHitSound;
    // The minimum delay between hit sounds keeps a burst of hits from playing one for each.
    mgrSound::playSoundIfTimeout(hitSound, kHitSoundDelta);
    return dealt;
}

// The hero is the only enemy, so range and count are ignored and the list ends with one entry or
// none.
void Monster::findNearestEnemy(float, int, std::vector<EntityRole*>& list) {
    list.clear();
    if (EntityRole* hero = heroRole()) list.push_back(hero);
}

void Monster::checkMonsterWave(int day) {
    const db_d::role_db* row = EntityRole::roleDb;
    // The row gives exactly two texts, a day and a wave id. Any other count, or a day that is not
    // a whole number, starts no wave.
    if (!row || row->monsterWave.size() != 2) return;
    int wantDay = 0;
    if (!readInt(row->monsterWave[0], wantDay) || wantDay != day) return;
    if (GameManager* gm = GameManager::Inst) gm->addMonsterWave(row->monsterWave[1], this);
}

// ---- MonsterBigBoss ----

void MonsterBigBoss::OnEntityLoaded() {
    Monster::OnEntityLoaded();
    // The view can be loaded again, so references to the former parts are dropped first.
    parts.clear();
    if (plat::SceneObject* v = view())
        for (SpriteSheetPlayer* p : v->getComponentsInChildren<SpriteSheetPlayer>(true))
            parts.push_back(p->refAs<SpriteSheetPlayer>());
}

void MonsterBigBoss::updateAlive(float dt) {
    Monster::updateAlive(dt);
    // The whole view is turned so that its right side points along lookFacing. That direction
    // outlasts a stop, so the boss does not swing back when it stands still.
    if (plat::SceneObject* v = view())
        if (lookFacing.x != 0 || lookFacing.y != 0) v->transform().setRight({lookFacing.x, lookFacing.y, 0});
}

void MonsterBigBoss::addHurtEffect() {
    // A flash with more than 0.1 left is not restarted, so rapid hits do not hold the boss at full
    // white.
    if (!GameManager::bEffect() || parts.empty() || leftHurtTime > 0.1f) return;
    leftHurtTime = TOTAL_HURT_TIME;
    for (auto& ref : parts)
        if (SpriteSheetPlayer* p = ref.get())
            if (plat::SpriteRenderer* r = p->render.get()) r->color = plat::Color::white();
}

void MonsterBigBoss::updateHurt(float dt) {
    if (leftHurtTime <= 0) return;
    leftHurtTime -= dt;
    if (!bLoaded) return;
    const plat::Color base = frozenBuff && frozenBuff->isStart ? frozenColor : originColor;
    // White fades into the base colour as the time runs out: halfway through, the mix is half and
    // half. Clamping at 0 makes the last step land exactly on the base colour.
    const plat::Color c =
        plat::Color::lerp(base, plat::Color::white(), std::max(0.0f, leftHurtTime) / TOTAL_HURT_TIME);
    for (auto& ref : parts)
        if (SpriteSheetPlayer* p = ref.get())
            if (plat::SpriteRenderer* r = p->render.get()) r->color = c;
}

// ---- MonsterSkill ----

void MonsterSkill::OnEntityLoaded() {
    Monster::OnEntityLoaded();
    // Must come after the base call, which switches shooting on.
    isShotEnable = false;
    plat::Body2D* rb = rigidBody.get();
    if (!rb) return;
    plat::SceneObject& o = rb->object();
    BehaviourTrigger* relay = o.getComponent<BehaviourTrigger>();
    // A relay already on the object is used again, so a repeated load does not add a second one.
    if (!relay) relay = o.addComponent<BehaviourTrigger>();
    // The relay sits on the view's object and could call after this monster is gone; the token is
    // tested before any member is touched.
    std::weak_ptr<const void> alive = aliveToken();
    relay->setTriggerCallback(
        [this, alive](plat::Collider2D& other) {
            if (alive.expired()) return;
            GameManager* gm = GameManager::Inst;
            if (gm && gm->hero && BehaviourScript::entityOf(other) == &gm->hero->entity()) onHeroTouch();
        },
        nullptr);
}

void MonsterSkill::onHeroTouch() {
    // Only the touch that takes it gives the skill.
    if (isDead || EntityBase::autoRemove()) return;
    dead();
    // dead() can decline, for instance while the monster is being removed; the skill is given only
    // if the death took hold.
    if (!isDead) return;
    const db_d::role_db* row = EntityRole::roleDb;
    GameManager* gm = GameManager::Inst;
    if (row && !row->dropSkillId.empty() && gm && gm->hero) gm->hero->addSkill(row->dropSkillId);
}

// The requested type is ignored, so this kind stays where it was placed.
void MonsterSkill::setMoveType(MonsterMoveType, plat::Vec2 destination) {
    Monster::setMoveType(MonsterMoveType::Origin, destination);
}

BulletAttackBefore MonsterSkill::onHurtBefore(EntityBullet*) {
    return BulletAttackBefore::Ignore;
}

// ---- MonsterAStar and Boss ----

void MonsterAStar::setMoveType(MonsterMoveType, plat::Vec2 destination) {
    Monster::setMoveType(MonsterMoveType::Path, destination);
}

// Takes no damage, and since the base version is not called there is no hit sound or flash either.
float MonsterAStar::hurt(float, int32_t) {
    return 0;
}

// Whatever type is asked for, the boss gets the still mover.
void Boss::setMoveType(MonsterMoveType, plat::Vec2 destination) {
    Monster::setMoveType(MonsterMoveType::None, destination);
}
