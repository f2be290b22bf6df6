/*
 * Runs a bullet from spawn to removal. Each frame it ticks the clocks for timed splits, link
 * lines, lifetime, area strikes and the follow-up bullet, then moves the view, while physics
 * callbacks report the roles it touches. A contact joins the hit set and reaches attackRole, at
 * once or on the area clock, where the attacker deals the damage, a life is spent and the bullet
 * may split, bounce or die. Bullets are pooled, so unuse drops the state of one life and resetData
 * must arm the next: without it the lifetime is zero and the first loaded update ends the bullet.
 */
#include "combat/EntityBullet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>

#include "battle/BehaviourScript.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityBulletLine.h"
#include "combat/EntityRole.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "progression/mgrSound.h"

namespace {

// Already a power of two, so the peak first grows at 33 roles and goes straight to 64.
constexpr size_t kStruckReserve = 32;
// The most roles one bullet has struck in a life so far, rounded up to a power of two: new and
// reused bullets make room for as many, so the hit lists stop growing once the battle is warm.
size_t struckPeak = kStruckReserve;

// The copies of hit sets being walked, one per nesting level, shared by every bullet.
struct HitCopies {
    // A deque, because each HitSetCopy keeps a pointer to its level: adding a deeper level at the
    // back leaves the outer ones in place, which a vector would not promise.
    std::deque<std::vector<EntityRole*>> levels;
    // How many copies are alive now; the level at this index is the next free one.
    size_t depth = 0;
};
HitCopies& hitCopies() {
    static HitCopies h;
    return h;
}
// The outermost copy has room for the largest hit set, made with the bullets, so a walk in a warm
// battle allocates nothing.
void reserveHitCopy() {
    HitCopies& h = hitCopies();
    if (h.levels.empty()) h.levels.emplace_back();
    h.levels.front().reserve(struckPeak);
}

// Called with the size of the hit set after each new contact. Sizes up to 32 change nothing at
// first, a 33rd role lifts the peak to 64 and the outermost copy grows with it. Bullets already in
// flight get the new room at their next reuse.
void noteStruck(size_t n) {
    if (n <= struckPeak) return;
    struckPeak = std::bit_ceil(n);
    reserveHitCopy();
}

// Scratch of the bounce search.
struct BounceScratch {
    // Both searches clear this as soon as they have picked their monster, so no pointer to a
    // monster that may be recycled stays behind.
    std::vector<IBattleMonster*> found;
    MonsterSet except;
};
BounceScratch& bounceScratch() {
    static BounceScratch s;
    return s;
}

} // namespace

// Takes the first free level and adds one only when walks nest deeper than before. Copies must end
// in the reverse order of their creation, as scoped use gives, because the destructor frees the
// top level just by lowering the depth.
HitSetCopy::HitSetCopy(const InsertionSet<EntityRole*>& set) {
    HitCopies& h = hitCopies();
    if (h.depth == h.levels.size()) h.levels.emplace_back();
    list_ = &h.levels[h.depth++];
    list_->assign(set.begin(), set.end());
}

// clear drops the role pointers but keeps the capacity for the next walk.
HitSetCopy::~HitSetCopy() {
    list_->clear();
    --hitCopies().depth;
}

EntityBullet::EntityBullet() = default;
EntityBullet::~EntityBullet() {
    // The relays call back into this bullet: silence the ones whose objects outlive it.
    for (auto& ref : relays)
        if (BehaviourTrigger* r = ref.get()) r->setTriggerCallback(nullptr, nullptr);
}

// The pool is asked under the bullet id. init takes the row from that key and reuse does not look
// it up again, so a recycled bullet has to serve the same id.
void EntityBullet::registerPlainBullet() {
    GameManager::registerBulletClass(0, [](const std::string& bulletId) -> EntityBase* {
        return PoolManager::Inst().get<EntityBullet>(PoolId::Bullet, bulletId);
    });
}

// ---- creation ----

void EntityBullet::init() {
    EntityShooter::init();
    // Room for the roles a piercing bullet passes in one life, made once with the bullet: a pooled
    // bullet keeps it, so its hits in a crowd allocate nothing.
    triggered.reserve(struckPeak);
    reserveHitCopy();
    // The pool key is the row id; it must be stored before the two look-ups by bulletId that
    // follow.
    bulletId = poolKey;
    bulletDb = db::get_bullet_db(bulletId);
    bulletData.resetFromDb(bulletId);
    LoadView(bulletDb ? bulletDb->prefab : std::string());
}

void EntityBullet::reuse() {
    EntityShooter::reuse();
    // turnToward counts this down and leaves the direction alone until it is used up, so homing
    // starts 0.2 after the reuse. Split and explosion bullets overwrite it with 0 to turn at once.
    rotateTime = 0.2f;
    triggered.reserve(struckPeak);
}

// Drops the pointers to shooter and roles, which may be recycled themselves before this bullet
// flies again, along with the aim, the parent link and the hit set. Lifetime and life count are
// left to resetData.
void EntityBullet::unuse() {
    EntityShooter::unuse();
    shooter = nullptr;
    targetRole = nullptr;
    targetRoleLast = nullptr;
    targetPos.enable = false;
    bLinkParent = false;
    linkParent.setInst(nullptr);
    triggered.clear();
    pendingParent.reset();
    if (SpriteSheetPlayer* p = animPlayer.get()) p->stop();
}

// Loads the numbers of a new life. The caller's data is kept as a template, which boom, the
// follow-up bullet and the timed split pass on to their children, while bulletData is filled from
// data, from the row, or from the row with the attack values of data, as mode says.
void EntityBullet::resetData(const DataBullet* data, BulletDataResetMode mode) {
    if (data) {
        if (!bulletTemplateData) bulletTemplateData = std::make_unique<DataBullet>();
        // The caller may pass this bullet's own template, which needs no copy onto itself.
        if (bulletTemplateData.get() != data) *bulletTemplateData = *data;
    }
    switch (mode) {
    case BulletDataResetMode::FromTemplate:
        if (data)
            bulletData.copyFrom(*data);
        else
            bulletData.resetFromDb(bulletId);
        break;
    case BulletDataResetMode::FromDb_AtkExtends:
        bulletData.resetFromDb(bulletId);
        if (data) bulletData.copyAtkFrom(*data);
        break;
    case BulletDataResetMode::FromDb:
    default:
        bulletData.resetFromDb(bulletId);
        break;
    }
    // The attacker's timeValue stretches the life: a lifeTime of 2 with a timeValue of 1.5 lasts
    // 3. This has to come before the next line, which starts the clock from the stretched value.
    if (!(bulletDb && bulletDb->bIgnoreTime)) bulletData.lifeTime *= attacker ? attacker->timeValue : 1.0f;
    curLeftLifeTime = bulletData.lifeTime;
    curLifeCount = bulletData.lifeCount;
    // With both at zero the first timed split comes on the first update and flies straight up.
    leftZiFenLieTime = 0;
    curZiFenLieDeg = 0;
    // An interval above zero makes this an area bullet: contacts only join the hit set, and
    // updateCycleAtk strikes them.
    bCycleAtk = bulletData.atkDeltaTime > 0;
    leftNextBulletTime = bulletDb ? bulletDb->nextBulletTime : 0.0f;
}

void EntityBullet::start() {
    // Remembered even without an animation player, so that OnEntityLoaded can start the clip when
    // the view arrives.
    curAnimName = "normal";
    if (SpriteSheetPlayer* p = animPlayer.get()) p->play(curAnimName, p->loop);
    if (bulletDb && !bulletDb->startSound.empty()) mgrSound::playSoundIfTimeout(bulletDb->startSound, 0.1f);
}

void EntityBullet::attachTo(plat::Transform* point) {
    setBornPosition({0, 0});
    // A newer call replaces a parent still waiting for the view, and a null point cancels it.
    pendingParent.reset();
    if (!point) return;
    plat::SceneObject* v = view();
    if (!v) {
        pendingParent = point->object().ref();
        return;
    }
    v->setParent(&point->object(), false);
    // Only x and y go to the parent's origin; z stays as it was, so the depth does not change.
    v->transform().setLocalPosition({0, 0, v->transform().localPosition().z});
}

void EntityBullet::OnEntityLoaded() {
    if (plat::SceneObject* p = pendingParent.get()) {
        pendingParent.reset();
        attachTo(&p->transform());
    }
    // The colliders belong to the view, so they can be gathered only now.
    resetCollider();
    if (SpriteSheetPlayer* p = animPlayer.get())
        if (!curAnimName.empty()) p->play(curAnimName, p->loop);
}

// Rebuilds the collider list from the view and its children and gives each collider's object a
// relay that forwards trigger events here. Colliders on the same object share one relay, which the
// search below keeps from being listed twice. Running this again just replaces the callbacks.
void EntityBullet::resetCollider() {
    collider2d.clear();
    plat::SceneObject* v = view();
    if (!v) return;
    for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true)) {
        collider2d.push_back(c->refAs<plat::Collider2D>());
        plat::SceneObject& o = c->object();
        BehaviourTrigger* relay = o.getComponent<BehaviourTrigger>();
        if (!relay) relay = o.addComponent<BehaviourTrigger>();
        // The bullet silences its relays when it goes (see the destructor), so the callbacks hold
        // no token of their own: a bare pointer stays inside the callback, with no block to load.
        auto ref = relay->refAs<BehaviourTrigger>();
        if (std::find(relays.begin(), relays.end(), ref) == relays.end()) relays.push_back(ref);
        relay->setTriggerCallback([this](plat::Collider2D& other) { onTriggerEnter(other); },
                                  [this](plat::Collider2D& other) { onTriggerExit(other); });
    }
}

void EntityBullet::setColEnable(bool enable) {
    for (auto& ref : collider2d)
        if (plat::Collider2D* c = ref.get()) c->setEnabled(enable);
}

// ---- frame ----

void EntityBullet::Update(float dt) {
    // The view is read and moved below: ask for it now, so the load overlaps the clocks.
    if (plat::SceneObject* v = view()) __builtin_prefetch(&v->transform());
    EntityShooter::Update(dt);
    // While the view is not loaded none of the steps below run, so a slow load costs the bullet no
    // lifetime.
    if (!bLoaded) return;
    updateZiFenLie(dt);
    updateLink(dt);
    // dead only sets flags, and the area and follow-up steps do not test isDead first, so they
    // still run in the frame the lifetime ends. A follow-up delay that runs out in the same frame
    // as the lifetime therefore still makes its bullet.
    updateLifeTime(dt);
    updateCycleAtk(dt);
    updateNextBullet(dt);
    updateMove(dt);
}

void EntityBullet::updateLifeTime(float dt) {
    if (isDead) return;
    curLeftLifeTime -= dt;
    if (curLeftLifeTime <= 0) dead();
}

// Without an animation player the request stays pending and is tried again on a later call. A row
// order of 0 counts as not set and gives 10000.
void EntityBullet::updateSortOrder() {
    if (!bUpdateOrder) return;
    SpriteSheetPlayer* p = animPlayer.get();
    if (!p) return;
    if (plat::SpriteRenderer* r = p->render.get()) {
        const int order = bulletDb ? bulletDb->sortingOrder : 0;
        r->sortingOrder = order == 0 ? 10000 : order;
    }
    bUpdateOrder = false;
}

// updateCycleAtk and attackRole's other callers go on using the bullet after this returns, so it
// must not free the object on the spot.
void EntityBullet::dead() {
    isDead = true;
    setAutoRemove(true);
}

// ---- contacts ----

void EntityBullet::onTriggerEnter(plat::Collider2D& other) {
    if (isDead) return;
    // A hit that throws is logged here, so the exception does not run out into the physics step
    // that made the callback.
    try {
        EntityBase* e = BehaviourScript::entityOf(other);
        if (!e) return;
        EntityRole* role = e->asRole();
        if (!role) {
            plat::Log::error("Role Is None");
            return;
        }
        // A role already in the set is passed over, so touching a second collider of the same role
        // brings neither another hit nor another explosion.
        if (triggered.count(role)) return;
        boom();
        // The role goes in before the attack because tanShe skips everything in the set, the role
        // just hit included, and because attackRole may have to take it out again.
        triggered.insert(role);
        noteStruck(triggered.size());
        if (bCycleAtk) {
            // The first role in an empty area is struck on the next cycle step. Later ones wait
            // for the running clock: with an interval of 0.5, a role that enters 0.2 after a
            // strike waits another 0.3.
            if (triggered.size() == 1) leftCycleAtkDelta = 0;
        } else {
            attackRole(role);
        }
    } catch (const std::exception& ex) {
        plat::Log::error("EntityBullet [{}]: contact failed: {}", bulletId, ex.what());
    } catch (...) {
        plat::Log::error("EntityBullet [{}]: contact failed", bulletId);
    }
}

// Only an area bullet forgets a role that leaves. Other bullets keep it in the set, which limits
// them to one successful hit per role.
void EntityBullet::onTriggerExit(plat::Collider2D& other) {
    if (!bCycleAtk) return;
    EntityBase* e = BehaviourScript::entityOf(other);
    if (EntityRole* role = e ? e->asRole() : nullptr) triggered.erase(role);
}

// Ignore costs the bullet nothing. Fail deals no damage but still spends a life and can lead to a
// split or a bounce. Both take the role out of the set, so a new contact counts again. A dead role
// or attacker ends the call before a life is spent.
void EntityBullet::attackRole(EntityRole* role) {
    if (!role || role->isDead || !attacker || attacker->isDead) return;
    switch (role->onHurtBefore(this)) {
    case BulletAttackBefore::Ignore:
        triggered.erase(role);
        return;
    case BulletAttackBefore::Fail:
        triggered.erase(role);
        break;
    case BulletAttackBefore::Success:
    default:
        attacker->attack(role, this);
        break;
    }
    // Set before the split, which leaves this role out of its search and marks it as already
    // struck for the child.
    targetRoleLast = role;
    curLifeCount -= 1;
    if (bulletData.bFenLie) fenLie();
    // With 3 lives and bTanShe, hits one and two leave 2 and 1 lives and bounce onward, and hit
    // three leaves 0 and ends the bullet. With bThrough it flies on instead and can still hit new
    // roles. A bullet with lives left that neither bounces nor tracks simply keeps its course.
    if (curLifeCount <= 0) {
        if (!bulletData.bThrough) dead();
    } else if (bulletData.bTanShe || bulletData.bTrack) {
        if (!tanShe()) dead();
    }
}

// Sends the bullet to the nearest monster within bulletShotRadius that is not in the hit set.
// False means there was none, and attackRole then ends the bullet.
bool EntityBullet::tanShe() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return false;
    BounceScratch& s = bounceScratch();
    s.except.clear();
    for (EntityRole* r : triggered)
        if (IBattleMonster* m = r ? r->asBattleMonster() : nullptr) s.except.insert(m);
    // Read once: the search and the turn after it see the same place.
    const plat::Vec2 here = position();
    gm->findNearestMonster(here, bulletShotRadius, 1, s.found, &s.except);
    EntityRole* next = s.found.empty() ? nullptr : s.found.front()->entity().asRole();
    s.found.clear();
    s.except.clear();
    if (!next) return false;
    // A bullet that does not track heads for the point the search found the monster at.
    if (bulletData.bTrack) {
        targetRole = next;
        targetPos.enable = false;
    } else {
        targetRole = nullptr;
        targetPos.enable = true;
        // Index 0 matches the single result asked for above.
        targetPos.value = gm->foundPosition(0);
    }
    alignFrom(here);
    return true;
}

void EntityBullet::updateCycleAtk(float dt) {
    if (!bCycleAtk) return;
    // Tested before the check for an empty set, so an area with nobody in it also ends when its
    // shooter is gone or its flag has moved on.
    if (!shooter || shooter->isDead || shooter->currentUpFlag != shooterUpFlag) {
        dead();
        return;
    }
    // The clock stands still while nobody is inside; the next role to enter sets it to 0.
    if (triggered.empty()) return;
    leftCycleAtkDelta -= dt;
    if (leftCycleAtkDelta > 0) return;
    // Set afresh rather than added to, so a frame of 1.2 with an interval of 0.5 gives one strike,
    // not two.
    leftCycleAtkDelta = bulletData.atkDeltaTime;
    // A hit can change the set (a role that ignores or fails leaves it): walk a copy.
    for (EntityRole* r : HitSetCopy(triggered)) {
        attackRole(r);
        if (isDead) break;
    }
}

// ---- features ----

EntityBullet* EntityBullet::spawnChild(const std::string& id, const char* field, const DataBullet* data,
                                       BulletDataResetMode mode) {
    GameManager* gm = GameManager::Inst;
    if (!gm || id.empty()) return nullptr;
    if (!db::get_bullet_db_map().get(id)) {
        plat::Log::error("bullet_db [{}]: {} [{}] is no bullet row, nothing is made", bulletId, field, id);
        return nullptr;
    }
    // Shooter and attacker are handed on, so the child's hits are dealt by the same role and add
    // to the same shooter's total.
    auto* b = dynamic_cast<EntityBullet*>(gm->createBullet(id, shooter, data, attacker, mode));
    if (!b) {
        plat::Log::error("bullet_db [{}]: {} [{}] made no bullet", bulletId, field, id);
        return nullptr;
    }
    // Must be done before a caller aims the child, since aiming measures from where the child
    // stands.
    b->setBornPosition(position());
    return b;
}

// attackRole calls this before it looks at the lives left, so the hit that spends the last life
// still splits. With no other monster in range nothing is made.
void EntityBullet::fenLie() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    BounceScratch& s = bounceScratch();
    auto* last = dynamic_cast<IBattleMonster*>(targetRoleLast);
    const plat::Vec2 here = position();
    gm->findNearestMonster(plat::Vec3{here.x, here.y, 0}, bulletShotRadius, 1, s.found, last);
    EntityRole* next = s.found.empty() ? nullptr : dynamic_cast<EntityRole*>(&s.found.front()->entity());
    s.found.clear();
    if (!next) return;
    EntityBullet* child = spawnChild(bulletId, "bulletId", &bulletData, BulletDataResetMode::FromDb_AtkExtends);
    if (!child) return;
    child->setTarget(next);
    // The child is born on the role just hit; listing that role as struck keeps the child from
    // spending its only life there.
    if (targetRoleLast) child->triggered.insert(targetRoleLast);
    // These overrides come after the creation, which fills the child's data from the row. With
    // bFenLie left on, each child could split again on its own hit.
    child->bulletData.bFenLie = false;
    child->bulletData.bTanShe = false;
    child->bulletData.bThrough = false;
    child->bulletData.repelForce = 0;
    child->curLifeCount = 1;
    child->rotateTime = 0;
    child->setBornScale(child->bornScale() * db::game_cnf::fenlie_scale_rate);
}

// Runs before the attack, so the explosion comes even if the target then ignores the hit. A role
// taken out of the set that way sets off another one at its next contact.
void EntityBullet::boom() {
    if (bulletData.boomBulletId.empty()) return;
    EntityBullet* b =
        spawnChild(bulletData.boomBulletId, "boomBulletId", bulletTemplateData.get(), BulletDataResetMode::FromDb);
    if (!b) return;
    b->bulletData.bFenLie = false;
    b->bulletData.bTanShe = false;
    b->rotateTime = 0;
}

void EntityBullet::updateNextBullet(float dt) {
    // The delay doubles as the done mark: once at zero or below, later frames stop here, and a row
    // with a delay of 0 makes no follow-up at all.
    if (leftNextBulletTime <= 0) return;
    leftNextBulletTime -= dt;
    if (leftNextBulletTime > 0) return;
    if (bulletDb && !bulletDb->nextBulletId.empty())
        spawnChild(bulletDb->nextBulletId, "nextBulletId", bulletTemplateData.get(), BulletDataResetMode::FromDb);
}

void EntityBullet::updateZiFenLie(float dt) {
    if (!bulletData.bZiFenLie) return;
    leftZiFenLieTime -= dt;
    if (leftZiFenLieTime > 0 || !bulletDb || bulletDb->fenLieBulletId.empty()) return;
    leftZiFenLieTime = bulletData.ziFenLieDeltaTime;
    EntityBullet* child = spawnChild(bulletDb->fenLieBulletId, "fenLieBulletId", bulletTemplateData.get(),
                                     BulletDataResetMode::FromTemplate);
    if (!child) return;
    DataBullet& cd = child->bulletData;
    // A sub-split that split in turn would multiply without end. It pierces instead, so after its
    // one life is spent it flies straight on.
    cd.bFenLie = cd.bTanShe = cd.bZiFenLie = cd.bFenLieLinkParent = false;
    cd.bThrough = true;
    cd.repelForce = 0;
    child->curLifeCount = 1;
    child->rotateTime = 0;
    child->setBornScale(child->bornScale() * db::game_cnf::zi_fenlie_scale_rate);
    cd.moveSpeed *= db::game_cnf::zi_fenlie_speed_rate;
    // The running clock is scaled, not the lifeTime in the data, because the clock has already
    // been started from it.
    child->curLeftLifeTime *= db::game_cnf::zi_fenlie_time_rate;
    // Drawn just under the bullets until its own order applies on its first update.
    if (SpriteSheetPlayer* p = child->animPlayer.get())
        if (plat::SpriteRenderer* r = p->render.get()) r->sortingOrder = 9999;
    if (bulletData.isLinkable()) {
        child->bLinkParent = bulletData.bFenLieLinkParent;
        // Both begin at the full delay, so the first line appears one delay after the split and
        // not at once.
        child->linkDeltaTime = child->leftLinkTime = bulletData.fenLieLinkDeltaTime;
        child->linkBulletId = bulletData.linkBulletId;
        child->linkParent.setInst(this);
    }
    const float rad = static_cast<float>(curZiFenLieDeg) * plat::Deg2Rad;
    // Angle 0 gives (0, 1), straight up. If the step were 30, the next angle would be -30 and give
    // about (0.5, 0.87), up and to the right, hence clockwise.
    child->resetDirection({-plat::fsin(rad), plat::fcos(rad)});
    curZiFenLieDeg -= db::game_cnf::zi_fenlie_delta_deg;
}

void EntityBullet::updateLink(float dt) {
    if (!bLinkParent) return;
    leftLinkTime -= dt;
    if (leftLinkTime > 0) return;
    // updateZiFenLie stores a bullet here, which is what makes the static cast valid.
    auto* parent = static_cast<EntityBullet*>(linkParent.inst());
    GameManager* gm = GameManager::Inst;
    if (!parent || parent->isDead || linkBulletId.empty() || !gm) {
        // Switches the link off for the rest of this life, so later frames stop at the first test.
        bLinkParent = false;
        return;
    }
    leftLinkTime = linkDeltaTime;
    if (!db::get_bullet_db_map().get(linkBulletId)) {
        plat::Log::error("bullet_db [{}]: linkBulletId [{}] is no bullet row, nothing is made", bulletId,
                         linkBulletId);
        bLinkParent = false;
        return;
    }
    auto* line = dynamic_cast<EntityBulletLine*>(gm->createBulletLink(
        linkBulletId, shooter, &bulletData, attacker, BulletDataResetMode::FromDb_AtkExtends));
    // A creation that fails is tried again after the next delay, unlike a missing row, which ends
    // the link.
    if (!line) return;
    line->setBornPosition(position());
    line->setFromTo(this, parent);
}

// ---- motion ----

void EntityBullet::setTarget(EntityRole* role) {
    // Without bTrack the bullet aims at where the role stands now and does not follow it.
    if (!role) return;
    if (!bulletData.bTrack) {
        setTarget(role->position());
        return;
    }
    targetRole = role;
    targetPos.enable = false;
    alignRotation();
}

void EntityBullet::setTarget(plat::Vec2 point) {
    targetRole = nullptr;
    // This lasts: a later setTarget with a role will then aim only at that role's present place.
    bulletData.bTrack = false;
    targetPos.enable = true;
    targetPos.value = point;
    alignRotation();
}

void EntityBullet::resetDirection(plat::Vec2 dir) {
    direction = dir;
    faceAlong(dir);
}

void EntityBullet::alignRotation() {
    alignFrom(position());
}

// A tracked role goes before a fixed point; with neither, the bullet keeps its old direction.
void EntityBullet::alignFrom(plat::Vec2 here) {
    if (bulletData.bTrack && targetRole) {
        direction = (targetRole->position() - here).normalized();
    } else if (targetPos.enable) {
        direction = (targetPos.value - here).normalized();
    } else {
        direction = direction.normalized();
    }
    resetDirection(direction);
}

// Read on each move, so a change of the attacker's bulletSpeedValue also reaches bullets already
// in flight.
float EntityBullet::getMoveSpeed() const {
    return bulletData.moveSpeed * (attacker ? attacker->bulletSpeedValue : 1.0f);
}

void EntityBullet::moveDirection(float dt) {
    const float s = getMoveSpeed();
    if (s == 0.0f) return;
    plat::SceneObject* v = view();
    if (!v) {
        setPosition(position() + direction * (s * dt));
        return;
    }
    // One look-up of the view for the read, the move and the turn.
    plat::Transform& t = v->transform();
    const plat::Vec3 w = t.position();
    const plat::Vec2 to = w.xy() + direction * (s * dt);
    t.setPosition({to.x, to.y, w.z});
    faceAlong(t, direction);
}

void EntityBullet::updateMove(float dt) {
    if (isDead) return;
    // Tested before the step, so a bullet that crosses the edge in this frame ends on its next
    // move.
    if (!GameMap::screenBulletOutSide.contains(position())) {
        dead();
        return;
    }
    if (bulletData.type == 2)
        updateRay(dt);
    else
        updateFlyMove(dt);
}

// A ray is not moved here; its view turns toward the target point or, failing that, along the
// attacker's facing. It sets the axis directly and not through faceAlong, so the row's bKeepDir
// plays no part.
void EntityBullet::updateRay(float) {
    plat::SceneObject* v = view();
    if (!v) return;
    if (targetPos.enable) {
        const plat::Vec2 d = targetPos.value - position();
        v->transform().setRight({d.x, d.y, 0});
        v->transform().setLocalScale({viewScale.x, viewScale.y, 1});
    } else if (shotDir == WeaponShotDir::RoleDirection && attacker) {
        v->transform().setRight({attacker->lookFacing.x, attacker->lookFacing.y, 0});
    }
}

void EntityBullet::updateFlyMove(float dt) {
    // A bullet that starts with no lives ends here on its first move unless it pierces.
    if (curLifeCount <= 0) {
        if (!bulletData.bThrough) {
            dead();
            return;
        }
        // A spent piercing bullet flies straight on.
        moveDirection(dt);
        return;
    }
    switch (shotDir) {
    case WeaponShotDir::Target:
        if (targetRole)
            updateFlyToTarget(dt);
        else if (targetPos.enable)
            updateFlyToPos(dt);
        else
            moveDirection(dt);
        break;
    case WeaponShotDir::RoleDirection:
        // Read again on each move, so the bullet steers with its attacker for as long as it flies.
        if (bulletData.bStayOnRole && attacker) direction = attacker->lookFacing;
        moveDirection(dt);
        break;
    case WeaponShotDir::WorldUp:
        updateWorldUp(dt);
        break;
    case WeaponShotDir::Horizion:
        updateHorizion(dt);
        break;
    default:
        moveDirection(dt);
        break;
    }
}

// When the role dies its pointer is dropped, as the role may be recycled, and the bullet flies on
// along its last direction.
void EntityBullet::updateFlyToTarget(float dt) {
    if (!targetRole || targetRole->isDead) {
        targetRole = nullptr;
        bulletData.bTrack = false;
    } else {
        turnToward(targetRole->position() - position(), dt);
    }
    moveDirection(dt);
}

void EntityBullet::updateFlyToPos(float dt) {
    const plat::Vec2 d = targetPos.value - position();
    // It ends on the point when this frame's step reaches or passes it.
    const float reach = std::fabs(getMoveSpeed() * dt) + 1e-5f;
    if (d.sqrMagnitude() <= reach * reach) {
        setPosition(targetPos.value);
        dead();
        return;
    }
    turnToward(d, dt);
    moveDirection(dt);
}

// Without a view nothing turns, but moveDirection repeats the turn with each step, so a view that
// loads late still gets its angle.
void EntityBullet::faceAlong(plat::Vec2 dir) {
    if (plat::SceneObject* v = view()) faceAlong(v->transform(), dir);
}

void EntityBullet::faceAlong(plat::Transform& t, plat::Vec2 dir) {
    if (bulletDb && bulletDb->bKeepDir) return;
    // A top-level view still turned as this bullet last turned it, along the same direction, keeps
    // its angle: the same turn again would give the same angle.
    if (!t.parent() && dir == facedDir && t.localEulerZ() == facedAngle) return;
    t.setRight({dir.x, dir.y, 0});
    facedDir = dir;
    // Read back from the transform, so the comparison above sees the same float again.
    facedAngle = t.localEulerZ();
}

// rotSpeed caps the turn of one call, so a sharp change of aim is spread over several frames.
void EntityBullet::turnToward(plat::Vec2 to, float dt) {
    rotateTime -= dt;
    if (rotateTime > 0) return;
    direction = plat::rotateTowards(direction, to.normalized(), rotSpeed, 0.0f);
}
