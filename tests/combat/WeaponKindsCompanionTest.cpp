// The companion weapon kinds on the hero in a running battle: pigeons and their rings, flying
// swords, the blade's lunge cycle, the saw ring and the fire dragons.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CombatHarness.h"
#include "WeaponKindCompanionRows.h"
#include "battle/Hero.h"
#include "combat/BulletProjectiles.h"
#include "combat/WeaponCompanions.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// Ids 9301 to 9306 stand for one weapon of each companion class id. 9307 is a saw ring weapon
// whose bullet template is of another kind.
constexpr const char* kGeZi = "9301";
constexpr const char* kGeZiSuper = "9302";
constexpr const char* kFeiJian = "9303";
constexpr const char* kHuoLong = "9304";
constexpr const char* kDianJu = "9305";
constexpr const char* kDaoGuang = "9306";
constexpr const char* kDianJuWrongRing = "9307";

// Fixture of the companion cases. The hero is null until begin() has run, so each test calls that
// first and then takes its weapons from add() or straight from the hero.
class CompanionKinds : public CombatTest {
  protected:
    Hero* hero = nullptr;

    // The battle with the hero's own weapons silent.
    void begin() {
        CombatTest::begin();
        // A fatal assertion inside the base begin() only returns from that function, so the
        // failure has to be asked for here before the hero is used.
        if (HasFatalFailure()) return;
        hero = bf().hero();
        ASSERT_TRUE(hero);
        for (EntityWeapon* w : hero->weaponList)
            if (w) w->isShotEnable = false;
    }

    // A weapon of `id` on the hero whose clock never comes round: shots are the test's.
    template <class Kind> Kind* add(const std::string& id) {
        // A weapon of another class gives null, which the caller must check. A weapon that does
        // not load within 120 frames is reported as a failure but still returned.
        EntityWeapon* w = hero->addWeapon(id);
        auto* k = dynamic_cast<Kind*>(w);
        EXPECT_TRUE(k) << id;
        if (!k) return nullptr;
        k->leftShotTime = 1e6f;
        EXPECT_TRUE(bf().framesUntil([k] { return k->bLoaded; }, 120)) << id;
        return k;
    }

    // Counts by shooter, so bullets of other weapons in the battle don't disturb the numbers.
    size_t bulletsOf(const EntityShooter* w) {
        size_t n = 0;
        for (EntityBullet* b : bullets())
            if (b->shooter == w) ++n;
        return n;
    }
};

bool finite(plat::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

SUITE_TEST(WeaponKinds, EveryCompanionClassIdMakesItsKind, CompanionKinds) {
    begin();
    struct Row {
        int classId;
        const char* weaponId;
        std::function<bool(EntityWeapon*)> isKind;
    };
    // The rows must stand in the order of companionWeaponClassIds(), because the ids gathered from
    // them are compared with that list as a whole. An id added there without a row here fails the
    // test. The exact typeid is compared since a dynamic_cast would also accept a derived class.
    const std::vector<Row> rows{
        {WeaponClassId::GeZi, kGeZi, [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponGeZi); }},
        {WeaponClassId::GeZiSuper, kGeZiSuper,
         [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponGeZiSuper); }},
        {WeaponClassId::FeiJian, kFeiJian,
         [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponFeiJian); }},
        {WeaponClassId::HuoLong, kHuoLong,
         [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponHuoLong); }},
        {WeaponClassId::DianJu, kDianJu, [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponDianJu); }},
        {WeaponClassId::DaoGuang, kDaoGuang,
         [](EntityWeapon* w) { return typeid(*w) == typeid(WeaponDaoGuang); }},
    };
    std::vector<int> covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.weaponId);
        EntityWeapon* w = hero->addWeapon(r.weaponId);
        ASSERT_TRUE(w);
        EXPECT_TRUE(r.isKind(w));
        EXPECT_EQ(w->weaponDb->classId, r.classId);
        covered.push_back(r.classId);
    }
    EXPECT_EQ(covered, companionWeaponClassIds());
}

SUITE_TEST(WeaponKinds, APigeonVolleyHasTimeValueTimesCountPigeonsRoundedToEven, CompanionKinds) {
    begin();
    struct Case {
        float timeValue;
        int count;
        size_t pigeons;
    };
    // Halves go to the even neighbour: 1.5 * 3 = 4.5 gives 4, where rounding up would give 5, and
    // 1.5 * 5 = 7.5 gives 8. A count of 0 queues nothing.
    const Case cases[] = {{1.0f, 3, 3}, {1.5f, 3, 4}, {1.5f, 5, 8}, {1.0f, 0, 0}};
    auto* w = add<WeaponGeZi>(kGeZi);
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        hero->timeValue = c.timeValue;
        w->shooterData->bulletCount = c.count;
        w->shot();
        EXPECT_EQ(w->bulletList.size(), c.pigeons);
        // A shot only fills the queue. Every entry belongs to ring 0, and the entries are due 0.05
        // s apart, so the last of eight leaves after 0.35 s, within the half second run below.
        for (size_t i = 0; i < w->bulletList.size(); ++i) {
            EXPECT_EQ(w->bulletList[i]->idx, 0);
            EXPECT_FLOAT_EQ(w->bulletList[i]->leftTime, 0.05f * static_cast<float>(i));
        }
        // Released over the next frames, the queue empties.
        bf().frames(30);
        EXPECT_TRUE(w->bulletList.empty());
    }
}

SUITE_TEST(WeaponKinds, PigeonsLeaveTheBirdForTheRingsPlaceAheadAndTheRingDimsWhenIdle, CompanionKinds) {
    begin();
    // Values other than 1 make the two bonuses visible: the range doubles the ring's scale and the
    // speed bonus turns it at 30 * 1.5 = 45 degrees per second.
    hero->rangeValue_ = 2;
    hero->bulletSpeedValue = 1.5f;
    auto* w = add<WeaponGeZi>(kGeZi);
    ASSERT_TRUE(w);
    plat::SceneObject* bird = w->geZi.get();
    plat::SceneObject* ring = w->circle.get();
    ASSERT_TRUE(bird && ring);
    // The bird flies in world space, away from the weapon's view.
    EXPECT_EQ(bird->parent(), nullptr);
    const plat::Vec3 scale0 = w->circleOriginScale;
    w->shot();
    EXPECT_FLOAT_EQ(w->atkRadius, 1.4f);
    EXPECT_FLOAT_EQ(ring->transform().localScale().x, scale0.x * 2);
    EXPECT_FLOAT_EQ(w->curRotSpeed, 30 * 1.5f * static_cast<float>(w->rotDir));
    ASSERT_TRUE(w->circleRender);
    EXPECT_FLOAT_EQ(w->circleRender->color.a, 0.7f);
    // The first pigeon leaves this frame from the bird, aimed at the ring's place 0.1 s ahead.
    const float deg = w->deg;
    // The angle and both places are taken before the frame runs, because that frame moves the bird
    // and the ring while the first pigeon's aim is worked out.
    const plat::Vec2 birdAt = bird->transform().position().xy();
    const plat::Vec2 weaponAt = w->position();
    bf().frames(1);
    std::vector<EntityBullet*> out;
    for (EntityBullet* b : bullets())
        if (b->shooter == w) out.push_back(b);
    // Just one pigeon is out after one frame, since the second is due only 0.05 s, or three
    // frames, into the volley.
    ASSERT_EQ(out.size(), 1u);
    EntityBullet* p = out.front();
    EXPECT_NEAR((p->bornPosition() - birdAt).magnitude(), 0.0f, 0.2f);
    ASSERT_TRUE(p->targetPos.enable);
    // In 0.1 s the ring turns 4.5 degrees. Its place is up turned by that future angle, 2 units
    // from the weapon, with a tenth of the hero's facing added.
    const plat::Vec2 ahead = weaponAt + EntityShooter::rotate({0, 1}, deg + w->curRotSpeed * 0.1f) * 2.0f +
                             hero->lookFacing * 0.1f;
    // The aim may fall anywhere within the attack radius of 1.4 around that place, so only the
    // distance is bounded, with 0.15 to spare.
    EXPECT_LE((p->targetPos.value - ahead).magnitude(), 1.4f + 0.15f);
    // Half a second later the volley is out and the ring has gone from its shooting alpha of 0.7
    // down to 0.1.
    bf().frames(30);
    EXPECT_FLOAT_EQ(w->circleRender->color.a, 0.1f);
    // The bird roams, never far from the weapon.
    for (int i = 0; i < 300; ++i) {
        bf().frames(1);
        ASSERT_LE((bird->transform().position().xy() - w->position()).magnitude(), 1.5f + 0.2f) << i;
    }
}

SUITE_TEST(WeaponKinds, SuccessivePigeonWeaponsTurnOppositeAndTheEvolvedRingsStartOpposite, CompanionKinds) {
    begin();
    // Adding the same id three times makes three separate weapons, and the turning direction
    // alternates from one to the next.
    auto* first = add<WeaponGeZi>(kGeZi);
    auto* second = add<WeaponGeZi>(kGeZi);
    auto* third = add<WeaponGeZi>(kGeZi);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->rotDir, 1);
    EXPECT_EQ(second->rotDir, -1);
    EXPECT_EQ(third->rotDir, 1);
    EXPECT_GE(first->deg, 1.0f);
    EXPECT_LE(first->deg, 361.0f);

    auto* evolved = add<WeaponGeZiSuper>(kGeZiSuper);
    ASSERT_TRUE(evolved);
    EXPECT_EQ(evolved->rotDir, 1);
    EXPECT_FLOAT_EQ(evolved->deg, 0.0f);
    EXPECT_FLOAT_EQ(evolved->deg2, 180.0f);
    evolved->shot();
    EXPECT_GT(evolved->curRotSpeed, 0.0f);
    EXPECT_FLOAT_EQ(evolved->curRotSpeed2, -evolved->curRotSpeed);
    // Two volleys of one size, one per ring.
    size_t ring0 = 0, ring1 = 0;
    // The idx of a queued pigeon tells which ring it is meant for.
    for (auto& e : evolved->bulletList)
        (e->idx == 0 ? ring0 : ring1) += 1;
    EXPECT_EQ(ring0, 3u);
    EXPECT_EQ(ring1, 3u);
    ASSERT_TRUE(evolved->circle && evolved->circle2);
    EXPECT_EQ(evolved->circle2->transform().localScale(), evolved->circle->transform().localScale());
    // Ids are gathered on every frame because a pigeon may be gone before the last one leaves; the
    // set counts each of them once.
    std::set<int> released;
    for (int i = 0; i < 60; ++i) {
        bf().frames(1);
        for (EntityBullet* p : bullets())
            if (p->shooter == evolved) released.insert(p->objectId);
    }
    EXPECT_EQ(released.size(), 6u);
    EXPECT_TRUE(evolved->bulletList.empty());
    // Sixty frames are one second at 30 degrees per second: the first ring goes from 0 to 30, the
    // second back from 180 to 150.
    EXPECT_NEAR(evolved->deg, 30.0f, 1.0f);
    EXPECT_NEAR(evolved->deg2, 150.0f, 1.0f);
    // Turning opposite from 0 and 180, the rings mirror each other across the weapon's horizontal.
    const plat::Vec2 a = evolved->circle->transform().localPosition().xy();
    const plat::Vec2 b = evolved->circle2->transform().localPosition().xy();
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, -b.y, 1e-3f);
    // After each evolved pigeon the next one curves out to the left.
    EXPECT_FALSE(BulletGeZi::bRight);
}

SUITE_TEST(WeaponKinds, SwordsOrbitAndStrikeTheNearestMonsterWithinFive, CompanionKinds) {
    begin();
    auto* w = add<WeaponFeiJian>(kFeiJian);
    ASSERT_TRUE(w);
    bf().frames(5);
    ASSERT_EQ(w->bullets.size(), 3u);
    // Despite its name deltaDeg is in radians: a full turn shared among three swords.
    EXPECT_FLOAT_EQ(w->deltaDeg, 2.0f * plat::PI / 3.0f);
    for (auto& s : w->bullets) {
        EXPECT_NEAR((s->rotatePos - w->position()).magnitude(), 1.5f, 1e-3f);
        ASSERT_TRUE(s->transform);
        EXPECT_TRUE(s->transform->activeInHierarchy());
    }
    ASSERT_TRUE(w->template_);
    EXPECT_FALSE(w->template_->activeSelf());

    // Nothing within 5 units: the shot does nothing.
    EntityRole* far = monster(kImmuneTarget, hero->position() + plat::Vec2{5.6f, 0});
    ASSERT_TRUE(far);
    w->shot();
    for (auto& s : w->bullets)
        EXPECT_EQ(s->state, FeiJianItem::Orbit);

    EntityRole* near = monster(kImmuneTarget, hero->position() + plat::Vec2{3, 0});
    ASSERT_TRUE(near);
    // The place is copied now because the monster is moved later, while the swords must keep to
    // the point they were first sent to.
    const plat::Vec2 target = near->position();
    w->shot();
    for (auto& s : w->bullets) {
        // A waiting sword already counts as flying, which is what makes a later shot leave it
        // alone.
        EXPECT_EQ(s->state, FeiJianItem::Waiting);
        EXPECT_EQ(s->targetPos, target);
        EXPECT_TRUE(s->isFlying());
    }
    // The swords leave one after another: the third still has 0.2 s to wait, while the first sets
    // off within five frames.
    EXPECT_FLOAT_EQ(w->bullets[2]->time, 0.2f);
    ASSERT_TRUE(bf().framesUntil([w] { return w->bullets[0]->state == FeiJianItem::FlyOut; }, 5));
    // Swords out ignore a new target.
    near->setPosition(hero->position() + plat::Vec2{0, 3});
    w->shot();
    for (auto& s : w->bullets)
        EXPECT_EQ(s->targetPos, target);
    // Each sword strikes at the target and comes back to its orbit.
    ASSERT_TRUE(bf().framesUntil([w] { return w->bullets[0]->state == FeiJianItem::FlyBack; }, 120));
    // The place is checked in the very frame the state turns to FlyBack, before the sword has
    // travelled away from the target.
    EXPECT_NEAR((w->bullets[0]->transform->transform().position().xy() - target).magnitude(), 0.0f, 0.05f);
    EXPECT_GE(bulletsOf(w), 1u);
    // Every sword has to be back, not just the first, since they started at different times. In
    // orbit the sword's own rotation is 0 again.
    ASSERT_TRUE(bf().framesUntil(
        [w] {
            for (auto& s : w->bullets)
                if (s->isFlying()) return false;
            return true;
        },
        240));
    EXPECT_FLOAT_EQ(w->bullets[0]->transform->transform().localEulerZ(), 0.0f);
}

// A count of 0 is one of the non-finite sites, with the others.
SUITE_TEST(WeaponKinds, LoweringTheSwordCountRemovesNoSword, CompanionKinds) {
    begin();
    auto* w = add<WeaponFeiJian>(kFeiJian);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->shooterData->bulletCount, 3);
    bf().frames(2);
    // The spacing follows the new count at once, a full turn for one sword, while the three
    // existing swords stay and must keep usable positions.
    w->shooterData->bulletCount = 1;
    bf().frames(10);
    EXPECT_EQ(w->bullets.size(), 3u);
    EXPECT_EQ(w->curBulletCount, 1);
    EXPECT_FLOAT_EQ(w->deltaDeg, 360.0f * plat::Deg2Rad);
    for (auto& s : w->bullets)
        EXPECT_TRUE(finite(s->transform->transform().position().xy()));
}

SUITE_TEST(WeaponKinds, ABladeShotWhileLungingOrWaitingIsLost, CompanionKinds) {
    begin();
    auto* w = add<WeaponDaoGuang>(kDaoGuang);
    ASSERT_TRUE(w);
    // The facing fixes both places checked below: the blade rests 0.8 behind the hero, at x - 0.8,
    // and lunges 0.5 forward from where it rests.
    hero->lookFacing = {1, 0};
    // Following: it settles behind the hero.
    bf().frames(90);
    EXPECT_NEAR((w->position() - (hero->position() - plat::Vec2{0.8f, 0})).magnitude(), 0.0f, 0.05f);
    const plat::Vec2 from = w->position();
    w->shot();
    EXPECT_EQ(w->curState, WeaponDaoGuang::Lunging);
    EXPECT_EQ(w->shotDir, (plat::Vec2{1, 0}));
    EXPECT_NEAR((w->destPos - (from + plat::Vec2{0.5f, 0})).magnitude(), 0.0f, 1e-4f);
    bf().frames(5);
    w->shot(); // lost: still lunging
    EXPECT_EQ(w->curState, WeaponDaoGuang::Lunging);
    // A lunge takes 0.25 s, or 15 frames. Five have passed, so about ten remain and 20 is ample.
    ASSERT_TRUE(bf().framesUntil([w] { return w->curState == WeaponDaoGuang::Waiting; }, 20));
    EXPECT_FALSE(w->view()->activeSelf());
    // One bullet for two calls of shot(): the call made during the lunge was dropped, not kept for
    // later.
    EXPECT_EQ(bulletsOf(w), 1u);
    // The full half second of waiting, 30 frames, still lies ahead here, which is why 40 frames
    // are allowed for the return.
    EXPECT_NEAR(w->totalTime, 0.5f, 1e-4f);
    w->shot(); // lost: waiting
    EXPECT_EQ(w->curState, WeaponDaoGuang::Waiting);
    ASSERT_TRUE(bf().framesUntil([w] { return w->curState == WeaponDaoGuang::Following; }, 40));
    EXPECT_TRUE(w->view()->activeSelf());
    // The next shot after it is back lunges again.
    w->shot();
    EXPECT_EQ(w->curState, WeaponDaoGuang::Lunging);
}

SUITE_TEST(WeaponKinds, TheBladeOnItsClockLungesOnlyFromFollowing, CompanionKinds) {
    begin();
    auto* w = add<WeaponDaoGuang>(kDaoGuang);
    ASSERT_TRUE(w);
    // Undoes the huge delay set by add(), so the weapon's own clock calls the shots.
    w->leftShotTime = 0; // shots every 0.1 s from now on
    int flashes = 0;
    int lastState = w->curState;
    for (int i = 0; i < 100; ++i) {
        bf().frames(1);
        // A flash is the step from Lunging to Waiting. It is found by comparing neighbouring
        // frames, so the state has to be read after every single frame.
        if (lastState == WeaponDaoGuang::Lunging && w->curState == WeaponDaoGuang::Waiting) ++flashes;
        lastState = w->curState;
    }
    // One cycle is 0.25 s lunging, 0.5 s waiting and a shot within 0.1 s: two flashes in 100 frames.
    EXPECT_EQ(flashes, 2);
}

SUITE_TEST(WeaponKinds, TheSawRingIsRebuiltOnlyWhenItsCountChanges, CompanionKinds) {
    begin();
    auto* w = add<WeaponDianJu>(kDianJu);
    ASSERT_TRUE(w);
    struct Step {
        int count;
        bool rebuilt;
    };
    const Step steps[] = {{3, true}, {3, false}, {4, true}, {4, false}};
    // Rings by their use ids: a new ring is one not seen before.
    std::set<int> seen;
    // Inserting an id succeeds only the first time, so each call counts the rings made since the
    // call before. One ring is one bullet, however many saws its count asks for.
    auto newRings = [&] {
        size_t n = 0;
        for (EntityBullet* b : bullets())
            if (b->shooter == w && seen.insert(b->objectId).second) ++n;
        return n;
    };
    size_t made = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        w->shooterData->bulletCount = s.count;
        const int flag = w->currentUpFlag;
        w->shot();
        // Counted before any frame runs: the ring is created inside shot() itself.
        EXPECT_EQ(newRings(), s.rebuilt ? 1u : 0u);
        bf().frames(1);
        EXPECT_EQ(w->curBulletCount, s.count);
        // The flag goes up by one with each rebuild and stays put when the count is unchanged.
        EXPECT_EQ(w->currentUpFlag, flag + (s.rebuilt ? 1 : 0));
        if (s.rebuilt) ++made;
    }
    // An upgrade forgets the ring, so the next shot builds it anew.
    w->onWeaponUp();
    // With the remembered count at 0, the unchanged count of 4 differs from it again, and that
    // alone makes the next shot build a ring.
    EXPECT_EQ(w->curBulletCount, 0);
    const int flag = w->currentUpFlag;
    w->shot();
    EXPECT_EQ(newRings(), 1u);
    EXPECT_EQ(w->curBulletCount, 4);
    EXPECT_EQ(w->currentUpFlag, flag + 1);
    EXPECT_EQ(made, 2u);
}

SUITE_TEST(WeaponKinds, ASawRingWeaponWhoseTemplateIsNoSawRingFiresNothing, CompanionKinds) {
    begin();
    auto* w = add<WeaponDianJu>(kDianJuWrongRing);
    ASSERT_TRUE(w);
    const int flag = w->currentUpFlag;
    // Two shots, so that the single message expected below proves the mismatch is told once and
    // not per shot. Neither the count nor the flag may move when no ring is made.
    w->shot();
    w->shot();
    bf().frames(2);
    EXPECT_EQ(bulletsOf(w), 0u);
    EXPECT_EQ(w->curBulletCount, 0);
    EXPECT_EQ(w->currentUpFlag, flag);
    EXPECT_EQ(mentions("not a saw ring"), 1u);
}

SUITE_TEST(WeaponKinds, DragonsAreToppedUpToTheCountAndRenewedAfterAnUpgrade, CompanionKinds) {
    begin();
    auto* w = add<WeaponHuoLong>(kHuoLong);
    ASSERT_TRUE(w);
    struct Step {
        int count;
        size_t newDragons;
    };
    // Lowering the count never removes dragons; raising it adds the missing ones.
    const Step steps[] = {{2, 2}, {2, 0}, {1, 0}, {3, 2}};
    size_t total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        w->shooterData->bulletCount = s.count;
        w->shot();
        total += s.newDragons;
        EXPECT_EQ(bulletsOf(w), total);
        EXPECT_EQ(w->curBulletCount, s.count);
    }
    for (EntityBullet* b : bullets())
        if (b->shooter == w) EXPECT_NEAR(b->direction.magnitude(), 1.0f, 1e-4f);
    w->onWeaponUp();
    EXPECT_EQ(w->curBulletCount, 0);
    w->shot();
    // The upgrade sets the remembered count to 0, so all three are made anew, and the four older
    // ones are still counted at this point.
    EXPECT_EQ(bulletsOf(w), total + 3);
}

SUITE_TEST(WeaponKinds, ATemplateLackingAPartIsLoggedOnceAndThatPartSkipped, CompanionKinds) {
    begin();
    struct Case {
        const char* weapon;
        std::vector<std::string> missing;
    };
    // The quotes belong to the search text: without them "circle" would also match a message about
    // "circle2".
    const Case cases[] = {
        {"9308", {"\"bird\"", "\"circle\""}}, {"9310", {"\"circle2\""}}, {"9309", {"\"item\""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        EntityWeapon* a = hero->addWeapon(c.weapon);
        // A second weapon of the same id shares the missing part, so one message for both shows
        // that the report isn't repeated per weapon.
        EntityWeapon* b = hero->addWeapon(c.weapon);
        ASSERT_TRUE(a && b);
        // Only the first weapon's clock is set to 0, so that firing without the part is tried too,
        // not just loading.
        a->leftShotTime = 0;
        bf().frames(90);
        for (const std::string& name : c.missing) {
            size_t n = 0;
            // The log is not cleared between cases, so a message counts only if it names the part,
            // this weapon's id and the prefab.
            for (const std::string& t : log.texts())
                if (t.find(name) != std::string::npos && t.find(c.weapon) != std::string::npos &&
                    t.find("Bare.prefab") != std::string::npos)
                    ++n;
            EXPECT_EQ(n, 1u) << name;
        }
        EXPECT_TRUE(finite(a->position()));
        // One call for each of the two weapons added, before the next case begins.
        hero->removeWeapon(c.weapon);
        hero->removeWeapon(c.weapon);
    }
}
