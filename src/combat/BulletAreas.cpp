/*
 * Runs the bullets that act on an area: cyclic damage zones, two flame jets, orbiting books, a saw
 * ring and a black hole, with the view components that the last two drive. The start of a bullet
 * and the loading of its view can come in either order, so the jets and the black hole keep a
 * pending flag that lets the later of the two begin the show. Damage zones share one ClockStore,
 * which remembers for an area and a role when the next hit is allowed. The registration functions
 * tie the types to class ids and template names.
 */
#include "combat/BulletAreas.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "battle/ComponentRefs.h"
#include "battle/EntityCycle.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletPartReport.h"
#include "combat/EntityRole.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Shortcuts.h"

namespace {

bool hasSequence(const SpriteSheetPlayer& p, const std::string& name) {
    return std::any_of(p.anims.begin(), p.anims.end(), [&](const SpriteSheetData& d) { return d.name == name; });
}

// The bullet's player, checked for the sequences its kind plays (each missing one logged once).
SpriteSheetPlayer* playerWith(EntityBullet& b, const char* kind, std::initializer_list<const char*> names) {
    // Null is returned only when the player itself is missing. A missing sequence is reported, but
    // the player is still returned and the caller goes on.
    SpriteSheetPlayer* p = b.animPlayer.get();
    if (!p) {
        BulletPartReport::missing(b, kind, "SpriteSheetPlayer");
        return nullptr;
    }
    for (const char* n : names)
        if (!hasSequence(*p, n)) BulletPartReport::missing(b, kind, n);
    return p;
}

float heroRange() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? gm->hero->rangeValue() : 1.0f;
}

// Without a hero nothing slows the saws down.
bool heroMoving() {
    GameManager* gm = GameManager::Inst;
    Hero* h = gm && gm->hero ? dynamic_cast<Hero*>(&gm->hero->entity()) : nullptr;
    return !h || h->isMoving;
}

float battleClock() {
    return GameManager::gameTime;
}

// The template's parameter: the shooter's bullet template when there is one.
float templateParam1(const EntityBullet& b) {
    return b.bulletTemplateData ? b.bulletTemplateData->param1 : b.bulletData.param1;
}

float frameTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().deltaTime() : 0.0f;
}

void setLocalScale2(EntityBullet& b, plat::Vec2 s) {
    if (plat::SceneObject* v = b.view()) v->transform().setLocalScale({s.x, s.y, 1});
}

// Orbit step of a book: clockwise in degrees per second, at atkRadius from the shot point.
template <class Book> void orbitStep(Book& b, float dt, plat::Vec2 full, bool turn) {
    if (b.isDead) return;
    b.deg -= b.getMoveSpeed() * dt;
    plat::SceneObject* v = b.view();
    if (!v) return;
    // The offset starts straight up: at deg 0 the book is at {0, r}, and at -90 it has gone
    // clockwise to {r, 0}. The position is local, so the orbit follows the parent.
    const plat::Vec2 p = EntityShooter::rotate({0, 1}, b.deg) * b.atkRadius;
    v->transform().setLocalPosition({p.x, p.y, 0});
    if (turn) v->transform().setLocalEulerZ(b.deg - 90.0f);
    // A fade time of 0 or less shows the book at full size at once.
    const float anim = b.animTime > 0 ? b.animTime : 0.0f;
    auto blend = [&](float t) { setLocalScale2(b, plat::Vec2::lerp({0, 0}, full, t)); };
    switch (b.state) {
    case ShengJingState::FadeIn: {
        // With a lifeTime of 5 and an animTime of 0.5, an elapsed time of 0.25 gives a half-size
        // book. The state turns to Normal at 0.5 s, and to FadeOut once 0.5 s of life is left,
        // where the remaining time shrinks the book to 0.
        const float elapsed = b.bulletData.lifeTime - b.curLeftLifeTime;
        blend(anim > 0 ? std::clamp(elapsed / anim, 0.0f, 1.0f) : 1.0f);
        if (elapsed >= anim) b.state = ShengJingState::Normal;
        break;
    }
    case ShengJingState::Normal:
        setLocalScale2(b, full);
        if (b.curLeftLifeTime <= anim) b.state = ShengJingState::FadeOut;
        break;
    case ShengJingState::FadeOut:
        blend(anim > 0 ? std::clamp(b.curLeftLifeTime / anim, 0.0f, 1.0f) : 0.0f);
        break;
    }
}

} // namespace

// ---- the per-role area clock ----

namespace {

// The clocks of every area: one node per area and role, in chains hashed over one node array that
// only grows when more clocks are running than it holds. An area keeps a slot for its lifetime;
// clearing the slot gives it a new serial, which leaves its old nodes dead until they are taken
// again. A spent clock (its time passed, on a running battle clock) rules like no clock at all
// from then on, so it may be dropped too.
class ClockStore {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kFirstCapacity = 1024;

    static ClockStore& get() {
        // Never destroyed: areas may outlive any static.
        static ClockStore* s = new ClockStore;
        return *s;
    }

    uint32_t acquireSlot() {
        // The first grow must come before any lookup in a chain: shift_ is 64 until then, and
        // shifting a 64-bit value by 64 is undefined.
        if (nodes_.empty()) grow(0);
        if (!freeSlots_.empty()) {
            const uint32_t s = freeSlots_.back();
            freeSlots_.pop_back();
            return s;
        }
        serials_.push_back(0);
        return static_cast<uint32_t>(serials_.size() - 1);
    }
    void releaseSlot(uint32_t slot) {
        clearSlot(slot);
        freeSlots_.push_back(slot);
    }
    // The cost is the same however many roles the area has hit: when the serial goes from 4 to 5,
    // indexOf stops matching nodes stamped 4, and sweep or grow frees them later. releaseSlot does
    // this too, so the slot's next owner starts without old clocks.
    void clearSlot(uint32_t slot) { ++serials_[slot]; }

    // The pointer leads into nodes_, which set may resize, so the value has to be read before the
    // next set, as AreaHitClocks::next does.
    const float* find(uint32_t slot, const EntityRole* role) const {
        const uint32_t i = indexOf(slot, role);
        return i == kNone ? nullptr : &nodes_[i].next;
    }

    void set(uint32_t slot, const EntityRole* role, float next, float now) {
        // A known pair is updated in place, which keeps at most one live node per slot and role.
        if (const uint32_t at = indexOf(slot, role); at != kNone) {
            nodes_[at].next = next;
            return;
        }
        if (free_ == kNone) {
            // Sweeping first reuses spent and cleared nodes before memory grows. With 1024 nodes,
            // 200 free ones are fewer than 256 and the store doubles; 300 are enough and it stays.
            // Either way the free list has a node afterwards.
            sweep(now);
            // Mostly running clocks: sweeping again soon would free little.
            if (freeCount_ < nodes_.size() / 4) grow(now);
        }
        const uint32_t i = free_;
        Node& n = nodes_[i];
        // The free-list link has to be read before the node is overwritten below, where the same
        // field becomes the chain link.
        free_ = n.link;
        --freeCount_;
        uint32_t& head = buckets_[bucketOf(slot, role)];
        n = {role, slot, serials_[slot], next, head};
        head = i;
    }

  private:
    struct Node {
        const EntityRole* role = nullptr; // null: free
        uint32_t slot = 0;
        uint32_t serial = 0;
        float next = 0;
        uint32_t link = kNone; // next in its chain, or in the free list
    };

    uint32_t indexOf(uint32_t slot, const EntityRole* role) const {
        if (buckets_.empty()) return kNone;
        const uint32_t serial = serials_[slot];
        for (uint32_t i = buckets_[bucketOf(slot, role)]; i != kNone; i = nodes_[i].link) {
            const Node& n = nodes_[i];
            if (n.role == role && n.slot == slot && n.serial == serial) return i;
        }
        return kNone;
    }
    size_t bucketOf(uint32_t slot, const EntityRole* role) const {
        // The lowest address bits hardly differ between aligned objects, so they are shifted out,
        // and the slot goes into the high bits. The multiplication mixes both and the shift keeps
        // the top bits: 1024 chains give shift_ 54, which leaves 10 bits, an index from 0 to 1023.
        const uint64_t k = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(role)) >> 3) ^
                           (static_cast<uint64_t>(slot) << 40);
        return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    bool dropped(const Node& n, float now) const {
        // A missing clock reads as 0, so a node may go only if it answers now > next as 0 would.
        // At now 5, a node with next 4 allows the hit, and so does 0. At now 0, a node with next
        // -1 would allow it and 0 would not, hence the second test.
        return n.serial != serials_[n.slot] || (now > n.next && now > 0.0f);
    }
    void release(uint32_t i) {
        nodes_[i].role = nullptr;
        nodes_[i].link = free_;
        free_ = i;
        ++freeCount_;
    }
    void sweep(float now) {
        // The pointer refers to the link that led to the current node, either the chain's head or
        // the previous node's link, so removing the first node needs no special case.
        for (uint32_t& head : buckets_)
            for (uint32_t* at = &head; *at != kNone;) {
                const uint32_t i = *at;
                if (dropped(nodes_[i], now)) {
                    *at = nodes_[i].link;
                    // The node must already be out of its chain, because release overwrites its
                    // link with the free list's.
                    release(i);
                } else {
                    at = &nodes_[i].link;
                }
            }
    }
    // Twice the nodes (a power of two, as many chains), the kept ones chained again.
    void grow(float now) {
        const size_t cap = nodes_.empty() ? kFirstCapacity : nodes_.size() * 2;
        nodes_.resize(cap);
        // The chain index depends on shift_, so the old chains are of no use after a resize. Nodes
        // keep their places in the array; only the heads and links are built again.
        buckets_.assign(cap, kNone);
        shift_ = 64 - static_cast<int>(std::bit_width(cap) - 1);
        free_ = kNone;
        freeCount_ = 0;
        // Counting down puts the lowest free index at the front of the free list, so new clocks
        // fill the array from its start.
        for (size_t k = cap; k > 0; --k) {
            const auto i = static_cast<uint32_t>(k - 1);
            Node& n = nodes_[i];
            if (n.role && !dropped(n, now)) {
                uint32_t& head = buckets_[bucketOf(n.slot, n.role)];
                n.link = head;
                head = i;
            } else {
                release(i);
            }
        }
    }

    std::vector<Node> nodes_;
    std::vector<uint32_t> buckets_;
    std::vector<uint32_t> serials_; // by slot
    std::vector<uint32_t> freeSlots_;
    uint32_t free_ = kNone;
    size_t freeCount_ = 0;
    int shift_ = 64;
};

} // namespace

AreaHitClocks::AreaHitClocks() : slot_(ClockStore::get().acquireSlot()) {}

AreaHitClocks::~AreaHitClocks() {
    ClockStore::get().releaseSlot(slot_);
}

float AreaHitClocks::next(const EntityRole* role) const {
    const float* v = ClockStore::get().find(slot_, role);
    // The 0 for a role without a clock lets its first hit through as soon as the battle clock is
    // above 0.
    return v ? *v : 0.0f;
}

void AreaHitClocks::set(const EntityRole* role, float next, float now) {
    ClockStore::get().set(slot_, role, next, now);
}

void AreaHitClocks::clear() {
    ClockStore::get().clearSlot(slot_);
}

void BulletDaSuan::unuse() {
    EntityBullet::unuse();
    // The pooled bullet keeps its slot between uses, so without this a role hit late in one use
    // could be spared at the start of the next.
    atkTime.clear();
}

void BulletDaSuan::updateCycleAtk(float) {
    if (!bCycleAtk) return;
    if (!shooter || shooter->isDead) {
        dead();
        return;
    }
    if (triggered.empty()) return;
    // The loop walks a copy, so a change to triggered during attackRole does not upset the
    // iteration.
    for (EntityRole* r : HitSetCopy(triggered)) {
        const float now = battleClock();
        // The test is strict: a role hit at 10.0 with an atkDeltaTime of 0.5 is hit again on the
        // first update past 10.5. The next time counts from now and not from the old mark, so a
        // long frame gives one hit and no burst to catch up.
        if (now > atkTime.next(r)) {
            attackRole(r);
            atkTime.set(r, now + bulletData.atkDeltaTime, now);
        }
        // If the attack ended this bullet, the remaining roles are not hit.
        if (isDead) break;
    }
}

// ---- the evolved flame jet ----

void BulletPenHuoSuper::OnEntityLoaded() {
    BulletDaSuan::OnEntityLoaded();
    plat::SceneObject* v = view();
    plat::SceneObject* c = v ? v->findDescendant("col") : nullptr;
    colNode = c ? c->ref() : plat::ObjRef();
    if (!c) BulletPartReport::missing(*this, "BulletPenHuoSuper", "col");
    plat::SceneObject* ps = v ? v->findDescendant("ps") : nullptr;
    plat::ParticleSystem* sys = ps ? ps->getComponent<plat::ParticleSystem>() : nullptr;
    effect = sys ? sys->refAs<plat::ParticleSystem>() : plat::CompRef<plat::ParticleSystem>();
    if (!sys) BulletPartReport::missing(*this, "BulletPenHuoSuper", "ps");
    if (_viewPending) startView();
}

void BulletPenHuoSuper::start() {
    BulletDaSuan::start();
    _ended = false;
    leftTime = curLeftLifeTime;
    // Without a loaded view only the flag is set, and OnEntityLoaded calls startView later, which
    // then works out leftTime again.
    _viewPending = !bLoaded;
    if (bLoaded) startView();
}

void BulletPenHuoSuper::startView() {
    _viewPending = false;
    float startTime = 0;
    if (SpriteSheetPlayer* p = playerWith(*this, "BulletPenHuoSuper", {"start", "idle", "end"})) {
        p->setComplateCallback([this, alive = aliveToken()](const std::string& name) {
            // The token comes first, since the other tests read members of a bullet that may be
            // gone. _ended keeps idle from replacing the end sequence.
            if (alive.expired() || name != "start" || _ended) return;
            if (SpriteSheetPlayer* q = animPlayer.get()) q->play("idle", true);
        });
        p->play("start", false);
        startTime = p->getAnimDuration("start");
    }
    if (plat::ParticleSystem* ps = effect.get()) ps->play();
    if (plat::SceneObject* c = colNode.get()) {
        // A tween left from an earlier use would write the same scale as the new one, so it is
        // killed first. The hit area then grows from nothing to full size while the start sequence
        // plays.
        plat::tw::killTweens(c->transform());
        c->transform().setLocalScale({0, 0, 0});
        plat::tw::scale(c->transform(), plat::Vec3{1, 1, 1}, startTime);
    }
    // Keeps the length of the start sequence back for the end: a life of 3 s and a start of 0.4 s
    // give 2.6 s, so updateFlyMove plays end 0.4 s before the life runs out.
    leftTime = curLeftLifeTime - startTime;
    setColEnable(true);
}

void BulletPenHuoSuper::updateFlyMove(float dt) {
    leftTime -= dt;
    if (leftTime <= 0 && !_ended) {
        _ended = true;
        setColEnable(false);
        if (SpriteSheetPlayer* p = animPlayer.get()) p->play("end", false);
        if (plat::ParticleSystem* ps = effect.get()) ps->stop();
    }
    if (attacker) {
        const float s = bornScale();
        // The sign is chosen on each update, so the jet flips when the attacker turns. A facing
        // with x 0 counts as left.
        setLocalScale2(*this, attacker->lookFacing.x <= 0 ? plat::Vec2{-s, s} : plat::Vec2{s, s});
    }
}

// ---- the flame jet ----

void BulletPenHuo::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    if (_viewPending) startView();
}

void BulletPenHuo::start() {
    EntityBullet::start();
    // Makes room for dying down: a life of 2 s becomes 2.6 s and startEndTime 2.2 s, which leaves
    // 0.4 s for the end sequence.
    curLeftLifeTime += 0.6f;
    startEndTime = curLeftLifeTime - 0.4f;
    curTime = 0;
    curState = 0;
    _viewPending = !bLoaded;
    if (bLoaded) startView();
}

void BulletPenHuo::startView() {
    _viewPending = false;
    if (SpriteSheetPlayer* p = playerWith(*this, "BulletPenHuo", {"start", "idle", "end"})) {
        p->setComplateCallback([this, alive = aliveToken()](const std::string& name) {
            // A jet that already died down stays harmless.
            if (alive.expired() || name != "start" || curState != 0) return;
            setColEnable(true);
            if (SpriteSheetPlayer* q = animPlayer.get()) q->play("idle", true);
        });
        p->play("start", false);
    }
    // The jet opens with its collider off; the callback above turns it on once the start sequence
    // is complete.
    setColEnable(false);
}

void BulletPenHuo::updateRay(float dt) {
    if (attacker) {
        const plat::Vec2 f = attacker->lookFacing;
        // Pointing the right axis along the facing turns a jet aimed left by 180 degrees, which
        // puts it upside down; the negative y scale below sets it upright again.
        if (plat::SceneObject* v = view()) v->transform().setRight({f.x, f.y, 0});
        const float s = bornScale();
        setLocalScale2(*this, f.x <= 0 ? plat::Vec2{s, -s} : plat::Vec2{s, s});
    }
    // Aiming above goes on while the jet dies down, but the clock runs only in state 0, so end is
    // played once.
    if (curState != 0) return;
    curTime += dt;
    if (curTime > startEndTime) {
        curState = 1;
        if (SpriteSheetPlayer* p = animPlayer.get()) p->play("end", false);
        setColEnable(false);
    }
}

// ---- the books ----

void BulletShengJing::start() {
    EntityBullet::start();
    state = ShengJingState::FadeIn;
    // The radius is worked out once per start, so a change of the hero's range does not move a
    // book already in orbit.
    atkRadius = templateParam1(*this) * heroRange();
}

void BulletShengJing::updateMove(float dt) {
    orbitStep(*this, dt, {1, 1}, false);
}

void BulletShengJingRot::start() {
    EntityBullet::start();
    state = ShengJingState::FadeIn;
    atkRadius = templateParam1(*this) * heroRange();
    originScale = {bornScale(), bornScale()};
}

void BulletShengJingRot::updateMove(float dt) {
    orbitStep(*this, dt, originScale, true);
}

// ---- the saw ring ----

void BulletDianJu::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    plat::SceneObject* v = view();
    BulletDianJuAnim* a = v ? v->getComponentInChildren<BulletDianJuAnim>(true) : nullptr;
    anim = a ? a->refAs<BulletDianJuAnim>() : plat::CompRef<BulletDianJuAnim>();
    if (!a) BulletPartReport::missing(*this, "BulletDianJu", "BulletDianJuAnim");
    if (a && !a->insideTemplate.get()) BulletPartReport::missing(*this, "BulletDianJu", "insideTemplate");
    if (a && !a->outsideTemplate.get()) BulletPartReport::missing(*this, "BulletDianJu", "outsideTemplate");
}

void BulletDianJu::start() {
    EntityBullet::start();
    atkRadius = templateParam1(*this) * heroRange();
}

void BulletDianJu::resetDianJu(int count) {
    BulletDianJuAnim* a = anim.get();
    if (!a) return;
    // The ring's turning speed in radians per second is the move speed divided by 2π: 12.57 gives
    // about 2. atkRadius is set in start, so this has to be called after it.
    a->init(count, atkRadius, getMoveSpeed() / plat::PI * 0.5f);
    resetCollider();
}

void BulletDianJu::updateMove(float dt) {
    if (isDead) return;
    // The rate scales the time step and not the angle, so the saws slow down from where they are
    // without a jump.
    if (BulletDianJuAnim* a = anim.get()) a->updatePosition(heroMoving() ? dt : dt * db::game_cnf::dianju_speed_rate);
}

// ---- the black hole ----

void BulletHeiDong::OnEntityLoaded() {
    EntityBullet::OnEntityLoaded();
    plat::SceneObject* v = view();
    BulletHeiDongAnim* a = v ? v->getComponentInChildren<BulletHeiDongAnim>(true) : nullptr;
    anim = a ? a->refAs<BulletHeiDongAnim>() : plat::CompRef<BulletHeiDongAnim>();
    if (!a) BulletPartReport::missing(*this, "BulletHeiDong", "BulletHeiDongAnim");
    if (a) {
        auto check = [this](SpriteSheetPlayer* p, const char* part, std::initializer_list<const char*> names) {
            if (!p) {
                BulletPartReport::missing(*this, "BulletHeiDong", part);
                return;
            }
            for (const char* n : names)
                if (!hasSequence(*p, n)) BulletPartReport::missing(*this, "BulletHeiDong", n);
        };
        check(a->view.get(), "view", {"start", "run", "boomBefore", "boom"});
        check(a->boom.get(), "boom", {"boom"});
        if (!a->col.get()) BulletPartReport::missing(*this, "BulletHeiDong", "col");
    }
    if (_runPending) run();
}

void BulletHeiDong::resetDirection(plat::Vec2 dir) {
    EntityBullet::resetDirection(dir);
    _runPending = !bLoaded;
    if (bLoaded) run();
}

void BulletHeiDong::run() {
    _runPending = false;
    // The move speed serves as a distance: from (2, 0) with direction (1, 0) and speed 5 the hole
    // goes to (7, 0). The time for the trip comes from the life left.
    if (BulletHeiDongAnim* a = anim.get())
        a->startRun(bornPosition() + direction * getMoveSpeed(), curLeftLifeTime);
}

void BulletHeiDong::attackRole(EntityRole* role) {
    if (!role || role->isDead || isDead || bulletData.param1 <= 0) return;
    if (role->roleDb && role->roleDb->bImmunity) return;
    // The vector runs from the role to the hole, so the repel acts as a pull. Normalizing it makes
    // the strength param1 at any distance.
    role->addRepel((position() - role->position()).normalized() * bulletData.param1, false);
    if (role->smallBuff) role->smallBuff->start();
}

// ---- the saw ring's view ----

void BulletDianJuAnim::onCreated() {
    // The templates are only copied, never shown; init switches on the copies it makes.
    if (plat::SceneObject* o = insideTemplate.get()) o->setActive(false);
    if (plat::SceneObject* o = outsideTemplate.get()) o->setActive(false);
}

void BulletDianJuAnim::onEnabled() {
    curRad = 0;
}

void BulletDianJuAnim::init(int count, float r, float speed) {
    // No saws to space: the ring keeps what it has.
    if (count <= 0) return;
    curRad = 0;
    radius = r;
    rotSpeed = speed;
    deltaDeg = 2.0f * plat::PI / static_cast<float>(count);
    if (curCount >= count) return;
    auto grow = [&](const plat::ObjRef& tplRef, std::vector<plat::ObjRef>& list) {
        plat::SceneObject* tpl = tplRef.get();
        if (!tpl) return;
        // Copies from earlier uses stay in the list, so a pooled ring that goes from 3 saws to 5
        // makes only two more.
        while (static_cast<int>(list.size()) < count) {
            plat::InstantiateOptions opt;
            opt.parent = tpl->parent();
            plat::SceneObject* copy = plat::cloneObject(*tpl, opt);
            if (!copy) {
                plat::Log::error("BulletDianJuAnim: could not copy {}", tpl->name());
                return;
            }
            copy->setActive(true);
            list.push_back(copy->ref());
        }
    };
    grow(insideTemplate, insideList);
    grow(outsideTemplate, outsideList);
    curCount = count;
    updatePosition(0);
}

void BulletDianJuAnim::updatePosition(float dt) {
    curRad += rotSpeed * dt;
    // Both rings use the same angle with opposite signs, so they turn against each other: with 4
    // saws and curRad 0, saw 1 stands at 90 degrees inside and at -90 degrees outside. A saw that
    // is gone is skipped but its index still counts, so the others keep their places.
    for (size_t i = 0; i < insideList.size(); ++i) {
        plat::SceneObject* o = insideList[i].get();
        if (!o) continue;
        const float a = curRad + static_cast<float>(i) * deltaDeg;
        o->transform().setLocalPosition({radius * plat::fcos(a), radius * plat::fsin(a), 0});
    }
    const float r2 = radius + 0.8f;
    for (size_t i = 0; i < outsideList.size(); ++i) {
        plat::SceneObject* o = outsideList[i].get();
        if (!o) continue;
        const float b = -(curRad + static_cast<float>(i) * deltaDeg);
        o->transform().setLocalPosition({r2 * plat::fcos(b), r2 * plat::fsin(b), 0});
    }
}

// ---- the black hole's view ----

void BulletHeiDongAnim::onCreated() {
    if (SpriteSheetPlayer* v = view.get()) {
        // The template's rate is saved here because arrive and onUpdate later set fps to 10 and
        // 20; onEnabled puts it back for the next use.
        _viewFps = v->fps;
        v->setComplateCallback([self = refAs<BulletHeiDongAnim>()](const std::string& name) {
            if (BulletHeiDongAnim* a = self.get()) a->onViewComplete(name);
        });
    }
    if (SpriteSheetPlayer* b = boom.get()) _boomFps = b->fps;
}

void BulletHeiDongAnim::onEnabled() {
    if (SpriteSheetPlayer* v = view.get()) {
        v->stop();
        v->fps = _viewFps;
        v->transform().setLocalEulerZ(0);
    }
    if (SpriteSheetPlayer* b = boom.get()) {
        b->stop();
        b->fps = _boomFps;
        if (plat::SpriteRenderer* r = b->render.get()) r->setEnabled(false);
    }
    setCollider(false);
    // In state -1 neither onViewComplete nor onUpdate does anything. From startRun on, the states
    // are 0 travelling, 2 winding up, 3 exploding and 4 finished.
    state = -1;
    leftTime = 0;
}

void BulletHeiDongAnim::setCollider(bool on) {
    plat::SceneObject* c = col.get();
    if (!c) return;
    for (plat::Collider2D* k : c->getComponents<plat::Collider2D>())
        k->setEnabled(on);
}

void BulletHeiDongAnim::startRun(plat::Vec2 dest, float time) {
    if (SpriteSheetPlayer* v = view.get()) v->play("start", false);
    state = 0;
    plat::Transform& t = transform();
    plat::tw::killTweens(t);
    // The wind-up and one more second are kept back from the life: a time of 5 with a beforeTime
    // of 1 leaves 3 s of travel.
    const float travel = time - beforeTime - 1.0f;
    // No time left to travel: it is there at once.
    if (!(travel > 0)) {
        t.setPosition({dest.x, dest.y, t.position().z});
        arrive();
        return;
    }
    auto tw = plat::tw::move(t, plat::Vec3{dest.x, dest.y, t.position().z}, travel);
    tw->setEase(plat::tw::Ease::InOutSine);
    // The tween holds a reference and not this, so its end does nothing when the component no
    // longer exists.
    tw->onComplete([self = refAs<BulletHeiDongAnim>()] {
        if (BulletHeiDongAnim* a = self.get()) a->arrive();
    });
}

void BulletHeiDongAnim::arrive() {
    state = 2;
    if (SpriteSheetPlayer* v = view.get()) {
        v->fps = 10;
        v->play("boomBefore", true);
    }
    leftTime = beforeTime;
}

void BulletHeiDongAnim::onViewComplete(const std::string& name) {
    // The state test drops a late completion: a start sequence that ends after arrive must not
    // replace boomBefore with run.
    if (name == "start" && state == 0) {
        if (SpriteSheetPlayer* v = view.get()) v->play("run", true);
    } else if (name == "boom" && state == 3) {
        state = 4;
        // The collider goes off when the view's boom sequence completes and not when leftTime runs
        // out, so its active time depends on that sequence's length and rate.
        setCollider(false);
    }
}

void BulletHeiDongAnim::onUpdate() {
    if (GameManager::isPause()) return;
    const float dt = frameTime();
    if (state == 2) {
        leftTime -= dt;
        SpriteSheetPlayer* v = view.get();
        // The angle follows the time left, so the view spins at 1500 degrees per second and comes
        // out at 0: with 0.1 s left it stands at -150 degrees.
        if (v) v->transform().setLocalEulerZ(leftTime * -1500.0f);
        if (leftTime <= 0) {
            if (v) {
                v->transform().setLocalEulerZ(0);
                v->fps = 20;
                v->play("boom", false);
            }
            if (SpriteSheetPlayer* b = boom.get()) {
                if (plat::SpriteRenderer* r = b->render.get()) r->setEnabled(true);
                b->play("boom", false);
            }
            // State 3 shrinks this scale, so it is set back to full before the collider comes on.
            if (plat::SceneObject* c = col.get()) c->transform().setLocalScale({1, 1, 1});
            setCollider(true);
            state = 3;
            leftTime = beforeTime;
        }
    } else if (state == 3) {
        leftTime -= dt;
        // The hit area keeps full size until 0.5 s is left and then shrinks to 0: with 0.25 s left
        // it is at half size.
        const float k = plat::clamp01(leftTime * 2.0f);
        if (plat::SceneObject* c = col.get()) c->transform().setLocalScale({k, k, k});
    }
}

// ---- registration ----

void registerAreaBullets() {
    // The tag is a null pointer that only carries a type into the generic lambda; it is never
    // followed.
    auto reg = [](int classId, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        GameManager::registerBulletClass(classId, [](const std::string& bulletId) -> EntityBase* {
            return PoolManager::Inst().get<T>(PoolId::Bullet, bulletId);
        });
    };
    reg(5, static_cast<BulletDaSuan*>(nullptr));
    reg(18, static_cast<BulletPenHuoSuper*>(nullptr));
    reg(16, static_cast<BulletPenHuo*>(nullptr));
    reg(4, static_cast<BulletShengJing*>(nullptr));
    reg(15, static_cast<BulletShengJingRot*>(nullptr));
    reg(13, static_cast<BulletDianJu*>(nullptr));
    reg(14, static_cast<BulletHeiDong*>(nullptr));
}

namespace {

using plat::PropertyContext;
using plat::TplJson;

} // namespace

void registerAreaViews() {
    using plat::ComponentRegistry;
    using plat::PropertyTable;
    {
        auto in = objRef(&BulletDianJuAnim::insideTemplate);
        auto out = objRef(&BulletDianJuAnim::outsideTemplate);
        // The strings are keys for template data, apart from the C++ member names: a member can be
        // renamed freely, a string only together with the templates that use it.
        ComponentRegistry::add<BulletDianJuAnim>("BulletDianJuAnim",
                                                 PropertyTable<BulletDianJuAnim>()
                                                     .custom("insideTemplate", in.first, in.second)
                                                     .custom("outsideTemplate", out.first, out.second));
    }
    {
        auto v = compRef(&BulletHeiDongAnim::view);
        auto b = compRef(&BulletHeiDongAnim::boom);
        auto c = objRef(&BulletHeiDongAnim::col);
        ComponentRegistry::add<BulletHeiDongAnim>("BulletHeiDongAnim", PropertyTable<BulletHeiDongAnim>()
                                                                           .custom("view", v.first, v.second)
                                                                           .custom("boom", b.first, b.second)
                                                                           .custom("col", c.first, c.second));
    }
    {
        auto v = compRef(&DianJu::view);
        auto up = objRef(&DianJu::diFengUp);
        auto mv = objRef(&DianJu::diFengMove);
        ComponentRegistry::add<DianJu>("DianJu", PropertyTable<DianJu>()
                                                     .custom("view", v.first, v.second)
                                                     .custom("diFengUp", up.first, up.second)
                                                     .custom("diFengMove", mv.first, mv.second));
    }
}
