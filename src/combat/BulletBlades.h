// The blade flashes, the beam and the pentagrams.
#pragma once

#include <string>
#include <vector>

#include "combat/EntityBullet.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

class SpriteSheetPlayer;
namespace plat {
class ParticleSystem;
class SpriteRenderer;
} // namespace plat

// A blade flash: two timed hit windows counted in sprite frames.
class BulletDaoGuang : public EntityBullet {
  public:
    // Frames per second used when the player has none (or no player).
    static constexpr int defaultFps = 10;

    int curState = -1;
    float outTime = 0;
    float stopTime = 0;
    float intTime = 0;
    float leftTime = 0;

    void OnEntityLoaded() override;
    void start() override;
    void updateMove(float dt) override;
    void resetDirection(plat::Vec2 dir) override;
    virtual void nextState();

  protected:
    bool colOn = false;
    bool startPending = false;
    void kindStart();
};

// The evolved blade flash: each window also sends out an extra slash a moment later.
class BulletDaoGuangSuper : public BulletDaoGuang {
  public:
    static constexpr float slashDelay = 0.05f;

    void setColEnable(bool enable) override;
    void unuse() override;

  private:
    void createSlash(int state);
};

// The hero turns into a beam that sweeps back and forth once per bullet of its weapon.
class BulletRay : public EntityBullet {
  public:
    static constexpr float fly_height = 2;
    static constexpr float ray_radius = 15;
    static constexpr float effect_time = 0.5f;
    static constexpr float start_deg = -150;
    static constexpr float end_deg = -210;

    int state = 0;
    float curTime = 0;
    float moveTime = 0;
    plat::ObjRef heroView;
    plat::ObjRef colNode;
    plat::CompRef<plat::SpriteRenderer> rayRender;
    std::vector<plat::CompRef<plat::ParticleSystem>> effects;
    plat::ObjRef view1, view2;
    plat::ObjRef startEffect, endEffect;
    plat::CompRef<SpriteSheetPlayer> heroAnimPlayer;
    std::vector<plat::CompRef<plat::ParticleSystem>> fx_smoke02;
    float hideTime = 0;
    float showTime = 0;
    float eachDeltaTime = 0;

    void OnEntityLoaded() override;
    void start() override;
    void unuse() override;
    void updateMove(float dt) override;
    void resetDirection(plat::Vec2) override {}
    void setEffect(bool v);
    // The sweep angle in degrees at curTime.
    float sweepDeg() const;

  private:
    bool startPending = false;
    void kindStart();
    void onHeroAnimComplete(const std::string& name);
    void showHeroAnim(bool v);
};

// A screen-wide pentagram: freezes the battle, then kills what can be killed outright.
class BulletWuMangXing : public EntityBullet {
  public:
    void setBornPosition(plat::Vec2 p) override;
    void setBornScale(float) override {}
    void OnEntityLoaded() override;
    void start() override;
    void attackRole(EntityRole* role) override;
    void resetDirection(plat::Vec2) override {}
    void updateMove(float) override {}
    // Ends the freeze.
    virtual void resumeGame();

  private:
    bool startPending = false;
    void kindStart();
};

// The evolved pentagram: after the freeze every visible gem flies to the hero.
class BulletWuMangXingSuper : public BulletWuMangXing {
  public:
    static constexpr float gemDelay = 0.1f;
    void resumeGame() override;
};

// Plays "start", then "loop", and "end" so that it finishes as its bullet's life does.
class BulletFullAnim : public plat::Component {
  public:
    plat::CompRef<SpriteSheetPlayer> player;
    bool bPlayEnd = true;
    float _leftEndTime = 0;

    void setTotalTime(float value);
    float endAnimTime() const;
    void playEndAnim();

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;
};

void registerBladeBullets();
// The full-animation component the evolved blade drives.
void registerBladeViews();
