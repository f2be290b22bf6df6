// The stationary boss at the top of the arena: two hands that lift, follow the hero and slam, touch
// plates that light their side, doors over the weak spot that open while both sides are lit, and a
// ray emitter that alternates an aimed thrust and two sweeps. Every collider hurts the hero.
#pragma once

#include <any>
#include <functional>
#include <string>

#include "combat/Monster.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

class SpriteSheetPlayer;
namespace plat {
class Collider2D;
class ParticleSystem;
} // namespace plat

// One hand: lift (1 s) while following the target, drop (0.15 s), then 2 s on the ground.
class Boss_03_Hand_Anim : public plat::Component {
  public:
    static constexpr float up_time = 1;
    static constexpr float up_height = 1.4f;
    static constexpr float down_time = 0.15f;
    static constexpr float stay_time = 2;
    static constexpr float leave_target_time = 0.3f;
    static constexpr float kShakeTime = 0.3f, kShakeStrength = 0.2f;
    static constexpr int kShakeCount = 20;

    plat::ObjRef shadowNode, handNode, handView;
    plat::CompRef<plat::ParticleSystem> handEffect;
    // True when the hand has landed, false when it lifts.
    std::function<void(bool)> onTouched;
    bool isMoving = false;
    plat::ObjRef destTarget;
    plat::Vec3 startPos{};
    float nextMoveTime = 0;
    float usedTime = 0;

    bool isMoveable() const;
    // Follows the target and slams when the hand may move again.
    void moveToTarget(const plat::ObjRef& target);
    void moveHand();

    void onEnabled() override;
    void onDisabled() override;
    void onUpdate() override;

  private:
    void upHand();
    void downHand();
    void handDownFinish();
};

// One flickering ray line from its object to `endPos`.
class Boss_03_Ray_Line : public plat::Component {
  public:
    static constexpr float kFlicker = 0.1f;
    static constexpr float kBigWidth = 0.1f, kSmallWidth = 0.05f;

    plat::CompRef<plat::SpriteRenderer> render;
    plat::AtlasSpriteRef spriteBig, spriteSmall;
    plat::ObjRef endPos;
    plat::CompRef<plat::ParticleSystem> effect;
    plat::ObjRef tran_render;
    float curWidth = kSmallWidth;
    bool isBig = false;
    float leftTime = kFlicker;

    void startMove();
    void endMove();
    void setState(bool big);
    void switchState();

    void onCreated() override;
    void onUpdate() override;
};

// The ray emitter: thrust, sweep, sweep back, each after a 0.5 s wind-up and followed by 2 s.
class Boss_03_Ray_Anim : public plat::Component {
  public:
    static constexpr float stay_time = 2;
    static constexpr float move_speed = 1.5f;
    static constexpr float radius = 2.375f;
    static constexpr float near_distance = 1.36f;
    static constexpr float far_distance = 3;
    static constexpr float pre_time = 0.5f;
    static constexpr float kSweepDeg = 36;

    plat::ObjRef endNode;
    plat::CompRef<plat::Collider2D> end_col;
    plat::CompRef<Boss_03_Ray_Line> leftLine, rightLine;
    plat::ObjRef target;
    int state = -1;
    float leftTime = 0;
    float rotTime = 2.3627396f;
    bool isShooting = false;
    // The last thrust direction, kept when the target stands on the emitter.
    plat::Vec2 lastDir{0, -1};

    void setTarget(const plat::ObjRef& t);
    void nextState();
    void moveEnd();

    void onCreated() override;
    void onDisabled() override;
    void onUpdate() override;

  private:
    void setEndCollider(bool on);
    void eachLine(void (Boss_03_Ray_Line::*fn)());
};

// The body rig: hand choice, side lights and doors.
class Boss_03_Anim : public plat::Component {
  public:
    static constexpr float touch_dis = 1.4f;
    static constexpr float kReach = 9;
    static constexpr float kLightTime = 0.3f;
    static constexpr float kDoorTime = 0.2f;
    static constexpr float kDoorOpen = 0.12f, kDoorShut = 0.035f;

    plat::ObjRef head_light, head_player;
    plat::CompRef<plat::SpriteRenderer> left_light_shouder, left_light_body, left_light_ground, left_light_touch;
    plat::CompRef<SpriteSheetPlayer> left_touch_player;
    plat::CompRef<Boss_03_Hand_Anim> left_hand;
    plat::CompRef<plat::Collider2D> left_hand_col;
    bool leftLightState = false;
    plat::CompRef<plat::SpriteRenderer> right_light_shouder, right_light_body, right_light_ground, right_light_touch;
    plat::CompRef<SpriteSheetPlayer> right_touch_player;
    plat::CompRef<Boss_03_Hand_Anim> right_hand;
    plat::CompRef<plat::Collider2D> right_hand_col;
    bool rightLightState = false;
    plat::CompRef<Boss_03_Ray_Anim> rayAnim;
    plat::ObjRef left_door, right_door;
    plat::ObjRef target;
    bool isDoorOpen = false;
    plat::Color darkColor{1, 1, 1, 0};

    void setTarget(const plat::ObjRef& t);
    void onLeftHandDown(bool landed);
    void onRightHandDown(bool landed);

    void onCreated() override;
    void onUpdate() override;

  private:
    void onHandDown(bool left, bool landed);
    void lightSide(bool left, bool lit);
    void updateDoor();
};

class Boss_03 : public Boss {
  public:
    static constexpr float kPlaceX = 0, kPlaceY = 12;
    static constexpr float kWeakRadius = 2;
    static constexpr float kStayDead = 10000;

    // The rig components with the template registry (once per process).
    static void registerRig();

    plat::CompRef<Boss_03_Anim> bossAnim;

    void OnEntityLoaded() override;
    void setBornPosition(plat::Vec2 p) override;
    void reuse() override;
    void unuse() override;
    BulletAttackBefore onHurtBefore(EntityBullet* bullet) override;
    float hurt(float totalDamage, int32_t damageTag) override;
    void dead() override;
    void updateSortOrder() override {}

  protected:
    void updateAlive(float) override {}
    void enterDead(const std::any& data) override;

  private:
    void setRigTarget(bool hero);
};
