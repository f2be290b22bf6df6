// The role base: every step of the hit rule, hit points and their maximum, the hit feedback, the
// weapons and skills a role carries, and what a role drops when it goes back to its pool.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "CombatHarness.h"
#include "battle/EntityCycle.h"
#include "battle/EntitySkill.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/MonsterCreater.h"
#include "combat/Movers.h"
#include "core/db.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// The three empty fixtures share one setup and only sort the tests into groups.
class RoleHitRule : public CombatTest {};
class RoleLife : public CombatTest {};
class RoleWeaponsSkills : public CombatTest {};

// The colour is the third recorded argument. The cast throws if another type was recorded there,
// so a changed call fails loudly.
plat::Color numberColor(const SeamCall& c) {
    return std::any_cast<plat::Color>(c.args.at(2));
}

} // namespace

TEST_F(RoleHitRule, KillDrawCritDrawDamageNumberAndTotal) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201"); // 15 a hit, normal damage
    // A null `text` marks the instant kill, which takes a different set of checks below.
    struct Case {
        const char* name;
        const char* target;
        float killRate, critRate;
        std::vector<float> draws;
        float hpLost;
        bool dead;
        const char* text; // none: no damage number
        bool crit;
        size_t drawsUsed;
    };
    // A draw equal to the rate still succeeds: 0.5 kills at a rate of 0.5, and 1.0 is critical at
    // a rate of 1. A critical hit doubles 15 to 30. A rate of 0, or a target without the kill
    // flag, uses no draw at all, which matters for every later number from the same source.
    const Case cases[] = {
        {"plain", kTarget, 0, 0, {0.5f}, 15, false, "15", false, 0},
        {"crit", kTarget, 0, 0.5f, {0.4f}, 30, true, "30", true, 1},
        {"crit missed", kTarget, 0, 0.5f, {0.6f}, 15, false, "15", false, 1},
        {"crit always", kTarget, 0, 1, {1.0f}, 30, true, "30", true, 1},
        {"kill", kKillableTarget, 0.5f, 0, {0.5f}, 0, true, nullptr, false, 1},
        {"kill missed", kKillableTarget, 0.5f, 0, {0.7f}, 15, false, "15", false, 1},
        {"no kill flag", kTarget, 1, 0, {0.5f}, 15, false, "15", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityRole* t = monster(c.target, {0, 2});
        ASSERT_TRUE(t);
        const float hp = t->curHp();
        r->roleData->killRate = c.killRate;
        r->roleData->critRate = c.critRate;
        EntityBullet* b = bulletOf(w, {-0.5f, 2});
        const double total = w->totalDamage;
        Seams::clearCalls();
        // The scripted numbers go in after the monster and the bullet are made, so `valuesDrawn`
        // counts the draws of the attack alone.
        plat::ScriptedRandom& rnd = script(c.draws);
        r->attack(t, b);
        EXPECT_EQ(rnd.valuesDrawn(), c.drawsUsed);
        // An instant kill marks the target dead without taking its hit points, so the loss is 0
        // there.
        EXPECT_FLOAT_EQ(hp - t->curHp(), c.dead && !c.text ? 0.0f : c.hpLost);
        EXPECT_EQ(t->isDead, c.dead);
        const auto calls = Seams::callsOf("CustomDamageNum.playItem");
        if (c.text) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(std::any_cast<std::string>(calls[0].args.at(0)), c.text);
            EXPECT_EQ(numberColor(calls[0]), c.crit ? EntityRole::critColor : plat::Color::white());
            // The weapon's total grows by the same amount as the target loses.
            EXPECT_DOUBLE_EQ(w->totalDamage - total, c.hpLost);
        } else {
            // An instant kill shows nothing and counts nothing.
            EXPECT_TRUE(calls.empty());
            EXPECT_DOUBLE_EQ(w->totalDamage, total);
        }
        // An ordinary source goes back in before frames run, because the script holds only the
        // draws meant for the attack.
        engine().setRandom(std::make_unique<plat::Random>(7));
        if (!t->isDead) t->dead();
        bf().frames(2);
    }
}

TEST_F(RoleHitRule, TheShieldResistsAllButPiercingAndFlashesTowardTheBullet) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8208"); // 250 a hit, piercing
    EntityRole* t = monster(kShieldTarget, {0, 2});
    ASSERT_TRUE(t && t->isChuanCiShield);
    ASSERT_TRUE(t->spriteHudun.get());
    // The shield sprite is there from the start but clear, and only a hit makes it visible.
    EXPECT_EQ(t->spriteHudun->color, EntityRole::alpha0Color);
    struct Case {
        int32_t tag;
        float lost;
        const char* text;
    };
    // Without the piercing tag the shield cuts the 250 down to 1. With it the whole 250 goes
    // through.
    for (const Case& c : {Case{0, 1, "1"}, Case{DamageTag::ChuanCi, 250, "250"}}) {
        SCOPED_TRACE(c.tag);
        w->damageTag = c.tag;
        // Both rows hit the same monster, so each loss is measured from the hit points left by the
        // row before.
        const float hp = t->curHp();
        Seams::clearCalls();
        // The bullet stands one left of and one above the target. That direction is 135 degrees,
        // the angle the flash must have.
        EntityBullet* b = bulletOf(w, t->position() + plat::Vec2{-1, 1});
        r->attack(t, b);
        EXPECT_FLOAT_EQ(hp - t->curHp(), c.lost);
        EXPECT_EQ(damageTexts(), (std::vector<std::string>{c.text}));
        EXPECT_FLOAT_EQ(t->leftHuJiaTime, EntityRole::TOTAL_HU_JIA_TIME);
        EXPECT_NEAR(t->spriteHudun->object().transform().eulerZ(), 135.0f, 1e-3f);
    }
    // The flash fades from white to clear.
    t->updateHuJiaEffect(0.15f);
    // Half clear after 0.15 s and fully clear after 0.3 s, so the fade is linear.
    EXPECT_NEAR(t->spriteHudun->color.a, 0.5f, 1e-5f);
    t->updateHuJiaEffect(0.15f);
    EXPECT_NEAR(t->spriteHudun->color.a, 0.0f, 1e-5f);
}

TEST_F(RoleHitRule, LifestealAndTheKillHealGoToTheAttackingRole) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8201");
    // Half of a 15 point hit gives 7.5 back on each hit, also on the one that kills.
    w->healFromAttackRate = 0.5f;
    // A fixed amount on top of the lifesteal. It arrives as a heal of its own, after the 7.5.
    w->healWhenKill = 4;
    EntityRole* t = monster(kTarget, {0, 2}); // 30 hit points: the second hit kills
    r->attack(t, bulletOf(w, {-0.5f, 2}));
    EXPECT_EQ(r->heals, (std::vector<float>{7.5f}));
    r->attack(t, bulletOf(w, {-0.5f, 2}));
    EXPECT_TRUE(t->isDead);
    EXPECT_EQ(r->heals, (std::vector<float>{7.5f, 7.5f, 4.0f}));
}

TEST_F(RoleHitRule, TheDamageTypeStartsItsEffectAlsoOnAKill) {
    begin();
    ProbeRole* r = role({-3, 2});
    // `started` names the one effect expected to run. A null means that none may start.
    struct Case {
        const char* weapon;
        const char* target;
        float power;
        float frozenRate;
        const char* started; // "fire", "ele", "cold", "frozen" or none
        float fireAtk;       // of a fire hit
    };
    // The fire rows give 20 both on a target that lives and on one that dies, so the burn does not
    // depend on the hit points that were left. The two last rows differ only in the freeze rate: 1
    // starts the effect and 0 does not.
    const Case cases[] = {
        {"8201", kTarget, 1, 0, nullptr, 0},        {"8210", kImmuneTarget, 1, 0, "ele", 0},
        {"8211", kImmuneTarget, 1, 0, "cold", 0},   {"8207", kImmuneTarget, 4, 0, "fire", 20},
        {"8207", kTarget, 4, 0, "fire", 20}, // a kill counts the whole hit
        {"8212", kImmuneTarget, 1, 1, "frozen", 0}, {"8212", kImmuneTarget, 1, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " " + c.target);
        EntityWeapon* w = r->addWeapon(c.weapon);
        // Written to the weapon's bullet data before the bullet is made, since the attack reads
        // the rate from there or from the bullet.
        w->bulletTemplateData->frozenRate = c.frozenRate;
        r->powerValue.setBaseValue(c.power);
        // The weapon's damage has to be worked out again after the power changes. Otherwise the
        // hit would still use the old power.
        r->updateWeaponDamage();
        EntityRole* t = monster(c.target, {0, 2});
        // Every effect object exists before any hit, and `isStart` alone tells whether it is
        // running.
        ASSERT_TRUE(t && t->fireBuff && t->eleBuff && t->coldBuff && t->frozenBuff && t->smallBuff);
        r->attack(t, bulletOf(w, {-0.5f, 2}));
        const std::string s = c.started ? c.started : "";
        // All four are compared with the one name, so an effect started by mistake fails as well
        // as a missing one.
        EXPECT_EQ(t->fireBuff->isStart, s == "fire");
        EXPECT_EQ(t->eleBuff->isStart, s == "ele");
        EXPECT_EQ(t->coldBuff->isStart, s == "cold");
        EXPECT_EQ(t->frozenBuff->isStart, s == "frozen");
        if (s == "fire") {
            EXPECT_FLOAT_EQ(t->fireAtk, c.fireAtk);
            EXPECT_EQ(t->fireBuff->leftLifeCount, db::game_cnf::fire_buff_count);
        }
        // 8207 and 8212 appear in two rows each. Removing the weapon lets the next row begin with
        // a new one and its own settings.
        r->removeWeapon(c.weapon);
        t->dead();
        bf().frames(2);
    }
}

TEST_F(RoleHitRule, KnockbackPointsAwayFromTheAttackerScaledByAnti) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* w = r->addWeapon("8211"); // its bullet knocks back with force 2
    struct Case {
        const char* target;
        plat::Vec2 at;
        bool frozen;
        plat::Vec2 repel;
    };
    // The attacker stands at {-3, 2}. A target to its right is pushed by {2, 0}, the full force.
    // The soft target above it gets half, {0, 1}. The immune target and the frozen one are not
    // pushed at all.
    const Case cases[] = {
        {kTarget, {0, 2}, false, {2, 0}},
        {kSoftTarget, {-3, 5}, false, {0, 1}},
        {kImmuneTarget, {0, 2}, false, {0, 0}},
        {kTarget, {0, 2}, true, {0, 0}},
        // A target on its attacker: no direction, and no NaN.
        {kTarget, {-3, 2}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EntityRole* t = monster(c.target, c.at);
        ASSERT_TRUE(t && t->mover);
        t->setPosition(c.at);
        // Emptied first, so what is read after the attack comes from this hit.
        t->mover->repelDirection = {0, 0};
        if (c.frozen) t->frozenBuff->start();
        // The bullet is placed on the target itself. The push still has a direction, because it is
        // measured from the attacker and not from the bullet.
        r->attack(t, bulletOf(w, c.at));
        const plat::Vec2 got = t->mover->repelDirection;
        EXPECT_FALSE(std::isnan(got.x) || std::isnan(got.y));
        EXPECT_TRUE(plat::approxEqual(got, c.repel, 1e-4f)) << got.x << "," << got.y;
        t->dead();
        bf().frames(2);
    }
}

TEST_F(RoleHitRule, DamageNumbersRoundHalvesToEvenAndOnlyWhenSwitchedOn) {
    begin();
    EntityRole* t = monster(kTarget, {0, 2});
    struct Case {
        // The first three rows are exact halves: 2.5 goes down to 2, 3.5 up to 4 and 0.5 down to
        // 0. Rounding halves up would show 3, 4 and 1.
        float damage;
        const char* text;
    };
    for (const Case& c :
         {Case{2.5f, "2"}, Case{3.5f, "4"}, Case{0.5f, "0"}, Case{1.4f, "1"}, Case{249.6f, "250"}}) {
        Seams::clearCalls();
        t->addHurtNum(false, c.damage);
        EXPECT_EQ(damageTexts(), (std::vector<std::string>{c.text})) << c.damage;
    }
    // With the switch off even a critical hit shows no number.
    GameManager::setBDamageNumber(false);
    Seams::clearCalls();
    t->addHurtNum(true, 5);
    EXPECT_TRUE(damageTexts().empty());
}

TEST_F(RoleLife, MaximumHitPointsFollowTheMapTheRunAndTheWave) {
    begin();
    struct Case {
        const char* id;
        bool towerDefence;
        float monHpAdd;
        int level;
        int wave; // -100: no day/night spawner
        float percent;
        float maxHp, atk;
    };
    // The first row is 30 hit points times 1.5, so 45. In tower defence 8216 has 10 with no
    // spawner, 20 on wave 1, and 60 on wave 7 with a `monHpAdd` of 2. Its attack goes 1, 2, 3 in
    // the same order. Outside tower defence the wave makes no difference to the check: it has 40
    // and 3.
    const Case cases[] = {
        {kTarget, false, 1.5f, 1, -100, 0.5f, 45, 3},
        {"8215", false, 2, 3, -100, 1, 30, 3},
        {"8216", false, 1, 1, 1, 1, 40, 3},
        {"8216", true, 1, 1, 1, 1, 20, 2},
        {"8216", true, 2, 1, 7, 0.5f, 60, 3},
        {"8216", true, 1, 1, -100, 1, 10, 1},
        // Other role types keep their maximum.
        {kTurret, true, 3, 5, 1, 0.25f, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.towerDefence ? " td" : ""));
        EntityRole* t = std::string(c.id) == kTurret ? role({-3, 2}) : monster(c.id, {0, 2});
        ASSERT_TRUE(t);
        // A day/night spawner of the eight-day tower map, moved on to the case's day.
        std::shared_ptr<MonsterCreaterDayNight> dn;
        if (c.wave != -100) {
            dn = std::make_shared<MonsterCreaterDayNight>("897", nullptr);
            // The wave can only be reached by stepping through the ones before it. The assert
            // below stops the test if the spawner did not land on the right one.
            while (dn->curWaveIdx() < c.wave)
                dn->nextWave();
            ASSERT_EQ(dn->curWaveIdx(), c.wave);
        }
        // Also assigned when it is null, so a row without a spawner really runs without one.
        gm().monCreaterDayNight = dn;
        GameManager::isTaFangMode = c.towerDefence;
        GameManager::monHpAdd = c.monHpAdd;
        GameManager::curExpLevel = c.level;
        // Called after the settings above, as it works out the maximum from them and then fills
        // the given share: half of 45 is 22.5.
        t->fullHp(c.percent);
        t->resetAtk();
        EXPECT_FLOAT_EQ(t->roleData->maxHp, c.maxHp);
        EXPECT_FLOAT_EQ(t->curHp(), c.maxHp * c.percent);
        EXPECT_FLOAT_EQ(t->atk, c.atk);
        // These settings belong to the game and not to the role. Left in place, they would change
        // the monsters of the next row and of later tests.
        gm().monCreaterDayNight.reset();
        GameManager::isTaFangMode = false;
        GameManager::monHpAdd = 1;
        GameManager::curExpLevel = 1;
    }
}

TEST_F(RoleLife, HitPointsStayInRangeAndNeverGiveNaN) {
    begin();
    EntityRole* t = monster(kTarget, {0, 2});
    // Values outside the range are cut to its ends: 1000 becomes the maximum of 30 and -5 becomes
    // 0.
    t->setCurHp(1000);
    EXPECT_FLOAT_EQ(t->curHp(), 30);
    t->setCurHp(-5);
    EXPECT_FLOAT_EQ(t->curHp(), 0);
    t->setCurHp(12);
    EXPECT_FLOAT_EQ(t->leftHpPercent(), 0.4f);
    // The role has 12 left, yet `hurt` returns the whole 50. A caller that needs the points really
    // lost must compare the hit points itself.
    EXPECT_FLOAT_EQ(t->hurt(50, 0), 50);
    EXPECT_FLOAT_EQ(t->curHp(), 0);
    EXPECT_TRUE(t->isDead);

    EntityRole* empty = monster("8217", {1, 2}); // no hit points at all
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->roleData->maxHp, 0.0f);
    // 0 of 0 must read as 0. A plain division would give NaN here.
    EXPECT_EQ(empty->leftHpPercent(), 0.0f);
    EXPECT_FALSE(std::isnan(empty->leftHpPercent()));
}

TEST_F(RoleLife, ReviveBringsTheRoleBackAtItsShare) {
    begin();
    ProbeRole* r = role({-3, 2});
    // Ten times the role's 100 hit points, so it is dead before it is revived.
    r->hurt(1000, 0);
    EXPECT_TRUE(r->isDead);
    r->revive(0.5f);
    EXPECT_FALSE(r->isDead);
    EXPECT_FLOAT_EQ(r->curHp(), 50);
    EXPECT_FLOAT_EQ(r->leftHpPercent(), 0.5f);
}

TEST_F(RoleLife, AHurtFlashIsRestartedOnlyWhenMostOfItHasRun) {
    begin();
    EntityRole* t = monster(kTarget, {0, 2});
    plat::SpriteRenderer* sprite = t->animPlayer->render.get();
    ASSERT_TRUE(sprite);
    const plat::Color base = t->originColor;
    t->addHurtEffect();
    EXPECT_FLOAT_EQ(t->leftHurtTime, 0.15f);
    EXPECT_EQ(sprite->color, plat::Color::white());
    t->updateHurt(0.03f);
    // 0.12 s are still left of the 0.15, so the call changes nothing. After the next 0.03 s only
    // 0.09 are left, and the same call starts the flash anew. The limit lies between the two.
    t->addHurtEffect();
    EXPECT_NEAR(t->leftHurtTime, 0.12f, 1e-6f);
    // While it runs the colour goes from white back to the base one: with 0.12 of 0.15 s left it
    // is 80 percent white.
    EXPECT_EQ(sprite->color, plat::Color::lerp(base, plat::Color::white(), t->leftHurtTime / 0.15f));
    t->updateHurt(0.03f);
    t->addHurtEffect();
    EXPECT_FLOAT_EQ(t->leftHurtTime, 0.15f);

    GameManager::setBEffect(false);
    // Down to 0.05 s, low enough for a restart. With effects switched off the call must leave it
    // there.
    t->updateHurt(0.1f);
    t->addHurtEffect();
    EXPECT_NEAR(t->leftHurtTime, 0.05f, 1e-6f);
}

TEST_F(RoleLife, APooledRoleEmptiesItsWeaponsVolleysAndStartsCleanWhenReused) {
    begin();
    EntityRole* m = monster(kTarget, {2, 2});
    EntityWeapon* w = m->addWeapon("8202");
    ASSERT_TRUE(w);
    // The weapon's own clock is off, so the volley built below is the only thing that could fire.
    w->isShotEnable = false;
    for (int i = 0; i < 3; ++i) {
        auto info = std::make_unique<BulletInfo>();
        // The three shots are due after 0.5, 0.6 and 0.7 s, so all of them are still waiting when
        // the role is removed.
        info->leftTime = 0.5f + 0.1f * static_cast<float>(i);
        info->vec2 = {1, 0};
        w->bulletList.push_back(std::move(info));
    }
    m->fireBuff->start();
    m->addHurtEffect();
    dynamic_cast<IBattleMonster*>(m)->remove(0);
    ASSERT_TRUE(bf().framesUntil([m] { return m->objectId == -1; }, 10));
    EXPECT_TRUE(w->bulletList.empty());
    EXPECT_FALSE(m->fireBuff->isStart);
    EXPECT_EQ(m->leftHurtTime, 0.0f);

    // The same object comes back with its weapon, and nothing of the old volley leaves.
    EntityRole* again = monster(kTarget, {2, 2});
    // The checks that follow mean something only for the reused object, so a new one stops the
    // test.
    ASSERT_EQ(again, m);
    // The weapon stays on the role through the pool. Only its waiting shots are dropped.
    ASSERT_EQ(again->weaponList, (std::vector<EntityWeapon*>{w}));
    EXPECT_FLOAT_EQ(again->curHp(), 30);
    // One second is longer than the latest shot's 0.7 s, so a shot left over from before would
    // have come out by now.
    bf().frames(60);
    EXPECT_TRUE(bullets().empty());
}

TEST_F(RoleWeaponsSkills, EveryClassIdGivesAWorkingWeaponOnTheRole) {
    begin();
    ProbeRole* r = role({-3, 2});
    for (const char* id : {"8201", "8204", "8205"}) {
        SCOPED_TRACE(id);
        EntityWeapon* w = r->addWeapon(id);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->weaponDb);
        // Class 0 and ids past the table give the plain weapon, a kind's id that kind.
        const int cls = w->weaponDb->classId;
        // `typeid` compares the exact class. A cast to `EntityWeapon` would also accept every
        // special kind and prove nothing.
        EXPECT_EQ(typeid(*w) == typeid(EntityWeapon), cls == 0 || cls >= EntityWeapon::kWeaponSlots);
        EXPECT_EQ(w->getId(), id);
        EXPECT_EQ(w->attacker, r);
        EXPECT_EQ(w->parent(), r);
        EXPECT_EQ(r->weaponList.back(), w);
        EXPECT_TRUE(w->canFire());
    }
    EXPECT_EQ(r->weaponList.size(), 3u);
}

TEST_F(RoleWeaponsSkills, BadWeaponRowsAddNothingOrNeverFire) {
    begin();
    ProbeRole* r = role({-3, 2});
    // An enemy in range, so that the silence of the two weapons below is their own and not for
    // want of a target.
    monster(kTarget, {-1, 2});
    log.clear();
    EXPECT_EQ(r->addWeapon("no_such_weapon"), nullptr);
    EXPECT_GT(mentions("no_such_weapon"), 0u);
    EXPECT_TRUE(r->weaponList.empty());

    EntityWeapon* idle = r->addWeapon("8203"); // no bullet id
    // A row without a bullet id still gives a weapon. It is on the role and can be asked, but it
    // never fires.
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->canFire());
    bf().frames(90);
    EXPECT_TRUE(bullets().empty());
    EXPECT_TRUE(r->shots.empty());

    // A weapon whose bullet row is missing is told once and fires nothing either.
    log.clear();
    EntityWeapon* lost = r->addWeapon("8209");
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->canFire());
    bf().frames(40);
    EXPECT_TRUE(bullets().empty());
    // Still two after 40 frames, so the message is not repeated each frame.
    EXPECT_EQ(mentions("8299"), 2u); // the lookup and the weapon's line
}

TEST_F(RoleWeaponsSkills, RemovedWeaponsAreDisposedAndNeverPooled) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityWeapon* a = r->addWeapon("8201");
    EntityWeapon* b = r->addWeapon("8202");
    const PoolManager::PoolStack* stack = PoolManager::Inst().findStack(PoolId::Weapon, "8201");
    ASSERT_TRUE(stack);
    // The number of idle weapons before the removal. It must not grow, which shows that the
    // removed weapon did not go into the pool.
    const int idle = stack->length();
    r->removeWeapon("8201");
    EXPECT_EQ(stack->length(), idle);
    EXPECT_EQ(r->weaponList, (std::vector<EntityWeapon*>{b}));
    // The object can still be read after its removal, but its view is gone, so code that holds
    // such a pointer must check `isDisposed` or the view first.
    EXPECT_TRUE(a->isDisposed);
    EXPECT_TRUE(a->isDead);
    EXPECT_EQ(a->view(), nullptr);
    // Removing an id that is no longer there does nothing, and the other weapon stays.
    r->removeWeapon("8201");
    EXPECT_EQ(r->weaponList.size(), 1u);
    // A new weapon of the same id is a new object.
    EntityWeapon* again = r->addWeapon("8201");
    EXPECT_NE(again, nullptr);
    EXPECT_FALSE(again->isDisposed);
}

TEST_F(RoleWeaponsSkills, UnknownSkillsGiveNullAndChangeNothing) {
    begin();
    ProbeRole* r = role({-3, 2});
    EXPECT_EQ(r->addSkill("no_such_skill"), nullptr);
    EXPECT_TRUE(r->skillList.empty());
    EXPECT_FALSE(r->containsSkill("no_such_skill"));
    // A group without skills has level 0, not an error.
    EXPECT_EQ(r->getSkillLevel(0), 0);
    // A role row naming an unknown skill still makes a working role.
    EntityRole* m = monster("8218", {0, 2});
    // The bad skill id is skipped and the rest of the row is used, so the monster still has its 30
    // hit points.
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->skillList.empty());
    EXPECT_FLOAT_EQ(m->curHp(), 30);
}

TEST_F(RoleWeaponsSkills, TheNearestEnemiesAreSearchedFromTheShotPoint) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityRole* far = monster(kTarget, {1, 2});
    EntityRole* near = monster(kTarget, {-2, 2.1f});
    // Half a unit away, nearer than both enemies, so it would come first if objects were counted.
    monster("8103", {-2.5f, 2}); // an object: never a target
    std::vector<EntityRole*> found;
    r->findNearestEnemy(8, 3, found);
    // The result is sorted by distance: about 1 for `near` and 4 for `far`, although `far` was
    // spawned first.
    EXPECT_EQ(found, (std::vector<EntityRole*>{near, far}));
    // The same vector is passed again without clearing it. The search has to empty it, or the two
    // roles of the first call would still be there.
    r->findNearestEnemy(2, 3, found);
    EXPECT_EQ(found, (std::vector<EntityRole*>{near}));
    // A limit of 0 gives an empty list, even with enemies in range.
    r->findNearestEnemy(8, 0, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(RoleLife, NoZeroGivesNaN) {
    begin();
    ProbeRole* r = role({-3, 2});
    EntityRole* empty = monster("8217", {1, 2});
    EntityRole* onTop = monster(kTarget, {-3, 2});
    EntityWeapon* noInterval = r->addWeapon("8213");
    EntityWeapon* pusher = r->addWeapon("8211");
    ASSERT_TRUE(empty && onTop && noInterval && pusher);
    onTop->setPosition(r->position());
    // The attack comes before the table, whose values are read when it is built.
    r->attack(onTop, bulletOf(pusher, r->position()));
    struct Case {
        const char* what;
        float value;
    };
    const Case cases[] = {
        {"leftHpPercent with no maximum", empty->leftHpPercent()},
        {"shot percent without interval", noInterval->getShotPercent()},
        {"knockback x from a target on its attacker", onTop->mover->repelDirection.x},
        {"knockback y from a target on its attacker", onTop->mover->repelDirection.y},
    };
    for (const Case& c : cases) {
        // The comparison with 0 would fail on NaN too. This check comes first to say plainly which
        // of the two went wrong.
        EXPECT_FALSE(std::isnan(c.value)) << c.what;
        EXPECT_EQ(c.value, 0.0f) << c.what;
    }
}

TEST_F(RoleWeaponsSkills, SkillsAreListedAndCountedByGroup) {
    begin();
    // The skills carry no operations, so adding them changes the list and the groups and nothing
    // else on the role.
    bf().useSkills(R"([
        {"id": "c_a1", "group": 7, "operateList": []},
        {"id": "c_a2", "group": 7, "operateList": []},
        {"id": "c_b1", "group": 8, "operateList": []}
    ])");
    ProbeRole* r = role({-3, 2});
    for (const char* id : {"c_a1", "c_a2", "c_b1"}) {
        EntitySkill* s = r->addSkill(id);
        ASSERT_TRUE(s) << id;
        EXPECT_EQ(s->getId(), id);
    }
    EXPECT_TRUE(r->containsSkill("c_a2"));
    EXPECT_FALSE(r->containsSkill("c_b2"));
    // The level of a group is the number of its skills on the role: two in group 7, one in group 8
    // and none in group 9.
    EXPECT_EQ(r->getSkillLevel(7), 2);
    EXPECT_EQ(r->getSkillLevel(8), 1);
    EXPECT_EQ(r->getSkillLevel(9), 0);
    // A weapon added afterwards still works with the skills in place.
    EntityWeapon* w = r->addWeapon("8201");
    ASSERT_TRUE(w);
    EXPECT_EQ(r->skillList.size(), 3u);
}
