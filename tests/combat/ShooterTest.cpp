// The firing clock, the two ways of aiming a shot, the volley queue and the damage cache, on real
// weapons carried by a role in a running battle.
#include <gtest/gtest.h>

#include <cmath>

#include "CombatHarness.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// Checks how a weapon decides when to fire, where the bullets go and what damage they carry. Every
// test opens a battle with begin(), and nearly all then give a role a weapon by its row id. Time
// moves only when a test passes a step to Update() or sets the game time, so results depend on
// exact steps. Update() runs both the firing clock and the queue of delayed bullets; new bullets
// land in the game manager's list and the shot is reported to the role, which records it in shots.
// The second fixture covers the bullet records and the damage cached per bullet id.
class ShooterClock : public CombatTest {};
class ShooterDamage : public CombatTest {};

// Bullets the weapon made so far (the director is not stepped, so none has left).
int made(GameManager& g) {
    return g.bulletList.Count();
}

} // namespace

// The 0.8 / 0.3 row proves that overshoot is dropped. The interval is 0.4, so the clock goes 0.4,
// 0.1, -0.2 and fires on the third update. Restarting at 0.4 leaves 0.1 on the fourth, so no shot;
// carrying the -0.2 over would start at 0.2 and fire there too.
TEST_F(ShooterClock, FiresOnItsFirstUpdateThenEveryScaledInterval) {
    begin();
    ProbeRole* r = role({0, 2});
    monster(kTarget, {2, 2});
    struct Case {
        float cd;
        float dt;
        // Which of six updates fire.
        std::vector<bool> fires;
    };
    // 0.5 s interval: cd 1 fires every 0.5 s, cd 0.8 every 0.4 s; the overshoot is dropped.
    const Case cases[] = {
        {1.0f, 0.25f, {true, false, true, false, true, false}},
        {0.8f, 0.2f, {true, false, true, false, true, false}},
        {0.8f, 0.3f, {true, false, true, false, true, false}},
        {1.0f, 0.5f, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cd);
        EntityWeapon* w = r->addWeapon("8210");
        ASSERT_TRUE(w);
        // Set after the weapon exists, which works because getShotDelta() applies the role's value
        // when asked, not when the weapon is added.
        r->cdValue = c.cd;
        EXPECT_FLOAT_EQ(w->getShotDelta(), 0.5f * c.cd);
        for (size_t i = 0; i < c.fires.size(); ++i) {
            // Bullets of earlier rows stay in the list, so a shot shows as growth of the count and
            // not as a fixed number.
            const int before = made(gm());
            w->Update(c.dt);
            EXPECT_EQ(made(gm()) > before, c.fires[i]) << "update " << i;
        }
        // The next row adds the same id again and expects a shot on its first update, so the old
        // clock must not survive the removal.
        r->removeWeapon("8210");
    }
}

// The percent is the share of the interval still to wait: 1 right after a shot, then 0.25 / 0.5 =
// 0.5. Weapon 8213 has a zero interval, where the plain division would be 0 / 0, so the result has
// to be forced to 0.
TEST_F(ShooterClock, ShotPercentFollowsTheClockAndIsZeroWithoutAnInterval) {
    begin();
    ProbeRole* r = role({0, 2});
    monster(kTarget, {2, 2});
    EntityWeapon* w = r->addWeapon("8210");
    w->Update(0.1f);
    EXPECT_FLOAT_EQ(w->getShotPercent(), 1.0f);
    w->Update(0.25f);
    EXPECT_FLOAT_EQ(w->getShotPercent(), 0.5f);
    EntityWeapon* none = r->addWeapon("8213");
    none->Update(0.1f);
    EXPECT_EQ(none->getShotDelta(), 0.0f);
    EXPECT_EQ(none->getShotPercent(), 0.0f);
    EXPECT_FALSE(std::isnan(none->getShotPercent()));
}

// The count is the role's bonus plus the weapon's own bullets, cut to the maximum: 2 + 1 gives 3,
// capped to 2. A maximum of 0 means no bullets, not no limit, and a negative bonus takes bullets
// away: -1 + 3 = 2.
TEST_F(ShooterClock, BulletCountIsCappedByTheMaximum) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8210");
    struct Case {
        int countValue, bulletCount, maxCount, expected;
    };
    const Case cases[] = {{2, 1, 2, 2}, {0, 1, 0, 0}, {0, 3, 5, 3}, {4, 3, 5, 5}, {-1, 3, 5, 2}};
    for (const Case& c : cases) {
        r->countValue = c.countValue;
        w->shooterData->bulletCount = c.bulletCount;
        w->shooterData->bulletMaxCount = c.maxCount;
        EXPECT_EQ(w->getBulletCount(), c.expected)
            << c.countValue << " " << c.bulletCount << " " << c.maxCount;
    }
}

// Two enemies for five bullets: the target list holds both first and is then filled up with
// repeats of them. Index 2, the middle of five, decides the aim of the whole volley, and the role
// hears of one shot, not five.
TEST_F(ShooterClock, TargetModePadsTheTargetsAndFansAroundTheCentreTarget) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityRole* e0 = monster(kTarget, {1.5f, 2.5f});
    EntityRole* e1 = monster(kTarget, {3, 1.5f});
    ASSERT_TRUE(e0 && e1);
    EntityWeapon* w = r->addWeapon("8210");
    r->countValue = 4; // 5 bullets
    w->Update(0.1f);
    ASSERT_EQ(w->shotTargets, (std::vector<EntityRole*>{e0, e1, e1, e0, e1}));
    ASSERT_EQ(r->shots.size(), 1u);
    EXPECT_EQ(r->shots[0].target, e1);
    EXPECT_EQ(r->shots[0].shooter, w);

    const std::vector<EntityBullet*> b = bullets();
    ASSERT_EQ(b.size(), 5u);
    const plat::Vec2 from = r->getShotPoint()->position().xy();
    // The angle is taken from the shot point, where the bullets are born, not from the role's own
    // position.
    const float aim = angleOf(e1->position() - from);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(b[static_cast<size_t>(i)]->position().x, from.x, 1e-4f);
        // Steps from the centre bullet: i = 0 gives k = -2 and so 30 degrees below the aim, i = 4
        // gives 30 above.
        const int k = i - 2;
        if (k == 0) {
            // The centre bullet flies to where the centre target stands.
            EXPECT_TRUE(b[2]->targetPos.enable);
            EXPECT_TRUE(plat::approxEqual(b[2]->targetPos.value, e1->position(), 1e-4f));
        } else {
            EXPECT_FALSE(b[static_cast<size_t>(i)]->targetPos.enable);
            EXPECT_NEAR(angleOf(b[static_cast<size_t>(i)]->direction), aim + 15.0f * static_cast<float>(k),
                        1e-3f);
        }
    }
}

// A target-mode weapon that finds nobody still restarts its clock, and it does not report a shot
// to the role. An enemy arriving just afterwards is therefore shot at only once the full 0.5 s has
// run out.
TEST_F(ShooterClock, TargetModeWithoutEnemyFiresNothingAndWaitsAFullInterval) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8210");
    w->Update(0.1f);
    EXPECT_EQ(made(gm()), 0);
    EXPECT_TRUE(r->shots.empty());
    EXPECT_FLOAT_EQ(w->leftShotTime, 0.5f);
    monster(kTarget, {2, 2});
    w->Update(0.25f);
    EXPECT_EQ(made(gm()), 0);
    w->Update(0.25f);
    EXPECT_EQ(made(gm()), 1);
}

// The fan starts n / 2 steps before the facing, in whole numbers, so an even count leans to the
// lower angles. Four bullets facing 90 degrees start at 90 - 2 * 10 = 70 and end at 100; two
// facing 0 give -10 and 0.
TEST_F(ShooterClock, DirectionModeFansAlongTheFacing) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8202"); // facing, 3 bullets 10 degrees apart
    struct Case {
        int countValue;
        int maxCount;
        plat::Vec2 facing;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {0, 5, {1, 0}, {-10, 0, 10}},
        {-1, 5, {1, 0}, {-10, 0}},
        {1, 5, {0, 1}, {70, 80, 90, 100}},
        {0, 0, {1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countValue);
        // bullets() must show this row's volley alone, and the zeroed clock below makes the next
        // update fire whatever the last row left on it.
        gm().bulletList.RemoveAll();
        r->shots.clear();
        r->countValue = c.countValue;
        w->shooterData->bulletMaxCount = c.maxCount;
        r->lookFacing = c.facing;
        w->leftShotTime = 0;
        w->Update(0.01f);
        const std::vector<EntityBullet*> b = bullets();
        ASSERT_EQ(b.size(), c.angles.size());
        for (size_t i = 0; i < b.size(); ++i)
            EXPECT_NEAR(angleOf(b[i]->direction), c.angles[i], 1e-3f);
        // The hook comes even when nothing was fired.
        ASSERT_EQ(r->shots.size(), 1u);
        EXPECT_EQ(r->shots[0].target, nullptr);
    }
}

// Horizion keeps just the sign of the facing's x, and x = 0 counts as right. Target without an
// enemy returns false but still fills in the facing, so the caller has a usable direction either
// way. A mode value outside the enum yields (1, 0) and true.
TEST_F(ShooterClock, DirectionModesAimAsTheyName) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8202");
    struct Case {
        WeaponShotDir mode;
        plat::Vec2 facing;
        bool withEnemy;
        plat::Vec2 dir;
        bool found;
    };
    const Case cases[] = {
        {WeaponShotDir::RoleDirection, {0, -1}, false, {0, -1}, true},
        {WeaponShotDir::WorldUp, {-1, 0}, false, {0, 1}, true},
        {WeaponShotDir::Horizion, {-0.2f, 0.9f}, false, {-1, 0}, true},
        {WeaponShotDir::Horizion, {0, 1}, false, {1, 0}, true},
        {WeaponShotDir::Target, {0, -1}, false, {0, -1}, false},
        {WeaponShotDir::Target, {0, -1}, true, {1, 0}, true},
        {static_cast<WeaponShotDir>(7), {0, -1}, false, {1, 0}, true},
    };
    EntityRole* enemy = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The enemy stays once made, so the Target row that expects none has to come before the
        // row that brings it in.
        if (c.withEnemy && !enemy) enemy = monster(kTarget, {3, 2});
        w->shooterData->shotDir = c.mode;
        r->lookFacing = c.facing;
        plat::Vec2 dir;
        EXPECT_EQ(w->getShotDir(dir), c.found);
        EXPECT_TRUE(plat::approxEqual(dir, c.dir, 1e-5f)) << dir.x << "," << dir.y;
    }
}

// The delays are 0, 0.1 and 0.2 s. A step of 0.05 releases the first and leaves about 0.05 and
// 0.15. While the attacker is dead even 0.5 s releases nothing and the entries are kept, not
// thrown away; the last 0.2 s is enough for both.
TEST_F(ShooterClock, TheVolleyQueueReleasesDueBulletsAndWaitsForADeadAttacker) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8202");
    w->leftShotTime = 100; // only the queue runs
    for (int i = 0; i < 3; ++i) {
        auto info = std::make_unique<BulletInfo>();
        info->leftTime = 0.1f * static_cast<float>(i);
        info->vec2 = {0, 1};
        w->bulletList.push_back(std::move(info));
    }
    w->Update(0.05f);
    ASSERT_EQ(bullets().size(), 1u);
    EXPECT_TRUE(plat::approxEqual(bullets()[0]->direction, {0, 1}));
    EXPECT_EQ(w->bulletList.size(), 2u);

    r->isDead = true;
    w->Update(0.5f);
    EXPECT_EQ(bullets().size(), 1u);
    EXPECT_EQ(w->bulletList.size(), 2u);
    r->isDead = false;
    w->Update(0.2f);
    EXPECT_EQ(bullets().size(), 3u);
    EXPECT_TRUE(w->bulletList.empty());
}

// The start is stamped when the weapon is added, so the game time is set before that: 14 - 10 = 4.
// Removal freezes the figure, which is why it still reads 4 at time 20.
TEST_F(ShooterClock, TimeInUseCountsFromCreationOrReuse) {
    begin();
    ProbeRole* r = role({0, 2});
    GameManager::gameTime = 10;
    EntityWeapon* w = r->addWeapon("8210");
    GameManager::gameTime = 14;
    EXPECT_FLOAT_EQ(w->getTotalTime(), 4.0f);
    r->removeWeapon("8210");
    GameManager::gameTime = 20;
    EXPECT_FLOAT_EQ(w->getTotalTime(), 4.0f);
}

// The argument is a bullet id, so two weapons can be asked about the same bullet and differ by
// their own operations: 10 against 10 * 1.5 = 15. Doubling the power then gives 20 and 30.
TEST_F(ShooterDamage, DamageIsTheBaseThroughTheOperationsTimesThePower) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* plain = r->addWeapon("8210");
    EntityWeapon* upgraded = r->addWeapon("8201"); // its upgrade row multiplies by 1.5
    EXPECT_FLOAT_EQ(plain->getBulletDamage("8201"), 10.0f);
    EXPECT_FLOAT_EQ(upgraded->getBulletDamage("8201"), 15.0f);

    // The cache holds until the owner refreshes it.
    r->powerValue.mul(2);
    EXPECT_FLOAT_EQ(plain->getBulletDamage("8201"), 10.0f);
    r->updateWeaponDamage();
    EXPECT_FLOAT_EQ(plain->getBulletDamage("8201"), 20.0f);
    EXPECT_FLOAT_EQ(upgraded->getBulletDamage("8201"), 30.0f);
}

// An id missing from the base table is looked up in its bullet row on demand, warned about and
// stored for later calls. An id with no row at all yields 0 damage and a log entry instead of a
// failure.
TEST_F(ShooterDamage, AnIdWithoutBaseIsReadFromItsRowWithAWarning) {
    begin();
    ProbeRole* r = role({0, 2});
    EntityWeapon* w = r->addWeapon("8210");
    // Adding the weapon may log too, so the log is emptied to leave just what the lookup writes.
    log.clear();
    EXPECT_FLOAT_EQ(w->getBulletDamage("8209"), 3.0f);
    EXPECT_TRUE(log.contains("理论上不存在没有初始化的子弹，除非是技能添加的:8209"));
    EXPECT_FLOAT_EQ(w->bulletBaseAtk.at("8209"), 3.0f);
    log.clear();
    EXPECT_FLOAT_EQ(w->getBulletDamage("nope"), 0.0f);
    EXPECT_GT(mentions("nope"), 0u);
}

// The walk runs while the weapon is added, so the log is cleared before that. It follows next,
// split and boom links and must stop on meeting 8206 again. Row 8209 is reached by two links from
// 8208, yet it has one entry and adds no second cycle message.
TEST_F(ShooterDamage, BaseAttacksWalkTheSpawnedRowsAndLogACycleOnce) {
    begin();
    ProbeRole* r = role({0, 2});
    log.clear();
    // 8206 -> next 8207 -> split 8206 (a cycle); 8206 -> boom 8208 -> next and boom 8209.
    EntityWeapon* w = r->addWeapon("8206");
    ASSERT_TRUE(w);
    const std::map<std::string, float> expected{{"8206", 10}, {"8207", 7}, {"8208", 5}, {"8209", 3}};
    EXPECT_EQ(w->bulletBaseAtk, expected);
    EXPECT_EQ(mentions("cycle"), 1u);
}

TEST_F(ShooterDamage, TheWeaponRowAndItsUpgradeShapeTheTemplate) {
    begin();
    ProbeRole* r = role({0, 2});
    struct Case {
        const char* weapon;
        int damageType;
        float scale;
        float shotDelta;
        int damageTag;
    };
    const Case cases[] = {
        {"8201", 1, 1.2f, 0.45f, 0},
        {"8210", 2, 1.0f, 0.5f, 0},
        {"8207", 4, 1.0f, 0.5f, 0},
        {"8208", 1, 1.0f, 0.5f, DamageTag::ChuanCi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        EntityWeapon* w = r->addWeapon(c.weapon);
        ASSERT_TRUE(w && w->bulletTemplateData);
        EXPECT_EQ(w->bulletTemplateData->damageType, c.damageType);
        EXPECT_FLOAT_EQ(w->bulletTemplateData->bulletScale, c.scale);
        EXPECT_FLOAT_EQ(w->shooterData->shotDelta, c.shotDelta);
        EXPECT_FLOAT_EQ(w->shooterData->shotRadius, 6.0f);
        EXPECT_EQ(w->damageTag, c.damageTag);
        EXPECT_TRUE(w->isShotEnable);
    }
    // Bullets are born at the template's scale times the hero's range.
    monster(kTarget, {2, 2});
    EntityWeapon* up = r->addWeapon("8201");
    // Empties the list so that the first bullet read below comes from this weapon's volley.
    gm().bulletList.RemoveAll();
    up->Update(0.1f);
    ASSERT_FALSE(bullets().empty());
    EXPECT_FLOAT_EQ(bullets()[0]->bornScale(), 1.2f);
    // A weapon without a radius keeps the default one.
    EXPECT_FLOAT_EQ(r->addWeapon("8213")->shooterData->shotRadius, 8.0f);
}

// A failed lookup keeps the requested id in the record and leaves usable values such as scale 1
// and speed 0. The same record is then loaded from a real row, showing that a failure does not
// block a later reset.
TEST_F(ShooterDamage, AnUnknownBulletRowIsLoggedAndLeavesTheDefaults) {
    begin();
    log.clear();
    DataBullet d;
    d.resetFromDb("no_such_bullet");
    EXPECT_GT(mentions("no_such_bullet"), 0u);
    EXPECT_EQ(d.bulletId, "no_such_bullet");
    EXPECT_EQ(d.type, 1);
    EXPECT_EQ(d.damageType, 1);
    EXPECT_FLOAT_EQ(d.bulletScale, 1.0f);
    EXPECT_FLOAT_EQ(d.moveSpeed, 0.0f);
    EXPECT_EQ(d.lifeCount, 0);
    // A known row fills the record from it.
    d.resetFromDb("8204");
    EXPECT_FLOAT_EQ(d.moveSpeed, 6.0f);
    EXPECT_FLOAT_EQ(d.repelForce, 2.0f);
    EXPECT_EQ(d.lifeCount, 1);
    EXPECT_FLOAT_EQ(d.atkDeltaTime, 0.0f);
}
