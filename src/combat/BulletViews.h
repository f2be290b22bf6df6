// The bullet view components that run on their own: fades, spins, strikes, meteors, lightning,
// laser, holy water, the wheel and the blade swing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

class SpriteSheetPlayer;
namespace plat {
class Collider2D;
class ParticleSystem;
class TrailRenderer;
} // namespace plat

void registerBulletViews();
// Class-wide state of the views back to its start (between two battles in one process).
void resetBulletViewState();

// What every view here shares: the frame clock, the pause and the missing-part report.
class BulletViewBase : public plat::Component {
  public:
    // The engine's scaled frame time (0 without an engine).
    static float frameTime();
    // The battle's pause mask is set (never without a battle).
    static bool battlePaused();

  protected:
    // Logs once per template that a part this view binds is missing.
    void reportMissing(const char* part) const;
    // The named sequence exists on the player (logged once when not).
    bool hasSequence(SpriteSheetPlayer* p, const char* name) const;
    void setCollider(bool on) const;
    plat::Transform* colliderTransform() const;

  public:
    plat::CompRef<plat::Collider2D> col;
};

class BulletAlphaAnim : public BulletViewBase {
  public:
    float totalTime = 0.3f;
    float fadeInTime = 0.03f;
    float fadeOutTime = 0.1f;
    int state = 0;
    float curTime = 0;
    plat::Color startColor;
    plat::Color endColor;
    plat::CompRef<plat::SpriteRenderer> render;

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;
    // The crater sprites show at full alpha however their renderer started.
    void setStartAlpha(float a) { startColor.a = a; }
};

class BulletBianZiAnim : public BulletViewBase {
  public:
    float time = 0.2f;
    plat::CompRef<plat::SpriteRenderer> render;
    float leftTime = 0;
    plat::Vec3 originScale{1, 1, 1};
    plat::Color originColor;

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;
};

// Turns its object about z by a fixed step every frame.
class BulletSpinAnim : public BulletViewBase {
  public:
    float deg = 0;
    float rotateSpeed = 0;

    void onEnabled() override { deg = 0; }
    void onUpdate() override;
};

class BulletDaSuanAnim : public BulletSpinAnim {
  public:
    BulletDaSuanAnim() { rotateSpeed = 0.6f; }
};

class BulletFuTouAnim : public BulletSpinAnim {
  public:
    BulletFuTouAnim() { rotateSpeed = 2; }
};

class BulletAnim_RandomSprite : public BulletViewBase {
  public:
    plat::CompRef<SpriteSheetPlayer> player;

    void onCreated() override;
    void onEnabled() override;
};

class BulletJiGuangAnim : public BulletViewBase {
  public:
    static constexpr float maxYujingTime = 0.5f;
    static constexpr float maxShotTime1 = 0.06f;
    static constexpr float maxShotTime2 = 0.3f;

    plat::ObjRef preRay;
    plat::ObjRef lightSprite;
    plat::ObjRef ray;
    plat::CompRef<plat::SpriteRenderer> rayRender;
    plat::Color startColor;
    plat::Color destColor;
    plat::CompRef<plat::ParticleSystem> ps;
    plat::Vec3 lightOriginScale{1.5f, 6, 1};
    plat::Vec3 rayOriginScale{0.1f, 35, 1};
    plat::Vec3 lightMaxScale{3, 6, 1};
    plat::Vec3 rayMaxScale{1, 35, 1};
    float time = 0;
    int state = 0;

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;

  private:
    void blend(float a);
};

class BulletJianZhenAnim : public BulletViewBase {
  public:
    static constexpr float flyTime = 0.3f;

    plat::CompRef<SpriteSheetPlayer> view;
    plat::CompRef<SpriteSheetPlayer> hole;
    plat::Vec3 holeOffset{};
    int state = 0;
    plat::Vec3 startPos{0, 3, 0};
    float leftFlyTime = 0;

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;

  private:
    void startFly();
};

class BulletLeiFaAnim : public BulletViewBase {
  public:
    static constexpr float dropTime = 0.1f;
    static plat::Vec3 startPos;

    plat::ObjRef rotNode;
    plat::ObjRef yunShi;
    plat::Vec3 startScale{0, 4, 1};
    plat::Vec3 endScale{4, 4, 1};
    plat::CompRef<SpriteSheetPlayer> ken;
    plat::ObjRef ps;
    float startDelay = 0.2f;
    float leftTime = 0;
    int state = 0;

    void setDelayTime(float t) { startDelay = leftTime = t; }
    void onEnabled() override;
    void onUpdate() override;
};

class BulletYunShiAnim_small : public BulletViewBase {
  public:
    static constexpr float dropTime = 0.5f;
    static plat::Vec3 startPos;

    plat::CompRef<SpriteSheetPlayer> yunShi;
    plat::CompRef<plat::SpriteRenderer> shadow;
    plat::CompRef<SpriteSheetPlayer> ken;
    plat::Color startShadowAlpha{1, 1, 1, 0};
    plat::Color endShadowAlpha{1, 1, 1, 0.6f};
    float startDelay = 0;
    float leftTime = 0;
    int state = 0;

    void setDelayTime(float t) { startDelay = leftTime = t; }
    void onEnabled() override;
    void onUpdate() override;
};

class BulletYunShiAnim : public BulletViewBase {
  public:
    plat::ObjRef smallYunShi;
    std::vector<plat::CompRef<BulletYunShiAnim_small>> list;

    void onCreated() override;
    void onEnabled() override;
};

class BulletYunShiAnim_big : public BulletViewBase {
  public:
    static constexpr float dropTime = 1;
    static plat::Vec3 startPos;

    plat::CompRef<SpriteSheetPlayer> yunShi;
    plat::CompRef<SpriteSheetPlayer> yinZhang;
    bool showYinZhang = false;
    plat::CompRef<SpriteSheetPlayer> ken;
    plat::CompRef<SpriteSheetPlayer> boom;
    float startDelay = 0.6f;
    float leftTime = 0;
    int state = 0;

    void setDelayTime(float t) { startDelay = leftTime = t; }
    void onEnabled() override;
    void onUpdate() override;
};

// The lightning bolt; it runs on while the battle is paused.
class BulletShanDianAnim : public BulletViewBase {
  public:
    static constexpr float shanDianTime = 0.15f;
    static constexpr float distance = 10;

    plat::ObjRef view;
    plat::CompRef<plat::SpriteRenderer> bottom;
    plat::CompRef<plat::SpriteRenderer> top;
    plat::ObjRef root;
    float leftTime = 0;
    plat::Vec3 farPos{0, distance, 0};
    float leftBottomFlipTime = 0;
    float leftTopFlipTime = 0;
    float leftShanDianTime = 0.3f;

    void onCreated() override;
    void onEnabled() override;
    void onUpdate() override;
};

class BulletShanDianSuperAnim : public BulletShanDianAnim {
  public:
    static int sideIndex;

    plat::ObjRef effect;
    bool resetPos = false;

    void onEnabled() override;
    void onDisabled() override { resetPos = false; }
    void onUpdate() override;
    void onLateUpdate() override;
};

class BulletShengShuiAnim : public BulletViewBase {
  public:
    plat::ObjRef dropSprite;
    plat::ObjRef circleSprite;
    float dropTime = 0.5f;
    plat::Vec3 startPos{};
    float leftDropTime = 0;

    void onEnabled() override;
    void onUpdate() override;
};

// The rolling wheel: set up once, then it rolls for a number of frames.
class BulletChiLunAnim : public BulletViewBase {
  public:
    plat::Vec3 startPos{11, 0, 0};
    plat::CompRef<SpriteSheetPlayer> chilun;
    plat::ObjRef tuoying;
    bool isRun = false;
    int lifeTime = 1500;
    float speed = 0.002f;
    int leftTime = 0;

    void onStart() override;
    void onUpdate() override;

  private:
    void beginRun();
    std::vector<plat::CompRef<SpriteSheetPlayer>> tuoYingPlayers_;
};

// The blade swing: one sequence of tweens each time it is shown.
class DaoGuang : public BulletViewBase {
  public:
    static constexpr float start_rot = 50;
    static constexpr float far_dis = 2;
    static constexpr float move_speed = 40;
    static constexpr float node_len = 1;

    plat::ObjRef node;
    plat::CompRef<plat::TrailRenderer> trail;
    plat::Vec3 direct{1, 0, 0};

    void onEnabled() override;
};
