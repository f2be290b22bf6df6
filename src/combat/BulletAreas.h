// The bullet kinds that do not simply fly: damage areas, the flame jets, orbiting books, the saw
// ring, the black hole, the blade flashes, the beam and the pentagram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "combat/EntityBullet.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {
class ParticleSystem;
class Collider2D;
} // namespace plat
class SpriteSheetPlayer;

// Each role's next allowed hit of one area, on battle time. Every area keeps its clocks in one
// store shared by all of them, so no area grows a table of its own while it plays. A clock whose
// time has passed reads as no clock, and its place is taken again.
class AreaHitClocks {
  public:
    AreaHitClocks();
    ~AreaHitClocks();
    AreaHitClocks(const AreaHitClocks&) = delete;
    AreaHitClocks& operator=(const AreaHitClocks&) = delete;

    // The role's next allowed hit, 0 when it has none.
    float next(const EntityRole* role) const;
    // Sets the role's next allowed hit; `now` is the battle time, which never goes back while the
    // area plays.
    void set(const EntityRole* role, float next, float now);
    // Forgets every clock of this area.
    void clear();

  private:
    uint32_t slot_ = 0;
};

// An area that hits every role inside it, each role on its own clock.
class BulletDaSuan : public EntityBullet {
  public:
    // Battle time of each role's next allowed hit; cleared when pooled.
    AreaHitClocks atkTime;

    void unuse() override;
    void updateCycleAtk(float dt) override;
};

// The evolved flame jet: an area that grows out of the owner, then goes out.
class BulletPenHuoSuper : public BulletDaSuan {
  public:
    plat::ObjRef colNode;
    plat::CompRef<plat::ParticleSystem> effect;
    float leftTime = 0;

    void OnEntityLoaded() override;
    void start() override;
    void updateFlyMove(float dt) override;
    void updateSortOrder() override {}

  private:
    void startView();
    bool _viewPending = false;
    bool _ended = false;
};

// A flame jet in front of its owner: harmless while it flares up and while it dies down.
class BulletPenHuo : public EntityBullet {
  public:
    float startEndTime = 0;
    float curTime = 0;
    int curState = 0;

    void OnEntityLoaded() override;
    void start() override;
    void updateRay(float dt) override;

  private:
    void startView();
    bool _viewPending = false;
};

enum class ShengJingState : int { FadeIn = 0, Normal = 1, FadeOut = 2 };

// A book orbiting its owner.
class BulletShengJing : public EntityBullet {
  public:
    float atkRadius = 1.2f;
    float deg = 0; // orbit angle, degrees
    ShengJingState state = ShengJingState::FadeIn;
    float animTime = 0.2f;

    void start() override;
    void updateMove(float dt) override;
    void resetDirection(plat::Vec2) override {}
};

// A book orbiting its owner that turns with its orbit.
class BulletShengJingRot : public EntityBullet {
  public:
    float atkRadius = 1.2f;
    float deg = 0;
    ShengJingState state = ShengJingState::FadeIn;
    plat::Vec2 originScale{1, 1};
    float animTime = 0.2f;

    void start() override;
    void updateMove(float dt) override;
    void resetDirection(plat::Vec2) override {}
};

class BulletDianJuAnim;

// A ring of saws around its owner.
class BulletDianJu : public EntityBullet {
  public:
    float atkRadius = 1.2f;
    plat::CompRef<BulletDianJuAnim> anim;

    void OnEntityLoaded() override;
    void start() override;
    // Builds `count` saws on the ring.
    void resetDianJu(int count);
    void updateMove(float dt) override;
    void resetDirection(plat::Vec2) override {}
};

class BulletHeiDongAnim;

// A black hole that travels, then pulls and shrinks what it touches; it never damages.
class BulletHeiDong : public EntityBullet {
  public:
    plat::CompRef<BulletHeiDongAnim> anim;

    void OnEntityLoaded() override;
    void resetDirection(plat::Vec2 dir) override;
    void updateMove(float) override {}
    void attackRole(EntityRole* role) override;

  private:
    void run();
    bool _runPending = false;
};

// The saw ring's copies: an inner ring and an outer one turning the other way.
class BulletDianJuAnim : public plat::Component {
  public:
    plat::ObjRef insideTemplate;
    plat::ObjRef outsideTemplate;
    std::vector<plat::ObjRef> insideList;
    std::vector<plat::ObjRef> outsideList;
    float curRad = 0;
    int curCount = 0;
    float deltaDeg = 0; // radians between two saws
    float radius = 0;
    float rotSpeed = 0;

    // Builds up to `count` saws (existing copies stay); a count of 0 or less changes nothing.
    void init(int count, float r, float speed);
    void updatePosition(float dt);
    void onCreated() override;
    void onEnabled() override;
};

// The black hole's travel, wind-up, burst and collapse.
class BulletHeiDongAnim : public plat::Component {
  public:
    static constexpr float beforeTime = 0.5f;

    plat::CompRef<SpriteSheetPlayer> view;
    plat::CompRef<SpriteSheetPlayer> boom;
    plat::ObjRef col;
    int state = -1;
    float leftTime = 0;

    // Travels to `dest` (world) and bursts so that the burst ends with `time`.
    void startRun(plat::Vec2 dest, float time);
    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;

  private:
    void arrive();
    void onViewComplete(const std::string& name);
    void setCollider(bool on);
    int _viewFps = 10;
    int _boomFps = 10;
};

// The saw ring template's references.
class DianJu : public plat::Component {
  public:
    plat::CompRef<SpriteSheetPlayer> view;
    plat::ObjRef diFengUp;
    plat::ObjRef diFengMove;
};

void registerAreaBullets();
// The view components the area kinds drive: the saw ring, the black hole and the saw ring references.
void registerAreaViews();
