// The splitting slime: it hops towards the hero or across the screen, a parent splits into a smaller
// parent and an empty shell, the third parent is a heart whose death ends the wave, and shells split
// in two up to generation 9. Its hop is animated by the rig Boss_Acid_Anim on the same object.
#pragma once

#include <any>
#include <cstdint>
#include <functional>

#include "combat/Boss_0Parts.h"
#include "combat/Monster.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

enum class Boss_Acid_Type : int32_t { Parent = 0, Empty = 1, Heart = 2 };

// The hop rig: squash, jump, move, land and settle, over the rig's transforms.
class Boss_Acid_Anim : public plat::Component {
  public:
    static constexpr float kSquashX = 1.4f;
    static constexpr float kSquashY = 0.71428573f;

    plat::ObjRef body, heart, bodyView, touchGround, touchGroundView, shadow;
    plat::ObjRef view1, view2;
    // Called each frame of a hop with the progress 0..1.
    std::function<void(float)> onUpdateMove;
    int state = 1;
    bool stop = false;
    float jumpTime = 0.8f;
    float flyTime = 0.5f;
    float jumpHeight = 2;
    bool autoNext = false;
    bool updateMove = false;
    float moveTime = 0;

    void setType(Boss_Acid_Type type);
    // Runs the current step of the hop cycle and advances `state`.
    void nextState();

    void onEnabled() override;
    void onDisabled() override;
    void onUpdate() override;

  private:
    void runStep(int step);
    // Calls nextState when the rig still exists.
    std::function<void()> next();
};

class Boss_01 : public Boss {
  public:
    static constexpr float kWudiTime = 2;
    static constexpr float kSpawnScale = 1.5f;
    static constexpr int kMaxSplit = 8;
    static constexpr int kHeartGeneration = 3;
    static constexpr int kHeroChance = 60;
    static constexpr float kJitter = 0.3f;

    // The rig component with the template registry (once per process).
    static void registerRig();

    plat::CompRef<Boss_Acid_Anim> bossAnim;
    int fenLieCount = 0;
    float wudiTime = 0;
    plat::Vec2 dir{};

    Boss_Acid_Type bossType() const { return _bossType; }
    void setBossType(Boss_Acid_Type type);

    void init() override;
    void unuse() override;
    void OnEntityLoaded() override;
    void updateSortOrder() override { _sorted.apply(position().y); }
    // The hidden effect views wait until first shown; their sprites then join the sorted parts.
    void onLazyViewChildBuilt(plat::SceneObject& child) override { _sorted.add(child); }
    void setBornPosition(plat::Vec2 p) override;
    void setBornScale(float s) override;
    BulletAttackBefore onHurtBefore(EntityBullet* bullet) override;
    float hurt(float totalDamage, int32_t damageTag) override;
    void dead() override;

    // The hop step: at t = 0 the next point and the step velocity, then the envelope.
    void onHopMove(float t);
    // Aims the hop at a point: `dir` is the unit vector to it times the move speed (zero when the
    // point is where the slime stands).
    void aimHop(plat::Vec2 point);
    // The hero (60 %) or a random point on screen, at most one move speed away, jittered by 0.3.
    plat::Vec2 nextPoint();

  protected:
    void updateAlive(float) override {}
    void enterDead(const std::any& data) override;

  private:
    BossParts::SortedParts _sorted;
    void split();
    void makeChild(Boss_Acid_Type type, float scale, int generation, plat::Vec2 at);
    float speed() const;

    Boss_Acid_Type _bossType = Boss_Acid_Type::Parent;
    // The spawn position was given: the rig's first step runs when it binds.
    bool _started = false;
    // A scale was given before the view arrived: the default spawn scale does not replace it.
    bool _scaleGiven = false;
};
