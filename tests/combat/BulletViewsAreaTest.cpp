// The saw ring and black-hole views on pooled bullets: restarts, kept copies, the pause mask and
// the collider window.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <cmath>

#include "CombatHarness.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletAreas.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace nwtest;

namespace {

// Fixture for views whose bullets come from a pool. The tests keep raw pointers to a bullet and
// its view across its end, and tell one use from the next by objectId.
class AreaViews : public CombatTest {
  protected:
    EntityWeapon* weapon(const std::string& weaponId) {
        ProbeRole* r = role({-4, 0});
        EntityWeapon* w = r->addWeapon(weaponId);
        if (w) w->isShotEnable = false;
        return w;
    }
    BulletHeiDong* hole(EntityWeapon* w, plat::Vec2 at) {
        auto* b = dynamic_cast<BulletHeiDong*>(bulletOf(w, at));
        if (b) b->resetDirection({1, 0});
        return b;
    }
    // A col without an object or without a collider reads as off.
    static bool colOn(BulletHeiDongAnim& a) {
        plat::SceneObject* c = a.col.get();
        auto* k = c ? c->getComponent<plat::Collider2D>() : nullptr;
        return k && k->enabled();
    }
};

} // namespace

SUITE_TEST(BulletViews, TheBlackHoleRestartsWhenItsPooledBulletIsShownAgain, AreaViews) {
    begin();
    EntityWeapon* w = weapon("9507");
    ASSERT_TRUE(w);
    BulletHeiDong* b = hole(w, {-2, 3});
    ASSERT_TRUE(b && b->anim.get());
    BulletHeiDongAnim* a = b->anim.get();
    const int first = b->objectId;
    // State 3 is reached first so that the view has left its starting values, such as fps 10, and
    // the checks after the reuse can tell a restart from a view that never changed.
    ASSERT_TRUE(bf().framesUntil([&] { return a->state == 3; }, 200));
    EXPECT_EQ(a->view.get()->fps, 20);
    ASSERT_TRUE(bf().framesUntil([&] { return b->objectId != first; }, 200));
    // The same pooled bullet, shown again: its view starts over.
    BulletHeiDong* again = hole(w, {-2, 3});
    // Fatal, because the checks below only prove a restart if the pool handed back the very same
    // bullet and view.
    ASSERT_EQ(again, b);
    ASSERT_EQ(again->anim.get(), a);
    EXPECT_EQ(a->state, 0);
    EXPECT_FALSE(colOn(*a));
    EXPECT_EQ(a->view.get()->fps, 10);
    EXPECT_EQ(a->view.get()->currentAnimName, "start");
    EXPECT_FLOAT_EQ(a->view.get()->transform().localEulerAngles().z, 0.0f);
    bf().frames(2);
    EXPECT_GT(b->position().x, -2.0f);
}

SUITE_TEST(BulletViews, TheSawRingRestartsAndASmallerCountKeepsItsCopies, AreaViews) {
    begin();
    EntityWeapon* w = weapon("9506");
    ASSERT_TRUE(w);
    auto* b = dynamic_cast<BulletDianJu*>(bulletOf(w, {0, 3}));
    ASSERT_TRUE(b && b->anim.get());
    BulletDianJuAnim* a = b->anim.get();
    // Both templates stay hidden; the copies show.
    EXPECT_FALSE(a->insideTemplate.get()->activeSelf());
    EXPECT_FALSE(a->outsideTemplate.get()->activeSelf());
    struct Step {
        int count;
        size_t copies;
        float spacing;
    };
    // Asking for fewer keeps the copies, while the spacing follows the count asked for: 2 after 4
    // leaves 4 copies but spaces by 2 * PI / 2 = PI, and 5 then adds one. curCount holds the
    // copies, not the request.
    const Step steps[] = {{4, 4, plat::PI / 2}, {2, 4, plat::PI}, {5, 5, 2 * plat::PI / 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        b->resetDianJu(s.count);
        EXPECT_EQ(a->insideList.size(), s.copies);
        EXPECT_EQ(a->outsideList.size(), s.copies);
        EXPECT_EQ(a->curCount, static_cast<int>(s.copies));
        EXPECT_NEAR(a->deltaDeg, s.spacing, 1e-5f);
        EXPECT_FLOAT_EQ(a->curRad, 0.0f);
        for (auto& c : a->insideList)
            EXPECT_TRUE(c.get() && c.get()->activeSelf());
    }
    bf().frames(30);
    EXPECT_GT(a->curRad, 0.0f);
    // Pooled and shown again, the ring starts from its first angle, its copies kept.
    const int id = b->objectId;
    b->dead();
    // Waits for the id to change, the sign that the bullet was given back, so that the next shot
    // can get the same object.
    ASSERT_TRUE(bf().framesUntil([&] { return b->objectId != id; }, 30));
    auto* again = dynamic_cast<BulletDianJu*>(bulletOf(w, {0, 3}));
    ASSERT_EQ(again, b);
    EXPECT_FLOAT_EQ(a->curRad, 0.0f);
    EXPECT_EQ(a->insideList.size(), 5u);
}

SUITE_TEST(BulletViews, ThePauseFreezesTheHoleWhileItsTravelFollowsScaledTime, AreaViews) {
    begin();
    EntityWeapon* w = weapon("9507");
    ASSERT_TRUE(w);
    BulletHeiDong* b = hole(w, {-2, 3});
    ASSERT_TRUE(b && b->anim.get());
    BulletHeiDongAnim* a = b->anim.get();
    const float life = b->curLeftLifeTime;
    GameManager::pause(PauseFlag::debug);
    bf().frames(45);
    // The travel tween runs on; the bullet's own clock does not.
    EXPECT_GT(b->position().x, -1.6f);
    EXPECT_FLOAT_EQ(b->curLeftLifeTime, life);
    GameManager::resume(PauseFlag::debug);
    ASSERT_TRUE(bf().framesUntil([&] { return a->state == 2; }, 200));
    // Gives the turn and the countdown a few frames to run, so the values frozen by the pause are
    // not just their starting ones.
    bf().frames(3);
    const float left = a->leftTime;
    const float turn = a->view.get()->transform().localEulerAngles().z;
    GameManager::pause(PauseFlag::debug);
    bf().frames(20);
    EXPECT_FLOAT_EQ(a->leftTime, left);
    EXPECT_FLOAT_EQ(a->view.get()->transform().localEulerAngles().z, turn);
    EXPECT_EQ(a->state, 2);
    EXPECT_FALSE(colOn(*a));
    GameManager::resume(PauseFlag::debug);
    bf().frames(3);
    // Shows that the pause held the clock and did not stop it for good.
    EXPECT_LT(a->leftTime, left);
}

SUITE_TEST(BulletViews, TheHoleColliderIsOnOnlyForItsBurstAndShrinks, AreaViews) {
    begin();
    EntityWeapon* w = weapon("9507");
    ASSERT_TRUE(w);
    BulletHeiDong* b = hole(w, {-2, 3});
    ASSERT_TRUE(b && b->anim.get());
    BulletHeiDongAnim* a = b->anim.get();
    const int id = b->objectId;
    std::vector<int> onStates;
    // Starts above the scale of the first burst frame, so that frame is not taken for growth.
    float lastScale = 2;
    bool shrinking = true;
    for (int f = 0; f < 200 && b->objectId == id; ++f) {
        bf().frames(1);
        // The bullet may end within the frame just run; its view then no longer belongs to the
        // burst being watched.
        if (b->objectId != id) break;
        if (colOn(*a)) {
            onStates.push_back(a->state);
            const float s = a->col.get()->transform().localScale().x;
            if (s > lastScale) shrinking = false;
            lastScale = s;
        }
    }
    // Without this the loop below would pass on an empty list, when the collider never came on.
    ASSERT_FALSE(onStates.empty());
    for (int s : onStates)
        EXPECT_EQ(s, 3);
    EXPECT_TRUE(shrinking);
    // A scale that stays at 1 would pass the check above, which only forbids growth; this one asks
    // for a real decrease.
    EXPECT_LT(lastScale, 1.0f);
}
