// The circling boss: its nine stops around the hero, one volley at each, the 5 s limit on a move,
// the armoured front, the pool, and the hurt tint on its additive phantom.
#include "BossTest.h"
#include "SuiteTest.h"

#include <cmath>
#include <set>

#include "combat/EntityRole.h"
#include "platform/render/Drawable.h"

using namespace nwtest;

namespace {

// Puts the hero at the origin before any boss is spawned, because the boss takes its stops from
// where the hero stands. Tests that need another centre move the hero afterwards.
class CirclingBossCase : public BossTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(begin(kLibraryMap));
        heroAt({0, 0});
    }
    // The position given to spawn does not last, since the boss places itself on its first stop. A
    // failed spawn comes back as null for the caller to assert on.
    Boss_02* boss() {
        Boss_02* b = spawn<Boss_02>(kCircler, {5, 5});
        if (b) EXPECT_NE(b->weapon, nullptr);
        return b;
    }
    // Ids of the boss's bullets now listed.
    std::set<int> volleyBullets() {
        // Ids rather than pointers, so that a pooled bullet fired again can be told from its
        // earlier shot.
        std::set<int> ids;
        for (EntityBase* e : gm().bulletList.getList())
            if (auto* b = dynamic_cast<EntityBullet*>(e); b && b->bulletDb && b->bulletDb->id == "1301")
                ids.insert(b->objectId);
        return ids;
    }
};

SUITE_TEST(CirclingBoss, StopsRunZeroToEightAroundTheHeroWithTheTopTwice, CirclingBossCase) {
    Boss_02* b = boss();
    ASSERT_TRUE(b);
    // Placed on stop 0 (the top) with stop 1 as its target.
    EXPECT_NEAR(b->position().x, 0, 1e-4f);
    EXPECT_NEAR(b->position().y, 4, 1e-4f);
    // dirState is the stop that getNextPos hands out next; placing the boss and choosing its first
    // target have used 0 and 1.
    EXPECT_EQ(b->dirState, 2);
    b->dirState = 0;
    // Moving the hero shows that the stops are worked out from where it is now, not from where it
    // stood at the spawn.
    heroAt({1, -2});
    const float r = 4, c = r * std::sqrt(0.5f);
    // Counter-clockwise from the top in steps of 45 degrees. Stop 8 is the top again and the count
    // then wraps to 0, so the last two entries are equal.
    const std::vector<plat::Vec2> want = {{0, r}, {-c, c}, {-r, 0}, {-c, -c}, {0, -r},
                                          {c, -c}, {r, 0},  {c, c},   {0, r},  {0, r}};
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        // Each call moves on by one stop, so it is made once per entry.
        const plat::Vec3 p = b->getNextPos();
        EXPECT_NEAR(p.x, 1 + want[k].x, 1e-4f);
        EXPECT_NEAR(p.y, -2 + want[k].y, 1e-4f);
    }
}

SUITE_TEST(CirclingBoss, EachStopFiresExactlyOneVolley, CirclingBossCase) {
    Boss_02* b = boss();
    ASSERT_TRUE(b && b->weapon);
    const int perVolley = b->weapon->getBulletCount();
    ASSERT_GT(perVolley, 0);
    std::set<int> seen = volleyBullets();
    EXPECT_TRUE(seen.empty());
    int stops = 0, lastState = b->moveState;
    // 1800 frames, 30 s of battle.
    for (int f = 0; f < 60 * 30; ++f) {
        frames(1);
        std::set<int> now = volleyBullets();
        int fresh = 0;
        for (int id : now)
            if (seen.insert(id).second) ++fresh;
        // An arrival is the change of moveState from 0 (moving) to 1 (staying). The whole volley
        // must appear in that same frame, and no bullet in any other.
        const bool arrived = lastState == 0 && b->moveState == 1;
        if (arrived) ++stops;
        EXPECT_EQ(fresh, arrived ? perVolley : 0) << "frame " << f;
        lastState = b->moveState;
    }
    // Keeps the test from passing with a boss that hardly moves and so fires nothing to check.
    EXPECT_GE(stops, 4);
}

SUITE_TEST(CirclingBoss, AStopOutOfReachIsLeftAfterFiveSeconds, CirclingBossCase) {
    Boss_02* b = boss();
    ASSERT_TRUE(b);
    // At 0.2 per second the boss covers 1 unit in 5 s, while the next stop is about 3.06 away, so
    // it is the time limit that ends the move.
    b->moveSpeed.setBaseValue(0.2f);
    const plat::Vec2 start = b->position();
    run(Boss_02::move_time - 0.1f);
    EXPECT_EQ(b->moveState, 0);
    run(0.2f);
    EXPECT_EQ(b->moveState, 1);
    // It fired from where it was, well short of the stop.
    EXPECT_GT(plat::Vec2::distance(b->position(), b->targetPos.xy()), 1.0f);
    EXPECT_NEAR(plat::Vec2::distance(b->position(), start), 0.2f * Boss_02::move_time, 0.05f);
    run(Boss_02::stay_time);
    EXPECT_EQ(b->moveState, 0);
}

SUITE_TEST(CirclingBoss, OnlyHitsFromBehindAndNotPointBlankGetThroughTheArmour, CirclingBossCase) {
    Boss_02* b = boss();
    ASSERT_TRUE(b);
    Hero* h = hero();
    h->addWeapon("1001");
    ASSERT_FALSE(h->weaponList.empty());
    EntityWeapon* w = h->weaponList.back();
    auto* bullet = dynamic_cast<EntityBullet*>(
        gm().createBullet("1001", w, w->bulletTemplateData.get(), h, BulletDataResetMode::FromTemplate));
    ASSERT_TRUE(bullet);
    struct Case {
        const char* name;
        plat::Vec2 bullet;  // from the boss
        plat::Vec2 shooter; // from the boss
        BulletAttackBefore want;
    };
    using A = BulletAttackBefore;
    // Makes (-0.2, s) a vector of length 1 whose part along the facing is -0.2. That hit gets
    // through and the one at -0.05 does not, so the limit lies between them.
    const float s = std::sqrt(1 - 0.2f * 0.2f);
    // The last two rows hit the same spot from behind and differ in the shooter's distance alone:
    // 1.4 is refused and 1.6 gets through.
    const std::vector<Case> cases = {
        {"behind", {-0.8f, 0}, {-4, 0}, A::Success},
        {"behind at an angle", {-0.2f, s}, {-4, 2}, A::Success},
        {"nearly side", {-0.05f, 1}, {-4, 3}, A::Fail},
        {"side", {0, 1}, {0, 4}, A::Fail},
        {"front", {0.8f, 0}, {4, 0}, A::Fail},
        {"behind but point-blank", {-0.8f, 0}, {-1.4f, 0}, A::Fail},
        {"behind from just outside point-blank", {-0.8f, 0}, {-1.6f, 0}, A::Success},
    };
    const plat::Vec2 at{3, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->setPosition(at);
        // Facing right, so a negative x in the table is behind the boss. Set again for each row,
        // together with all the positions.
        b->lookFacing = {1, 0};
        heroAt(at + c.shooter);
        bullet->setPosition(at + c.bullet);
        EXPECT_EQ(b->onHurtBefore(bullet), c.want);
    }
}

SUITE_TEST(CirclingBoss, ABossFromThePoolStartsAtTheFirstStop, CirclingBossCase) {
    Boss_02* first = boss();
    ASSERT_TRUE(first);
    // Lets the boss get under way first, so that state kept from its earlier life would show
    // below.
    run(3);
    first->dead();
    // The next spawn can reuse this boss only after it has left the list.
    ASSERT_TRUE(until([&] { return listed<Boss_02>().empty(); }, 300));
    heroAt({-2, 1});
    IBattleMonster* m = bf->spawnMonster(kCircler, {8, 8});
    auto* again = m ? dynamic_cast<Boss_02*>(&m->entity()) : nullptr;
    ASSERT_EQ(again, first);
    EXPECT_FALSE(again->isDead);
    EXPECT_EQ(again->moveState, 0);
    EXPECT_FLOAT_EQ(again->leftTime, Boss_02::move_time);
    // The hero is now at (-2, 1), so the top stop is 4 above it at (-2, 5), whatever position the
    // spawn was given.
    EXPECT_NEAR(again->position().x, -2, 1e-4f);
    EXPECT_NEAR(again->position().y, 5, 1e-4f);
    EXPECT_EQ(again->dirState, 2);
    EXPECT_NE(again->weapon, nullptr);
}

SUITE_TEST(CirclingBoss, TheHurtTintRunsFromWhiteBackToBlackOverAFlash, CirclingBossCase) {
    Boss_02* b = boss();
    ASSERT_TRUE(b && b->bodyMat);
    GameManager::setBEffect(true);
    // Under additive blending black adds nothing, so the phantom is invisible while the boss is
    // unhurt.
    EXPECT_EQ(b->bodyMat->tint, plat::Color::black());
    // The phantom draws additively with the boss's shared material.
    plat::SceneObject* phantom = b->view()->findDescendant("phantom");
    ASSERT_TRUE(phantom);
    auto* d = phantom->getComponent<plat::Drawable>();
    ASSERT_TRUE(d);
    // The very same material object, so setting the tint on bodyMat is enough to change what the
    // phantom draws.
    EXPECT_EQ(d->sharedMaterial().get(), b->bodyMat.get());
    EXPECT_EQ(b->bodyMat->blend, plat::BlendMode::Add);
    b->hurt(1, 0);
    EXPECT_EQ(b->bodyMat->tint, plat::Color::white());
    frames(4);
    const float left = b->leftHurtTime;
    EXPECT_GT(left, 0);
    // The tint falls in a straight line with the time left: half the flash left gives 0.5 in each
    // channel.
    EXPECT_NEAR(b->bodyMat->tint.r, left / EntityRole::TOTAL_HURT_TIME, 1e-4f);
    EXPECT_NEAR(b->bodyMat->tint.g, b->bodyMat->tint.r, 1e-6f);
    frames(6);
    EXPECT_EQ(b->bodyMat->tint, plat::Color::black());
    // The hits update the bar; the death hides it and leaves the tint black.
    b->hurt(1e6f, 0);
    const std::vector<std::string> bar = barEvents();
    // Guards the index below, which needs at least two entries.
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), "show:1");
    EXPECT_EQ(bar[bar.size() - 2], "show:0");
    frames(10);
    EXPECT_EQ(b->bodyMat->tint, plat::Color::black());
}

} // namespace
