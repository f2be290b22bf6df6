// The monster's contact attack and its hits: the reach with scaled colliders, the first hit after
// loading, the shared hit-sound throttle, the path monster that takes no damage and the skill
// pick-up that bullets pass and the hero's touch takes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "combat/Movers.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "progression/mgrSound.h"

namespace {

// Put monsters at measured distances from the hero or in a bullet's way and watch the result
// through the hero's onHurt callback, a replaced sound loader and the monsters' own state. The
// contact tests call begin(), then countHits(), which needs the hero to exist, and then step with
// openFrames() so that invincibility never hides a hit. The hits gather in one shared vector,
// which a test with several cases clears between them.
class MonsterContact : public nwtest::MonsterTest {
  protected:
    // Hits the hero takes (absorbed, so its health and invincibility stay out of the count).
    void countHits() {
        Hero* h = bf().hero();
        h->onHurt = [this](float v) {
            hits.push_back(v);
            return true;
        };
    }
    // Frames with the hero's invincibility cleared before each.
    void openFrames(int n) {
        for (int i = 0; i < n; ++i) {
            bf().hero()->setLeftInvincibleTime(0);
            bf().frames(1);
        }
    }
    // The hero's collider radius in world units. fabs keeps it positive when the view's x scale is
    // negative.
    float heroReach() {
        Hero* h = bf().hero();
        return h->colliderRadius() * std::fabs(h->view()->transform().localScale().x);
    }
    std::vector<float> hits;
};

TEST_F(MonsterContact, TheReachIsBothScaledRadiiPlusAGap) {
    struct Case {
        const char* name;
        float scale;
        float offset; // past the reach
        bool hit;
    };
    const Case cases[] = {
        {"just inside", 1, -0.01f, true},
        {"just outside", 1, 0.01f, false},
        {"scaled, just inside", 2, -0.01f, true},
        {"scaled, just outside", 2, 0.01f, false},
    };
    begin();
    countHits();
    const plat::Vec2 hero = bf().hero()->position();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hits.clear();
        // Spawned 9 units away and given no pattern, so it neither touches the hero nor walks up
        // to it while it loads.
        IBattleMonster* raw = bf().spawnMonster(nwtest::kWalker, {hero.x + 9, hero.y});
        auto* m = dynamic_cast<Monster*>(&raw->entity());
        ASSERT_TRUE(m);
        m->setMoveType(MonsterMoveType::None);
        m->setBornScale(c.scale);
        ASSERT_TRUE(bf().framesUntil([m] { return m->bLoaded; }));
        // The walker's radius of 0.3 grows with the born scale, so scale 2 adds 0.6. The hero's
        // part and the gap do not depend on the case.
        const float reach = 0.3f * c.scale + heroReach() + Monster::kContactGap;
        m->setPosition({hero.x + reach + c.offset, hero.y});
        // With the body out of the simulation, physics cannot push the monster off a distance that
        // is only 0.01 from the limit.
        m->rigidBody->setSimulated(false);
        // Makes the attack due at once, so the single frame that follows decides between hit and
        // miss.
        m->leftShotTime = 0;
        openFrames(1);
        EXPECT_EQ(hits.size(), c.hit ? 1u : 0u);
        // The tolerance is a tenth of the offset, so a monster standing on the wrong side of the
        // limit would show up here.
        EXPECT_NEAR(m->distanceToHero, reach + c.offset, 1e-3f);
        m->remove(0);
        bf().frames(2);
    }
}

TEST_F(MonsterContact, TheFirstHitComesInTheFirstFrameAfterLoadingThenEveryInterval) {
    begin();
    countHits();
    const plat::Vec2 hero = bf().hero()->position();
    IBattleMonster* raw = bf().spawnMonster(nwtest::kWalker, {hero.x + 0.6f, hero.y});
    auto* m = dynamic_cast<Monster*>(&raw->entity());
    ASSERT_TRUE(m);
    m->setMoveType(MonsterMoveType::None);
    // The monster may already be loaded when spawnMonster returns. Then no frame is spent on
    // waiting, as that frame could bring the first hit before openFrames() counts it.
    if (!m->bLoaded) ASSERT_TRUE(bf().framesUntil([m] { return m->bLoaded; }));
    openFrames(1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0], 4);
    // After the frame of the first hit, 55 more bring nothing and the next 6 bring the second, so
    // the interval ends between the 56th and the 61st frame.
    openFrames(55);
    EXPECT_EQ(hits.size(), 1u);
    openFrames(6);
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(MonsterContact, TwoMonstersHitWithinATenthOfASecondPlayOneHitSound) {
    begin();
    // Each play asks the loader for the clip, which never arrives.
    int plays = 0;
    // The loader is static and outlives the test, so it is kept here and put back at the end.
    const mgrSound::ClipLoader loader = mgrSound::clipLoader;
    // A cached clip would be played without asking the loader, and the count would miss it.
    mgrSound::clipCache.erase(Monster::kHitSound);
    mgrSound::clipLoader = [&plays](const std::string& key, mgrSound::ClipCallback) {
        if (key.find(Monster::kHitSound) != std::string::npos) ++plays;
    };
    Monster* a = spawn(nwtest::kWalker, {3, 3});
    Monster* b = spawn(nwtest::kWalker, {-3, 3});
    ASSERT_TRUE(a && b);
    a->hurt(1, 0);
    bf().frames(3);
    // Three frames after the first hit the sound is still held back; four frames later it may play
    // again. The throttle is shared, as a different monster was hit first.
    b->hurt(1, 0);
    EXPECT_EQ(plays, 1);
    bf().frames(4);
    b->hurt(1, 0);
    EXPECT_EQ(plays, 2);
    // Two hits of 1 leave 8 of 10: the throttle silences the sound, not the damage.
    EXPECT_FLOAT_EQ(b->curHp(), 8);
    mgrSound::clipLoader = loader;
}

TEST_F(MonsterContact, ThePathMonsterShowsHitsButKeepsItsHitPoints) {
    begin();
    Monster* m = spawn(nwtest::kPathWalker, {3, 3}, MonsterMoveType::Follow);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->moveType(), MonsterMoveType::Path);
    auto* path = dynamic_cast<MovePath*>(m->mover.get());
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->aiPath.get());
    // 50 is far above its 10 hit points, so a monster that took damage would die here. The return
    // value is the damage dealt.
    EXPECT_EQ(m->hurt(50, 0), 0);
    EXPECT_FLOAT_EQ(m->curHp(), 10);
    EXPECT_EQ(m->leftHurtTime, 0);
    EXPECT_FALSE(m->isDead);
}

TEST_F(MonsterContact, ABulletPassesTheSkillPickupAndTheHerosTouchTakesItWithItsSkill) {
    begin();
    nwtest::ProbeRole* turret = role({-4, 3});
    EntityWeapon* w = turret->addWeapon("8201");
    ASSERT_TRUE(w);
    // The weapon must not fire by itself: the one bullet under test is made by hand below.
    w->isShotEnable = false;
    Monster* pickup = spawn(nwtest::kPickup, {-1, 3}, MonsterMoveType::Follow);
    ASSERT_TRUE(pickup);
    EXPECT_EQ(pickup->moveType(), MonsterMoveType::Origin);
    EXPECT_FALSE(pickup->isShotEnable);
    // Starts 1.5 units left of the pick-up at the same height and flies right, straight through
    // it.
    auto* b = bulletOf(w, {-2.5f, 3});
    ASSERT_TRUE(b);
    b->resetDirection({1, 0});
    const int lives = b->curLifeCount;
    bf().frames(30);
    EXPECT_FALSE(pickup->isDead);
    EXPECT_FLOAT_EQ(pickup->curHp(), 10);
    // The bullet may have ended by itself within the 30 frames and given up its id; its life count
    // is compared only while it still has one.
    if (b->objectId != -1) EXPECT_EQ(b->curLifeCount, lives);

    Hero* h = bf().hero();
    ASSERT_FALSE(h->containsSkill(nwtest::kDropSkill));
    const int kills = GameManager::killCount;
    // Placed right on the hero, the pick-up has to be taken by the running battle; onHeroTouch()
    // is not called by hand until the corpse is checked.
    pickup->setPosition(h->position());
    ASSERT_TRUE(bf().framesUntil([pickup] { return pickup->isDead; }, 30));
    EXPECT_TRUE(h->containsSkill(nwtest::kDropSkill));
    EXPECT_EQ(GameManager::killCount - kills, 1);
    // A second touch of the corpse gives nothing more.
    const size_t skills = h->skillList.size();
    dynamic_cast<MonsterSkill*>(pickup)->onHeroTouch();
    EXPECT_EQ(h->skillList.size(), skills);
}

} // namespace
