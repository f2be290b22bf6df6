/*
 * Checks what a wall sets up at the start of a battle and what it does during one: its slots and
 * centre building, its visibility test, the finger, and the oxygen area of the water map. Unlike a
 * fixture that starts the battle for all tests, each test here calls startOn() itself, because
 * some have to change static state first. Tests that loop over several battles end each one before
 * starting the next.
 */
#include <gtest/gtest.h>

#include "TowerDefenceHarness.h"
#include "battle/GameMap.h"
#include "progression/mgrRole.h"

using nwtest::kContactMonster;
using nwtest::kLandMap;
using nwtest::kWaterMap;

namespace {

class Walls : public nwtest::TowerDefenceTest {
  protected:
    // The wall's own towers, in creation order.
    std::vector<EntityBuilding*> wallTowers() {
        std::vector<EntityBuilding*> out;
        // Keeps only direct children of the wall, so buildings with another parent are left out.
        for (EntityBase* e : gm().buildingList)
            if (e != gm().wall && e->parent() == gm().wall) out.push_back(dynamic_cast<EntityBuilding*>(e));
        return out;
    }
    static plat::Vec2 local(EntityBase* e) {
        // Local to the parent, so the results compare with slot offsets and not with map
        // positions.
        const plat::Vec3 p = e->view()->transform().localPosition();
        return {p.x, p.y};
    }
};

TEST_F(Walls, SlotsAndTheCentreInOrder) {
    struct Case {
        const char* map;
        bool centreLocked;
        std::vector<plat::Vec2> slots;
        const char* centre;
    };
    // Eight slots, 45 degrees apart on an ellipse: i = 0 gives (2.5, 0) and i = 2 gives (0, 2.1).
    std::vector<plat::Vec2> ring;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 45.0f * plat::Deg2Rad;
        ring.push_back({2.5f * plat::fcos(a), 2.1f * plat::fsin(a)});
    }
    const Case cases[] = {
        {kLandMap, false, {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}}, "931"},
        {kLandMap, true, {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}}, nullptr},
        {kWaterMap, false, ring, "937"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + (c.centreLocked ? " locked" : ""));
        // The lock has to be there while startOn builds the wall. It is erased straight after,
        // because the map is static and the entry would reach the next case.
        if (c.centreLocked) mgrRole::roleLockState.insert_or_assign(std::string(EntityWall::kCentreId), true);
        startOn(c.map);
        if (c.centreLocked) mgrRole::roleLockState.erase(std::string(EntityWall::kCentreId));
        std::vector<EntityBuilding*> list = wallTowers();
        // Five buildings on the open land map, four when the centre is locked, nine on the water
        // map.
        ASSERT_EQ(list.size(), c.slots.size() + (c.centre ? 1 : 0));
        for (size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(list[i]->poolKey, "921");
            EXPECT_NEAR(local(list[i]).x, c.slots[i].x, 1e-4);
            EXPECT_NEAR(local(list[i]).y, c.slots[i].y, 1e-4);
        }
        if (c.centre) {
            // The centre is created after the slots, so it is the last in the list.
            EXPECT_EQ(list.back()->poolKey, c.centre);
            EXPECT_EQ(TowerShop::Inst, list.back());
        }
        // Neither the slots nor the shop start the waves.
        EXPECT_FALSE(GameManager::isTaFangStart);
        EXPECT_TRUE(wall()->alwaysShowArrowInUi);
        EXPECT_FLOAT_EQ(wall()->bornPosition().x, 0);
        EXPECT_FLOAT_EQ(wall()->bornPosition().y, 2);
        bf().endBattle();
    }
}

TEST_F(Walls, VisibleOnceAnyPartOfItsBoxIsOnScreen) {
    startOn(kLandMap);
    EntityWall* w = wall();
    ASSERT_TRUE(w && GameMap::live);
    // A static shared with other tests, so it is put back at the end.
    const plat::Rect saved = GameMap::screenRect;
    struct Case {
        plat::Rect screen;
        bool visible;
    };
    // The box runs from (-1.7, 0.3) to (1.7, 3.7).
    for (const Case& c : {Case{{1.6f, 3.6f, 10, 10}, true}, Case{{1.75f, 0, 10, 10}, false},
                          Case{{-20, -20, 18.35f, 20.35f}, true}, Case{{-20, 3.75f, 40, 10}, false}}) {
        // The cases sit close to the box's edges: a left edge at 1.6 overlaps the right side at
        // 1.7 and is visible, while 1.75 misses it. The last case covers the full width but starts
        // 0.05 above the top, so overlap on one axis is not enough.
        GameMap::screenRect = c.screen;
        EXPECT_EQ(w->isVisible(), c.visible);
    }
    GameMap::screenRect = saved;
}

TEST_F(Walls, TheFingerRocksOnTheFirstGameOnly) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        // Set before startOn, so that the wall is built with the value in place.
        GameManager::setIsFirstGame(first);
        startOn(kLandMap);
        plat::SceneObject* f = wall()->finger.get();
        ASSERT_TRUE(f);
        // The finger exists in both cases; only whether it is active differs.
        EXPECT_EQ(f->activeSelf(), first);
        const float z0 = f->transform().localEulerAngles().z;
        seconds(0.3f);
        if (first)
            EXPECT_NE(f->transform().localEulerAngles().z, z0);
        else
            EXPECT_EQ(f->transform().localEulerAngles().z, z0);
        bf().endBattle();
    }
}

TEST_F(Walls, OxygenComesBackInTheAreaAndRunsOutsideIt) {
    startOn(kWaterMap, nwtest::kSecondHero);
    auto* w = dynamic_cast<EntityWall2*>(wall());
    ASSERT_TRUE(w && w->o2Area.get());
    EXPECT_TRUE(w->o2Area->activeSelf());
    Hero* h = hero();
    moveHero({12, -4});
    seconds(0.2f);
    ASSERT_FALSE(w->bInArea);
    EXPECT_TRUE(h->inWater);
    h->o2Value = 10;
    // seconds() returns the time that really passed, and the check uses that instead of a flat 1.
    const float t = seconds(1.0f);
    // Outside the area one unit is lost per second; the tolerance of 0.11 leaves room for a step
    // of a tenth.
    EXPECT_NEAR(h->o2Value, 10 - t, 0.11f);
    moveHero({0, 2});
    ASSERT_TRUE(bf().framesUntil([&] { return w->bInArea; }, 10));
    bf().frames(1);
    EXPECT_FALSE(h->inWater);
    const float before = h->o2Value;
    const float t2 = seconds(1.0f);
    // Inside, it comes back at two units per second.
    EXPECT_NEAR(h->o2Value, before + 2 * t2, 0.05f);
    // A monster in the area changes nothing.
    moveHero({12, -4});
    // The hero must be out first, or the flag would already be true and the monster would prove
    // nothing.
    ASSERT_TRUE(bf().framesUntil([&] { return !w->bInArea; }, 10));
    Monster* m = monster(kContactMonster, {0, 3});
    ASSERT_TRUE(m);
    m->setMoveType(MonsterMoveType::None);
    seconds(0.3f);
    EXPECT_FALSE(w->bInArea);
}

TEST_F(Walls, AtNoOxygenTheHeroLosesOnePercentEachTenthOfASecond) {
    startOn(kWaterMap);
    Hero* h = hero();
    moveHero({12, -4});
    seconds(0.2f);
    h->o2Value = 0;
    // Cleared so that leftover invincibility doesn't hold off the damage being measured.
    h->leftInvincibleTime_ = 0;
    const float hp = h->curHp();
    seconds(0.5f);
    // Half a second holds five steps of 1 percent. With 100 hit points that is 5, give or take
    // 1.1, so one step more or less at the ends still passes.
    EXPECT_NEAR(hp - h->curHp(), 5 * h->roleData->maxHp * 0.01f, h->roleData->maxHp * 0.011f);
}

TEST_F(Walls, AnUnknownWallClassIsTheLandWall) {
    startOn(kLandMap);
    EntityWall* other = EntityWall::make("7103");
    ASSERT_TRUE(other);
    EXPECT_EQ(typeid(*other), typeid(EntityWall));
    EXPECT_TRUE(logged("未知城墙类型:5"));
    // Made directly and not by the battle, so the test itself has to dispose of the wall and
    // delete it.
    other->dispose();
    delete other;
}

} // namespace
