// 2D physics over Box2D: bodies, circle and box colliders, layers, contacts, rays and overlaps.
//
// Units: 1 world unit = 1 metre = 100 sprite pixels. Gravity is zero unless set. The world steps
// in fixed 1/60 s steps of scaled time at the physics phase, at most 8 a frame (the excess is
// dropped); with auto-stepping off nothing steps (simulate() is for tests).
//
// Contacts: begin and end events are delivered after each step, in order, to every component
// (disabled ones too) of both colliders' own objects; trigger events when either side is a trigger.
// Disabling a collider, deactivating its object, switching its body's simulation off or destroying
// it ends each of its contacts with an exit on both sides: disable exits go out at the next
// delivery point (the physics phase, or this frame's destroy phase), destroy exits go out at the
// destroy phase before anything is freed, so the other side still resolves.
// A collider without a body gets an implicit one: a trigger gets a dynamic, sensor-only body
// moved with its transform (so transform-moved bullets meet static bodies), a solid one a static body.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class b2Body;
class b2Fixture;
class b2World;
class b2Contact;
class b2Shape;

namespace plat {

class Body2D;
class Collider2D;

struct ContactPoint {
    Vec2 point;
    Vec2 normal;
};

// A solid contact's points, held inline: a Box2D manifold has at most two.
class ContactPoints {
  public:
    static constexpr size_t kMax = 2;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const ContactPoint& operator[](size_t i) const { return points_[i]; }
    const ContactPoint* begin() const { return points_.data(); }
    const ContactPoint* end() const { return points_.data() + count_; }
    void clear() { count_ = 0; }
    // A point beyond the second is dropped.
    void push_back(const ContactPoint& p) {
        if (count_ < kMax) points_[count_++] = p;
    }

  private:
    std::array<ContactPoint, kMax> points_{};
    uint8_t count_ = 0;
};

// What a solid contact reports.
struct Collision {
    Collider2D* collider = nullptr;      // the receiver's own collider
    Collider2D* otherCollider = nullptr; // the other side
    SceneObject* otherObject = nullptr;
    ContactPoints contacts;
    Vec2 relativeVelocity;
};

struct RaycastHit {
    Collider2D* collider = nullptr;
    Vec2 point;
    Vec2 normal;
    float distance = 0;
    float fraction = 0;
};

enum class BodyType { Static, Kinematic, Dynamic };

class Physics2D : public Service {
  public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int kMaxStepsPerFrame = 8;

    explicit Physics2D(Engine& engine);
    ~Physics2D() override;

    // The engine's physics (created on first use).
    static Physics2D& get();

    bool autoSimulation() const { return autoSimulation_; }
    void setAutoSimulation(bool on) { autoSimulation_ = on; }
    Vec2 gravity() const;
    void setGravity(Vec2 g);

    // Layer collision matrix (symmetric; everything collides by default).
    void setLayerCollision(int32_t a, int32_t b, bool collide);
    bool layersCollide(int32_t a, int32_t b) const;
    void setLayerCollisionMask(int32_t layer, uint32_t mask);

    // One step of dt seconds now, with its deliveries (tests and manual stepping).
    void simulate(float dt);
    int stepsLastFrame() const { return stepsLastFrame_; }

    // Queries (layer mask: bit per layer).
    std::optional<RaycastHit> raycast(Vec2 origin, Vec2 direction, float distance = 1e30f,
                                      uint32_t mask = 0xFFFFFFFFu);
    std::vector<RaycastHit> raycastAll(Vec2 origin, Vec2 direction, float distance = 1e30f,
                                       uint32_t mask = 0xFFFFFFFFu, size_t maxHits = SIZE_MAX);
    Collider2D* overlapPoint(Vec2 p, uint32_t mask = 0xFFFFFFFFu);
    std::vector<Collider2D*> overlapPointAll(Vec2 p, uint32_t mask = 0xFFFFFFFFu);
    std::vector<Collider2D*> overlapCircleAll(Vec2 center, float radius, uint32_t mask = 0xFFFFFFFFu);
    // A ray along +z from (origin.x, origin.y, origin.z): the nearest collider containing the point
    // whose object's z lies within maxDistance ahead; ties go to the earlier created.
    std::optional<RaycastHit> rayIntersect(Vec3 origin, float maxDistance = 1e30f,
                                           uint32_t mask = 0xFFFFFFFFu);

    // Internal: used by the components.
    void markDirty(Collider2D& c);
    void markDirty(Body2D& b);
    void dropCollider(Collider2D& c);
    // A listed collider is checked at the next sync.
    void wake(const Collider2D& c);
    void dropBody(Body2D& b);
    b2World& b2() { return *world_; }
    // On: every sync looks at every body, not just the ones whose placement may have changed, and
    // checks every collider's body in full (a check of the shortcuts; results are the same).
    void setSyncEveryBody(bool on) { syncEveryBody_ = on; }

  private:
    struct Listener;
    struct Filter;
    // Colliders of a body's object and its children: the only ones a body change can move.
    void dirtyCollidersBelow(SceneObject& o);
    void destroyShapesOn(SceneObject& o, b2Body* body);
    // Marks a collider for a rebuild; a listed one is checked at the next sync.
    void dirty(Collider2D& c);
    std::vector<Collider2D*> dropScratch_;
    // A contact begin or end as the step found it. Triggers make most of them, so the points of a
    // solid begin wait in a side list and the event stays small.
    static constexpr uint32_t kNoSolid = UINT32_MAX;
    struct Event {
        CompRef<Collider2D> a, b;
        uint32_t solid = kNoSolid; // index of a solid begin's points
        bool begin = false;
        bool trigger = false;
    };
    struct SolidBegin {
        ContactPoints points;    // normal from a to b
        Vec2 relativeVelocity{}; // b's velocity minus a's
    };
    // The events of one or more steps, or the batch being delivered; cleared, never freed.
    struct EventList {
        std::vector<Event> events;
        std::vector<SolidBegin> solids;
        bool empty() const { return events.empty(); }
        void clear() {
            events.clear();
            solids.clear();
        }
    };

    void onPhysicsPhase();
    void sync();
    void syncAllBodies();
    void syncMovedBodies();
    void compactBodies();
    void pushBody(Body2D& b);
    void syncColliders(bool lapsed);
    void syncAllColliders(bool lapsed);
    void syncWokenColliders();
    static bool sleeps(const Collider2D& c);
    static void setBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
    static void clearBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
    void flagPush(size_t index) { setBit(pushBits_, index); }
    void clearPush(size_t index) { clearBit(pushBits_, index); }
    static void onBodyTransformStale(Transform& t);
    void syncCollider(Collider2D& c, bool lapsed);
    void step(float dt);
    void writeBack();
    void deliver();
    void reserveSolids();
    void deliverEvent(const Event& e, const SolidBegin* solid, Collision& scratch);
    static constexpr size_t kPrefetchAhead = 8;
    enum class Ahead { Collider, Object, Components };
    void prefetch(size_t event, Ahead what) const;
    static void prefetchFar(const CompRef<Component>& r);
    static void prefetchBodyNear(const CompRef<Body2D>& r);
    static void prefetchWriteBackFar(const CompRef<Body2D>& r);
    static void prefetchWriteBackNear(const CompRef<Body2D>& r);
    void prefetchColliderNear(const CompRef<Collider2D>& r) const;
    void onObjectDestroyed(SceneObject& root);
    void queue(b2Fixture* fa, b2Fixture* fb, bool begin, const b2Contact* contact);

    Engine& engine_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Filter> filter_;
    std::array<uint32_t, 32> matrix_;
    std::vector<CompRef<Collider2D>> colliders_;
    std::vector<CompRef<Body2D>> bodies_;
    // A bit per entry of bodies_: the body may need a push (added, or its placement changed since
    // it was last pushed or written back). Bodies that leave play without onDisabled are found by
    // a pass over all of them, when the world says some may have.
    std::vector<uint64_t> pushBits_;
    // A bit per entry of colliders_: check it at the next sync. A collider built on its own
    // object's body sleeps once checked, since every change that could move its shape wakes it
    // (its setters, its body, its transform going stale, its activity); a change of any layer, or
    // a frame the world says some component left play quietly, sends the sync through them all.
    std::vector<uint64_t> wakeBits_;
    uint64_t seenLayerChanges_ = 0;
    size_t colliderGaps_ = 0; // destroyed colliders still listed; the full pass drops them
    size_t gaps_ = 0;     // emptied entries of bodies_
    size_t firstGap_ = 0; // the earliest of them
    uint64_t seenLapses_ = 0;
    bool rescan_ = true; // the next sync looks at every body
    bool bodiesShareObjects_ = false; // some object has two bodies
    bool syncEveryBody_ = false;
    // Double-buffered: the step queues into pending_ while delivery walks batch_, and the two swap.
    EventList pending_;
    EventList batch_;
    Collision scratch_;
    double accumulator_ = 0;
    int stepsLastFrame_ = 0;
    bool autoSimulation_ = true;
    bool delivering_ = false;
};

// A rigid body; it owns the colliders on its object and below it.
class Body2D : public Component {
  public:
    ~Body2D() override;
    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType t);
    // An explicit mass (0: computed from the colliders).
    float mass() const { return mass_; }
    void setMass(float m);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float g);
    bool fixedRotation() const { return fixedRotation_; }
    void setFixedRotation(bool f);
    // Off: out of the simulation, its contacts end.
    bool simulated() const { return simulated_; }
    void setSimulated(bool on);
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    Vec2 position() const;
    void movePosition(Vec2 p);
    // Asks for the simulated body's lines (position, velocity), without waiting.
    void prefetchSimulation() const;

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

  private:
    friend class Physics2D;
    friend class Collider2D;
    void applySettings();

    b2Body* body_ = nullptr;
    BodyType type_ = BodyType::Dynamic;
    float mass_ = 0;
    float gravityScale_ = 1;
    bool fixedRotation_ = false;
    bool simulated_ = true;
    Vec2 velocity_{};
    float angularVelocity_ = 0;
    uint32_t pushedVersion_ = 0;
    bool listed_ = false;  // in the physics' body list
    size_t listIndex_ = 0; // its place there
};

class Collider2D : public Component {
  public:
    ~Collider2D() override;
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool t);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o);
    // The body it is attached to (explicit or implicit), once simulated.
    Body2D* attachedBody() const { return body_.get(); }
    bool hasShape() const { return fixture_ != nullptr; }
    uint32_t layerBit() const;

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;
    // A collider hears nothing of its own contacts; the other components of its object do.
    void onTriggerEnter(Collider2D&) final {}
    void onTriggerExit(Collider2D&) final {}
    void onCollisionEnter(const Collision&) final {}
    void onCollisionExit(const Collision&) final {}

  protected:
    virtual void makeShape(b2Body& body, Vec2 localCenter, float localAngleDeg, Vec3 scale) = 0;
    // True when the shape must be rebuilt for a reason the collider alone knows (asked every sync).
    virtual bool shapeStale() const { return false; }
    // True when shapeStale() can turn true with no event, so the collider is checked every sync.
    virtual bool pollsShape() const { return false; }
    void markDirty();
    // Adds a fixture of the shape with its final settings (sensor, layer, this collider's tag), so
    // nothing refilters it afterwards. The first is fixture_, further ones go to extraFixtures_.
    b2Fixture* addFixture(b2Body& body, const b2Shape& shape);

  private:
    friend class Physics2D;
    void destroyShape();

    // What every sync reads, kept together right after the component's own state.
    b2Body* shapeBody_ = nullptr;
    b2Body* implicit_ = nullptr; // owned when no Body2D is found
    uint32_t seenVersion_ = 0;
    int32_t builtLayer_ = -1;
    Vec3 builtScale_{};
    bool dirty_ = true;
    bool listed_ = false; // in the physics' collider list
    size_t listIndex_ = 0; // its place there
    // Built on a body of its own object: while built, that body stands as it was (its changes
    // dirty the collider), unless it left play quietly.
    bool onBodyObject_ = false;
    bool trigger_ = false;
    Vec2 offset_{};
    CompRef<Body2D> body_;
    // The rest of what the current shape was built from.
    Vec2 builtCenter_{};
    float builtAngle_ = 0;

  protected:
    b2Fixture* fixture_ = nullptr;
    // Further fixtures of a shape made of several parts; they carry the collider like the first.
    std::vector<b2Fixture*> extraFixtures_;
};

class CircleCollider : public Collider2D {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);

  protected:
    void makeShape(b2Body& body, Vec2 localCenter, float localAngleDeg, Vec3 scale) override;

  private:
    float radius_ = 0.5f;
};

class BoxCollider : public Collider2D {
  public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 s);

  protected:
    void makeShape(b2Body& body, Vec2 localCenter, float localAngleDeg, Vec3 scale) override;

  private:
    Vec2 size_{1, 1};
};

// Registers the physics components with the template registry.
void registerPhysicsComponents();

} // namespace plat
