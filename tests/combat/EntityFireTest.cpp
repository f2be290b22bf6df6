// The standing fire: made through the director's fire entry, it stands, sorts once behind
// everything, goes out at any hit with no damage and no kill, and drops its row's loot.
#include <gtest/gtest.h>

#include <string>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityFire.h"
#include "combat/Movers.h"
#include "core/Seams.h"
#include "platform/render/SpriteRenderer.h"

namespace {

class EntityFireRules : public nwtest::MonsterTest {
  protected:
    // Makes the fire through the seam, then lists and counts it by hand. Gives null when the seam
    // made nothing or something that is not a fire.
    EntityFire* light(plat::Vec2 at) {
        IBattleMonster* made = Seams::battle.EntityFire(nwtest::kFire);
        auto* f = made ? dynamic_cast<EntityFire*>(&made->entity()) : nullptr;
        if (!f) return nullptr;
        f->setBornPosition(at);
        gm().monsterList.Add(f);
        GameManager::totalMonsterCount += 1;
        EXPECT_TRUE(bf().framesUntil([f] { return f->bLoaded; }, 120));
        return f;
    }
};

TEST_F(EntityFireRules, AFireStandsSortsBehindAndGoesOutAtAnyHitWithItsLoot) {
    begin();
    EntityFire* f = light({3, 3});
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->mover);
    EXPECT_STREQ(f->mover->poolKey(), MoveNone::kPoolKey);
    // A push that would shift a movable monster; thirty frames later the fire must still be at its
    // birth point.
    f->addRepel({5, 0}, false);
    bf().frames(30);
    EXPECT_TRUE(plat::approxEqual(f->position(), {3, 3}, 1e-3f));
    EXPECT_EQ(f->animPlayer->render->sortingOrder, EntityFire::kSortingOrder);
    EXPECT_FALSE(f->bUpdateOrder);
    EXPECT_EQ(f->fsm.getState(), Monster::MonsterState::Alive);

    bf().hero()->luckValue_ = 1;
    const int kills = GameManager::killCount;
    // Taken before the hit, so that only loot dropped from here on is counted.
    const size_t mark = dropMark();
    EXPECT_EQ(f->hurt(100, 0), 0);
    EXPECT_EQ(f->fsm.getState(), Monster::MonsterState::Dead);
    EXPECT_EQ(GameManager::killCount, kills);
    EXPECT_EQ(dropsSince(mark), (std::map<EntityDropType, int>{{EntityDropType::Hp, 1}}));
    // Hitting the dead fire again must not add another type of loot to the one already dropped.
    f->hurt(100, 0);
    EXPECT_EQ(dropsSince(mark).size(), 1u);
    EXPECT_TRUE(bf().framesUntil([f] { return f->objectId == -1; }, 10));
}

TEST_F(EntityFireRules, AFireIdWithoutARowMakesNoFire) {
    begin();
    // Emptied first, so the single mention found below can come only from this failed request.
    log.clear();
    EXPECT_EQ(Seams::battle.EntityFire("no_such_fire"), nullptr);
    EXPECT_EQ(mentions("no_such_fire"), 1u);
}

} // namespace
