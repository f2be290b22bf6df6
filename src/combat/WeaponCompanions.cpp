/*
 * Runs the weapons that keep something of their own beside the hero: a wandering bird with one or
 * two aiming rings, orbiting swords, a lunging blade, a saw ring and dragons. Their shot methods
 * start or queue an attack, and Update moves the parts and advances their states frame by frame.
 * Bullets come either from a timed queue, completed in onBulletCreate, or directly from
 * createTemplateBullet. Weapons are taken from a pool, so unuse and onWeaponUp put back the state
 * that decides whether the next shot fires. registerCompanionWeapons ties the kinds to their class
 * ids.
 */
#include "combat/WeaponCompanions.h"

#include <algorithm>

#include "battle/BattleRoles.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletAreas.h"
#include "combat/BulletPartReport.h"
#include "combat/BulletProjectiles.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Tools3D.h"
#include "core/db.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

// Flips between 0 and 1 with each loaded pigeon weapon, so that successive ones turn their rings
// in opposite directions.
int WeaponGeZi::createState = 0;

namespace {

// The named child of the weapon's view; a missing one is logged once per template.
plat::SceneObject* bindChild(const EntityWeapon& w, const char* kind, const char* name) {
    plat::SceneObject* v = w.view();
    plat::SceneObject* c = v ? Tools3D::findChild(v, name) : nullptr;
    // A search that ends at the view itself counts as missing, since callers detach, hide or scale
    // the part they get.
    if (c && c != v) return c;
    BulletPartReport::missing(w, kind, name);
    return nullptr;
}

// The hero whose stat factors the companions read; the attacker when it is no hero.
const EntityRole* statRole(const EntityWeapon& w) {
    // The hero's entity is used only when it really is an EntityRole; otherwise the attacker
    // stands in, and that may be null, so callers check the result.
    if (GameManager* gm = GameManager::Inst; gm && gm->hero)
        if (auto* h = dynamic_cast<const EntityRole*>(&gm->hero->entity())) return h;
    return w.attacker;
}

float heroRange(const EntityWeapon&) {
    // Without a hero the factor is 1, which leaves the ring at its loaded scale.
    if (GameManager* gm = GameManager::Inst; gm && gm->hero) return gm->hero->rangeValue();
    return 1;
}

// Angle `a` in degrees brought into (-180, 180].
float wrapDeg(float a) {
    // For example 350 becomes -10, and -180 becomes 180 because the lower end is excluded.
    while (a > 180.0f)
        a -= 360.0f;
    while (a <= -180.0f)
        a += 360.0f;
    return a;
}

void setLocalXY(plat::SceneObject* o, plat::Vec2 p) {
    if (!o) return;
    // Only x and y change; the old z is written back so that the object keeps its depth.
    const plat::Vec3 lp = o->transform().localPosition();
    o->transform().setLocalPosition({p.x, p.y, lp.z});
}

void setWorldXY(plat::SceneObject* o, plat::Vec2 p) {
    if (!o) return;
    const plat::Vec3 wp = o->transform().position();
    o->transform().setPosition({p.x, p.y, wp.z});
}

} // namespace

// ---- pigeons ----

void WeaponGeZi::reuse() {
    // The bird is no longer a child of the view, so it has to be switched on here and off in unuse
    // separately.
    EntityWeapon::reuse();
    if (plat::SceneObject* b = geZi.get()) b->setActive(true);
}

void WeaponGeZi::unuse() {
    EntityWeapon::unuse();
    if (plat::SceneObject* b = geZi.get()) b->setActive(false);
}

void WeaponGeZi::dispose() {
    // The bird left the weapon's view, so it goes on its own.
    if (plat::SceneObject* b = geZi.get()) b->world().destroy(b);
    geZi.reset();
    EntityWeapon::dispose();
}

void WeaponGeZi::OnEntityLoaded() {
    EntityWeapon::OnEntityLoaded();
    if (plat::SceneObject* bird = bindChild(*this, "WeaponGeZi", "bird")) {
        // Detached from the weapon, the bird does not move rigidly with it; updateGeZi then makes
        // it drift near the weapon in world space.
        bird->setParent(nullptr, true);
        geZi = bird->ref();
    }
    if (plat::SceneObject* c = bindChild(*this, "WeaponGeZi", "circle")) {
        circle = c->ref();
        // The loaded scale is kept because shot scales from it each time; scaling the current
        // value would compound from volley to volley.
        circleOriginScale = c->transform().localScale();
        if (auto* r = c->getComponent<plat::SpriteRenderer>())
            circleRender = r->refAs<plat::SpriteRenderer>();
    }
    deg = static_cast<float>(KVMath::random(1, 360));
    rotDir = createState == 0 ? 1 : -1;
    createState = (createState + 1) % 2;
}

// At 0 degrees and radius 3 the offset is (0, 3). Without bullet data the radius is 0 and the ring
// sits on the weapon.
plat::Vec2 WeaponGeZi::ringOffset(float d) const {
    const float radius = bulletTemplateData ? bulletTemplateData->randomBornRadius : 0.0f;
    return rotate({0, 1}, d) * radius;
}

void WeaponGeZi::placeRing(const plat::ObjRef& ring, float d) {
    setLocalXY(ring.get(), ringOffset(d));
}

int WeaponGeZi::volleySize() const {
    const EntityRole* h = statRole(*this);
    const float t = h ? h->timeValue : 1.0f;
    // The time factor lengthens the volley by adding bullets: 1.25 with a count of 5 gives 6.25,
    // rounded to 6.
    return static_cast<int>(KVMath::round(t * static_cast<float>(getBulletCount()), 0));
}

// Bullets are spaced by their waiting time: three with a step of 0.1 get 0, 0.1 and 0.2. The idx
// marks the ring a bullet belongs to, which WeaponGeZiSuper reads when the bullet is made.
void WeaponGeZi::queueVolley(int n, int idx) {
    const float step = shooterData ? shooterData->shotDeltaTime : 0.0f;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<BulletInfo> info = takeInfo();
        info->idx = idx;
        info->leftTime = step * static_cast<float>(i);
        bulletList.push_back(std::move(info));
    }
}

void WeaponGeZi::shot() {
    const EntityRole* h = statRole(*this);
    const float range = heroRange(*this);
    placeRing(circle, deg);
    // The scatter radius and the drawn ring grow with the same factor: a range of 1.5 gives a
    // radius of 1.05 and 1.5 times the loaded scale.
    atkRadius = range * 0.7f;
    if (plat::SceneObject* c = circle.get()) c->transform().setLocalScale(circleOriginScale * range);
    curRotSpeed = rotSpeed * (h ? h->bulletSpeedValue : 1.0f) * static_cast<float>(rotDir);
    queueVolley(volleySize(), 0);
    if (plat::SpriteRenderer* r = circleRender.get()) r->color = normalColor;
}

void WeaponGeZi::Update(float dt) {
    EntityWeapon::Update(dt);
    if (!bLoaded || isDead) return;
    updateGeZi(dt);
    // An empty queue means the volley is over, so the ring takes its idle colour until the next
    // shot sets the normal one.
    if (bulletList.empty())
        if (plat::SpriteRenderer* r = circleRender.get()) r->color = idleColor;
    deg += curRotSpeed * dt;
    placeRing(circle, deg);
}

void WeaponGeZi::faceBird(plat::SceneObject* bird) const {
    plat::Vec3 s = bird->transform().localScale();
    // The size is taken without its sign, so turning twice does not change it. A purely vertical
    // direction counts as left.
    const float x = s.x < 0 ? -s.x : s.x;
    s.x = geZiMoveDir.x > 0 ? x : -x;
    bird->transform().setLocalScale(s);
}

void WeaponGeZi::updateGeZi(float dt) {
    plat::SceneObject* bird = geZi.get();
    if (!bird) return;
    const plat::Vec2 at = bird->transform().position().xy();
    const plat::Vec2 offset = at - position();
    // The weapon has moved away from the bird: it heads straight back. This repeats on each frame
    // spent outside, so the speed is renewed before the easing below and the step uses about
    // (geZiMaxMoveSpeed + 1) / 2.
    if (offset.magnitude() > maxGeZiDis) {
        geZiMoveDir = -offset.normalized();
        curGeZiMoveSpeed = geZiMaxMoveSpeed + KVMath::random(-0.2f, 0.2f);
        faceBird(bird);
    } else if ((offset + geZiMoveDir * (curGeZiMoveSpeed * dt)).magnitude() > maxGeZiDis) {
        // Still inside, but the next step would cross the limit, so the bird turns round before it
        // gets there.
        geZiMoveDir = -geZiMoveDir;
        curGeZiMoveSpeed = 1;
        faceBird(bird);
    }
    // Halves the distance to a speed of 1 each frame: 5 becomes 3, then 2, then 1.5.
    curGeZiMoveSpeed = (curGeZiMoveSpeed + 1.0f) * 0.5f;
    setWorldXY(bird, at + geZiMoveDir * (curGeZiMoveSpeed * dt));
}

// Aims where the ring will be a tenth of a second later, at 90 degrees a second 9 degrees ahead,
// nudged 0.1 along the facing. The random offset then spreads the pigeons inside atkRadius.
plat::Vec2 WeaponGeZi::pigeonTarget(float d, float speed) const {
    const EntityRole* h = statRole(*this);
    const plat::Vec2 facing = h ? h->lookFacing : plat::Vec2{1, 0};
    const float a = static_cast<float>(KVMath::random(1, 360)) * plat::Deg2Rad;
    const float r = atkRadius * KVMath::random();
    return position() + ringOffset(d + speed * 0.1f) + facing * 0.1f +
           plat::Vec2{plat::fsin(a), plat::fcos(a)} * r;
}

void WeaponGeZi::onBulletCreate(const BulletInfo&, EntityBullet* bullet) {
    if (!bullet) return;
    // Pigeons start from the bird, wherever it has drifted, while the target is still measured
    // from the weapon.
    if (plat::SceneObject* bird = geZi.get()) bullet->setBornPosition(bird->transform().position().xy());
    bullet->setTarget(pigeonTarget(deg, curRotSpeed));
}

void WeaponGeZiSuper::OnEntityLoaded() {
    WeaponGeZi::OnEntityLoaded();
    if (plat::SceneObject* c = bindChild(*this, "WeaponGeZiSuper", "circle2")) {
        circle2 = c->ref();
        if (auto* r = c->getComponent<plat::SpriteRenderer>())
            circleRender2 = r->refAs<plat::SpriteRenderer>();
    }
    // These replace the random angle and alternating direction that the base call has just set, so
    // they must follow it. The two rings start on opposite sides.
    deg = 0;
    rotDir = 1;
    deg2 = 180;
}

void WeaponGeZiSuper::shot() {
    // The base shot comes first because the second ring copies its scale and its new turning
    // speed.
    WeaponGeZi::shot();
    placeRing(circle2, deg2);
    if (plat::SceneObject* c2 = circle2.get()) {
        const plat::SceneObject* c = circle.get();
        c2->transform().setLocalScale(c ? c->transform().localScale() : circleOriginScale * heroRange(*this));
    }
    // The rings turn against each other: from 0 and 180 at 90 degrees a second, both stand at 90
    // after one second.
    curRotSpeed2 = -curRotSpeed;
    // This volley joins the same queue with delays starting at 0 again, so the two rings fire side
    // by side.
    queueVolley(volleySize(), 1);
    if (plat::SpriteRenderer* r = circleRender2.get()) r->color = normalColor;
}

void WeaponGeZiSuper::Update(float dt) {
    WeaponGeZi::Update(dt);
    // The base step may have ended the weapon, so the state is checked again before the second
    // ring moves.
    if (!bLoaded || isDead) return;
    if (bulletList.empty())
        if (plat::SpriteRenderer* r = circleRender2.get()) r->color = idleColor;
    deg2 += curRotSpeed2 * dt;
    placeRing(circle2, deg2);
}

void WeaponGeZiSuper::onBulletCreate(const BulletInfo& info, EntityBullet* bullet) {
    if (!bullet) return;
    if (plat::SceneObject* bird = geZi.get()) bullet->setBornPosition(bird->transform().position().xy());
    // The base version is not called, as it would aim the bullets of both volleys at the first
    // ring.
    if (info.idx == 1)
        bullet->setTarget(pigeonTarget(deg2, curRotSpeed2));
    else
        bullet->setTarget(pigeonTarget(deg, curRotSpeed));
    if (plat::SceneObject* v = bullet->view())
        if (auto* trail = v->getComponentInChildren<plat::TrailRenderer>(true)) {
            const plat::Color c{KVMath::random(0.1f, 1.0f), KVMath::random(0.1f, 1.0f),
                                KVMath::random(0.1f, 1.0f), 0.35f};
            trail->startColor = c;
            trail->endColor = c;
        }
    // The next pigeon curves out to the left.
    BulletGeZi::bRight = false;
}

// ---- flying swords ----

plat::Vec2 FeiJianItem::pos() const {
    // A sword whose object is gone reports its orbit place, so the state steps can go on without
    // it.
    const plat::SceneObject* o = transform.get();
    return o ? o->transform().position().xy() : rotatePos;
}

void FeiJianItem::setPos(plat::Vec2 p) {
    setWorldXY(transform.get(), p);
}

void FeiJianItem::setRot(float z) {
    if (plat::SceneObject* o = transform.get()) o->transform().setLocalEulerZ(z);
}

float FeiJianItem::ease(float t) const {
    // With no travel time, any elapsed time counts as arrived, which also avoids a division by
    // zero.
    if (maxMoveTime <= 0) return t > 0 ? 1.0f : 0.0f;
    return KVMath::sineIn(plat::clamp01(t / maxMoveTime));
}

void FeiJianItem::setTarget(float x, float y, float delay, float speed) {
    // A sword that is waiting or flying keeps its current target; only one back in orbit takes a
    // new one.
    if (state != Orbit) return;
    targetPos = {x, y};
    startPos = pos();
    const float dist = (targetPos - startPos).magnitude();
    // The distance fixes the travel time: 6 units at speed 12 take 0.5. A speed of 0 gives no
    // travel time, and ease then completes at once.
    maxMoveTime = speed > 0 ? dist / speed : 0.0f;
    time = delay;
    deg = 0;
    state = Waiting;
}

// The field time has three uses: it counts down the delay in Waiting, counts up during FlyOut, and
// counts down again from there during FlyBack, so the way back retraces the same easing.
void FeiJianItem::update(float dt) {
    switch (state) {
    case Orbit:
        // The gap to the orbit place shrinks to a tenth each frame, from 1 to 0.1 to 0.01, so the
        // sword trails a moving weapon only slightly.
        setPos(plat::Vec2::lerp(pos(), rotatePos, 0.9f));
        break;
    case Waiting:
        setPos(plat::Vec2::lerp(pos(), rotatePos, 0.9f));
        time -= dt;
        if (time <= 0) {
            time = 0;
            state = FlyOut;
        }
        break;
    case FlyOut: {
        time += dt;
        const float e = ease(time);
        setPos(startPos + (targetPos - startPos) * e);
        setRot(deg);
        deg -= 20;
        if (e >= 1) {
            state = FlyBack;
            // The bullet is made once, at the far end of the flight; the sword itself only moves.
            if (weapon) weapon->createFeiJian(pos());
        }
        break;
    }
    case FlyBack: {
        time -= dt;
        const float e = ease(time);
        // The home end is the current orbit place, which the weapon refreshes before each step, so
        // the sword lands in its slot even when the weapon has moved.
        setPos(rotatePos + (targetPos - rotatePos) * e);
        if (e <= 0) {
            deg = 0;
            setRot(0);
            state = Orbit;
        } else {
            setRot(deg);
            deg -= 20;
        }
        break;
    }
    default:
        break;
    }
}

void WeaponFeiJian::OnEntityLoaded() {
    EntityWeapon::OnEntityLoaded();
    if (plat::SceneObject* item = bindChild(*this, "WeaponFeiJian", "item")) {
        template_ = item->ref();
        // The template stays hidden and serves only as the source of the copies, which addSword
        // switches on.
        item->setActive(false);
    }
}

void WeaponFeiJian::addSword() {
    plat::SceneObject* tpl = template_.get();
    if (!tpl) return;
    plat::SceneObject* copy = plat::cloneObject(*tpl);
    if (!copy) return;
    copy->setActive(true);
    setWorldXY(copy, position());
    // Each sword shows the next frame of the first sequence, standing still, on it and its shadow.
    plat::SpritePtr frame;
    plat::AtlasSpriteRef atlasFrame;
    if (plat::SceneObject* v = copy->findDirectChild("View")) {
        if (auto* player = v->getComponent<SpriteSheetPlayer>()) {
            player->stop();
            if (!player->anims.empty()) {
                // Frames are taken in turn by animIdx: with three frames, index 4 shows frame 1.
                // Plain sprites are preferred, and atlas sprites are used when there are none.
                const SpriteSheetData& a = player->anims.front();
                if (!a.sprites.empty())
                    frame = a.sprites[static_cast<size_t>(animIdx) % a.sprites.size()];
                else if (!a.atlasSprites.empty())
                    atlasFrame = a.atlasSprites[static_cast<size_t>(animIdx) % a.atlasSprites.size()];
            }
            plat::SpriteRenderer* r = player->render.get();
            if (!r) r = v->getComponent<plat::SpriteRenderer>();
            if (r && frame) r->setSprite(frame);
            if (r && !atlasFrame.empty()) r->setAtlasSprite(atlasFrame.atlas, atlasFrame.sprite);
        }
    }
    if (plat::SceneObject* s = copy->findDirectChild("shadow"))
        if (auto* r = s->getComponent<plat::SpriteRenderer>()) {
            if (frame) r->setSprite(frame);
            if (!atlasFrame.empty()) r->setAtlasSprite(atlasFrame.atlas, atlasFrame.sprite);
        }
    ++animIdx;
    auto item = std::make_unique<FeiJianItem>();
    // The plain pointer back holds because the weapon owns its items and clears them in dispose.
    item->weapon = this;
    item->transform = copy->ref();
    item->rotatePos = position();
    bullets.push_back(std::move(item));
}

void WeaponFeiJian::Update(float dt) {
    EntityWeapon::Update(dt);
    if (isDead) return;
    const int n = getBulletCount();
    // Until the view is loaded there is no template, so no sword is made. Later a higher bullet
    // count adds the difference here.
    if (template_) {
        for (int i = static_cast<int>(bullets.size()); i < n; ++i)
            addSword();
    }
    curBulletCount = n;
    // No swords to share the circle: the spacing stays as it was.
    if (n > 0) deltaDeg = 2.0f * plat::PI / static_cast<float>(n);
    const plat::Vec2 p = position();
    const float phi = deg * plat::Deg2Rad;
    for (size_t i = 0; i < bullets.size(); ++i) {
        const float a = phi + static_cast<float>(i) * deltaDeg;
        // The place is set before the sword's own step, since that step reads it for following and
        // for flying home.
        bullets[i]->rotatePos = p + plat::Vec2{plat::fcos(a), plat::fsin(a)} * kOrbitRadius;
        bullets[i]->update(dt);
    }
    // The circle turns one degree a frame whatever dt is, so a full turn takes 360 frames.
    deg -= 1;
    if (deg < 0) deg += 360;
}

void WeaponFeiJian::shot() {
    GameManager* gm = GameManager::Inst;
    if (!gm || !shooterData) return;
    gm->findNearestMonster(position(), kFindRadius, 1, _found, nullptr);
    // With no monster in reach the swords simply stay in orbit.
    if (_found.empty() || !_found.front()) return;
    const plat::Vec2 at = _found.front()->entity().position();
    const float speed = (bulletTemplateData ? bulletTemplateData->moveSpeed : 0.0f) *
                        (attacker ? attacker->bulletSpeedValue : 1.0f);
    // All swords get the same point but leave one after another: at a shotDeltaTime of 0.1 the
    // third waits 0.2.
    for (size_t i = 0; i < bullets.size(); ++i)
        bullets[i]->setTarget(at.x, at.y, shooterData->shotDeltaTime * static_cast<float>(i), speed);
}

void WeaponFeiJian::createFeiJian(plat::Vec2 at) {
    if (EntityBullet* b = createTemplateBullet()) b->setBornPosition(at);
}

void WeaponFeiJian::dispose() {
    // The items hold only handles to their copies, so the objects are destroyed before the list is
    // dropped.
    for (auto& item : bullets)
        if (plat::SceneObject* o = item->transform.get()) o->world().destroy(o);
    bullets.clear();
    EntityWeapon::dispose();
}

// ---- blade ----

void WeaponDaoGuang::unuse() {
    EntityWeapon::unuse();
    // A weapon put away in the middle of a lunge would otherwise refuse shots after reuse, as shot
    // needs Following.
    curState = Following;
    curTime = totalTime = 0;
}

void WeaponDaoGuang::shot() {
    // One attack runs at a time; a shot during the lunge or the wait is ignored.
    if (curState != Following) return;
    getShotDir(shotDir);
    nextState();
}

// Moves the blade one stage on, from Following to Lunging to Waiting and back. It is called by
// shot for the first change and by Update when a stage's time is up.
void WeaponDaoGuang::nextState() {
    plat::SceneObject* v = view();
    switch (curState) {
    case Following:
        startPos = position();
        // The lunge covers half a unit along the shot direction in a quarter of a second.
        destPos = startPos + shotDir * 0.5f;
        destRot = Tools3D::worldDirToRotation(shotDir);
        totalTime = 0.25f;
        curTime = 0;
        curState = Lunging;
        break;
    case Lunging: {
        // The blade is hidden while its bullet lives. The wait lasts as long as the bullet's
        // remaining life; with no bullet it stays 0 and the next Update brings the blade back.
        if (v) v->setActive(false);
        totalTime = 0;
        if (EntityBullet* b = createTemplateBullet()) {
            b->attachTo(attackerShotPoint());
            b->resetDirection(shotDir);
            totalTime = b->curLeftLifeTime;
        }
        curTime = 0;
        curState = Waiting;
        break;
    }
    default:
        if (v) v->setActive(true);
        curState = Following;
        break;
    }
}

void WeaponDaoGuang::Update(float dt) {
    EntityWeapon::Update(dt);
    if (isDead || !bLoaded) return;
    plat::SceneObject* v = view();
    switch (curState) {
    case Following:
        if (attacker) {
            // The resting place is 0.8 behind the attacker's facing, and the blade closes a tenth
            // of the remaining gap each frame.
            idlePos = attacker->position() - attacker->lookFacing * 0.8f;
            setPosition(plat::Vec2::lerp(position(), idlePos, 0.1f));
        }
        // Wrapping first makes the blade settle the short way round: 350 counts as -10 and goes to
        // -8, not to 280.
        if (v) v->transform().setLocalEulerZ(wrapDeg(v->transform().localEulerZ()) * 0.8f);
        break;
    case Lunging: {
        curTime += dt;
        const float x = totalTime > 0 ? curTime / totalTime : 1.0f;
        setPosition(startPos + (destPos - startPos) * plat::clamp01(x));
        // The turn starts at 0 and grows with the lunge: a destRot of 270 wraps to -90, so halfway
        // through the angle is -45.
        if (v) v->transform().setLocalEulerZ(wrapDeg(destRot) * plat::clamp01(x));
        if (x >= 1) nextState();
        break;
    }
    default:
        curTime += dt;
        if (curTime >= totalTime) nextState();
        break;
    }
}

// ---- saw ring ----

void WeaponDianJu::unuse() {
    EntityWeapon::unuse();
    // With the count at 0 the next shot makes the ring anew; a kept count would match and fire
    // nothing.
    curBulletCount = 0;
}

void WeaponDianJu::onWeaponUp() {
    EntityWeapon::onWeaponUp();
    curBulletCount = 0;
}

void WeaponDianJu::shot() {
    const int n = getBulletCount();
    // The ring is made again only when its saw count changes, so repeated shots with an equal
    // count do nothing.
    if (n == curBulletCount || !bulletTemplateData) return;
    const db_d::bullet_db* row = db::get_bullet_db(bulletTemplateData->bulletId);
    // Only a bullet row of the ring class is accepted. This returns before the count is stored, so
    // the check runs again on later shots, while the report is keyed by weapon to limit the log.
    if (!row || row->classId != kRingClassId) {
        if (BulletPartReport::first("ring|" + weaponId))
            plat::Log::error(
                "weapon_db [{}]: template bullet [{}] is not a saw ring (classId {}), nothing fired",
                weaponId, bulletTemplateData->bulletId, row ? row->classId : -1);
        return;
    }
    // This call sets curBulletCount to 0, so the new count has to be stored after it.
    onWeaponUp();
    curBulletCount = n;
    EntityBullet* b = createTemplateBullet();
    if (!b) return;
    b->attachTo(attackerShotPoint());
    // The attached ring bullet is told how many saws it carries; one bullet stands for all of
    // them.
    if (auto* ring = dynamic_cast<BulletDianJu*>(b)) ring->resetDianJu(n);
}

// ---- fire dragons ----

void WeaponHuoLong::unuse() {
    EntityWeapon::unuse();
    // Forgetting the count makes the next shot create the full number of dragons.
    curBulletCount = 0;
}

void WeaponHuoLong::onWeaponUp() {
    EntityWeapon::onWeaponUp();
    curBulletCount = 0;
}

void WeaponHuoLong::shot() {
    const int n = getBulletCount();
    const plat::Vec2 from = shotPointPosition();
    // Only the missing dragons are made: with 2 counted and 5 wanted, three more start from the
    // shot point, each in its own random direction.
    for (int i = curBulletCount; i < n; ++i) {
        EntityBullet* b = createTemplateBullet();
        if (!b) continue;
        b->setBornPosition(from);
        b->resetDirection(KVMath::randomOnUnitCircle());
    }
    curBulletCount = n;
}

// ---- registration ----

namespace {

// The lambda captures nothing; the kind is fixed by the template argument, and the weapon id
// selects the entry in the weapon pool.
template <class Kind> void registerKind(int classId) {
    EntityWeapon::registerWeaponClass(classId, [](const std::string& weaponId) -> EntityWeapon* {
        return PoolManager::Inst().get<Kind>(PoolId::Weapon, weaponId);
    });
}

} // namespace

void registerCompanionWeapons() {
    registerKind<WeaponGeZi>(WeaponClassId::GeZi);
    registerKind<WeaponGeZiSuper>(WeaponClassId::GeZiSuper);
    registerKind<WeaponFeiJian>(WeaponClassId::FeiJian);
    registerKind<WeaponHuoLong>(WeaponClassId::HuoLong);
    registerKind<WeaponDianJu>(WeaponClassId::DianJu);
    registerKind<WeaponDaoGuang>(WeaponClassId::DaoGuang);
}

void resetCompanionWeaponState() {
    // The next pigeon weapon loaded after this turns in the positive direction again, whatever was
    // loaded before.
    WeaponGeZi::createState = 0;
}
