// The plain bullet and the base of every bullet kind: its data, flight, lifetime, contacts and hits.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "combat/DataBullet.h"
#include "combat/EntityShooter.h"
#include "core/InsertionSet.h"
#include "core/KVMath.h"
#include "core/ReuseInst.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace db_d {
struct bullet_db;
}
namespace plat {
class Collider2D;
class Transform;
}
class BehaviourTrigger;

// A copy of a hit set to walk while the hits change the set. The buffers are shared by every
// bullet, one per nesting level, and keep their size: a warm battle's walks allocate nothing.
class HitSetCopy {
  public:
    explicit HitSetCopy(const InsertionSet<EntityRole*>& set);
    ~HitSetCopy();
    HitSetCopy(const HitSetCopy&) = delete;
    HitSetCopy& operator=(const HitSetCopy&) = delete;
    std::vector<EntityRole*>::const_iterator begin() const { return list_->begin(); }
    std::vector<EntityRole*>::const_iterator end() const { return list_->end(); }

  private:
    std::vector<EntityRole*>* list_;
};

class EntityBullet : public EntityShooter {
  public:
    static constexpr float bulletShotRadius = 600;

    EntityBullet();
    ~EntityBullet() override;

    std::string bulletId;
    int shooterUpFlag = 0;
    DataBullet bulletData;
    const db_d::bullet_db* bulletDb = nullptr;
    EntityShooter* shooter = nullptr;
    EntityRole* targetRole = nullptr;
    EntityRole* targetRoleLast = nullptr;
    Vec2 targetPos;
    // The roles in contact, in the order they came; cleared, not freed: a hit adds no heap block
    // once warm. The area clock hits them in that order.
    InsertionSet<EntityRole*> triggered;
    plat::Vec2 direction{1, 0};
    float rotSpeed = 0.017453294f;
    float curLeftLifeTime = 0;
    int curLifeCount = 0;
    float rotateTime = 0;
    float leftZiFenLieTime = 0;
    int curZiFenLieDeg = 0;
    bool bLinkParent = false;
    float linkDeltaTime = 0;
    float leftLinkTime = 0;
    std::string linkBulletId;
    // The parent bullet (always a bullet); it reads as none once it was recycled.
    ReuseInst<EntityBase> linkParent;
    bool bCycleAtk = false;
    float leftCycleAtkDelta = 0;
    WeaponShotDir shotDir = WeaponShotDir::Target;
    std::vector<plat::CompRef<plat::Collider2D>> collider2d;
    // The trigger relays this bullet set up on its colliders' objects.
    std::vector<plat::CompRef<BehaviourTrigger>> relays;
    float leftNextBulletTime = 0;
    std::string curAnimName;

    void init() override;
    void reuse() override;
    void unuse() override;
    void OnEntityLoaded() override;
    void Update(float dt) override;
    void updateSortOrder() override;

    virtual void resetData(const DataBullet* data, BulletDataResetMode mode);
    virtual void start();
    virtual void setColEnable(bool enable);
    virtual bool tanShe();
    virtual void attackRole(EntityRole* role);
    virtual void updateCycleAtk(float dt);
    virtual void onTriggerEnter(plat::Collider2D& other);
    virtual void onTriggerExit(plat::Collider2D& other);
    virtual void setTarget(EntityRole* role);
    virtual void setTarget(plat::Vec2 point);
    virtual void resetDirection(plat::Vec2 dir);
    virtual void updateMove(float dt);
    virtual void updateRay(float dt);
    virtual void updateFlyMove(float dt);
    virtual void updateFlyToTarget(float dt);
    virtual void updateFlyToPos(float dt);
    virtual void updateWorldUp(float dt) { moveDirection(dt); }
    virtual void updateHorizion(float dt) { moveDirection(dt); }
    virtual void alignRotation();
    virtual void dead();

    float getMoveSpeed() const;
    void moveDirection(float dt);
    // The lifetime step on its own, for kinds.
    void updateLifeTime(float dt);
    void resetCollider();
    // Born at the origin of `point` and carried by it; a view still loading is hung there when
    // it arrives.
    void attachTo(plat::Transform* point);
    // Split on hit: a copy of this bullet aimed at the nearest other monster.
    virtual void fenLie();
    // The explosion bullet of the row, on the first contact with every new role.
    virtual void boom();
    // The row's follow-up bullet, once, when its delay runs out.
    virtual void updateNextBullet(float dt);
    // Timed sub-splits fanning out clockwise from straight up.
    virtual void updateZiFenLie(float dt);
    // Link lines back to the parent bullet, on their own clock.
    virtual void updateLink(float dt);

    // Registers the plain bullet as class 0 of the director's bullet factory (once per process).
    static void registerPlainBullet();

  protected:
    // Where a view that is still loading is to be hung.
    plat::ObjRef pendingParent;
    // The direction and local angle of the last turn faceAlong gave the view.
    plat::Vec2 facedDir{0, 0};
    float facedAngle = 0;
    // A bullet of row `id` at this bullet's position, for this bullet's shooter and attacker; a row
    // that does not exist is logged with the field that named it, and nothing is made.
    EntityBullet* spawnChild(const std::string& id, const char* field, const DataBullet* data,
                             BulletDataResetMode mode);
    // The view's right axis along dir (unless the row keeps its direction).
    void faceAlong(plat::Vec2 dir);
    void faceAlong(plat::Transform& t, plat::Vec2 dir);
    // alignRotation for a bullet standing at `here`.
    void alignFrom(plat::Vec2 here);
    // Turns direction toward `to` by at most rotSpeed, after the rotate delay.
    void turnToward(plat::Vec2 to, float dt);
};
