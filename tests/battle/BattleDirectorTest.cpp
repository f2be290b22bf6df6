// The battle director's life: creation, the preload list, the build-up, the stage statistics and
// the deferred tear-down, on the fixture's rows and stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "combat/Movers.h"
#include "core/Seams.h"
#include "platform/physics/Physics2D.h"

namespace {

using nwtest::kBattleHero;
using nwtest::kBattleMap;

class BattleDirector : public nwtest::BattleTest {};

TEST_F(BattleDirector, StartsTheFixtureBattleWithTheStandInHero) {
    start();
    ASSERT_NE(GameManager::Inst, nullptr);
    EXPECT_TRUE(GameManager::isStart);
    ASSERT_NE(bf().standInHero(), nullptr);
    EXPECT_EQ(MoveBase::hero(), &gm().hero->entity());
    EXPECT_TRUE(plat::Physics2D::get().autoSimulation());
    const float t0 = GameManager::gameTime;
    bf().frames(30);
    EXPECT_NEAR(GameManager::gameTime - t0, 0.5f, 1e-3f);
}

} // namespace
