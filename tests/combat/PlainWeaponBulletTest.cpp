// The plain weapon and the plain bullet in a running battle with real physics contacts: shots fly,
// hit the fixture's monsters through their trigger colliders and kill them; lives, piercing,
// flight, lifetime, bounds, sorting, pooling, and a weapon removed while its bullets fly.
#include <gtest/gtest.h>

#include <cmath>

#include "CombatHarness.h"
#include "battle/BehaviourScript.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

using namespace nwtest;

namespace {

class PlainWeaponBullet : public CombatTest {
  protected:
    // A bullet of its own row fired by `w` from `at` along `dir`.
    EntityBullet* fire(EntityWeapon* w, const std::string& id, plat::Vec2 at, plat::Vec2 dir) {
        // `id` may differ from the weapon's own bullet, so the base attack is set for that id
        // before the bullet is made.
        w->resetBulletBaseAtk(id);
        // A missing row makes `createBullet` return null. The cast passes that on, and the check
        // below hands it to the caller.
        auto* b = dynamic_cast<EntityBullet*>(
            gm().createBullet(id, w, w->bulletTemplateData.get(), w->attacker, BulletDataResetMode::FromDb));
        if (!b) return nullptr;
        b->setBornPosition(at);
        b->resetDirection(dir);
        return b;
    }
};

} // namespace

TEST_F(PlainWeaponBullet, AWeaponOnARoleShootsAMonsterDead) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityRole* m = monster(kTarget, {0, 2}); // 30 hit points, 15 a hit
    EntityWeapon* w = r->addWeapon("8201");
    ASSERT_TRUE(m && w);
    // Clears what was recorded during setup, so `damageTexts` below holds this fight alone.
    Seams::clearCalls();
    ASSERT_TRUE(bf().framesUntil([m] { return m->isDead; }, 240));
    EXPECT_DOUBLE_EQ(w->totalDamage, 30.0);
    EXPECT_EQ(damageTexts(), (std::vector<std::string>{"15", "15"}));
    // Two hits kill, but a third shot may already be in the air, so the count is only a lower
    // bound.
    EXPECT_GE(r->shots.size(), 2u);
    // Back in its pool after its dead time, out of the list.
    ASSERT_TRUE(bf().framesUntil([m] { return m->objectId == -1; }, 60));
    EXPECT_EQ(m->objectId, -1);
    EXPECT_EQ(gm().monsterList.Count(), 0);
    // The shots stop with no enemy in range; what flies ends by its lifetime.
    bf().frames(150);
    // 150 frames are 2.5 s at 60 frames per second, longer than the 2 s an 8201 bullet lives.
    EXPECT_TRUE(bullets().empty());
}

TEST_F(PlainWeaponBullet, LivesAndPiercingDecideHowManyRolesABulletHits) {
    begin();
    ProbeRole* r = role({-3, 0});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    struct Case {
        const char* bullet;
        int hits;
        bool endsOnLastHit;
    };
    // One life gives one hit and three lives give three. 8203 goes through all four monsters and
    // flies on.
    const Case cases[] = {{"8201", 1, true}, {"8202", 3, true}, {"8203", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bullet);
        // Four monsters stand in a line at x 0, 0.8, 1.6 and 2.4, all at the bullet's height, so
        // it meets them one after another.
        std::vector<EntityRole*> row;
        for (int i = 0; i < 4; ++i)
            row.push_back(monster(kImmuneTarget, {0.8f * static_cast<float>(i), 2.0f}));
        EntityBullet* b = fire(w, c.bullet, {-1, 2}, {1, 0});
        ASSERT_TRUE(b);
        // 50 frames are about 0.83 s. That must be long enough to pass the last monster, because
        // the hits are counted only once, afterwards.
        bf().frames(50);
        int hit = 0;
        for (EntityRole* m : row)
            if (m->curHp() < 100) ++hit;
        EXPECT_EQ(hit, c.hits);
        // Each role is hit once by a bullet.
        for (EntityRole* m : row)
            EXPECT_TRUE(m->curHp() == 100 || m->curHp() == 85);
        if (c.endsOnLastHit) {
            // An ended bullet may still be marked dead or may already be back in its pool with id
            // -1. Which of the two holds depends on the frame, so both count as ended.
            EXPECT_TRUE(b->isDead || b->objectId == -1);
        } else {
            EXPECT_FALSE(b->isDead);
            // The last monster stands at x 2.4, so a position past 3 means the bullet has left the
            // whole row behind.
            EXPECT_GT(b->position().x, 3.0f);
        }
        for (EntityRole* m : row)
            m->dead();
        // Bullets and monsters of this row must be gone before the next one starts. The two frames
        // give the removals time to take effect.
        gm().bulletList.RemoveAll();
        bf().frames(2);
    }
}

TEST_F(PlainWeaponBullet, AContactWithoutARoleIsLoggedAndIgnored) {
    begin();
    ProbeRole* r = role({-3, -2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    // A body on the monsters' layer whose collider leads to an entity that is no role.
    EntityBase crate;
    plat::SceneObject* o = world().createObject("crate");
    o->setLayer(plat::Layers::Body);
    o->transform().setPosition({0, -1, 0});
    auto* body = o->addComponent<plat::Body2D>();
    // Without gravity the body stays at y -1, on the bullet's line.
    body->setGravityScale(0);
    o->addComponent<plat::CircleCollider>()->setRadius(0.3f);
    o->addComponent<BehaviourScript>()->setEntity(&crate);
    // And one without any link: nothing at all happens for it.
    plat::SceneObject* loose = world().createObject("loose");
    loose->setLayer(plat::Layers::Body);
    loose->transform().setPosition({2, -1, 0});
    loose->addComponent<plat::Body2D>()->setGravityScale(0);
    loose->addComponent<plat::CircleCollider>()->setRadius(0.3f);

    EntityBullet* b = fire(w, "8201", {-1, -1}, {1, 0});
    ASSERT_TRUE(b);
    // Cleared after the bullet is made, so the count below covers the flight only.
    log.clear();
    bf().frames(50);
    // One line for two contacts: the crate is logged once and the loose collider not at all.
    EXPECT_EQ(mentions("Role Is None"), 1u);
    EXPECT_FALSE(b->isDead);
    // Neither contact costs the bullet its single life.
    EXPECT_EQ(b->curLifeCount, 1);
    // Past 2.5 the bullet has flown through both bodies, which stand at x 0 and 2.
    EXPECT_GT(b->position().x, 2.5f);
    // The script on this object points to the local `crate`, so the object is given up while
    // `crate` still exists.
    world().destroy(o);
    world().destroy(loose);
}

TEST_F(PlainWeaponBullet, TheStruckRoleDecidesBeforeTheHit) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    // A probe role serves as the target because its answer to a hit can be set for each row.
    ProbeRole* t = role({0, 2}, kTarget);
    struct Case {
        BulletAttackBefore answer;
        float hpLost;
        int livesLeft;
        bool stillTriggered;
    };
    // The bullet starts with three lives. Success costs 15 hit points and a life. Ignore costs
    // nothing and takes the role out of `triggered`. Fail costs a life without damage and takes
    // the role out as well.
    const Case cases[] = {
        {BulletAttackBefore::Success, 15, 2, true},
        {BulletAttackBefore::Ignore, 0, 3, false},
        {BulletAttackBefore::Fail, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Full hit points again for each row, so the loss can be measured from 30.
        t->revive(1);
        t->answer = c.answer;
        // Fired downward and away from the target, and no frame runs, so the direct call to
        // `attackRole` is the only hit.
        EntityBullet* b = fire(w, "8202", {-1, -2}, {0, -1});
        // Put in by hand, since no contact has happened. Without this entry the last check could
        // not tell a role that was taken out from one that was never in.
        b->triggered.insert(t);
        b->attackRole(t);
        EXPECT_FLOAT_EQ(30 - t->curHp(), c.hpLost);
        EXPECT_EQ(b->curLifeCount, c.livesLeft);
        EXPECT_EQ(b->triggered.count(t) == 1, c.stillTriggered);
        EXPECT_FALSE(b->isDead);
    }
    // Nothing happens on a dead role or for a dead attacker.
    EntityBullet* b = fire(w, "8202", {-1, -2}, {0, -1});
    t->answer = BulletAttackBefore::Success;
    t->revive(1);
    // Attacker and target are dead in turn, never both at once, so each condition is tested alone.
    // The three lives left show that the call returned without spending one.
    r->isDead = true;
    b->attackRole(t);
    EXPECT_EQ(b->curLifeCount, 3);
    r->isDead = false;
    t->dead();
    b->attackRole(t);
    EXPECT_EQ(b->curLifeCount, 3);
}

TEST_F(PlainWeaponBullet, ARemovedWeaponsBulletStillHitsWithTheCachedDamage) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityRole* m = monster(kTarget, {0, 2});
    EntityWeapon* w = r->addWeapon("8201");
    // Stops at the first bullet, so exactly one shot is on its way when the weapon is removed.
    ASSERT_TRUE(bf().framesUntil([this] { return !bullets().empty(); }, 10));
    EntityBullet* b = bullets().front();
    EXPECT_EQ(b->shooter, w);
    r->removeWeapon("8201");
    // Disposed does not mean deleted: `w` can still be read, and the late hit below still adds its
    // 15 to this weapon's total.
    EXPECT_TRUE(w->isDisposed);
    ASSERT_TRUE(bf().framesUntil([m] { return m->curHp() < 30; }, 120));
    EXPECT_FLOAT_EQ(m->curHp(), 15);
    EXPECT_DOUBLE_EQ(w->totalDamage, 15.0);
    // No more shots come from it.
    bf().frames(120);
    // Two more seconds without a second loss: the 15 came from the one bullet that had already
    // left.
    EXPECT_FLOAT_EQ(m->curHp(), 15);
}

TEST_F(PlainWeaponBullet, TheDirectorWiresEachBulletToItsShooter) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* up = r->addWeapon("8201");
    EntityWeapon* facing = r->addWeapon("8202");
    // Set before the bullet is made, because the bullet takes over the flag at its creation.
    up->currentUpFlag = 3;
    up->isShotEnable = facing->isShotEnable = false;
    // Doubles the bullet's 2 s lifetime to the 4 s expected below.
    r->timeValue = 2;
    // Raises the speed from 6 to 9 units per second.
    r->bulletSpeedValue = 1.5f;
    EntityBullet* a = bulletOf(up, {0, 0});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->shooter, up);
    EXPECT_EQ(a->attacker, r);
    EXPECT_EQ(a->shotDir, WeaponShotDir::Target);
    EXPECT_EQ(a->shooterUpFlag, 3);
    EXPECT_FLOAT_EQ(a->bornScale(), 1.2f);
    EXPECT_FLOAT_EQ(a->bulletData.lifeTime, 4.0f);
    EXPECT_FLOAT_EQ(a->curLeftLifeTime, 4.0f);
    EXPECT_EQ(a->curLifeCount, 1);
    EXPECT_FALSE(a->bCycleAtk);
    EXPECT_FLOAT_EQ(a->getMoveSpeed(), 9.0f);
    EXPECT_EQ(a->curAnimName, "normal");
    // New bullets go to the end of the list.
    EXPECT_EQ(gm().bulletList.getList().back(), a);

    EntityBullet* b = bulletOf(facing, {0, 0});
    // The two rows differ in their aim: 8201 shoots at a target, 8202 along the role's direction.
    EXPECT_EQ(b->shotDir, WeaponShotDir::RoleDirection);
    EXPECT_FLOAT_EQ(b->bornScale(), 1.0f);
    // A row that ignores the attacker's lifetime factor.
    EntityBullet* c = dynamic_cast<EntityBullet*>(
        gm().createBullet("8205", facing, nullptr, r, BulletDataResetMode::FromDb));
    ASSERT_TRUE(c);
    // Still 1.5 s, although the attacker's factor of 2 is in force.
    EXPECT_FLOAT_EQ(c->bulletData.lifeTime, 1.5f);

    log.clear();
    // An unknown class id is logged and gives a plain bullet, while an unknown row id is logged
    // and gives null. Callers must therefore check for null but need not handle unknown classes.
    EntityBase* odd =
        gm().createBullet("8211", up, up->bulletTemplateData.get(), r, BulletDataResetMode::FromDb);
    EXPECT_NE(dynamic_cast<EntityBullet*>(odd), nullptr);
    EXPECT_TRUE(log.contains("未知子弹class Id31"));
    EXPECT_EQ(gm().createBullet("no_such_bullet", up, nullptr, r, BulletDataResetMode::FromDb), nullptr);
    EXPECT_GT(mentions("no_such_bullet"), 0u);
}

TEST_F(PlainWeaponBullet, FlightLifetimeBoundsAndSortingOrder) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;

    // Straight on, facing its direction, until its lifetime (2 s) runs out.
    EntityBullet* straight = fire(w, "8201", {-2, -1}, {0, 1});
    bf().frames(1);
    // One frame at 6 units per second is 0.1, which takes y from -1 to -0.9.
    EXPECT_NEAR(straight->position().y, -1 + 6.0f / 60.0f, 1e-4f);
    // The view turns with the flight: direction {0, 1} is 90 degrees.
    EXPECT_NEAR(straight->view()->transform().eulerZ(), 90.0f, 1e-3f);
    const plat::SpriteRenderer* sprite = straight->animPlayer->render.get();
    EXPECT_EQ(sprite->sortingOrder, 10000);
    EntityBullet* ordered = fire(w, "8202", {-2, -1}, {0, 1});
    bf().frames(1);
    EXPECT_EQ(ordered->animPlayer->render->sortingOrder, 12);
    // Stopped in place so it cannot leave the bounds. Only the lifetime is left to end it.
    straight->bulletData.moveSpeed = 0;
    ASSERT_TRUE(bf().framesUntil([straight] { return straight->isDead; }, 200));
    // The tolerance is a little more than one frame of 1/60 s, since the end can only be noticed
    // on a frame.
    EXPECT_NEAR(straight->getTotalTime(), 2.0f, 0.02f);

    // Outside the bullet bounds it ends at once.
    const plat::Rect bounds = GameMap::screenBulletOutSide;
    // Starts one unit past the right edge, so the first update already finds it outside.
    EntityBullet* out = fire(w, "8201", {bounds.xMax() + 1, bounds.y + 1}, {1, 0});
    bf().frames(1);
    EXPECT_TRUE(out->isDead || out->objectId == -1);

    // A point target: it flies there and ends on reaching it.
    EntityBullet* toPoint = fire(w, "8201", {-2, -1}, {1, 0});
    toPoint->setTarget(plat::Vec2{-2, 0});
    // `setTarget` turns the bullet at once: it was fired to the right, and from {-2, -1} the point
    // {-2, 0} lies straight up.
    EXPECT_TRUE(plat::approxEqual(toPoint->direction, {0, 1}, 1e-5f));
    // One unit at 6 units per second takes about 10 frames, so 30 leave room without reaching the
    // 2 s lifetime.
    ASSERT_TRUE(bf().framesUntil([toPoint] { return toPoint->isDead; }, 30));
    EXPECT_NEAR(toPoint->position().y, 0.0f, 0.05f);
}

TEST_F(PlainWeaponBullet, ANonHomingBulletFliesToWhereItsTargetStood) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    EntityRole* m = monster(kTarget, {-2, 0});
    EntityBullet* b = fire(w, "8201", {-2, -1}, {1, 0});
    // Without `bTrack` only the place is kept: `targetRole` stays null and the monster's position
    // is copied into `targetPos`.
    b->setTarget(m);
    EXPECT_FALSE(b->bulletData.bTrack);
    EXPECT_EQ(b->targetRole, nullptr);
    ASSERT_TRUE(b->targetPos.enable);
    EXPECT_TRUE(plat::approxEqual(b->targetPos.value, {-2, 0}, 1e-4f));
    // Moved away after the copy. The bullet must still end at {-2, 0} and leave the monster
    // unhurt.
    m->setPosition({1, 3});
    ASSERT_TRUE(bf().framesUntil([b] { return b->isDead; }, 30));
    EXPECT_FLOAT_EQ(m->curHp(), 30);
}

TEST_F(PlainWeaponBullet, AHomingBulletFromThePoolWaitsBeforeItTurns) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    EntityRole* m = monster(kTarget, {-2, 3});
    EntityBullet* fresh = fire(w, "8212", {-2, -2}, {1, 0});
    // A newly made bullet has no wait before it turns. Only one that has been through the pool
    // starts with 0.2 s, so the test sends this one there first.
    EXPECT_FLOAT_EQ(fresh->rotateTime, 0.0f);
    fresh->dead();
    bf().frames(1);
    EXPECT_EQ(fresh->objectId, -1);

    EntityBullet* b = fire(w, "8212", {-2, -2}, {1, 0});
    // The rest of the test is about a reused bullet, so it stops here if the pool gave out another
    // object.
    ASSERT_EQ(b, fresh);
    EXPECT_FLOAT_EQ(b->rotateTime, 0.2f);
    b->setTarget(m);
    EXPECT_EQ(b->targetRole, m);
    // It aims at once, then flies straight for 0.2 s while the target moves.
    m->setPosition({0, -2});
    // `setTarget` has already turned the bullet toward the monster's old place, and no frame has
    // run since the monster moved.
    const plat::Vec2 aimed = b->direction;
    // 10 frames are about 0.17 s, still inside the 0.2 s wait. The next 10 bring it to 0.33 s,
    // when the bullet must have turned.
    bf().frames(10);
    EXPECT_TRUE(plat::approxEqual(b->direction, aimed, 1e-5f));
    bf().frames(10);
    EXPECT_FALSE(plat::approxEqual(b->direction, aimed, 1e-3f));
    // Homing stops when the target dies; the bullet flies on.
    m->dead();
    bf().frames(2);
    EXPECT_EQ(b->targetRole, nullptr);
    // The bullet clears tracking in its own data, so it does not look for a new target after this
    // one dies.
    EXPECT_FALSE(b->bulletData.bTrack);
}

TEST_F(PlainWeaponBullet, AHomingBulletLooksForTheNextEnemyAfterAHit) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    EntityRole* first = monster(kImmuneTarget, {0, 2});
    EntityRole* second = monster(kImmuneTarget, {0, 4});
    EntityBullet* b = fire(w, "8212", {-1, 2}, {1, 0}); // homing, two lives
    b->setTarget(first);
    ASSERT_TRUE(bf().framesUntil([first] { return first->curHp() < 100; }, 60));
    // The hit itself picks the next target, before the second life is used.
    EXPECT_EQ(b->targetRole, second);
    ASSERT_TRUE(bf().framesUntil([second] { return second->curHp() < 100; }, 120));
    EXPECT_TRUE(b->isDead || b->objectId == -1);

    // With nobody left to find, the hit ends it.
    first->dead();
    second->dead();
    // Lets the two dead monsters drop out before the last bullet searches for an enemy.
    bf().frames(2);
    EntityBullet* last = fire(w, "8212", {-1, 2}, {1, 0});
    EntityRole* only = monster(kImmuneTarget, {0.5f, 2});
    last->setTarget(only);
    ASSERT_TRUE(bf().framesUntil([only] { return only->curHp() < 100; }, 60));
    // One life is left and the bullet ends all the same: a homing bullet that finds no further
    // enemy after a hit does not fly on.
    EXPECT_EQ(last->curLifeCount, 1);
    EXPECT_TRUE(last->isDead || last->objectId == -1);
}

TEST(DataBulletOps, ResetCopyAndLinkMask) {
    DataBullet d;
    EXPECT_EQ(d.type, 1);
    EXPECT_FLOAT_EQ(d.atkDeltaTime, 1.0f);
    // Given a value of its own, so the copy below can be seen to leave it alone.
    d.boomBulletId = "boom";
    DataBullet from;
    from.bulletId = "x";
    from.damageType = 3;
    // Bit 3 of the mask stands for damage type 3, which makes this bullet linkable.
    from.linkDamageTypeMask = 1 << 3;
    from.boomBulletId = "other";
    from.bBoom = true;
    from.lifeCount = 4;
    d.copyFrom(from);
    EXPECT_EQ(d.bulletId, "x");
    EXPECT_EQ(d.lifeCount, 4);
    // `copyFrom` takes over the id and the life count but keeps the target's own explosion fields:
    // `boomBulletId` stays "boom" and `bBoom` stays false.
    EXPECT_EQ(d.boomBulletId, "boom");
    EXPECT_FALSE(d.bBoom);
    EXPECT_TRUE(d.isLinkable());
    DataBullet atk;
    // The attack copy must bring both the damage type and the mask, as `isLinkable` needs the two
    // together.
    atk.copyAtkFrom(from);
    EXPECT_EQ(atk.damageType, 3);
    EXPECT_TRUE(atk.isLinkable());
    // The mask has bit 3 only, so type 2 finds its bit clear.
    atk.damageType = 2;
    EXPECT_FALSE(atk.isLinkable());
    // 40 is beyond the width of an int mask and also has to come out as not linkable.
    atk.damageType = 40;
    EXPECT_FALSE(atk.isLinkable());
}

TEST_F(PlainWeaponBullet, AnAreaBulletHurtsWhoIsInsideOnItsClockUntilItsWeaponChanges) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    w->isShotEnable = false;
    // Both stand 0.2 from the centre of the area, one below and one above, so they are inside from
    // the start.
    EntityRole* a = monster(kImmuneTarget, {0, 1.8f});
    EntityRole* b = monster(kImmuneTarget, {0, 2.2f});
    EntityBullet* area = fire(w, "8213", {0, 2}, {1, 0});
    ASSERT_TRUE(area && area->bCycleAtk);
    // Both are hurt on the update after the contact, then every 0.5 s.
    ASSERT_TRUE(bf().framesUntil([a] { return a->curHp() < 100; }, 5));
    EXPECT_FLOAT_EQ(a->curHp(), 85);
    EXPECT_FLOAT_EQ(b->curHp(), 85);
    // 29 frames stay just under the 0.5 s clock of 30 frames, and the two after them go past it.
    // The next loss falls in that gap.
    bf().frames(29);
    EXPECT_FLOAT_EQ(a->curHp(), 85);
    bf().frames(2);
    EXPECT_FLOAT_EQ(a->curHp(), 70);
    EXPECT_FLOAT_EQ(b->curHp(), 70);
    // One leaves: only the other is hurt from then on.
    b->setPosition({3, 2});
    // 31 frames hold exactly one more tick: the monster inside drops from 70 to 55 and the one
    // that left stays at 70.
    bf().frames(31);
    EXPECT_FLOAT_EQ(a->curHp(), 55);
    EXPECT_FLOAT_EQ(b->curHp(), 70);
    // Its weapon is upgraded: the bullet ends.
    w->onWeaponUp();
    bf().frames(1);
    EXPECT_TRUE(area->isDead || area->objectId == -1);
}
