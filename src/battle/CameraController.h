// The battle camera and the small camera components of authored objects: the controller on
// "MainCamera" follows the hero by a fixed blend per frame and carries the full-screen mask; a
// shaker; a smoothed follower at fixed viewing angles; and a plain offset follower.
#pragma once

#include "battle/EntityBase.h"
#include "core/ReuseInst.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace plat {
class Camera;
class SpriteRenderer;
} // namespace plat

class CameraController : public plat::Component {
  public:
    static constexpr const char* kMaskSprite = "Assets/Game/res/sprite/mask.png";
    // The followed entity (the director's createRole sets it).
    ReuseInst<EntityBase> currentHero;
    plat::CompRef<plat::Camera> cam;
    plat::CompRef<plat::SpriteRenderer> mask;
    float smoothTime = 0.2f;
    float t = 0.2f;
    plat::Color maskColor = plat::Color::white();
    float curMaskAlpha = 1;

    void onCreated() override;
    void onLateUpdate() override;

    // Jumps onto the hero; the following frames blend again.
    void resetPos();
    void setMaskAlpha(float value);
    // One follow step at the blend t. Per frame, whatever the pause and the time scale.
    void follow();
    // Scales the mask over the camera's view of the screen as it is now.
    void fitMask();
};

class GShake : public plat::Component {
  public:
    // A position shake of this object: `time` seconds, strength `str`, `count` vibrations,
    // randomness 90, fading out. A new shake replaces a running one and starts from rest.
    void SetForce(float time, float str, int count);

  private:
    plat::Vec3 rest_{};
    bool shaking_ = false;
};

class CameraFollow : public plat::Component {
  public:
    plat::ObjRef target;
    plat::Vec3 euler{};
    float dis = 1;
    plat::Vec3 offset{};
    bool lockY = false;
    float lerp = 0.5f;

    void onLateUpdate() override;
};

class FollowTarget : public plat::Component {
  public:
    plat::ObjRef target;
    plat::Vec3 offset{};

    void onStart() override;
    void onLateUpdate() override;
};

// Registers the camera components for templates and scenes.
void registerCameraComponents();
