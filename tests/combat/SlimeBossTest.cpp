// The splitting slime: its hit filter, the split rules, the 897 slimes of one boss and the heart
// that ends the wave, the boss bar, the pause before the settle step, the hop's next point, and
// slimes that are destroyed, never pooled, with no tween left behind.
#include "BossTest.h"
#include "SuiteTest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "battle/GameMap.h"
#include "core/PoolManager.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenManager.h"

using namespace nwtest;

namespace {

class SlimeBossCase : public BossTest {
  protected:
    void SetUp() override { ASSERT_TRUE(begin(kLibraryMap)); }

    // A slime made as a split makes one: type, scale, generation, then the spawn position.
    Boss_01* child(Boss_Acid_Type type, float scale, int generation, plat::Vec2 at) {
        IBattleMonster* m = gm().createBoss(kSlime);
        auto* b = m ? dynamic_cast<Boss_01*>(&m->entity()) : nullptr;
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        b->setBossType(type);
        b->setBornScale(scale);
        b->fenLieCount = generation;
        b->setBornPosition(at);
        return b;
    }
    // Kills the slime by a hit once its filter lets hits through.
    bool killByHit(Boss_01* b) {
        if (!until([b] { return b->onHurtBefore(nullptr) == BulletAttackBefore::Success; }, 600)) return false;
        b->hurt(1e6f, 0);
        return b->isDead;
    }
};

SUITE_TEST(SlimeBoss, HitsFailForTwoSecondsPassUnderAHopAndThenLand, SlimeBossCase) {
    Boss_01* b = spawn<Boss_01>(kSlime, {3, 0});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->onHurtBefore(nullptr), BulletAttackBefore::Fail);
    // Past the invulnerable time, the first answer that is not Fail comes mid-hop.
    ASSERT_TRUE(until([&] { return now() >= b->wudiTime && b->bossAnim.get()->updateMove; }, 400));
    EXPECT_EQ(b->onHurtBefore(nullptr), BulletAttackBefore::Ignore);
    ASSERT_TRUE(until([&] { return !b->bossAnim.get()->updateMove; }, 200));
    EXPECT_EQ(b->onHurtBefore(nullptr), BulletAttackBefore::Success);
    // A hit inside the first two seconds of another slime spends nothing of its health.
    Boss_01* fresh = spawn<Boss_01>(kSlime, {-3, 0});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->onHurtBefore(nullptr), BulletAttackBefore::Fail);
}

SUITE_TEST(SlimeBoss, SplitsFollowTypeScaleAndGeneration, SlimeBossCase) {
    struct Case {
        Boss_Acid_Type type;
        float scale;
        int generation;
        std::vector<Boss_Acid_Type> children;
        float childScale;
    };
    using T = Boss_Acid_Type;
    const std::vector<Case> cases = {
        {T::Parent, 1.5f, 0, {T::Parent, T::Empty}, 1.05f},
        {T::Parent, 0.35f, 0, {T::Parent, T::Empty}, 0.35f},
        {T::Parent, 0.5f, 2, {T::Heart, T::Empty}, 0.35f},
        {T::Empty, 0.5f, 8, {T::Empty, T::Empty}, 0.35f},
        {T::Empty, 0.5f, 9, {}, 0},
        {T::Heart, 0.5f, 3, {}, 0},
    };
    float x = -6;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " scale " + std::to_string(c.scale) + " gen " +
                     std::to_string(c.generation));
        Boss_01* b = child(c.type, c.scale, c.generation, {x, 2});
        x += 2.5f;
        ASSERT_TRUE(b);
        std::set<Boss_01*> before;
        for (Boss_01* s : listed<Boss_01>())
            before.insert(s);
        ASSERT_TRUE(killByHit(b));
        std::vector<Boss_01*> made;
        for (Boss_01* s : listed<Boss_01>())
            if (!before.count(s)) made.push_back(s);
        ASSERT_EQ(made.size(), c.children.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->bossType(), c.children[i]);
            EXPECT_EQ(made[i]->fenLieCount, c.generation + 1);
            EXPECT_NEAR(made[i]->bornScale(), c.childScale, 1e-5f);
            EXPECT_NEAR(plat::Vec2::distance(made[i]->bornPosition(), b->position()), 0, 1e-4f);
        }
        for (Boss_01* s : made)
            s->dead();
    }
}

SUITE_TEST(SlimeBoss, KillingEveryShellByHitsMakes897KillsAndTheHeartEndsItsWave, SlimeBossCase) {
    // The shipped wave brings the slime; only its own rats walk in beside it.
    ASSERT_TRUE(begin(kLibraryMap, false));
    disarmHero();
    auto* waves = dynamic_cast<MonsterCreater*>(gm().monCreater.get());
    ASSERT_TRUE(waves);
    ASSERT_TRUE(until([&] { return !living<Boss_01>().empty(); }, 200));
    EXPECT_EQ(living<Boss_01>().front()->bornScale(), Boss_01::kSpawnScale);
    const int killsBefore = GameManager::killCount;
    int killsAtHeart = 0;
    Boss_01* heart = nullptr;
    // Children made in a frame join the list at the next pass: only the heart means for two frames.
    int heartAlone = 0;
    const int maxFrames = 60 * 60;
    for (int f = 0; f < maxFrames; ++f) {
        std::vector<Boss_01*> alive = living<Boss_01>();
        if (alive.empty()) break;
        bool onlyHeart = true;
        for (Boss_01* s : alive) {
            if (s->bossType() == Boss_Acid_Type::Heart) {
                heart = s;
                continue;
            }
            onlyHeart = false;
            if (s->onHurtBefore(nullptr) == BulletAttackBefore::Success) s->hurt(1e6f, 0);
        }
        // The heart last: its death ends the wave, which clears what is left.
        heartAlone = onlyHeart ? heartAlone + 1 : 0;
        if (heartAlone > 2 && heart && heart->onHurtBefore(nullptr) == BulletAttackBefore::Success) {
            const int waveBefore = waves->curWaveIdx();
            heart->hurt(1e6f, 0);
            killsAtHeart = GameManager::killCount;
            EXPECT_EQ(waves->waveFinishCount, 0);
            EXPECT_EQ(waves->curWaveIdx(), waveBefore);
            frames(1);
            EXPECT_EQ(waves->curWaveIdx(), waveBefore + 1);
            break;
        }
        frames(1);
    }
    ASSERT_TRUE(heart);
    EXPECT_TRUE(heart->isDead);
    // Nothing else died before the heart (the wave's end then clears its rats).
    EXPECT_EQ(killsAtHeart - killsBefore, 897);
}

SUITE_TEST(SlimeBoss, TheBarShowsFromTheFirstSlimeAndFollowsOnlyTheHeart, SlimeBossCase) {
    Boss_01* first = spawn<Boss_01>(kSlime, {2, 1});
    ASSERT_TRUE(first);
    EXPECT_EQ(barEvents(), std::vector<std::string>{"show:1"});
    events.clear();
    Boss_01* parent = child(Boss_Acid_Type::Parent, 1, 1, {-2, 1});
    Boss_01* heart = child(Boss_Acid_Type::Heart, 1, 3, {0, 3});
    ASSERT_TRUE(parent && heart);
    run(2.5f);
    EXPECT_TRUE(barEvents().empty());
    ASSERT_TRUE(until([&] { return parent->onHurtBefore(nullptr) == BulletAttackBefore::Success; }));
    parent->hurt(1, 0);
    EXPECT_TRUE(barEvents().empty());
    ASSERT_TRUE(until([&] { return heart->onHurtBefore(nullptr) == BulletAttackBefore::Success; }));
    const float hp = heart->curHp();
    heart->hurt(hp / 2, 0);
    ASSERT_EQ(barEvents().size(), 1u);
    EXPECT_EQ(barEvents()[0], "hp:0.50");
    heart->hurt(1e6f, 0);
    // The death hides the bar; the hit's own update follows it.
    EXPECT_EQ(barEvents(), (std::vector<std::string>{"hp:0.50", "show:0", "hp:0.00"}));
    // A second death is no second end.
    heart->dead();
    const std::vector<std::string> after = barEvents();
    EXPECT_EQ(std::count(after.begin(), after.end(), "show:0"), 1);
}

SUITE_TEST(SlimeBoss, APauseJustBeforeTheSettleStepHoldsTheCycle, SlimeBossCase) {
    Boss_01* b = spawn<Boss_01>(kSlime, {2, 0});
    ASSERT_TRUE(b);
    Boss_Acid_Anim* rig = b->bossAnim.get();
    ASSERT_TRUE(rig);
    // The landing runs; the settle step is next.
    ASSERT_TRUE(until([&] { return rig->state == 4; }, 300));
    GameManager::pause(PauseFlag::zan_ting);
    ASSERT_TRUE(until([&] { return rig->autoNext; }, 120));
    frames(30);
    EXPECT_EQ(rig->state, 4);
    EXPECT_TRUE(rig->autoNext);
    GameManager::resume(PauseFlag::zan_ting);
    frames(1);
    EXPECT_FALSE(rig->autoNext);
    EXPECT_EQ(rig->state, 0);
}

SUITE_TEST(SlimeBoss, TheNextPointIsTheHeroOrTheScreenWithinOneSpeedAndJittered, SlimeBossCase) {
    Boss_01* b = spawn<Boss_01>(kSlime, {0, 0});
    ASSERT_TRUE(b);
    b->setPosition({0, 0});
    const float speed = b->moveSpeed.value();
    ASSERT_GT(speed, 0.5f);
    struct Case {
        int draw;
        plat::Vec2 hero;
        std::vector<float> values; // screen x, screen y (when drawn), jitter angle
        bool toHero;
    };
    const plat::Rect screen = GameMap::screenRect;
    const std::vector<Case> cases = {
        {60, {0.4f, 0.3f}, {0.25f}, true},
        {1, {speed * 3, 0}, {0.0f}, true},
        {61, {0.4f, 0.3f}, {0.5f, 0.5f, 0.75f}, false},
        {100, {0.4f, 0.3f}, {0.0f, 1.0f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.draw));
        heroAt(c.hero);
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(c.values, std::vector<int>{c.draw}));
        const plat::Vec2 p = b->nextPoint();
        plat::Vec2 want = c.toHero ? c.hero
                                   : plat::Vec2{screen.x + 1 + (screen.w - 3) * c.values[0],
                                                screen.y + 1 + (screen.h - 3) * c.values[1]};
        if (want.magnitude() >= speed) want = want.normalized() * speed;
        const float a = c.values.back() * 2 * plat::PI;
        want += plat::Vec2{std::cos(a), std::sin(a)} * Boss_01::kJitter;
        EXPECT_NEAR(p.x, want.x, 1e-4f);
        EXPECT_NEAR(p.y, want.y, 1e-4f);
        EXPECT_LE(p.magnitude(), speed + Boss_01::kJitter + 1e-4f);
    }
}

SUITE_TEST(SlimeBoss, SlimesAreDestroyedNeverPooledAndLeaveNoTween, SlimeBossCase) {
    Boss_01* b = spawn<Boss_01>(kSlime, {2, 0});
    ASSERT_TRUE(b);
    b->fenLieCount = 9;
    // Mid-cycle: tweens run on the rig's transforms.
    ASSERT_TRUE(until([&] { return b->bossAnim.get()->state == 4; }, 300));
    std::vector<const void*> parts;
    for (const char* name : {"body", "heart", "bodyView", "touchGroundView"})
        if (plat::SceneObject* o = b->view()->findDescendant(name)) parts.push_back(&o->transform());
    ASSERT_EQ(parts.size(), 4u);
    bool tweening = false;
    for (const void* p : parts)
        tweening = tweening || plat::tw::TweenManager::main().isTweening(p);
    EXPECT_TRUE(tweening);
    ASSERT_TRUE(killByHit(b));
    for (const void* p : parts)
        EXPECT_FALSE(plat::tw::TweenManager::main().isTweening(p));
    frames(2);
    EXPECT_TRUE(listed<Boss_01>().empty());
    EXPECT_EQ(b->view(), nullptr);
    EXPECT_TRUE(b->isDead);
    // Nothing went back to the pool: the next slime is a new object.
    Boss_01* next = spawn<Boss_01>(kSlime, {2, 0});
    ASSERT_TRUE(next);
    EXPECT_NE(next, b);
}

// A homing bullet and an area on a slime that a hit kills: the bullet flies on straight and the
// area stops hitting it, while the destroyed slime's object waits for the tear-down.
SUITE_TEST(SlimeBoss, ADestroyedSlimeStaysDeadForTheBulletsThatHoldIt, SlimeBossCase) {
    Hero* h = hero();
    ASSERT_TRUE(h);
    heroAt({0, 0});
    EntityWeapon* area = h->addWeapon("1127");
    EntityWeapon* homing = h->addWeapon("1104");
    ASSERT_TRUE(area && homing);
    homing->isShotEnable = false;
    Boss_01* b = spawn<Boss_01>(kSlime, {0.6f, 0});
    ASSERT_TRUE(b);
    b->fenLieCount = 9;
    ASSERT_TRUE(until([b] { return b->onHurtBefore(nullptr) == BulletAttackBefore::Success; }, 600));
    auto* bullet = dynamic_cast<EntityBullet*>(gm().createBullet(
        "1104", homing, homing->bulletTemplateData.get(), h, BulletDataResetMode::FromTemplate));
    ASSERT_TRUE(bullet);
    bullet->setBornPosition({-4, 3});
    bullet->setTarget(b);
    frames(1);
    ASSERT_TRUE(killByHit(b));
    const int kills = GameManager::killCount;
    frames(3);
    EXPECT_TRUE(listed<Boss_01>().empty());
    // The bullet holds the dead slime and flies on along its last direction.
    ASSERT_FALSE(bullet->isDead);
    const plat::Vec2 p0 = bullet->position();
    frames(1);
    const plat::Vec2 p1 = bullet->position();
    frames(1);
    const plat::Vec2 p2 = bullet->position();
    EXPECT_NEAR((p1 - p0).x, (p2 - p1).x, 1e-4f);
    EXPECT_NEAR((p1 - p0).y, (p2 - p1).y, 1e-4f);
    run(1.5f);
    EXPECT_EQ(GameManager::killCount, kills);
    EXPECT_TRUE(b->isDead);
}

} // namespace
