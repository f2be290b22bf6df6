// The volley weapon kinds on a turret in a running battle: each class id's defining shot, its queue
// and what happens to a bullet when it leaves.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <memory>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "CombatHarness.h"
#include "WeaponKindRows.h"
#include "combat/BulletAreas.h"
#include "combat/WeaponKinds.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// One row per volley class id: the weapon row it is shown with and the test that shows it.
struct VolleyRow {
    // Matched against the ids from volleyWeaponClassIds() and against the classId in the loaded
    // weapon row.
    int classId;
    const char* weaponId;
    // Used only as text in a failure message. Nothing ties it to the test, so a renamed test has
    // to be renamed here by hand.
    const char* test;
};
// Looked up by class id in the first test, which walks volleyWeaponClassIds() and not this table.
// An id returned there needs a row here, while a row whose id is not returned goes unchecked.
const std::vector<VolleyRow> kVolleyRows = {
    {1, "9201", "FuTouQueuesAFanWithSpreadOnTheSideSteps"},
    {2, "9202", "FuTouSuperReleasesASpiralOnePerInterval"},
    {3, "9203", "BianZiLashesBothSidesOneAboveTheOther"},
    {4, "9204", "MoFaAimsAtWhereTheNearestEnemyStood"},
    {5, "9205", "ShengShuiLaysPoolsOnACircleOrLooser"},
    {6, "9206", "ShengShuiSuperLaysPoolsOnAnExactCircle"},
    {7, "9207", "ShengJingPutsBooksOnTheShotPointAtOnce"},
    {8, "9208", "ShanDianStrikesEachMonsterOncePerVolley"},
    {11, "9211", "FeiDaoThrowsAlongTheAimFromNearbySpots"},
    {12, "9212", "DianQiuSuperSendsOrbsAllRoundUncapped"},
    {13, "9213", "FuWenZhuiZongFansWithoutSpreadOrCap"},
    {14, "9214", "DianQiuAimsWhenTheOrbLeaves"},
    {15, "9215", "MonBoomWaitsOneFullIntervalThenShoots"},
    {16, "9216", "JianZhenDropsSwordsOnADisc"},
    {18, "9218", "YunShiFillsEveryCellOfItsGridOnce"},
};

// Fixture for the volley tests. The usual order is arm() to place a turret, shot() to fill the
// weapon's bulletList, release() to let waiting entries leave, then bullets() to look at what
// flew.
class VolleyKinds : public CombatTest {
  protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before begin() starts a battle on a harness that is not ready.
    void SetUp() override {
        CombatTest::SetUp();
        if (HasFatalFailure()) return;
        begin();
    }

    // A turret carrying the weapon, its clock held so only the test shoots.
    EntityWeapon* arm(const char* weaponId, plat::Vec2 at = {0, 2}) {
        // Stored in the member because shotPoint() and the tests read it. A second arm() in one
        // test makes another turret and points the member at that one.
        turret = role(at);
        EntityWeapon* w = turret->addWeapon(weaponId);
        EXPECT_TRUE(w) << weaponId;
        // Far above any time step used here, so the countdown cannot reach zero and Update() only
        // works off the queue. Tests that want the clock to fire set their own value.
        if (w) w->leftShotTime = 100;
        return w;
    }
    // Integer draws replayed from `ints`, float draws from `values`.
    plat::ScriptedRandom& draws(std::vector<int> ints, std::vector<float> values = {0.5f}) {
        // The generator takes the floats first and the integers second, the reverse of this
        // helper's parameters.
        auto r = std::make_unique<plat::ScriptedRandom>(std::move(values), std::move(ints));
        // Taken before the move hands ownership to the engine. The returned reference is good only
        // until the next setRandom() replaces the generator.
        plat::ScriptedRandom* raw = r.get();
        engine().setRandom(std::move(r));
        return *raw;
    }
    // Reads the shot point through turret, so arm() must have run or the test must have set turret
    // itself.
    plat::Vec2 shotPoint() const { return turret->getShotPoint()->position().xy(); }
    // Lets the queue run for `dt` without a new shot.
    static void release(EntityWeapon* w, float dt) {
        // Set again before every step, so several releases in a row cannot add up to a new shot.
        w->leftShotTime = 100;
        w->Update(dt);
    }

    // Null until arm() or the test assigns it.
    ProbeRole* turret = nullptr;
};

// Absolute tolerance for both distances and degrees. Angles that are built from several terms and
// then wrapped use 1e-3 instead.
constexpr float kEps = 1e-4f;

void expectNear(plat::Vec2 a, plat::Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
}

float length(plat::Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Angle of v turned into (-180, 180].
float wrap(float deg) {
    // 270 becomes -90 and -180 becomes 180. Tests wrap the difference of two angles, so 359.9999
    // against 0 counts as -0.0001 and not as a full turn.
    while (deg > 180)
        deg -= 360;
    while (deg <= -180)
        deg += 360;
    return deg;
}

// Entries of an earlier volley still waiting in the queue.
void fillQueue(EntityWeapon* w, int n) {
    // The 5 s wait is longer than the tests' releases, so these entries stay in the queue and
    // count towards a cap. They sit at the front, which is why later checks start at index 2.
    for (int i = 0; i < n; ++i) {
        auto info = std::make_unique<BulletInfo>();
        info->leftTime = 5;
        w->bulletList.push_back(std::move(info));
    }
}

} // namespace

SUITE_TEST(WeaponKinds, EveryVolleyClassIdHasARowAndMakesItsOwnKind, VolleyKinds) {
    for (int id : volleyWeaponClassIds()) {
        SCOPED_TRACE(id);
        // The assertion below leaves the whole test, so the first id without a row also stops the
        // check of the ids after it.
        const VolleyRow* row = nullptr;
        for (const VolleyRow& r : kVolleyRows)
            if (r.classId == id) row = &r;
        ASSERT_NE(row, nullptr) << "no test row for class id " << id;
        ProbeRole* r = role({0, 2});
        EntityWeapon* w = r->addWeapon(row->weaponId);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->weaponDb);
        // Ties the table to the configuration: the weapon row listed for an id must really carry
        // that id.
        EXPECT_EQ(w->weaponDb->classId, id);
        // typeid of the dereferenced pointer gives the type of the object itself, so a factory
        // that fell back to the plain base class is caught here.
        EXPECT_NE(typeid(*w), typeid(EntityWeapon)) << row->test;
    }
}

SUITE_TEST(WeaponKinds, FuTouQueuesAFanWithSpreadOnTheSideSteps, VolleyKinds) {
    EntityWeapon* w = arm("9201");
    ASSERT_TRUE(w);
    // Only the side steps draw: -20 + 2 gives -18 and 20 + 4 gives 24. Had the middle step drawn
    // as well, it would have used up the 4 and missed 0 degrees.
    draws({2, 4});
    w->shot();
    // Steps -1, 0, +1 at 0, 0.1 and 0.2 s; the side steps get 2 and 4 more degrees.
    ASSERT_EQ(w->bulletList.size(), 3u);
    const float times[] = {0.0f, 0.1f, 0.2f};
    const float angles[] = {-18.0f, 0.0f, 24.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(w->bulletList[i]->leftTime, times[i]) << i;
        EXPECT_NEAR(angleOf(w->bulletList[i]->vec2), angles[i], kEps) << i;
    }
    // The hook counts volleys, not bullets: three entries, one call.
    EXPECT_EQ(turret->shots.size(), 1u);
    // They leave one after another, in step order.
    release(w, 0.05f);
    // The entry with no wait leaves in the first step, the 0.1 s entry when the total reaches 0.1,
    // and the last within the final 0.2 s.
    ASSERT_EQ(bullets().size(), 1u);
    release(w, 0.05f);
    ASSERT_EQ(bullets().size(), 2u);
    release(w, 0.2f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(angleOf(list[i]->direction), angles[i], kEps) << i;
}

SUITE_TEST(WeaponKinds, FuTouAtItsCapAddsOneEntryAndSkipsTheHook, VolleyKinds) {
    // 9221 caps the queue at 3; two entries of an earlier volley still wait.
    EntityWeapon* w = arm("9221");
    ASSERT_TRUE(w);
    // Two waiting entries leave room for one more under the cap of 3, so the rest of the fan is
    // dropped and the volley does not reach the hook.
    fillQueue(w, 2);
    draws({3});
    w->shot();
    EXPECT_EQ(w->bulletList.size(), 3u);
    EXPECT_TRUE(turret->shots.empty());
}

SUITE_TEST(WeaponKinds, MoFaWithoutAnEnemyInRangeDoesNotShoot, VolleyKinds) {
    // 9204 aims at targets; none is in range.
    EntityWeapon* w = arm("9204");
    ASSERT_TRUE(w);
    w->shot();
    EXPECT_TRUE(w->bulletList.empty());
    EXPECT_TRUE(turret->shots.empty());
}

SUITE_TEST(WeaponKinds, FuTouSuperReleasesASpiralOnePerInterval, VolleyKinds) {
    EntityWeapon* w = arm("9202");
    ASSERT_TRUE(w);
    // Here the clock itself must fire, so the test calls Update() directly. release() would put
    // the clock back to 100 and hide the shot.
    w->leftShotTime = 0;
    // 4 bullets, 30 degrees and 0.1 s apart; the first in the frame of the shot.
    std::vector<size_t> counts;
    for (int f = 0; f < 10; ++f) {
        w->Update(0.05f);
        counts.push_back(bullets().size());
    }
    // Two frames of 0.05 s make one interval, so a bullet joins on frames 1, 3, 5 and 7. The flat
    // end shows that the cooldown has not started a second volley.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(turret->shots.size(), 1u);
    const auto list = bullets();
    for (size_t i = 0; i < list.size(); ++i) {
        // The spiral starts at 90 degrees and loses 30 with each bullet: 90, 60, 30, 0.
        EXPECT_NEAR(wrap(angleOf(list[i]->direction) - 90.0f), -30.0f * static_cast<float>(i), kEps) << i;
        expectNear(list[i]->position(), shotPoint(), "at the shot point");
    }
    EXPECT_TRUE(w->bulletList.empty());
}

SUITE_TEST(WeaponKinds, BianZiLashesBothSidesOneAboveTheOther, VolleyKinds) {
    EntityWeapon* w = arm("9203");
    ASSERT_TRUE(w);
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 3u);
    // This kind fills its queue without calling the shot hook.
    EXPECT_TRUE(turret->shots.empty());
    release(w, 0.3f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 3u);
    const plat::Vec2 sp = shotPoint();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool odd = i % 2 == 1;
        expectNear(list[i]->direction, odd ? plat::Vec2{-1, 0} : plat::Vec2{1, 0}, "direction");
        // The heights relative to the shot point are -0.2, 0 and 0.2, so the middle lash is level
        // with it.
        expectNear(list[i]->position(), sp + plat::Vec2{0, 0.2f * static_cast<float>(i) - 0.2f}, "position");
        ASSERT_TRUE(list[i]->view());
        // Only the lash to the left has its view flipped, by a negative y scale.
        EXPECT_EQ(list[i]->view()->transform().localScale().y < 0, odd);
    }
}

SUITE_TEST(WeaponKinds, MoFaAimsAtWhereTheNearestEnemyStood, VolleyKinds) {
    EntityWeapon* w = arm("9204");
    ASSERT_TRUE(w);
    EntityRole* m = monster(kTarget, {3, 2});
    ASSERT_TRUE(m);
    // Copied before the shot, so later checks compare with the place and not with the live
    // monster.
    const plat::Vec2 stood = m->position();
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 2u);
    EXPECT_EQ(turret->shots.size(), 1u);
    // For this kind vec2 holds a target place, where the fan kinds keep a direction in it. The
    // direction is worked out when the bullet leaves.
    for (const auto& e : w->bulletList)
        expectNear(e->vec2, stood, "the enemy's place at the shot");
    // Scripted after the shot because the offsets are drawn at release. The integers are tenths:
    // -3 moves the bullet by -0.3 and 2 by 0.2.
    draws({-3, 2});
    release(w, 0.2f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 2u);
    const plat::Vec2 sp = shotPoint();
    const float dy[] = {-0.3f, 0.2f};
    for (size_t i = 0; i < 2; ++i) {
        // Aimed from the unmoved shot point, so the vertical offset shifts the path sideways and
        // leaves its direction alone.
        expectNear(list[i]->direction, (stood - sp).normalized(), "aimed from the shot point");
        expectNear(list[i]->position(), sp + plat::Vec2{0, dy[i]}, "moved up or down");
    }
}

SUITE_TEST(WeaponKinds, ShengShuiLaysPoolsOnACircleOrLooser, VolleyKinds) {
    struct Case {
        const char* weaponId;
        size_t count;
        float ranSeed;
    };
    // n / 6 is a real division: three pools give 0.25.
    const Case cases[] = {{"9205", 6, 0.0f}, {"9225", 3, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weaponId);
        // The cast gives access to ranSeed, startDeg and startPos, and also fails when the row
        // makes another kind.
        auto* w = dynamic_cast<WeaponShengShui*>(arm(c.weaponId));
        ASSERT_TRUE(w);
        draws({90}, {0.5f});
        w->shot();
        EXPECT_FLOAT_EQ(w->ranSeed, c.ranSeed);
        EXPECT_FLOAT_EQ(w->startDeg, 90.0f);
        // Pools of the earlier case may still be in the battle, so this case counts and indexes
        // from here.
        const size_t before = bullets().size();
        release(w, 0.01f);
        const auto all = bullets();
        ASSERT_EQ(all.size(), before + c.count);
        const plat::Vec2 centre = w->startPos;
        // u = 0.5: radius (0.5 ranSeed + 1) x 2, angles 60 (2.5 ranSeed + 1) apart.
        const float radius = (0.5f * c.ranSeed + 1.0f) * 2.0f;
        const float step = 60.0f * (0.5f * c.ranSeed * 5.0f + 1.0f);
        for (size_t i = 0; i < c.count; ++i) {
            const plat::Vec2 d = all[before + i]->position() - centre;
            EXPECT_NEAR(length(d), radius, kEps) << i;
            // Pool i lies at 180 - step x i degrees, from the drawn 90 plus a quarter turn. For
            // three pools that is 180, 82.5 and -15.
            EXPECT_NEAR(wrap(angleOf(d) - 90.0f - 90.0f + step * static_cast<float>(i)), 0.0f, 1e-3f) << i;
        }
        turret->removeWeapon(c.weaponId);
    }
}

SUITE_TEST(WeaponKinds, ShengShuiSuperLaysPoolsOnAnExactCircle, VolleyKinds) {
    EntityWeapon* w = arm("9206");
    ASSERT_TRUE(w);
    draws({30});
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 4u);
    EXPECT_EQ(turret->shots.size(), 1u);
    release(w, 0.01f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 4u);
    const plat::Vec2 sp = shotPoint();
    for (size_t i = 0; i < 4; ++i) {
        // Four pools stand 90 degrees apart, at 120, 30, -60 and -150 for the drawn 30.
        const float deg = 30.0f - 90.0f * static_cast<float>(i) + 90.0f;
        const plat::Vec2 at =
            sp + plat::Vec2{std::cos(deg * plat::Deg2Rad), std::sin(deg * plat::Deg2Rad)} * 2.0f;
        expectNear(list[i]->position(), at, "on the circle");
        expectNear(list[i]->direction, {0, 0}, "still");
    }
}

SUITE_TEST(WeaponKinds, ShengJingPutsBooksOnTheShotPointAtOnce, VolleyKinds) {
    EntityWeapon* w = arm("9207");
    ASSERT_TRUE(w);
    w->shot();
    // The books skip the queue: they exist as soon as shot() returns, with no release.
    EXPECT_TRUE(w->bulletList.empty());
    EXPECT_EQ(turret->shots.size(), 1u);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(list[i]->view());
        // Parented to the shot point, so the books move along with the turret.
        EXPECT_EQ(list[i]->view()->transform().parent(), turret->getShotPoint());
        // The orbit angle, where the factory makes books.
        const float deg = 120.0f * static_cast<float>(i);
        if (auto* book = dynamic_cast<BulletShengJing*>(list[i])) EXPECT_FLOAT_EQ(book->deg, deg);
    }
}

SUITE_TEST(WeaponKinds, ShanDianStrikesEachMonsterOncePerVolley, VolleyKinds) {
    EntityWeapon* w = arm("9208");
    ASSERT_TRUE(w);
    // No monster in the battle: no volley and no hook.
    ASSERT_TRUE(gm().monsterList.getList().empty());
    w->shot();
    EXPECT_TRUE(w->bulletList.empty());
    EXPECT_TRUE(turret->shots.empty());
    EntityRole* a = monster(kTarget, {2, 1});
    EntityRole* b = monster(kTarget, {-2, 1});
    ASSERT_TRUE(a && b);
    const plat::Vec2 sp = shotPoint();
    // The second volley shows that the record of struck monsters starts afresh and is not carried
    // over from the first.
    for (int volley = 0; volley < 2; ++volley) {
        SCOPED_TRACE(volley);
        // Clears the bolts of the previous volley, so the count of three below covers new ones
        // only.
        for (EntityBullet* old : bullets())
            old->dead();
        w->shot();
        ASSERT_EQ(w->bulletList.size(), 3u);
        release(w, 0.3f);
        const auto list = bullets();
        ASSERT_EQ(list.size(), 3u);
        // Two monsters, three bolts: each monster once, the last bolt at the shot point.
        std::set<std::pair<float, float>> struck;
        for (size_t i = 0; i < 2; ++i)
            struck.insert({list[i]->position().x, list[i]->position().y});
        EXPECT_EQ(struck, (std::set<std::pair<float, float>>{{a->position().x, a->position().y},
                                                             {b->position().x, b->position().y}}));
        expectNear(list[2]->position(), sp, "left at the shot point");
        for (EntityBullet* bolt : list)
            expectNear(bolt->direction, {1, 0}, "direction");
    }
    // The call without monsters does not count, only the two real volleys.
    EXPECT_EQ(turret->shots.size(), 2u);
}

SUITE_TEST(WeaponKinds, FeiDaoThrowsAlongTheAimFromNearbySpots, VolleyKinds) {
    EntityWeapon* w = arm("9211");
    ASSERT_TRUE(w);
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 3u);
    EXPECT_TRUE(turret->shots.empty());
    // Each knife draws an x and then a y at release, with 0 to 1 spread over -0.4 to 0.4. The
    // second pair, 1 and 0.25, gives (0.4, -0.2).
    draws({}, {0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 0.5f});
    release(w, 0.3f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 3u);
    const plat::Vec2 sp = shotPoint();
    const plat::Vec2 offsets[] = {{0, -0.4f}, {0.4f, -0.2f}, {0.2f, 0}};
    for (size_t i = 0; i < 3; ++i) {
        expectNear(list[i]->direction, {1, 0}, "along the aim");
        expectNear(list[i]->position(), sp + offsets[i], "moved");
    }
}

SUITE_TEST(WeaponKinds, DianQiuSuperSendsOrbsAllRoundUncapped, VolleyKinds) {
    // The row caps at 4, two entries still wait: all 4 orbs are queued anyway.
    EntityWeapon* w = arm("9212");
    ASSERT_TRUE(w);
    fillQueue(w, 2);
    draws({30});
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 6u);
    EXPECT_EQ(turret->shots.size(), 1u);
    for (size_t i = 0; i < 4; ++i) {
        const BulletInfo& e = *w->bulletList[i + 2];
        // Orbs at 30, 120, 210 and 300 degrees, counted from straight up, hence the 90 taken off
        // below.
        const float deg = 90.0f * static_cast<float>(i) + 30.0f;
        EXPECT_FLOAT_EQ(e.leftTime, 0.1f * static_cast<float>(i));
        EXPECT_NEAR(wrap(angleOf(e.vec2) - 90.0f - deg), 0.0f, 1e-3f) << i;
    }
}

SUITE_TEST(WeaponKinds, FuWenZhuiZongFansWithoutSpreadOrCap, VolleyKinds) {
    EntityWeapon* w = arm("9213");
    ASSERT_TRUE(w);
    fillQueue(w, 2);
    // The 5 is bait: a spread would shift an angle by it, and the draw count below proves that no
    // integer was taken.
    plat::ScriptedRandom& r = draws({5});
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 5u);
    const float angles[] = {-20.0f, 0.0f, 20.0f};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(angleOf(w->bulletList[i + 2]->vec2), angles[i], kEps) << i;
    EXPECT_EQ(r.intsDrawn(), 0u);
    EXPECT_EQ(turret->shots.size(), 1u);
}

SUITE_TEST(WeaponKinds, DianQiuAimsWhenTheOrbLeaves, VolleyKinds) {
    EntityWeapon* w = arm("9214");
    ASSERT_TRUE(w);
    EntityRole* m = monster(kTarget, {3, 2});
    ASSERT_TRUE(m);
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 2u);
    EXPECT_TRUE(turret->shots.empty());
    draws({}, {0.5f});
    release(w, 0.01f);
    // Moved between the two releases: the first orb has left and the second still waits, so only
    // the second may follow the monster.
    m->setPosition({0, 5});
    release(w, 0.1f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 2u);
    expectNear(list[0]->direction, {1, 0}, "toward the monster where it was");
    // Aimed from the turret's position and not from the shot point. From (0, 2) to (0, 5) that is
    // straight up.
    expectNear(list[1]->direction, (plat::Vec2{0, 5} - turret->position()).normalized(), "where it is now");
    expectNear(list[1]->position(), shotPoint(), "no offset at 0.5");
}

SUITE_TEST(WeaponKinds, MonBoomWaitsOneFullIntervalThenShoots, VolleyKinds) {
    // arm() would overwrite the starting clock that this test reads. The cooldown factor is set
    // before the weapon is added, so it had its chance to change the first wait.
    turret = role({0, 2});
    // The first blast comes after the row's 1 s, whatever the cooldown factor.
    turret->cdValue = 0.5f;
    EntityWeapon* w = turret->addWeapon("9215");
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->leftShotTime, 1.0f);
    w->Update(0.9f);
    EXPECT_TRUE(bullets().empty());
    w->Update(0.2f);
    EXPECT_EQ(bullets().size(), 1u);
    // Not a monster: nothing explodes, the turret lives.
    EXPECT_FALSE(turret->isDead);
    // Later waits do take the factor: 1 s x 0.5. The 0.1 s by which the update overshot is not
    // carried over, or this would be 0.4.
    EXPECT_FLOAT_EQ(w->leftShotTime, 0.5f);
}

SUITE_TEST(WeaponKinds, JianZhenDropsSwordsOnADisc, VolleyKinds) {
    EntityWeapon* w = arm("9216");
    ASSERT_TRUE(w);
    w->shot();
    ASSERT_EQ(w->bulletList.size(), 3u);
    EXPECT_EQ(turret->shots.size(), 1u);
    // theta, r and the turn: a quarter turn, radius 1, +30 degrees; then at random.
    draws({}, {0.25f, 0.5f, 1.0f});
    release(w, 0.01f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 3u);
    const plat::Vec2 sp = shotPoint();
    // A quarter turn at 0.5 x 2 = 1 from the centre lands straight above the shot point. The other
    // swords are only held to the limits, radius 2 and 30 degrees either way.
    expectNear(list[0]->position(), sp + plat::Vec2{0, 1}, "first sword");
    for (EntityBullet* s : list) {
        EXPECT_LE(length(s->position() - sp), 2.0f + kEps);
        ASSERT_TRUE(s->view());
        const float z = s->view()->transform().localEulerZ();
        EXPECT_GE(z, -30.0f);
        EXPECT_LE(z, 30.0f);
    }
    EXPECT_FLOAT_EQ(list[0]->view()->transform().localEulerZ(), 30.0f);
}

SUITE_TEST(WeaponKinds, YunShiFillsEveryCellOfItsGridOnce, VolleyKinds) {
    // A seeded generator makes the run repeatable. The checks compare sets of cells, so they do
    // not depend on the order in which the cells are filled.
    engine().setRandom(std::make_unique<plat::Random>(21));
    EntityWeapon* w = arm("9218");
    ASSERT_TRUE(w);
    // The lists are static and already filled once the weapon is added, before any shot. Seven
    // columns by five rows make the 35 meteors.
    EXPECT_EQ(WeaponYunShi::randomListX, (std::vector<int>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(WeaponYunShi::randomListY, (std::vector<int>{-2, -1, 0, 1, 2}));
    w->shot();
    EXPECT_EQ(turret->shots.size(), 1u);
    release(w, 0.01f);
    const auto list = bullets();
    ASSERT_EQ(list.size(), 35u);
    const plat::Vec2 sp = shotPoint();
    std::set<std::pair<int, int>> cells;
    for (EntityBullet* b : list) {
        // Divides by the cell size of 1.5, so whole numbers are cell borders.
        const plat::Vec2 d = (b->position() - sp) * (1.0f / 1.5f);
        // floor and not a plain cast, which would put -0.5 and 0.5 into the same cell. The small
        // addition keeps a meteor on a lower border, say at -3.00001, in cell -3 instead of -4.
        const int cx = static_cast<int>(std::floor(d.x + 1e-4f)),
                  cy = static_cast<int>(std::floor(d.y + 1e-4f));
        EXPECT_GE(cx, -3);
        EXPECT_LE(cx, 3);
        EXPECT_GE(cy, -2);
        EXPECT_LE(cy, 2);
        cells.insert({cx, cy});
    }
    // 35 meteors in 35 different cells, all within the limits, leaves no cell empty or used twice.
    EXPECT_EQ(cells.size(), 35u);
    // The shared lists go back to empty between battles.
    resetVolleyWeaponState();
    EXPECT_TRUE(WeaponYunShi::randomListX.empty());
    EXPECT_TRUE(WeaponYunShi::randomListY.empty());
}

SUITE_TEST(WeaponKinds, APermanentUpgradeScalesDamageAndInterval, VolleyKinds) {
    turret = role({0, 2});
    // Both weapons hang on the same turret, so whatever the turret adds is equal on both sides and
    // the ratios show the upgrade alone.
    EntityWeapon* up = turret->addWeapon("9231");
    EntityWeapon* plain = turret->addWeapon("9232");
    ASSERT_TRUE(up && plain);
    EXPECT_FLOAT_EQ(up->getBulletDamage("9201"), 1.5f * plain->getBulletDamage("9201"));
    EXPECT_FLOAT_EQ(up->getShotDelta(), 0.9f * plain->getShotDelta());
}

SUITE_TEST(WeaponKinds, HealMonNeverFires, VolleyKinds) {
    turret = role({0, 2});
    // Taken straight from the pool because addWeapon() picks the kind by the row's class id. Row
    // 9213 normally fires, so the silence comes from the class and not from the data.
    auto* w = PoolManager::Inst().get<WeaponHealMon>(PoolId::Weapon, "9213");
    ASSERT_TRUE(w);
    // Set by hand, as is the entry in the turret's weapon list, because addWeapon() was bypassed.
    w->attacker = turret;
    turret->weaponList.push_back(w);
    for (int i = 0; i < 5; ++i)
        w->Update(0.5f);
    EXPECT_TRUE(bullets().empty());
    EXPECT_TRUE(w->bulletList.empty());
    EXPECT_TRUE(turret->shots.empty());
}

SUITE_TEST(WeaponKinds, TheWeaponViewMarkersAreTemplateComponents, VolleyKinds) {
    for (const char* name : {"WeaponShotOnce", "WeaponYunShiSmall"}) {
        // The registry is searched by name here and by type below, and a marker must be found both
        // ways.
        const auto* entry = plat::ComponentRegistry::find(name);
        ASSERT_NE(entry, nullptr) << name;
    }
    EXPECT_NE(plat::ComponentRegistry::find(std::type_index(typeid(WeaponShotOnce))), nullptr);
    EXPECT_NE(plat::ComponentRegistry::find(std::type_index(typeid(WeaponYunShiSmall))), nullptr);
}
