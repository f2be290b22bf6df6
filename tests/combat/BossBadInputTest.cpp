// Bosses from broken content on the battle fixture: a slime template without its shadow collider,
// a hands boss without its right hand, a circling boss without its weapon row, and a boss whose
// template never arrives. Each is logged once and the battle runs on.
#include <gtest/gtest.h>

#include "SuiteTest.h"
#include "battle/BattleTest.h"
#include "battle/Hero.h"
#include "combat/Boss_01.h"
#include "combat/Boss_02.h"
#include "combat/Boss_03.h"
#include "combat/EntityBullet.h"

using namespace nwtest;

namespace {

constexpr const char* kSlimeNoShadow = "7301";
constexpr const char* kCirclerNoWeapon = "7302";
constexpr const char* kHandsNoRight = "7303";
constexpr const char* kNoTemplate = "7304";

// Starts the battle before each test and gives the hero a very long invincible time, so that the
// bosses' hits do not end a run that lasts for seconds.
class BossBadInput : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        start();
        if (Hero* h = bf().hero()) h->setLeftInvincibleTime(1e6f);
    }
    // The template arrives some frames after the spawn, so this waits up to 120 frames for
    // bLoaded. A wrong type gives null, which callers must check; a boss that is late fails the
    // test but is still returned.
    template <class T> T* spawn(const std::string& id, plat::Vec2 at) {
        IBattleMonster* m = bf().spawnMonster(id, at);
        auto* t = m ? dynamic_cast<T*>(&m->entity()) : nullptr;
        EXPECT_NE(t, nullptr) << id;
        if (t) EXPECT_TRUE(bf().framesUntil([t] { return t->bLoaded; }, 120)) << id;
        return t;
    }
    // Counts log lines, not occurrences, by substring: a shorter text matches more lines.
    size_t mentions(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }
    // At 60 frames a second; the added half rounds to the nearest frame, as the cast alone would
    // cut 19.8 down to 19.
    void run(float seconds) { bf().frames(static_cast<int>(seconds * 60 + 0.5f)); }
};

SUITE_TEST(SlimeBoss, ATemplateWithoutTheShadowColliderIsLoggedOnceAndTheSlimeHops, BossBadInput) {
    Boss_01* a = spawn<Boss_01>(kSlimeNoShadow, {2, 1});
    // A second slime from the same template shows that the line is logged once for both, not once
    // for each boss.
    Boss_01* b = spawn<Boss_01>(kSlimeNoShadow, {-2, 1});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(mentions("[Boss_7301] has no [shadow collider]"), 1u);
    const plat::Vec2 from = a->position();
    run(3);
    EXPECT_FALSE(a->isDead);
    EXPECT_GT(plat::Vec2::distance(a->position(), from), 0.05f);
    // The shorter text would also count a line about some other missing part.
    EXPECT_EQ(mentions("[Boss_7301] has no"), 1u);
}

SUITE_TEST(HandsBoss, ATemplateWithoutTheRightHandIsLoggedOnceAndTheLeftHandSlams, BossBadInput) {
    Boss_03* boss = spawn<Boss_03>(kHandsNoRight, {0, 0});
    ASSERT_TRUE(boss);
    Boss_03_Anim* rig = boss->bossAnim.get();
    ASSERT_TRUE(rig && rig->left_hand.get());
    EXPECT_EQ(rig->right_hand.get(), nullptr);
    Hero* h = bf().hero();
    // First the hero stands on the side of the missing hand, then on the other, where the left
    // hand must start within 10 frames.
    h->setPosition({2, 6});
    run(2);
    EXPECT_EQ(mentions("[Boss_7303] has no [right_hand]"), 1u);
    h->setPosition({-2, 6});
    EXPECT_TRUE(bf().framesUntil([rig] { return rig->left_hand.get()->isMoving; }, 10));
    run(3);
    EXPECT_EQ(mentions("[Boss_7303] has no [right_hand]"), 1u);
    EXPECT_FALSE(boss->isDead);
}

SUITE_TEST(CirclingBoss, WithoutItsWeaponRowItCirclesWithoutFiring, BossBadInput) {
    Boss_02* b = spawn<Boss_02>(kCirclerNoWeapon, {5, 5});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->weapon, nullptr);
    EXPECT_EQ(mentions("no weapon row [b_102]"), 1u);
    int stops = 0, last = b->moveState;
    // Steps one frame at a time so that no change of moveState from 0 to 1 is missed between two
    // looks.
    for (int f = 0; f < 60 * 12; ++f) {
        bf().frames(1);
        if (last == 0 && b->moveState == 1) ++stops;
        last = b->moveState;
    }
    EXPECT_GE(stops, 2);
    for (EntityBase* e : gm().bulletList.getList())
        EXPECT_NE(dynamic_cast<EntityBullet*>(e)->attacker, static_cast<EntityRole*>(b));
}

SUITE_TEST(SlimeBoss, ABossWhoseTemplateNeverArrivesLeavesWithOneLine, BossBadInput) {
    // Taken before the spawn: the count has to come back to this once the monster is removed.
    const int live = GameManager::totalMonsterCount;
    IBattleMonster* m = bf().spawnMonster(kNoTemplate, {1, 1});
    ASSERT_TRUE(m);
    // Watches the count and leaves m alone, since the monster may be gone by then.
    EXPECT_TRUE(bf().framesUntil([&] { return GameManager::totalMonsterCount == live; }, 120));
    EXPECT_EQ(mentions("Boss_7304_missing.prefab] did not load, the monster is removed"), 1u);
    // Another second shows that the removal is not counted twice.
    run(1);
    EXPECT_EQ(GameManager::totalMonsterCount, live);
}

} // namespace
