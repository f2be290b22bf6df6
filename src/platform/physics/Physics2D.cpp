#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <box2d/box2d.h>

#include "platform/core/Diag.h"
#include "platform/core/Prefetch.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

namespace {

b2Vec2 tob2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 fromb2(b2Vec2 v) {
    return {v.x, v.y};
}
Vec2 rotate(Vec2 v, float deg) {
    if (deg == 0.0f) return v;
    float r = deg * Deg2Rad, c = fcos(r), s = fsin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// A fixture carries its collider's handle, so contacts name their sides without touching them and a
// stale fixture reads as no collider.
static_assert(sizeof(uintptr_t) >= sizeof(uint64_t));
uintptr_t fixtureTag(const Collider2D& c) {
    auto k = c.ref().key();
    return (static_cast<uintptr_t>(k.gen) << 32) | k.index;
}
CompRef<Collider2D> colliderRefOf(b2Fixture* f) {
    uint64_t v = f->GetUserData().pointer;
    return CompRef<Collider2D>(
        detail::SlotTable<Component>::Key{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)});
}
Collider2D* colliderOf(b2Fixture* f) {
    return f ? colliderRefOf(f).get() : nullptr;
}
int32_t layerOfFixture(const b2Fixture* f) {
    return f->GetFilterData().groupIndex;
}
bool inMask(uint32_t mask, int32_t layer) {
    return layer >= 0 && layer < 32 && (mask >> layer) & 1u;
}
// Moves an implicit body to its transform's pose. An unchanged pose is left alone: SetTransform
// re-synchronises the body's proxies and asks the next step for a new-contact search.
void place(b2Body& body, Vec2 position, float angleDeg) {
    b2Vec2 p = tob2(position);
    float a = angleDeg * Deg2Rad;
    if (body.GetPosition() == p && body.GetAngle() == a) return;
    body.SetTransform(p, a);
}
} // namespace

// The passes over the body and collider lists ask for what they read in two steps, so that no
// step waits on a load: far ahead the component, nearer (the component in hand by then) what it
// points at.
void Physics2D::prefetchFar(const CompRef<Component>& r) {
    if (const Component* c = r.get()) prefetchRange(c, 192);
}
void Physics2D::prefetchBodyNear(const CompRef<Body2D>& r) {
    const Body2D* b = r.get();
    if (!b) return;
    prefetchRange(&b->object(), sizeof(SceneObject));
    if (b->body_) prefetchRange(b->body_, sizeof(b2Body));
}

namespace {
b2BodyType tob2(BodyType t) {
    switch (t) {
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Kinematic:
        return b2_kinematicBody;
    default:
        return b2_dynamicBody;
    }
}

} // namespace

struct Physics2D::Listener : b2ContactListener {
    Physics2D* self;
    explicit Listener(Physics2D* s) : self(s) {}
    void BeginContact(b2Contact* c) override { self->queue(c->GetFixtureA(), c->GetFixtureB(), true, c); }
    void EndContact(b2Contact* c) override { self->queue(c->GetFixtureA(), c->GetFixtureB(), false, c); }
};

namespace {
// The physics last made and the engine it serves: the hooks of bodies and colliders ask for it
// many times a frame, and a service lookup compares type names.
struct LastPhysics {
    Engine* engine = nullptr;
    Physics2D* physics = nullptr;
} gLast;

Physics2D* physicsOf(Engine* e) {
    if (!e) return nullptr;
    if (e == gLast.engine) return gLast.physics;
    return e->findService<Physics2D>();
}
// The body transform the write-back is moving: its own change needs no new push.
const Transform* gWritingBack = nullptr;
// Physics services alive: the stale hook of body transforms is set while there are any.
int gLivePhysics = 0;
} // namespace

// The layer matrix; each fixture carries its object's layer in the filter's group index.
struct Physics2D::Filter : b2ContactFilter {
    Physics2D* self;
    explicit Filter(Physics2D* s) : self(s) {}
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return self->layersCollide(layerOfFixture(a), layerOfFixture(b));
    }
};

Physics2D::Physics2D(Engine& engine)
    : engine_(engine), world_(std::make_unique<b2World>(b2Vec2(0, 0))),
      listener_(std::make_unique<Listener>(this)), filter_(std::make_unique<Filter>(this)) {
    matrix_.fill(0xFFFFFFFFu);
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    world_->SetAllowSleeping(false);
    engine_.addPhaseHook(
        Phase::Physics, [this] { onPhysicsPhase(); }, 0, this);
    // Disable exits made since the physics phase go out before the frame's destruction.
    engine_.addPhaseHook(
        Phase::Destroy, [this] { deliver(); }, -10, this);
    engine_.world().addDestroyListener(this, [this](SceneObject& root) { onObjectDestroyed(root); });
    seenLapses_ = engine_.world().quietLapses();
    if (gLivePhysics++ == 0) Transform::setStaleHook(&Physics2D::onBodyTransformStale);
    gLast = {&engine, this};
}

Physics2D::~Physics2D() {
    if (gLast.physics == this) gLast = {};
    if (--gLivePhysics == 0) Transform::setStaleHook(nullptr);
    engine_.removePhaseHooks(this);
    if (World* w = engine_.worldIfAlive()) w->removeDestroyListeners(this);
    world_->SetContactListener(nullptr);
    for (auto& r : colliders_)
        if (Collider2D* c = r.get()) {
            c->fixture_ = nullptr;
            c->extraFixtures_.clear();
            c->implicit_ = nullptr;
            c->shapeBody_ = nullptr;
            c->listed_ = false;
        }
    for (auto& r : bodies_)
        if (Body2D* b = r.get()) {
            b->body_ = nullptr;
            b->listed_ = false;
        }
}

Physics2D& Physics2D::get() {
    Engine& e = Engine::get();
    Physics2D* p = physicsOf(&e);
    return p ? *p : e.service<Physics2D>();
}

Vec2 Physics2D::gravity() const {
    return fromb2(world_->GetGravity());
}
void Physics2D::setGravity(Vec2 g) {
    world_->SetGravity(tob2(g));
}

void Physics2D::setLayerCollision(int32_t a, int32_t b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    } else {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    }
    // Existing contacts are filtered again.
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            f->Refilter();
}

void Physics2D::setLayerCollisionMask(int32_t layer, uint32_t mask) {
    for (int32_t o = 0; o < 32; ++o)
        setLayerCollision(layer, o, (mask >> o) & 1u);
}

bool Physics2D::layersCollide(int32_t a, int32_t b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (matrix_[a] >> b) & 1u;
}

void Physics2D::markDirty(Collider2D& c) {
    if (!c.listed_) {
        c.listed_ = true;
        c.listIndex_ = colliders_.size();
        colliders_.push_back(c.refAs<Collider2D>());
        if (wakeBits_.size() * 64 < colliders_.size()) wakeBits_.resize(wakeBits_.size() + 1, 0);
    }
    dirty(c);
}

void Physics2D::dirty(Collider2D& c) {
    c.dirty_ = true;
    wake(c);
}

void Physics2D::wake(const Collider2D& c) {
    if (c.listed_ && c.listIndex_ < colliders_.size()) setBit(wakeBits_, c.listIndex_);
}

void Physics2D::markDirty(Body2D& b) {
    if (b.listed_) return;
    b.listed_ = true;
    b.listIndex_ = bodies_.size();
    bodies_.push_back(b.refAs<Body2D>());
    if (pushBits_.size() * 64 < bodies_.size()) pushBits_.resize(pushBits_.size() + 1, 0);
    flagPush(b.listIndex_);
    b.transform().hookStale();
    // The write-back leaves a body's own move unflagged; a second body on the object must hear it.
    if (!bodiesShareObjects_) {
        const SceneObject& o = b.object();
        for (size_t i = 0; i < o.componentCount(); ++i)
            if (const Component* c = o.componentAt(i); c && c != &b && c->is<Body2D>()) bodiesShareObjects_ = true;
    }
    // Colliders below it re-attach.
    dirtyCollidersBelow(b.object());
}

// Only colliders of the body's object and its children can attach to it or leave it.
void Physics2D::dirtyCollidersBelow(SceneObject& o) {
    // By the type's kind answer, kept once per type, rather than a cast per component.
    for (size_t i = 0; i < o.componentCount(); ++i)
        if (Component* c = o.componentAt(i); c->is<Collider2D>()) dirty(*static_cast<Collider2D*>(c));
    for (size_t i = 0; i < o.childCount(); ++i)
        if (SceneObject* ch = o.child(i)) dirtyCollidersBelow(*ch);
}

// A dropped collider leaves the list at the next full sync, once its handle reads as null.
void Physics2D::dropCollider(Collider2D& c) {
    c.destroyShape();
    if (c.listed_) ++colliderGaps_;
}

void Physics2D::dropBody(Body2D& b) {
    // Going with its object: every collider below goes too, nothing needs to re-attach.
    const bool leaving = b.object().isMarkedForDestroy();
    if (b.body_) {
        // Every collider with a fixture on the body, wherever it sits now, then the ones below it.
        dropScratch_.clear();
        for (b2Fixture* f = b.body_->GetFixtureList(); f; f = f->GetNext())
            if (Collider2D* c = colliderRefOf(f).get(); c && c->shapeBody_ == b.body_)
                dropScratch_.push_back(c);
        for (Collider2D* c : dropScratch_) {
            if (c->shapeBody_ != b.body_) continue;
            c->destroyShape();
            dirty(*c);
        }
        // The fixtures' own colliders are found above; the walk is for those that no longer read back.
        if (!leaving) destroyShapesOn(b.object(), b.body_);
        world_->DestroyBody(b.body_);
        b.body_ = nullptr;
    }
    // Its entry is emptied in place; a later sync closes the gaps.
    if (b.listIndex_ < bodies_.size() && (!bodies_[b.listIndex_] || bodies_[b.listIndex_].get() == &b)) {
        bodies_[b.listIndex_] = CompRef<Body2D>();
        clearPush(b.listIndex_);
        if (gaps_ == 0 || b.listIndex_ < firstGap_) firstGap_ = b.listIndex_;
        ++gaps_;
    } else {
        std::erase_if(bodies_, [&](const CompRef<Body2D>& r) { return r.get() == &b; });
        rescan_ = true; // the places after it moved
    }
    b.listed_ = false;
    if (!leaving) dirtyCollidersBelow(b.object());
}

// Shapes on a body belong to colliders of its object or its children.
void Physics2D::destroyShapesOn(SceneObject& o, b2Body* body) {
    for (size_t i = 0; i < o.componentCount(); ++i)
        if (auto* c = dynamic_cast<Collider2D*>(o.componentAt(i)); c && c->shapeBody_ == body) {
            c->destroyShape();
            dirty(*c);
        }
    for (size_t i = 0; i < o.childCount(); ++i)
        if (SceneObject* ch = o.child(i)) destroyShapesOn(*ch, body);
}

void Physics2D::queue(b2Fixture* fa, b2Fixture* fb, bool begin, const b2Contact* contact) {
    // A side that is gone by now is skipped at delivery, like one that goes before it.
    CompRef<Collider2D> a = colliderRefOf(fa), b = colliderRefOf(fb);
    Event& e = pending_.events.emplace_back();
    e.a = a;
    e.b = b;
    e.begin = begin;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    if (!e.trigger && begin && contact) {
        e.solid = static_cast<uint32_t>(pending_.solids.size());
        SolidBegin& s = pending_.solids.emplace_back();
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int n = std::min<int>(contact->GetManifold()->pointCount, static_cast<int>(ContactPoints::kMax));
        for (int i = 0; i < n; ++i)
            s.points.push_back({fromb2(wm.points[i]), fromb2(wm.normal)});
        s.relativeVelocity =
            fromb2(fb->GetBody()->GetLinearVelocity()) - fromb2(fa->GetBody()->GetLinearVelocity());
    }
}

void Physics2D::deliver() {
    if (delivering_) return;
    delivering_ = true;
    while (!pending_.empty()) {
        // Events raised by the callbacks queue up behind this batch.
        batch_.events.swap(pending_.events);
        batch_.solids.swap(pending_.solids);
        for (size_t i = 0; i < batch_.events.size(); ++i) {
            prefetch(i + 3 * kPrefetchAhead, Ahead::Collider);
            prefetch(i + 2 * kPrefetchAhead, Ahead::Object);
            prefetch(i + kPrefetchAhead, Ahead::Components);
            const Event& e = batch_.events[i];
            deliverEvent(e, e.solid == kNoSolid ? nullptr : &batch_.solids[e.solid], scratch_);
        }
        batch_.clear();
    }
    // The step's lists are the long ones; events raised by callbacks make short ones. Keep the
    // long ones for the step, so only one pair of lists grows to a step's worth.
    if (batch_.events.capacity() > pending_.events.capacity()) batch_.events.swap(pending_.events);
    if (batch_.solids.capacity() > pending_.solids.capacity()) batch_.solids.swap(pending_.solids);
    reserveSolids();
    delivering_ = false;
}

// A crowd's solid begins come in bursts as it packs and loosens: room for a solid begin for every
// fourth body of the world, made as the world grows (in steps, so a growing world makes few), means
// a burst need not grow the list in play.
void Physics2D::reserveSolids() {
    constexpr size_t kStep = 1024;
    const size_t want = (static_cast<size_t>(world_->GetBodyCount()) / 4 + kStep - 1) / kStep * kStep;
    if (pending_.solids.capacity() < want) pending_.solids.reserve(want);
}

// A batch's receivers lie scattered in memory and each callback would wait on its own loads; asking
// for them in stages a few events ahead (each side's collider, then its object, then the object's
// components) lets those loads overlap. Only reads.
void Physics2D::prefetch(size_t i, Ahead what) const {
    if (i >= batch_.events.size()) return;
    const Event& e = batch_.events[i];
    for (const CompRef<Collider2D>* r : {&e.a, &e.b}) {
        const Collider2D* c = r->get();
        if (!c) continue;
        if (what == Ahead::Collider) {
            __builtin_prefetch(c);
            continue;
        }
        const SceneObject& o = c->object();
        if (what == Ahead::Object) {
            prefetchRange(&o, sizeof(SceneObject));
        } else {
            for (size_t k = 0; k < o.componentCount(); ++k)
                __builtin_prefetch(o.componentAt(k));
        }
    }
}

void Physics2D::prefetchColliderNear(const CompRef<Collider2D>& r) const {
    const Collider2D* c = r.get();
    if (!c) return;
    prefetchRange(&c->object(), sizeof(SceneObject));
    if (c->onBodyObject_) return;
    if (const Body2D* b = c->body_.get()) prefetchRange(b, sizeof(Body2D));
}

void Physics2D::deliverEvent(const Event& e, const SolidBegin* solid, Collision& col) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) return;
    // The earlier created collider hears first, whatever order the solver found the pair in.
    bool flip = b->sequence() < a->sequence();
    // Only a callback can destroy either side: until one has run, a and b stand.
    bool called = false;
    for (int side = 0; side < 2; ++side) {
        // The receiver's normal points to the other side; its relative velocity is the other's minus its own.
        bool selfIsA = (side == 0) != flip;
        const CompRef<Collider2D>& selfRef = selfIsA ? e.a : e.b;
        const CompRef<Collider2D>& otherRef = selfIsA ? e.b : e.a;
        Collider2D* self = selfIsA ? a : b;
        Collider2D* other = selfIsA ? b : a;
        if (called) {
            self = selfRef.get();
            other = otherRef.get();
            if (!self || !other) continue;
        }
        if (!e.trigger) {
            float sign = selfIsA ? 1.0f : -1.0f;
            col.collider = self;
            col.otherCollider = other;
            col.otherObject = &other->object();
            col.contacts.clear();
            col.relativeVelocity = {};
            if (solid) {
                for (const ContactPoint& p : solid->points)
                    col.contacts.push_back({p.point, p.normal * sign});
                col.relativeVelocity = solid->relativeVelocity * sign;
            }
        }
        SceneObject& obj = self->object();
        for (size_t i = 0; i < obj.componentCount(); ++i) {
            Component* c = obj.componentAt(i);
            // The receiving collider's own hooks are final no-ops.
            if (!c || c == self || !c->ref()) continue;
            called = true;
            diag::guarded("contact callback", [&] {
                if (e.trigger) {
                    if (e.begin)
                        c->onTriggerEnter(*other);
                    else
                        c->onTriggerExit(*other);
                } else {
                    if (e.begin)
                        c->onCollisionEnter(col);
                    else
                        c->onCollisionExit(col);
                }
            });
            if (!otherRef.get()) break;
        }
    }
}

void Physics2D::onObjectDestroyed(SceneObject& root) {
    for (Collider2D* c : root.getComponentsInChildren<Collider2D>(true))
        c->destroyShape();
    for (Body2D* b : root.getComponentsInChildren<Body2D>(true))
        dropBody(*b);
    deliver();
}

void Physics2D::syncCollider(Collider2D& c, bool lapsed) {
    if (!c.isActiveAndEnabled()) {
        c.destroyShape();
        return;
    }
    Transform& t = c.transform();
    uint32_t version = t.version();
    if (c.shapeBody_ && c.shapeStale()) c.dirty_ = true;
    // A built shape may have no fixture at all (an empty tile layer): the body alone says it is built.
    const bool built = !c.dirty_ && c.shapeBody_ && c.builtLayer_ == c.object().layer();
    if (built && !c.implicit_) {
        // On a body the shape lies in the body's frame: the body's own moves and turns carry it, so
        // it holds while nothing between the collider and the body changes and the scale stays.
        const Vec3 s = c.builtScale_;
        if (c.onBodyObject_ && !lapsed) {
            // Its body shares its transform, so nothing lies between them.
            if (s.x != 0.0f && s.y != 0.0f && c.seenVersion_ == 0 && t.lossyScale() == s) return;
        } else {
            Body2D* b = c.body_.get();
            if (b && b->body_ == c.shapeBody_ && b->isActiveAndEnabled() && s.x != 0.0f && s.y != 0.0f &&
                version - b->transform().version() == c.seenVersion_ && t.lossyScale() == s) {
                return;
            }
        }
    } else if (built && version == c.seenVersion_) {
        return;
    }
    if (!c.dirty_ && c.shapeBody_ && c.implicit_ && c.builtLayer_ == c.object().layer()) {
        // A moved trigger or solid without a body: its shape stays, its implicit body follows.
        Vec3 s = t.lossyScale();
        if (s == c.builtScale_) {
            place(*c.implicit_, t.position().xy(), t.eulerZ());
            c.seenVersion_ = version;
            return;
        }
    }
    Body2D* body = c.dirty_ ? c.object().getComponentInParent<Body2D>() : c.body_.get();
    if (body && !body->isActiveAndEnabled()) body = nullptr;
    c.body_ = body ? body->refAs<Body2D>() : CompRef<Body2D>();
    c.onBodyObject_ = false;
    if (body && !body->body_) {
        b2BodyDef def;
        def.type = tob2(body->type_);
        Transform& bt = body->transform();
        def.position = tob2(bt.position().xy());
        def.angle = bt.eulerZ() * Deg2Rad;
        body->body_ = world_->CreateBody(&def);
        body->pushedVersion_ = bt.version();
        body->applySettings();
    }
    b2Body* target = body ? body->body_ : nullptr;
    Vec3 scale = t.lossyScale();
    Vec2 center;
    float angle;
    if (target) {
        Transform& bt = body->transform();
        Vec2 world = t.transformPoint(Vec3(c.offset_)).xy();
        center = rotate(world - bt.position().xy(), -bt.eulerZ());
        angle = t.eulerZ() - bt.eulerZ();
    } else {
        center = {c.offset_.x * scale.x, c.offset_.y * scale.y};
        angle = 0;
    }
    bool sameBody = c.shapeBody_ && c.shapeBody_ == (target ? target : c.implicit_) &&
                    (target ? c.implicit_ == nullptr : c.implicit_ != nullptr);
    bool sameShape = sameBody && !c.dirty_ && approxEqual(center, c.builtCenter_, 1e-6f) &&
                     approxEqual(angle, c.builtAngle_, 1e-4f) && scale == c.builtScale_;
    if (!sameShape) {
        c.destroyShape();
        if (!target) {
            b2BodyDef def;
            def.type = c.trigger_ ? b2_dynamicBody : b2_staticBody;
            def.gravityScale = 0;
            def.position = tob2(t.position().xy());
            def.angle = t.eulerZ() * Deg2Rad;
            c.implicit_ = world_->CreateBody(&def);
            target = c.implicit_;
        }
        c.shapeBody_ = target;
        c.makeShape(*target, center, angle, scale);
        // Fixtures from addFixture carry all of it already; others are set up here.
        const auto layer = static_cast<int16_t>(c.object().layer());
        auto setUp = [&](b2Fixture* fx) {
            fx->GetUserData().pointer = fixtureTag(c);
            if (fx->IsSensor() != c.trigger_) fx->SetSensor(c.trigger_);
            if (fx->GetFilterData().groupIndex != layer) {
                b2Filter f;
                f.groupIndex = layer;
                fx->SetFilterData(f);
            }
        };
        if (c.fixture_) setUp(c.fixture_);
        for (b2Fixture* fx : c.extraFixtures_)
            setUp(fx);
        if (body) body->applySettings();
        c.builtCenter_ = center;
        c.builtAngle_ = angle;
        c.builtScale_ = scale;
        c.builtLayer_ = c.object().layer();
    } else if (c.builtLayer_ != c.object().layer()) {
        b2Filter f;
        f.groupIndex = static_cast<int16_t>(c.object().layer());
        if (c.fixture_) c.fixture_->SetFilterData(f);
        for (b2Fixture* fx : c.extraFixtures_)
            fx->SetFilterData(f);
        c.builtLayer_ = c.object().layer();
    }
    // Implicit bodies follow their transform.
    if (c.implicit_) place(*c.implicit_, t.position().xy(), t.eulerZ());
    // On a body, the part of the version below the body's own.
    c.seenVersion_ = c.implicit_ || !body ? version : version - body->transform().version();
    c.onBodyObject_ = body && !c.implicit_ && c.shapeBody_ == body->body_ && &body->object() == &c.object();
    c.dirty_ = false;
}

// A hooked body transform went stale: its body may need a push, and the colliders on its object
// a check.
void Physics2D::onBodyTransformStale(Transform& t) {
    if (&t == gWritingBack) return;
    Physics2D* ph = physicsOf(Engine::current());
    if (!ph) return;
    const SceneObject& o = t.object();
    for (size_t i = 0; i < o.componentCount(); ++i) {
        const Component* c = o.componentAt(i);
        if (!c) continue;
        if (c->is<Body2D>()) {
            const auto* b = static_cast<const Body2D*>(c);
            if (b->listed_ && b->listIndex_ < ph->bodies_.size()) ph->flagPush(b->listIndex_);
        } else if (c->is<Collider2D>()) {
            ph->wake(*static_cast<const Collider2D*>(c));
        }
    }
}

void Physics2D::sync() {
    World& w = engine_.world();
    const bool lapsed = w.building() || w.quietLapses() != seenLapses_;
    if (rescan_ || syncEveryBody_ || lapsed) {
        seenLapses_ = w.quietLapses();
        rescan_ = false;
        syncAllBodies();
    } else {
        syncMovedBodies();
    }
    syncColliders(lapsed || syncEveryBody_);
}

// Only flagged bodies, in list order (Box2D's results depend on the order of the pushes). An
// unflagged body's transform has stayed fresh since its last push or write-back, so its version
// has not moved; a body that leaves play is dropped by its onDisabled, or else the world's count
// of quiet lapses sends the sync through every body.
void Physics2D::syncMovedBodies() {
    if (gaps_ > 0 && gaps_ * 16 >= bodies_.size()) compactBodies();
    const size_t words = pushBits_.size();
    for (size_t w = 0; w < words; ++w) {
        while (uint64_t bits = pushBits_[w]) {
            const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
            pushBits_[w] = bits & (bits - 1);
            if (i >= bodies_.size()) continue;
            if (Body2D* b = bodies_[i].get()) pushBody(*b);
        }
    }
}

// Drops a body that left play, or pushes its transform when it moved since the last push.
void Physics2D::pushBody(Body2D& b) {
    if (!b.body_) return;
    if (!b.isActiveAndEnabled()) {
        dropBody(b); // empties its entry in place
        return;
    }
    Transform& t = b.transform();
    uint32_t v = t.version();
    if (v != b.pushedVersion_) {
        b.body_->SetTransform(tob2(t.position().xy()), t.eulerZ() * Deg2Rad);
        b.pushedVersion_ = v;
    }
}

// Closes the gaps from the first one on; an entry's flag moves with it.
void Physics2D::compactBodies() {
    size_t live = firstGap_;
    const size_t count = bodies_.size();
    for (size_t i = firstGap_; i < count; ++i) {
        Body2D* b = bodies_[i].get();
        const bool flagged = (pushBits_[i >> 6] >> (i & 63)) & 1u;
        clearPush(i);
        if (!b) continue;
        b->listIndex_ = live;
        bodies_[live] = bodies_[i];
        if (flagged) flagPush(live);
        ++live;
    }
    bodies_.resize(live);
    gaps_ = 0;
}

void Physics2D::syncAllBodies() {
    // Closes the gaps and pushes moved transforms in one pass; bodies and their objects lie
    // scattered, so the ones a few places ahead are asked for early.
    gaps_ = 0;
    size_t live = 0;
    const size_t count = bodies_.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kPrefetchAhead < count) prefetchFar(bodies_[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count) prefetchBodyNear(bodies_[i + kPrefetchAhead]);
        Body2D* b = bodies_[i].get();
        if (!b) continue;
        b->listIndex_ = live;
        bodies_[live++] = bodies_[i];
        pushBody(*b);
    }
    bodies_.resize(live);
    std::fill(pushBits_.begin(), pushBits_.end(), 0);
    pushBits_.resize((live + 63) / 64);
}

void Physics2D::syncColliders(bool lapsed) {
    const uint64_t layers = SceneObject::layerChanges();
    if (lapsed || layers != seenLayerChanges_ || colliderGaps_ * 16 > colliders_.size()) {
        seenLayerChanges_ = layers;
        syncAllColliders(lapsed);
    } else {
        syncWokenColliders();
    }
}

// A checked collider that nothing can change without waking it: built on its own object's body,
// in its layer, with a shape that no poll can turn stale.
bool Physics2D::sleeps(const Collider2D& c) {
    return c.onBodyObject_ && !c.dirty_ && c.shapeBody_ && !c.implicit_ && c.seenVersion_ == 0 &&
           c.builtScale_.x != 0.0f && c.builtScale_.y != 0.0f && c.builtLayer_ == c.object().layer() &&
           !c.pollsShape() && c.transform().staleHooked() && c.isActiveAndEnabled();
}

void Physics2D::syncAllColliders(bool lapsed) {
    // Syncs the live colliders and drops the dead ones in one pass.
    std::fill(wakeBits_.begin(), wakeBits_.end(), 0);
    colliderGaps_ = 0;
    size_t kept = 0;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        // Colliders and their objects lie scattered: ask for the ones a few places ahead.
        if (i + 2 * kPrefetchAhead < colliders_.size()) prefetchFar(colliders_[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < colliders_.size()) prefetchColliderNear(colliders_[i + kPrefetchAhead]);
        Collider2D* c = colliders_[i].get();
        if (!c) continue;
        c->listIndex_ = kept;
        colliders_[kept++] = colliders_[i];
        syncCollider(*c, lapsed);
        if (!sleeps(*c)) setBit(wakeBits_, c->listIndex_);
    }
    colliders_.resize(kept);
    wakeBits_.resize((kept + 63) / 64);
}

// Only the woken colliders, in list order like the full pass. One woken meanwhile further on is
// checked in this pass, one before the current place in the next.
void Physics2D::syncWokenColliders() {
    for (size_t w = 0; w < wakeBits_.size(); ++w) {
        uint64_t keep = 0;
        uint64_t passed = 0;
        while (uint64_t bits = wakeBits_[w] & ~passed) {
            const uint64_t bit = bits & (~bits + 1);
            passed = (bit << 1) - 1;
            wakeBits_[w] &= ~bit;
            const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bit));
            if (i >= colliders_.size()) continue;
            Collider2D* c = colliders_[i].get();
            if (!c) continue;
            syncCollider(*c, false);
            if (!sleeps(*c)) keep |= bit;
        }
        wakeBits_[w] |= keep;
    }
}

// The write-back reads less of each body than the sync: the body's flags and its object, the
// object's parent and transform head, the simulated position (and angle).
void Physics2D::prefetchWriteBackFar(const CompRef<Body2D>& r) {
    const Body2D* b = r.get();
    if (!b) return;
    __builtin_prefetch(b);
    prefetchRange(&b->body_, &b->pushedVersion_ + 1);
}
void Physics2D::prefetchWriteBackNear(const CompRef<Body2D>& r) {
    const Body2D* b = r.get();
    if (!b) return;
    b->object().prefetchPlacement();
    if (const b2Body* bd = b->body_) {
        if (b->fixedRotation_)
            __builtin_prefetch(&bd->GetPosition());
        else
            prefetchRange(bd, 64); // the angle is a few fields further
    }
}

void Physics2D::writeBack() {
    const size_t count = bodies_.size();
    // A body alone on its object needs no push for its own write-back.
    const bool quiet = !bodiesShareObjects_;
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kPrefetchAhead < count) prefetchWriteBackFar(bodies_[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count) prefetchWriteBackNear(bodies_[i + kPrefetchAhead]);
        Body2D* b = bodies_[i].get();
        if (!b || !b->body_ || b->type_ != BodyType::Dynamic || !b->simulated_) continue;
        Transform& t = b->transform();
        b2Vec2 p = b->body_->GetPosition();
        if (b->fixedRotation_) {
            b->pushedVersion_ = t.setPositionXY({p.x, p.y}, quiet);
            continue;
        }
        Vec3 cur = t.position();
        gWritingBack = bodiesShareObjects_ ? nullptr : &t;
        t.setPosition({p.x, p.y, cur.z});
        if (!b->fixedRotation_) t.setEulerZ(b->body_->GetAngle() * Rad2Deg);
        gWritingBack = nullptr;
        b->pushedVersion_ = t.version();
    }
}

void Physics2D::step(float dt) {
    world_->Step(dt, 8, 3);
    writeBack();
    deliver();
}

void Physics2D::simulate(float dt) {
    sync();
    step(dt);
}

void Physics2D::onPhysicsPhase() {
    stepsLastFrame_ = 0;
    if (autoSimulation_) {
        accumulator_ += static_cast<double>(engine_.time().deltaTime());
        while (accumulator_ + 1e-7 >= kStep && stepsLastFrame_ < kMaxStepsPerFrame) {
            sync();
            step(kStep);
            accumulator_ -= kStep;
            ++stepsLastFrame_;
        }
        if (accumulator_ >= kStep) accumulator_ = 0;
    }
    deliver();
}

std::vector<RaycastHit> Physics2D::raycastAll(Vec2 origin, Vec2 direction, float distance, uint32_t mask,
                                              size_t maxHits) {
    sync();
    std::vector<RaycastHit> hits;
    Vec2 dir = direction.normalized();
    if (dir == Vec2{} || maxHits == 0) return hits;
    float len = std::min(distance, 1e6f);
    struct CB : b2RayCastCallback {
        std::vector<RaycastHit>* out;
        uint32_t mask;
        float len;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
            Collider2D* c = colliderOf(f);
            if (!c || !inMask(mask, layerOfFixture(f))) return -1;
            out->push_back({c, fromb2(p), fromb2(n), fraction * len, fraction});
            return 1;
        }
    } cb;
    cb.out = &hits;
    cb.mask = mask;
    cb.len = len;
    world_->RayCast(&cb, tob2(origin), tob2(origin + dir * len));
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.collider->sequence() < b.collider->sequence();
    });
    if (hits.size() > maxHits) hits.resize(maxHits);
    return hits;
}

std::optional<RaycastHit> Physics2D::raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
    auto hits = raycastAll(origin, direction, distance, mask, 1);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Vec2 p, uint32_t mask) {
    sync();
    struct CB : b2QueryCallback {
        std::vector<Collider2D*> out;
        b2Vec2 p;
        uint32_t mask;
        bool ReportFixture(b2Fixture* f) override {
            if (inMask(mask, layerOfFixture(f)) && f->TestPoint(p))
                if (Collider2D* c = colliderOf(f)) out.push_back(c);
            return true;
        }
    } cb;
    cb.p = tob2(p);
    cb.mask = mask;
    b2AABB box;
    box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
    box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
    world_->QueryAABB(&cb, box);
    std::sort(cb.out.begin(), cb.out.end(),
              [](Collider2D* a, Collider2D* b) { return a->sequence() < b->sequence(); });
    cb.out.erase(std::unique(cb.out.begin(), cb.out.end()), cb.out.end());
    return cb.out;
}

Collider2D* Physics2D::overlapPoint(Vec2 p, uint32_t mask) {
    auto all = overlapPointAll(p, mask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::overlapCircleAll(Vec2 center, float radius, uint32_t mask) {
    sync();
    struct CB : b2QueryCallback {
        std::vector<Collider2D*> out;
        b2CircleShape circle;
        b2Transform xf;
        uint32_t mask;
        bool ReportFixture(b2Fixture* f) override {
            if (!inMask(mask, layerOfFixture(f))) return true;
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i)
                if (b2TestOverlap(&circle, 0, f->GetShape(), i, xf, f->GetBody()->GetTransform())) {
                    if (Collider2D* c = colliderOf(f)) out.push_back(c);
                    break;
                }
            return true;
        }
    } cb;
    cb.circle.m_radius = radius;
    cb.xf.Set(tob2(center), 0);
    cb.mask = mask;
    b2AABB box;
    box.lowerBound = {center.x - radius, center.y - radius};
    box.upperBound = {center.x + radius, center.y + radius};
    world_->QueryAABB(&cb, box);
    std::sort(cb.out.begin(), cb.out.end(),
              [](Collider2D* a, Collider2D* b) { return a->sequence() < b->sequence(); });
    cb.out.erase(std::unique(cb.out.begin(), cb.out.end()), cb.out.end());
    return cb.out;
}

std::optional<RaycastHit> Physics2D::rayIntersect(Vec3 origin, float maxDistance, uint32_t mask) {
    std::optional<RaycastHit> best;
    for (Collider2D* c : overlapPointAll(origin.xy(), mask)) {
        float d = c->transform().position().z - origin.z;
        if (d < 0 || d > maxDistance) continue;
        if (!best || d < best->distance) best = RaycastHit{c, origin.xy(), {0, 0}, d, 0};
    }
    return best;
}

// ---- Body2D ----------------------------------------------------------------------------------

Body2D::~Body2D() = default;

void Body2D::applySettings() {
    if (!body_) return;
    body_->SetType(tob2(type_));
    body_->SetGravityScale(gravityScale_);
    body_->SetFixedRotation(fixedRotation_);
    body_->SetEnabled(simulated_);
    if (type_ == BodyType::Dynamic && mass_ > 0) {
        body_->ResetMassData();
        b2MassData md;
        body_->GetMassData(&md);
        float old = md.mass > 0 ? md.mass : 1.0f;
        md.I = md.I * (mass_ / old);
        md.mass = mass_;
        body_->SetMassData(&md);
    }
    body_->SetLinearVelocity(tob2(velocity_));
    body_->SetAngularVelocity(angularVelocity_ * Deg2Rad);
}

void Body2D::setBodyType(BodyType t) {
    type_ = t;
    if (body_) applySettings();
}
void Body2D::setMass(float m) {
    mass_ = m;
    if (body_) applySettings();
}
void Body2D::setGravityScale(float g) {
    gravityScale_ = g;
    if (body_) body_->SetGravityScale(g);
}
void Body2D::setFixedRotation(bool f) {
    fixedRotation_ = f;
    if (body_) body_->SetFixedRotation(f);
}
void Body2D::setSimulated(bool on) {
    simulated_ = on;
    if (body_) body_->SetEnabled(on);
}
Vec2 Body2D::velocity() const {
    return body_ ? fromb2(body_->GetLinearVelocity()) : velocity_;
}
void Body2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_) body_->SetLinearVelocity(tob2(v));
}
float Body2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * Rad2Deg : angularVelocity_;
}
void Body2D::setAngularVelocity(float d) {
    angularVelocity_ = d;
    if (body_) body_->SetAngularVelocity(d * Deg2Rad);
}
Vec2 Body2D::position() const {
    return body_ ? fromb2(body_->GetPosition()) : transform().position().xy();
}
void Body2D::prefetchSimulation() const {
    if (body_) prefetchRange(body_, sizeof(b2Body));
}
void Body2D::movePosition(Vec2 p) {
    Vec3 cur = transform().position();
    transform().setPosition({p.x, p.y, cur.z});
}

void Body2D::onEnabled() {
    Physics2D::get().markDirty(*this);
}
void Body2D::onDisabled() {
    if (auto* ph = physicsOf(&Engine::get())) ph->dropBody(*this);
}
void Body2D::onDestroyed() {
    if (auto* ph = physicsOf(&Engine::get())) ph->dropBody(*this);
}

// ---- Colliders -------------------------------------------------------------------------------

Collider2D::~Collider2D() = default;

uint32_t Collider2D::layerBit() const {
    return 1u << (object().layer() & 31);
}

void Collider2D::markDirty() {
    dirty_ = true;
    if (isActiveAndEnabled()) Physics2D::get().markDirty(*this);
}

void Collider2D::setTrigger(bool t) {
    if (trigger_ == t) return;
    trigger_ = t;
    // An implicit body changes kind with it.
    if (implicit_) destroyShape();
    markDirty();
}
void Collider2D::setOffset(Vec2 o) {
    offset_ = o;
    markDirty();
}

b2Fixture* Collider2D::addFixture(b2Body& body, const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1;
    def.friction = 0.4f;
    def.isSensor = trigger_;
    def.filter.groupIndex = static_cast<int16_t>(object().layer());
    def.userData.pointer = fixtureTag(*this);
    b2Fixture* f = body.CreateFixture(&def);
    if (!f) return nullptr;
    if (!fixture_)
        fixture_ = f;
    else
        extraFixtures_.push_back(f);
    return f;
}

void Collider2D::destroyShape() {
    auto* ph = physicsOf(Engine::current());
    if (!ph) {
        fixture_ = nullptr;
        extraFixtures_.clear();
        implicit_ = nullptr;
        shapeBody_ = nullptr;
        return;
    }
    if (fixture_ && shapeBody_) shapeBody_->DestroyFixture(fixture_);
    if (shapeBody_)
        for (b2Fixture* fx : extraFixtures_)
            shapeBody_->DestroyFixture(fx);
    extraFixtures_.clear();
    fixture_ = nullptr;
    if (implicit_) ph->b2().DestroyBody(implicit_);
    implicit_ = nullptr;
    shapeBody_ = nullptr;
}

void Collider2D::onEnabled() {
    Physics2D::get().markDirty(*this);
}
void Collider2D::onDisabled() {
    destroyShape();
    dirty_ = true;
    if (auto* ph = physicsOf(Engine::current())) ph->wake(*this);
}
void Collider2D::onDestroyed() {
    if (auto* ph = physicsOf(&Engine::get())) ph->dropCollider(*this);
}

void CircleCollider::setRadius(float r) {
    radius_ = r;
    markDirty();
}

void CircleCollider::makeShape(b2Body& body, Vec2 center, float, Vec3 scale) {
    b2CircleShape s;
    s.m_p = tob2(center);
    s.m_radius = std::max(1e-4f, radius_ * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    addFixture(body, s);
}

void BoxCollider::setSize(Vec2 s) {
    size_ = s;
    markDirty();
}

void BoxCollider::makeShape(b2Body& body, Vec2 center, float angle, Vec3 scale) {
    b2PolygonShape s;
    float hx = std::max(1e-4f, std::fabs(size_.x * scale.x) * 0.5f);
    float hy = std::max(1e-4f, std::fabs(size_.y * scale.y) * 0.5f);
    s.SetAsBox(hx, hy, tob2(center), angle * Deg2Rad);
    addFixture(body, s);
}

void registerPhysicsComponents() {
    auto bodyType = [](Body2D& b, const TplJson& j, PropertyContext&) {
        std::string s;
        if (!prop::read(j, s)) return false;
        if (s == "Dynamic")
            b.setBodyType(BodyType::Dynamic);
        else if (s == "Kinematic")
            b.setBodyType(BodyType::Kinematic);
        else if (s == "Static")
            b.setBodyType(BodyType::Static);
        else
            return false;
        return true;
    };
    auto bodyTypeOut = [](const Body2D& b, PropertyContext&) -> TplJson {
        switch (b.bodyType()) {
        case BodyType::Static:
            return "Static";
        case BodyType::Kinematic:
            return "Kinematic";
        default:
            return "Dynamic";
        }
    };
    ComponentRegistry::add<Body2D>(
        "Body2D", PropertyTable<Body2D>()
                      .custom("bodyType", bodyType, bodyTypeOut)
                      .accessor<float>("mass", &Body2D::mass, &Body2D::setMass)
                      .accessor<float>("gravityScale", &Body2D::gravityScale, &Body2D::setGravityScale)
                      .accessor<bool>("fixedRotation", &Body2D::fixedRotation, &Body2D::setFixedRotation)
                      .accessor<bool>("simulated", &Body2D::simulated, &Body2D::setSimulated));
    ComponentRegistry::add<CircleCollider>(
        "CircleCollider",
        PropertyTable<CircleCollider>()
            .accessor<bool>("isTrigger", &CircleCollider::isTrigger, &CircleCollider::setTrigger)
            .accessor<Vec2>("offset", &CircleCollider::offset, &CircleCollider::setOffset)
            .accessor<float>("radius", &CircleCollider::radius, &CircleCollider::setRadius));
    ComponentRegistry::add<BoxCollider>(
        "BoxCollider", PropertyTable<BoxCollider>()
                           .accessor<bool>("isTrigger", &BoxCollider::isTrigger, &BoxCollider::setTrigger)
                           .accessor<Vec2>("offset", &BoxCollider::offset, &BoxCollider::setOffset)
                           .accessor<Vec2>("size", &BoxCollider::size, &BoxCollider::setSize));
}

} // namespace plat
