#include "combat/EntityBullet.h"

#include "battle/BehaviourScript.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"
#include "progression/mgrSound.h"

namespace {

// Scratch of the bounce search.
struct BounceScratch {
    std::vector<IBattleMonster*> found;
    MonsterSet except;
};
BounceScratch& bounceScratch() {
    static BounceScratch s;
    return s;
}

} // namespace

EntityBullet::EntityBullet() = default;
EntityBullet::~EntityBullet() = default;

void EntityBullet::registerPlainBullet() {
    GameManager::registerBulletClass(0, [](const std::string& bulletId) -> EntityBase* {
        return PoolManager::Inst().get<EntityBullet>(PoolId::Bullet, bulletId);
    });
}

// ---- creation ----

void EntityBullet::init() {
    EntityShooter::init();
    bulletId = poolKey;
    bulletDb = db::get_bullet_db(bulletId);
    bulletData.resetFromDb(bulletId);
    LoadView(bulletDb ? bulletDb->prefab : std::string());
}

void EntityBullet::reuse() {
    EntityShooter::reuse();
    rotateTime = 0.2f;
}

void EntityBullet::unuse() {
    EntityShooter::unuse();
    shooter = nullptr;
    targetRole = nullptr;
    targetRoleLast = nullptr;
    targetPos.enable = false;
    bLinkParent = false;
    linkParent.setInst(nullptr);
    triggered.clear();
    if (SpriteSheetPlayer* p = animPlayer.get()) p->stop();
}

void EntityBullet::resetData(const DataBullet* data, BulletDataResetMode mode) {
    if (data) {
        if (!bulletTemplateData) bulletTemplateData = std::make_unique<DataBullet>();
        if (bulletTemplateData.get() != data) *bulletTemplateData = *data;
    }
    switch (mode) {
    case BulletDataResetMode::FromTemplate:
        if (data)
            bulletData.copyFrom(*data);
        else
            bulletData.resetFromDb(bulletId);
        break;
    case BulletDataResetMode::FromDb_AtkExtends:
        bulletData.resetFromDb(bulletId);
        if (data) bulletData.copyAtkFrom(*data);
        break;
    case BulletDataResetMode::FromDb:
    default:
        bulletData.resetFromDb(bulletId);
        break;
    }
    if (!(bulletDb && bulletDb->bIgnoreTime)) bulletData.lifeTime *= attacker ? attacker->timeValue : 1.0f;
    curLeftLifeTime = bulletData.lifeTime;
    curLifeCount = bulletData.lifeCount;
    leftZiFenLieTime = 0;
    curZiFenLieDeg = 0;
    bCycleAtk = bulletData.atkDeltaTime > 0;
    leftNextBulletTime = bulletDb ? bulletDb->nextBulletTime : 0.0f;
}

void EntityBullet::start() {
    curAnimName = "normal";
    if (SpriteSheetPlayer* p = animPlayer.get()) p->play(curAnimName, p->loop);
    if (bulletDb && !bulletDb->startSound.empty()) mgrSound::playSoundIfTimeout(bulletDb->startSound, 0.1f);
}

void EntityBullet::OnEntityLoaded() {
    resetCollider();
    if (SpriteSheetPlayer* p = animPlayer.get())
        if (!curAnimName.empty()) p->play(curAnimName, p->loop);
}

void EntityBullet::resetCollider() {
    collider2d.clear();
    plat::SceneObject* v = view();
    if (!v) return;
    std::weak_ptr<const void> alive = aliveToken();
    for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true)) {
        collider2d.push_back(c->refAs<plat::Collider2D>());
        plat::SceneObject& o = c->object();
        BehaviourTrigger* relay = o.getComponent<BehaviourTrigger>();
        if (!relay) relay = o.addComponent<BehaviourTrigger>();
        relay->setTriggerCallback(
            [this, alive](plat::Collider2D& other) {
                if (!alive.expired()) onTriggerEnter(other);
            },
            [this, alive](plat::Collider2D& other) {
                if (!alive.expired()) onTriggerExit(other);
            });
    }
}

void EntityBullet::setColEnable(bool enable) {
    for (auto& ref : collider2d)
        if (plat::Collider2D* c = ref.get()) c->setEnabled(enable);
}

// ---- frame ----

void EntityBullet::Update(float dt) {
    EntityShooter::Update(dt);
    if (!bLoaded) return;
    updateZiFenLie(dt);
    updateLink(dt);
    updateLifeTime(dt);
    updateCycleAtk(dt);
    updateNextBullet(dt);
    updateMove(dt);
}

void EntityBullet::updateLifeTime(float dt) {
    if (isDead) return;
    curLeftLifeTime -= dt;
    if (curLeftLifeTime <= 0) dead();
}

void EntityBullet::updateSortOrder() {
    if (!bUpdateOrder) return;
    SpriteSheetPlayer* p = animPlayer.get();
    if (!p) return;
    if (plat::SpriteRenderer* r = p->render.get()) {
        const int order = bulletDb ? bulletDb->sortingOrder : 0;
        r->sortingOrder = order == 0 ? 10000 : order;
    }
    bUpdateOrder = false;
}

void EntityBullet::dead() {
    isDead = true;
    setAutoRemove(true);
}

// ---- contacts ----

void EntityBullet::onTriggerEnter(plat::Collider2D& other) {
    if (isDead) return;
    try {
        EntityBase* e = BehaviourScript::entityOf(other);
        if (!e) return;
        EntityRole* role = EntityRole::of(e);
        if (!role) {
            plat::Log::error("Role Is None");
            return;
        }
        if (triggered.count(role)) return;
        boom();
        triggered.insert(role);
        if (bCycleAtk) {
            if (triggered.size() == 1) leftCycleAtkDelta = 0;
        } else {
            attackRole(role);
        }
    } catch (const std::exception& ex) {
        plat::Log::error("EntityBullet [{}]: contact failed: {}", bulletId, ex.what());
    } catch (...) {
        plat::Log::error("EntityBullet [{}]: contact failed", bulletId);
    }
}

void EntityBullet::onTriggerExit(plat::Collider2D& other) {
    if (!bCycleAtk) return;
    EntityBase* e = BehaviourScript::entityOf(other);
    if (EntityRole* role = e ? EntityRole::of(e) : nullptr) triggered.erase(role);
}

void EntityBullet::attackRole(EntityRole* role) {
    if (!role || role->isDead || !attacker || attacker->isDead) return;
    switch (role->onHurtBefore(this)) {
    case BulletAttackBefore::Ignore:
        triggered.erase(role);
        return;
    case BulletAttackBefore::Fail:
        triggered.erase(role);
        break;
    case BulletAttackBefore::Success:
    default:
        attacker->attack(role, this);
        break;
    }
    targetRoleLast = role;
    curLifeCount -= 1;
    if (bulletData.bFenLie) fenLie();
    if (curLifeCount <= 0) {
        if (!bulletData.bThrough) dead();
    } else if (bulletData.bTanShe || bulletData.bTrack) {
        if (!tanShe()) dead();
    }
}

bool EntityBullet::tanShe() {
    GameManager* gm = GameManager::Inst;
    if (!gm) return false;
    BounceScratch& s = bounceScratch();
    s.except.clear();
    for (EntityRole* r : triggered)
        if (auto* m = dynamic_cast<IBattleMonster*>(r)) s.except.insert(m);
    gm->findNearestMonster(position(), bulletShotRadius, 1, s.found, &s.except);
    EntityRole* next = s.found.empty() ? nullptr : dynamic_cast<EntityRole*>(&s.found.front()->entity());
    s.found.clear();
    s.except.clear();
    if (!next) return false;
    setTarget(next);
    return true;
}

void EntityBullet::updateCycleAtk(float dt) {
    if (!bCycleAtk) return;
    if (!shooter || shooter->isDead || shooter->currentUpFlag != shooterUpFlag) {
        dead();
        return;
    }
    if (triggered.empty()) return;
    leftCycleAtkDelta -= dt;
    if (leftCycleAtkDelta > 0) return;
    leftCycleAtkDelta = bulletData.atkDeltaTime;
    const std::vector<EntityRole*> copy(triggered.begin(), triggered.end());
    for (EntityRole* r : copy) {
        attackRole(r);
        if (isDead) break;
    }
}

// ---- motion ----

void EntityBullet::setTarget(EntityRole* role) {
    if (!role) return;
    if (!bulletData.bTrack) {
        setTarget(role->position());
        return;
    }
    targetRole = role;
    targetPos.enable = false;
    alignRotation();
}

void EntityBullet::setTarget(plat::Vec2 point) {
    targetRole = nullptr;
    bulletData.bTrack = false;
    targetPos.enable = true;
    targetPos.value = point;
    alignRotation();
}

void EntityBullet::resetDirection(plat::Vec2 dir) {
    direction = dir;
    faceAlong(dir);
}

void EntityBullet::alignRotation() {
    const plat::Vec2 here = position();
    if (bulletData.bTrack && targetRole) {
        direction = (targetRole->position() - here).normalized();
    } else if (targetPos.enable) {
        direction = (targetPos.value - here).normalized();
    } else {
        direction = direction.normalized();
    }
    resetDirection(direction);
}

float EntityBullet::getMoveSpeed() const {
    return bulletData.moveSpeed * (attacker ? attacker->bulletSpeedValue : 1.0f);
}

void EntityBullet::moveDirection(float dt) {
    const float s = getMoveSpeed();
    if (s == 0.0f) return;
    setPosition(position() + direction * (s * dt));
    faceAlong(direction);
}

void EntityBullet::updateMove(float dt) {
    if (isDead) return;
    if (!GameMap::screenBulletOutSide.contains(position())) {
        dead();
        return;
    }
    if (bulletData.type == 2)
        updateRay(dt);
    else
        updateFlyMove(dt);
}

void EntityBullet::updateRay(float) {
    plat::SceneObject* v = view();
    if (!v) return;
    if (targetPos.enable) {
        const plat::Vec2 d = targetPos.value - position();
        v->transform().setRight({d.x, d.y, 0});
        v->transform().setLocalScale({viewScale.x, viewScale.y, 1});
    } else if (shotDir == WeaponShotDir::RoleDirection && attacker) {
        v->transform().setRight({attacker->lookFacing.x, attacker->lookFacing.y, 0});
    }
}

void EntityBullet::updateFlyMove(float dt) {
    if (curLifeCount <= 0) {
        if (!bulletData.bThrough) {
            dead();
            return;
        }
        // A spent piercing bullet flies straight on.
        moveDirection(dt);
        return;
    }
    switch (shotDir) {
    case WeaponShotDir::Target:
        if (targetRole)
            updateFlyToTarget(dt);
        else if (targetPos.enable)
            updateFlyToPos(dt);
        else
            moveDirection(dt);
        break;
    case WeaponShotDir::RoleDirection:
        if (bulletData.bStayOnRole && attacker) direction = attacker->lookFacing;
        moveDirection(dt);
        break;
    case WeaponShotDir::WorldUp:
        updateWorldUp(dt);
        break;
    case WeaponShotDir::Horizion:
        updateHorizion(dt);
        break;
    default:
        moveDirection(dt);
        break;
    }
}

void EntityBullet::updateFlyToTarget(float dt) {
    if (!targetRole || targetRole->isDead) {
        targetRole = nullptr;
        bulletData.bTrack = false;
    } else {
        turnToward(targetRole->position() - position(), dt);
    }
    moveDirection(dt);
}

void EntityBullet::updateFlyToPos(float dt) {
    const plat::Vec2 d = targetPos.value - position();
    if (d.sqrMagnitude() <= 0.001f) {
        dead();
        return;
    }
    turnToward(d, dt);
    moveDirection(dt);
}

void EntityBullet::faceAlong(plat::Vec2 dir) {
    if (bulletDb && bulletDb->bKeepDir) return;
    if (plat::SceneObject* v = view()) v->transform().setRight({dir.x, dir.y, 0});
}

void EntityBullet::turnToward(plat::Vec2 to, float dt) {
    rotateTime -= dt;
    if (rotateTime > 0) return;
    direction = plat::rotateTowards(direction, to.normalized(), rotSpeed, 0.0f);
}
