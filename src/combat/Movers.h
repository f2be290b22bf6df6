// Movers: each turns one movement pattern into a velocity for a role's rigid body every frame,
// with a chain of speed factors, a fading knockback and the direction the role's facing reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/EntityBase.h"
#include "combat/AStar.h"
#include "core/ReuseInst.h"
#include "core/ValueIterators.h"
#include "platform/core/Math.h"
#include "platform/nav/PathAgent.h"
#include "platform/scene/Handle.h"

namespace plat {
class Body2D;
class Transform;
namespace nav {
class Seeker;
}
} // namespace plat

// The fixed speed-scale steps of every mover.
namespace MoveScaleValueId {
inline constexpr int BuffCold = 0;
inline constexpr int BuffFrozen = 1;
inline constexpr int Tower = 2;
} // namespace MoveScaleValueId

class MoveBase {
  public:
    // The hero; the director sets it when it creates the hero and clears it when it goes.
    static ReuseInst<EntityBase> heroObject;
    static EntityBase* hero() { return heroObject.inst(); }

    MoveBase();
    virtual ~MoveBase() = default;
    MoveBase(const MoveBase&) = delete;
    MoveBase& operator=(const MoveBase&) = delete;

    ReuseInst<EntityBase> role;
    bool isDisposed = false;
    ValueIterators moveScale{1};
    bool scaleImmunity = false;
    bool isMoving = false;
    plat::Vec2 direction{};
    plat::Vec2 repelDirection{};

    // Takes the role and its move-speed chain (owned by the role); the speed steps go back to 1.
    virtual void reset(EntityBase* r, const ValueIterators* moveSpeed);
    virtual void onUpdate(float dt) = 0;
    void update(float dt) { onUpdate(dt); }
    // The step of `self`, the live role itself: while it runs, the role's handle is checked
    // against it without reading the liveness token.
    void update(float dt, EntityBase& self);
    // Ignored while the role is immune to slowing.
    void setMoveScale(int id, float value);
    void dispose();
    // The pool key of the kind; "" for the kinds that are not pooled.
    virtual const char* poolKey() const = 0;

    // The role's speed value times the speed factor.
    float speed() const;
    float moveSpeedValue() const;

    // Pooled kinds: taken from and put back to the core pool under their keys.
    template <class T> static std::unique_ptr<T> take() { return takeByKey<T>(T::kPoolKey); }
    static void recycle(std::unique_ptr<MoveBase> mover);

  protected:
    template <class T> static std::unique_ptr<T> takeByKey(const char* key);
    plat::Body2D* roleBody() const;
    EntityBase* roleEntity() const {
        auto& r = const_cast<ReuseInst<EntityBase>&>(role);
        return _stepping && r.holds(_stepping) ? _stepping : r.inst();
    }
    const ValueIterators* _moveSpeed = nullptr;
    // The role running this step, while update(dt, self) runs.
    EntityBase* _stepping = nullptr;
};

// Patterns None and Origin, and the bosses: stands.
class MoveNone : public MoveBase {
  public:
    static constexpr const char* kPoolKey = "MoveNone";
    void onUpdate(float) override {}
    const char* poolKey() const override { return kPoolKey; }
};

// Patterns Line (walks on along the first direction) and Fixed (stops at the destination).
class MoveLine : public MoveBase {
  public:
    static constexpr const char* kPoolKey = "MoveLine";
    plat::CompRef<plat::Body2D> rb;
    plat::Vec3 dest{};
    bool bFixed = false;

    void reset(EntityBase* r, const ValueIterators* moveSpeed) override;
    void setDest(plat::Vec3 d, bool fixed);
    void onUpdate(float dt) override;
    const char* poolKey() const override { return kPoolKey; }
};

// Pattern Follow: turns towards the target by at most 10 degrees a frame.
class MoveRbFollow : public MoveBase {
  public:
    static constexpr const char* kPoolKey = "MoveRbFollow";
    static constexpr float rotSpeed = 0.17453294f;
    // By handle: a recycled or deleted target means no target is known.
    ReuseInst<EntityBase> target;
    plat::CompRef<plat::Body2D> rb;

    void reset(EntityBase* r, const ValueIterators* moveSpeed) override;
    void onUpdate(float dt) override;
    const char* poolKey() const override { return kPoolKey; }
};

// The path agent of monsters that move by Path.
class AiPathForMon : public plat::nav::PathAgent {
  public:
    AiPathForMon();
    float remainingDis() const;
    float totalDistance() const { return totalLength(); }
    // The repath rule on its own, for a path of `total` length with `remaining` left.
    static bool needsRepath(bool hasPath, float total, float remaining, float sinceRepath);

  protected:
    bool shouldRecalculatePath() const override;
    void finalizeMovement(plat::Vec2 next) override;
};

// Pattern Path: the agent walks, this keeps it aimed at the hero.
class MovePath : public MoveBase {
  public:
    static constexpr const char* kPoolKey = "MovePath";
    plat::CompRef<AiPathForMon> aiPath;
    plat::CompRef<plat::nav::Seeker> seeker;
    float originSpeed = 0;

    void reset(EntityBase* r, const ValueIterators* moveSpeed) override;
    void onUpdate(float dt) override;
    const char* poolKey() const override { return kPoolKey; }
};

// The hero's mover, steered by the joystick. Not pooled.
class MoveCtrl : public MoveBase {
  public:
    MoveCtrl(EntityBase* heroRole, const ValueIterators* moveSpeed, int fps);

    float curSpeed = 0;
    float acc = 1.5f;
    int originFPS = 0;
    plat::CompRef<plat::Body2D> rb;
    plat::Vec2 vel{}; // smoothing state
    // Kept current by the hero: in water, and a hurt hook installed (riding a boat).
    bool inWater = false;
    bool hurtHook = false;

    // Entering water starts the glide at 0.8 of the speed.
    void setInWater(bool on);
    void onUpdate(float dt) override;
    const char* poolKey() const override { return ""; }
};

// Follows a grid path from the map towards the hero. Nothing creates it in a battle.
class MoveAStar : public MoveBase {
  public:
    // The live map's path search, from one world point to another; none when it has no grid.
    using FindPath = std::optional<std::vector<AStarNode*>> (*)(plat::Vec2 from, plat::Vec2 to);
    static inline FindPath findPath = nullptr;

    plat::CompRef<plat::Body2D> rb;
    plat::ObjRef tran;
    // The world positions of the path's cells, copied: the map may drop or rebuild its grid.
    std::vector<plat::Vec3> path;
    // The map's path-layer generation the path was found on; a newer one drops the path.
    uint32_t pathGeneration = 0;
    int pathIdx = -1;
    plat::Vec2 nextPos{};
    int state = 0; // 0 searching, 1 following
    float leftSearchTime = 0;

    void reset(EntityBase* r, const ValueIterators* moveSpeed) override;
    void tryGotoDest(plat::Vec2 position);
    void onUpdate(float dt) override;
    const char* poolKey() const override { return ""; }

  private:
    void advance();
    void endMove();
};

// Registers "AiPathForMon" for object templates.
void registerMoverComponents();
