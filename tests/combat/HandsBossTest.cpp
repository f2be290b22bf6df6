// The hands boss: which hand slams, the reach, one hand at a time, the slam's timing and shake,
// lights and doors, its hit filter, the ray cycle and lines, and what stops with its death.
#include "BossTest.h"
#include "SuiteTest.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenManager.h"

using namespace nwtest;

namespace {

// Points in the hall that a hand must land near to light its side; the landing test offsets its
// slams from them.
constexpr plat::Vec2 kLeftPlate{-2.6f, 6.5f};
constexpr plat::Vec2 kRightPlate{2.6f, 6.5f};
// Far below the boss: no hand moves for a hero here.
constexpr plat::Vec2 kAway{0, -6};

// Holds borrowed pointers to the boss, its rig, both hands and the ray, which the boss keeps. The
// tests steer the boss mainly by placing the hero, since his position decides whether a slam
// starts and with which hand.
class HandsBossCase : public BossTest {
  protected:
    Boss_03* boss = nullptr;
    Boss_03_Anim* rig = nullptr;
    Boss_03_Hand_Anim* left = nullptr;
    Boss_03_Hand_Anim* right = nullptr;
    Boss_03_Ray_Anim* ray = nullptr;

    void SetUp() override {
        ASSERT_TRUE(begin(kHallMap));
        // Out of reach before the boss appears, so that no slam is under way when a test begins.
        heroAt(kAway);
        boss = spawn<Boss_03>(kHands, {5, 5});
        ASSERT_TRUE(boss);
        rig = boss->bossAnim.get();
        ASSERT_TRUE(rig);
        left = rig->left_hand.get();
        right = rig->right_hand.get();
        ray = rig->rayAnim.get();
        ASSERT_TRUE(left && right && ray);
    }
    // Both hands resting and free to move again, the hero away meanwhile.
    void restHands() {
        // A landed hand still rests for 2 s before it may move again, so both isMoving and
        // isMoveable are awaited. The 600 frames are 10 s, well over one slam and rest of 3.15 s.
        heroAt(kAway);
        ASSERT_TRUE(until([&] { return !left->isMoving && !right->isMoving && left->isMoveable() &&
                                       right->isMoveable(); },
                          600));
    }
    // Hands take turns, so at most one is moving and asking the left one first hides nothing.
    Boss_03_Hand_Anim* movingHand() { return left->isMoving ? left : right->isMoving ? right : nullptr; }
    // Lures the hand of the hero's side onto `at` and waits for it to land.
    void slamAt(plat::Vec2 at) {
        restHands();
        heroAt(at);
        // The side of `at` picks the hand. The hero then stays there, because the hand follows him
        // before it drops.
        ASSERT_TRUE(until([&] { return movingHand() != nullptr; }, 5));
        Boss_03_Hand_Anim* h = movingHand();
        ASSERT_TRUE(until([&] { return !h->isMoving; }, 120));
    }
    // Local x, measured from the door's parent: 0.035 out from the middle when shut, 0.12 when
    // open, negative on the left.
    float doorX(bool leftDoor) { return (leftDoor ? rig->left_door : rig->right_door).get()->transform().localPosition().x; }
};

SUITE_TEST(HandsBoss, StandsAtTheTopAndTheHeroSideChoosesTheHand, HandsBossCase) {
    // Spawned at (5, 5), yet it stands at (0, 12): the boss takes its own place whatever point it
    // is given.
    EXPECT_NEAR(boss->position().x, 0, 1e-5f);
    EXPECT_NEAR(boss->position().y, 12, 1e-5f);
    struct Case {
        float x;
        bool rightHand;
    };
    // The middle belongs to the left hand: x = 0 moves it, and 0.01 is already enough for the
    // right one.
    for (const Case& c : std::vector<Case>{{2, true}, {0.01f, true}, {0, false}, {-0.01f, false}, {-3, false}}) {
        SCOPED_TRACE(c.x);
        restHands();
        heroAt({c.x, 5});
        frames(1);
        EXPECT_EQ(right->isMoving, c.rightHand);
        EXPECT_EQ(left->isMoving, !c.rightHand);
    }
}

SUITE_TEST(HandsBoss, NoSlamStartsBeyondNineUnitsWhileTheRaysGoOn, HandsBossCase) {
    struct Case {
        float y;
        bool slams;
    };
    // The boss stands at y 12, so y 3 is exactly 9 away and still slams, while 2.9 and 21.1 are
    // 9.1 away and do not. The sideways 1 does not count: with it the distance at y 3 would be
    // about 9.06, beyond the reach.
    for (const Case& c : std::vector<Case>{{2.9f, false}, {21.1f, false}, {3, true}, {20, true}}) {
        SCOPED_TRACE(c.y);
        restHands();
        heroAt({1, c.y});
        frames(2);
        EXPECT_EQ(movingHand() != nullptr, c.slams);
    }
    // Far away for a whole cycle: the rays still step.
    restHands();
    // Counts switching on as well as off, so four changes over the 12 s mean two starts and two
    // ends.
    int changes = 0;
    bool last = ray->isShooting;
    for (int f = 0; f < 60 * 12; ++f) {
        frames(1);
        EXPECT_EQ(movingHand(), nullptr);
        if (ray->isShooting != last) ++changes;
        last = ray->isShooting;
    }
    EXPECT_GE(changes, 4);
}

SUITE_TEST(HandsBoss, OneHandMovesAtATime, HandsBossCase) {
    restHands();
    heroAt({2, 6});
    frames(1);
    ASSERT_TRUE(right->isMoving);
    // The hero changes sides in mid-slam. The right hand must finish first, and the left, which
    // owes no rest, starts on the frame after the landing.
    heroAt({-2, 6});
    for (int f = 0; right->isMoving && f < 120; ++f) {
        EXPECT_FALSE(left->isMoving);
        frames(1);
    }
    EXPECT_FALSE(right->isMoving);
    frames(1);
    EXPECT_TRUE(left->isMoving);
}

SUITE_TEST(HandsBoss, ASlamLiftsFollowsDropsRestsAndShakesTheCamera, HandsBossCase) {
    restHands();
    plat::Transform& cam = gm().gameCameraGo.get()->transform();
    plat::Transform& node = right->handNode.get()->transform();
    heroAt({2, 6});
    frames(1);
    ASSERT_TRUE(right->isMoving);
    const float t0 = now();
    // The next start is fixed when the hand lifts: 1.15 s of slam plus 2 s of rest make 3.15 s.
    const float firstNext = right->nextMoveTime;
    EXPECT_NEAR(firstNext - t0, 3.15f, 0.02f);
    // Following the hero until 0.85 s, then staying.
    run(0.5f);
    heroAt({3, 5.5f});
    // About 0.8 s into the slam the hand may still trail the hero a little, hence the 0.25; by 0.9
    // s it must be exactly on the spot.
    run(0.3f);
    EXPECT_LT(plat::Vec2::distance(right->transform().position().xy(), {3, 5.5f}), 0.25f);
    ASSERT_TRUE(until([&] { return now() - t0 >= 0.9f; }, 20));
    const plat::Vec2 held = right->transform().position().xy();
    EXPECT_NEAR(held.x, 3, 1e-3f);
    EXPECT_NEAR(held.y, 5.5f, 1e-3f);
    // The hero leaves once the following is over; the hand has to come down at the held place and
    // not at his new one.
    heroAt({1, 7});
    // Lifted to 1.4 at 1 s, down by 1.15 s.
    ASSERT_TRUE(until([&] { return now() - t0 >= 1.0f; }, 20));
    EXPECT_NEAR(node.localPosition().y, Boss_03_Hand_Anim::up_height, 0.1f);
    EXPECT_TRUE(right->isMoving);
    // The shake belongs to the landing: no tween may run on the camera while the hand is up, and
    // one must run right after it is down.
    EXPECT_FALSE(plat::tw::TweenManager::main().isTweening(&cam));
    ASSERT_TRUE(until([&] { return !right->isMoving; }, 20));
    EXPECT_NEAR(now() - t0, 1.15f, 0.04f);
    EXPECT_NEAR(right->transform().position().x, held.x, 1e-4f);
    EXPECT_NEAR(node.localPosition().y, 0, 1e-4f);
    EXPECT_TRUE(plat::tw::TweenManager::main().isTweening(&cam));
    // Resting 2 s: the next slam starts 3.15 s after the first.
    heroAt({2, 6});
    ASSERT_TRUE(until([&] { return right->isMoving; }, 200));
    EXPECT_NEAR(now() - t0, 3.15f, 0.04f);
}

SUITE_TEST(HandsBoss, LandingsOnThePlatesLightTheSidesAndOpenTheDoors, HandsBossCase) {
    struct Step {
        const char* name;
        plat::Vec2 at;
        bool leftLit, rightLit, open;
    };
    // The rows build on each other with one boss. The left side lit in the second row stays lit
    // while the right hand slams, and only both lights together open the doors. A landing 1.5 off
    // the plate's centre misses, while (0.5, 0.5) and (-1.2, 0.4), about 0.71 and 1.26 off, count.
    const std::vector<Step> steps = {
        {"left beyond its plate", kLeftPlate + plat::Vec2{-1.5f, 0}, false, false, false},
        {"left on its plate", kLeftPlate + plat::Vec2{0.5f, 0.5f}, true, false, false},
        {"right on its plate", kRightPlate + plat::Vec2{-1.2f, 0.4f}, true, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        slamAt(s.at);
        // The doors take a moment to slide, so their places are read only after a short wait.
        run(0.3f);
        EXPECT_EQ(rig->leftLightState, s.leftLit);
        EXPECT_EQ(rig->rightLightState, s.rightLit);
        EXPECT_EQ(rig->isDoorOpen, s.open);
        EXPECT_NEAR(doorX(true), s.open ? -0.12f : -0.035f, 1e-4f);
        EXPECT_NEAR(doorX(false), s.open ? 0.12f : 0.035f, 1e-4f);
        EXPECT_EQ(rig->left_light_touch.get()->color, s.leftLit ? plat::Color::white() : rig->darkColor);
        // Down hands carry a live collider.
        EXPECT_TRUE(rig->left_hand_col.get()->enabled());
        EXPECT_TRUE(rig->right_hand_col.get()->enabled());
    }
    // A lift turns its side off and closes the doors.
    heroAt(kAway);
    ASSERT_TRUE(until([&] { return right->isMoveable(); }, 200));
    heroAt({2, 6});
    frames(1);
    ASSERT_TRUE(right->isMoving);
    // The light state, the door flag and the collider change on the first frame of the lift; the
    // sliding door is checked later.
    EXPECT_FALSE(rig->rightLightState);
    EXPECT_FALSE(rig->isDoorOpen);
    EXPECT_FALSE(rig->right_hand_col.get()->enabled());
    run(0.3f);
    EXPECT_NEAR(doorX(true), -0.035f, 1e-4f);
}

SUITE_TEST(HandsBoss, OnlyBulletsNearTheCentreHitAndOnlyWhileTheDoorsAreOpen, HandsBossCase) {
    Hero* h = hero();
    EntityWeapon* w = h->addWeapon("1001");
    ASSERT_TRUE(w);
    auto* bullet = dynamic_cast<EntityBullet*>(
        gm().createBullet("1001", w, w->bulletTemplateData.get(), h, BulletDataResetMode::FromTemplate));
    ASSERT_TRUE(bullet);
    // Stops the weapon's own shots, leaving the bullet placed by hand as the one under test.
    w->isShotEnable = false;
    struct Case {
        plat::Vec2 offset;
        bool open;
        BulletAttackBefore want;
    };
    using A = BulletAttackBefore;
    // The limit is a circle lying between 1.9 and 2.1 units: (1.5, -1.5) has both axes under 1.9
    // but is about 2.12 from the centre, so a check by axis would wrongly let it in.
    const std::vector<Case> cases = {
        {{0, -2.1f}, true, A::Ignore}, {{1.5f, -1.5f}, true, A::Ignore}, {{0, -1.9f}, false, A::Ignore},
        {{0, -1.9f}, true, A::Success}, {{0, 0}, true, A::Success},     {{0, 0}, false, A::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y) + (c.open ? " open" : " shut"));
        // Sets the flag directly instead of slamming both plates. No frame runs before
        // onHurtBefore is asked, so neither the flag nor the bullet's place can change in between.
        rig->isDoorOpen = c.open;
        bullet->setPosition(boss->position() + c.offset);
        EXPECT_EQ(boss->onHurtBefore(bullet), c.want);
    }
}

SUITE_TEST(HandsBoss, TheRaysThrustSweepAndSweepBackWithFlickeringLines, HandsBossCase) {
    plat::Transform& end = ray->endNode.get()->transform();
    Boss_03_Ray_Line* line = ray->leftLine.get();
    ASSERT_TRUE(line);
    // The hero below the emitter: the thrust points straight down.
    heroAt({0, 3});
    // Giving the rig its target puts the ray at the start of its cycle, state 0 and already
    // shooting, which makes t0 the start of the thrust.
    boss->bossAnim.get()->setTarget(hero()->view()->ref());
    const float t0 = now();
    EXPECT_EQ(ray->state, 0);
    EXPECT_TRUE(ray->isShooting);
    EXPECT_NEAR(end.localPosition().y, -Boss_03_Ray_Anim::near_distance, 1e-4f);
    run(0.4f);
    // Wind-up: the end waits.
    EXPECT_NEAR(end.localPosition().y, -Boss_03_Ray_Anim::near_distance, 1e-4f);
    // Time for the end point to travel from near to far at move_speed; the 0.5 s of wind-up comes
    // on top of it.
    const float thrust = (Boss_03_Ray_Anim::far_distance - Boss_03_Ray_Anim::near_distance) / Boss_03_Ray_Anim::move_speed;
    ASSERT_TRUE(until([&] { return !ray->isShooting; }, 200));
    EXPECT_NEAR(now() - t0, 0.5f + thrust, 0.04f);
    EXPECT_NEAR(end.localPosition().y, -Boss_03_Ray_Anim::far_distance, 1e-3f);
    EXPECT_FALSE(ray->end_col.get()->enabled());
    // 2 s later the sweep; the end turns at the sweep radius.
    const float t1 = now();
    ASSERT_TRUE(until([&] { return ray->isShooting; }, 200));
    EXPECT_NEAR(now() - t1, Boss_03_Ray_Anim::stay_time, 0.04f);
    // The states go 0, 1, 2 and back to 0 with a pause between them: thrust, sweep from -36 to 36
    // degrees, sweep back.
    EXPECT_EQ(ray->state, 1);
    EXPECT_TRUE(ray->end_col.get()->enabled());
    EXPECT_NEAR(ray->transform().localEulerZ(), -36, 1e-3f);
    run(1.5f);
    const plat::Vec2 arm = (end.position() - ray->transform().position()).xy();
    EXPECT_NEAR(arm.magnitude(), Boss_03_Ray_Anim::radius, 1e-3f);
    EXPECT_GT(ray->transform().localEulerZ(), -36);
    // The drawn line ends on the end point; it flickers every 0.1 s while shown.
    EXPECT_TRUE(line->render.get()->enabled());
    const plat::Transform& rt = line->tran_render.get()->transform();
    const plat::Vec3 up = line->transform().up();
    // The sprite is centred on its node, so its tip lies half its height further along the line,
    // scaled to world units.
    const plat::Vec3 drawnEnd = rt.position() + up * (line->render.get()->size.y * 0.5f * rt.lossyScale().y);
    EXPECT_LT(plat::Vec2::distance(drawnEnd.xy(), end.position().xy()), 0.05f);
    // Every 0.1 s (6 frames) the other width and sprite.
    int toggles = 0, sinceToggle = 0, shortest = 1000;
    bool big = line->isBig;
    for (int f = 0; f < 30; ++f) {
        frames(1);
        ++sinceToggle;
        if (line->isBig != big) {
            // The first change is not measured, because counting began somewhere inside an
            // interval and would give too short a time.
            if (toggles > 0) shortest = std::min(shortest, sinceToggle);
            ++toggles;
            sinceToggle = 0;
            big = line->isBig;
        }
        EXPECT_NEAR(line->curWidth, line->isBig ? 0.1f : 0.05f, 1e-6f);
        EXPECT_EQ(line->render.get()->atlasSprite().sprite, line->isBig ? "b3_ray_big" : "b3_ray_small");
    }
    // Thirty frames hold five intervals of 6; where the window falls may leave one change outside,
    // so four will do.
    EXPECT_GE(toggles, 4);
    EXPECT_LE(toggles, 5);
    EXPECT_GE(shortest, 6);
    ASSERT_TRUE(until([&] { return !ray->isShooting; }, 200));
    EXPECT_NEAR(ray->transform().localEulerZ(), 36, 1e-3f);
    EXPECT_FALSE(line->render.get()->enabled());
    ASSERT_TRUE(until([&] { return ray->isShooting; }, 200));
    // The way back starts from the 36 degrees at which the first sweep stopped; the angle is not
    // reset in the pause.
    EXPECT_EQ(ray->state, 2);
    EXPECT_NEAR(ray->transform().localEulerZ(), 36, 1e-3f);
    ASSERT_TRUE(until([&] { return !ray->isShooting; }, 300));
    EXPECT_NEAR(ray->transform().localEulerZ(), -36, 1e-3f);
    ASSERT_TRUE(until([&] { return ray->isShooting; }, 200));
    EXPECT_EQ(ray->state, 0);
}

SUITE_TEST(HandsBoss, AfterDeathNoNewSlamOrRayStepStarts, HandsBossCase) {
    restHands();
    heroAt({2, 6});
    frames(1);
    ASSERT_TRUE(right->isMoving);
    boss->hurt(1e6f, 0);
    ASSERT_TRUE(boss->isDead);
    // The resting left hand loses its collider at once on death, unlike the right one, which is
    // still in its slam.
    EXPECT_FALSE(rig->left_hand_col.get()->enabled());
    // The slam under way lands, its collider on again.
    ASSERT_TRUE(until([&] { return !right->isMoving; }, 120));
    EXPECT_TRUE(rig->right_hand_col.get()->enabled());
    const int rayState = ray->state;
    // The hero still stands at (2, 6), within reach, so the stillness comes from the death and not
    // from distance. The 8 s are far longer than a hand's rest or the pause between ray steps, so
    // either would have started again.
    for (int f = 0; f < 60 * 8; ++f) {
        frames(1);
        ASSERT_FALSE(left->isMoving || right->isMoving);
    }
    EXPECT_EQ(ray->state, rayState);
    EXPECT_FALSE(ray->isShooting);
    // The dead boss stays on the field.
    EXPECT_EQ(listed<Boss_03>().size(), 1u);
    EXPECT_EQ(boss->fsm.getState(), std::string(Monster::MonsterState::Dead));
}

} // namespace
