// Drops on the map: waiting, the pull to the hero, arrival grants, chests, off-screen removal,
// the glow of custom items and the flights to the tower-defence shop.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "DropsHarness.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/scene/SceneObject.h"

using namespace nwtest;

namespace {

using ShopInfo = Seams::BattleEntries::ShopInfo;

float distToHero(const EntityDropItem* d, const DropsHero& h) {
    return plat::Vec2::distance(d->position(), h.body.position());
}

} // namespace

class DropItems : public DropsTest {};

TEST_F(DropItems, GemOutsideRangeWaitsThenHopsAwayAndAcceleratesToTheHero) {
    hero.range = 1.5f;
    EntityDropItem* gem = drop(EntityDropType::Exp, {1.6f, 0}, 3);
    ASSERT_TRUE(gem);
    dropFrames(30);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_FLOAT_EQ(gem->position().x, 1.6f);

    // The hero steps closer; the next measurement (at most 0.2 s later) finds the gem inside.
    hero.body.setBornPosition({0.2f, 0});
    int waited = 0;
    while (gem->fsm.getState() == EntityDropItem::ExpState::Idle && waited < 20) {
        dropFrame();
        ++waited;
    }
    EXPECT_LE(waited, 13);
    ASSERT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);

    // First it moves away from the hero, then the pull grows by 15/s² up to 9.
    const float before = distToHero(gem, hero);
    dropFrame();
    EXPECT_GT(distToHero(gem, hero), before);
    EXPECT_NEAR(gem->curSpeed, -5.0f + 15.0f * BattleWorld::kDt, 1e-4f);
    float top = gem->curSpeed;
    const float exp0 = GameManager::curExp;
    for (int i = 0; i < 240 && !gem->isDead; ++i) {
        dropFrame();
        top = std::fmax(top, gem->curSpeed);
    }
    EXPECT_TRUE(gem->isDead);
    EXPECT_LE(top, 9.0f);
    EXPECT_FLOAT_EQ(GameManager::curExp, exp0 + 3);
    dropFrame();
    EXPECT_FALSE(listed(gem));
}

TEST_F(DropItems, GemCoveringTheDistanceInOneFrameArrivesThatFrame) {
    EntityDropItem* gem = drop(EntityDropType::Exp, {0.5f, 0}, 2);
    ASSERT_TRUE(gem);
    gem->moveSpeed = 100;
    dropFrame(); // in range at once: starts to fly
    ASSERT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    dropFrame();
    EXPECT_TRUE(gem->isDead);
    EXPECT_FLOAT_EQ(GameManager::curExp, 2);
}

TEST_F(DropItems, ChestWaitsForTouchAndIgnoresMagnetAndAutoPickup) {
    std::vector<int> boxes;
    Seams::battle.mgrSkill_alertBox = [&](int box) { boxes.push_back(box); };
    hero.range = 3;
    EntityDropItem* chest = drop(EntityDropType::Box2, {1.0f, 0});
    ASSERT_TRUE(chest);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0], chest);
    EXPECT_TRUE(chest->isBox());

    GameManager::leftAutoPickTime = 10;
    gm().pickupAllItem();
    chest->gotoHero();
    dropFrames(30);
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_FLOAT_EQ(chest->position().x, 1.0f);

    hero.body.setBornPosition({0.6f, 0});
    dropFrame();
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    dropFrames(10);
    EXPECT_TRUE(chest->isDead);
    EXPECT_EQ(boxes, std::vector<int>{static_cast<int>(EntityDropType::Box2)});
}

TEST_F(DropItems, ArrivalGrantsByKind) {
    GameManager::totalCoin = 0;
    struct Case {
        EntityDropType type;
        float count;
        std::string param;
        int coins;
        std::vector<std::string> skills;
        int heals;
        int battleItems; // of "d_gold"
    };
    const std::vector<Case> cases = {
        {EntityDropType::Coin, 2.5f, "", 2, {}, 0, 0},
        {EntityDropType::Coin, 3.5f, "", 4, {}, 0, 0},
        {EntityDropType::Hp, 1, "", 0, {}, 1, 0},
        {EntityDropType::Skill, 1, "s_pick", 0, {"s_pick"}, 0, 0},
        {EntityDropType::Skill, 1, "", 0, {}, 0, 0},
        {EntityDropType::CustomItem, 1, "d_skill", 0, {"s_item"}, 0, 0},
        {EntityDropType::CustomItem, 2.5f, "d_gold", 0, {}, 0, 2},
        {EntityDropType::CustomItem, 1, "d_missing", 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SCOPED_TRACE(c.param);
        GameManager::totalCoin = 0;
        hero.skills.clear();
        hero.heals.clear();
        gm().item_date.clear();
        EntityDropItem* d = drop(c.type, {0.3f, 0}, c.count, c.param);
        ASSERT_TRUE(d);
        // Chest-like kinds are picked by touch: the hero stands on them.
        if (d->isBox()) hero.body.setBornPosition(d->position());
        for (int i = 0; i < 120 && !d->isDead; ++i)
            dropFrame();
        EXPECT_TRUE(d->isDead);
        EXPECT_EQ(GameManager::totalCoin, c.coins);
        EXPECT_EQ(hero.skills, c.skills);
        EXPECT_EQ(static_cast<int>(hero.heals.size()), c.heals);
        if (c.heals) {
            EXPECT_FLOAT_EQ(hero.heals[0], db::game_cnf::hp_heal_rate);
        }
        EXPECT_EQ(gm().getItemCount("d_gold"), c.battleItems);
        hero.body.setBornPosition({0, 0});
        dropFrame();
    }
    EXPECT_TRUE(logHas("item_db has no row [d_missing]"));
}

TEST_F(DropItems, MagnetPullsEveryGemButNothingElse) {
    EntityDropItem* near = drop(EntityDropType::Exp, {4, 0});
    EntityDropItem* far = drop(EntityDropType::Exp, {-6, 2});
    EntityDropItem* coin = drop(EntityDropType::Coin, {5, 0});
    EntityDropItem* magnet = drop(EntityDropType::Pickup, {0.2f, 0});
    ASSERT_TRUE(near && far && coin && magnet);
    for (int i = 0; i < 120 && !magnet->isDead; ++i)
        dropFrame();
    EXPECT_TRUE(magnet->isDead);
    EXPECT_EQ(near->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(far->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItems, AutoPickupPullsNewGemsOnly) {
    GameManager::leftAutoPickTime = 5;
    EntityDropItem* gem = drop(EntityDropType::Exp, {6, 0});
    EntityDropItem* coin = drop(EntityDropType::Coin, {6, 1});
    ASSERT_TRUE(gem && coin);
    dropFrame();
    EXPECT_TRUE(gem->autoPickToHero);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_FALSE(coin->autoPickToHero);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItems, OffScreenGemsGoUnseenChestsStay) {
    const plat::Rect out = GameMap::screenMapObjectOutSide;
    const plat::Vec2 beyond{out.x + out.w + 2, out.y + out.h * 0.5f};
    EntityDropItem* gem = drop(EntityDropType::Exp, beyond, 5);
    EntityDropItem* chest = drop(EntityDropType::Box1, beyond);
    EntityDropItem* inside = drop(EntityDropType::Exp, {out.x + out.w - 1, beyond.y}, 5);
    ASSERT_TRUE(gem && chest && inside);
    dropFrame();
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::Remove);
    EXPECT_TRUE(gem->isDead);
    dropFrames(30);
    EXPECT_FALSE(listed(gem));
    EXPECT_TRUE(listed(chest));
    EXPECT_TRUE(listed(inside));
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_FLOAT_EQ(GameManager::curExp, 0);
}

TEST_F(DropItems, CustomItemIconAndCrimsonGlow) {
    EntityDropItem* crimson = drop(EntityDropType::CustomItem, {3, 3}, 1, "d_crimson");
    EntityDropItem* gold = drop(EntityDropType::CustomItem, {3, 4}, 1, "d_gold");
    ASSERT_TRUE(crimson && gold);
    ASSERT_TRUE(crimson->qipao.get() && gold->qipao.get());
    EXPECT_TRUE(crimson->qipao->activeSelf());
    EXPECT_FALSE(gold->qipao->activeSelf());
    ASSERT_TRUE(gold->spriteIcon.get());

    // Pooled and made again as another item: the glow is gone.
    crimson->dead();
    dropFrame();
    EntityDropItem* again = drop(EntityDropType::CustomItem, {3, 3}, 1, "d_gold");
    ASSERT_EQ(again, crimson);
    EXPECT_FALSE(again->qipao->activeSelf());
}

TEST_F(DropItems, DropSpriteLiesBelowRoles) {
    EntityDropItem* gem = drop(EntityDropType::Exp, {1, -4});
    ASSERT_TRUE(gem);
    dropFrames(2);
    ASSERT_TRUE(gem->animPlayer.get() && gem->animPlayer->render.get());
    EXPECT_EQ(gem->animPlayer->render->sortingOrder, EntityDropItem::kSortingOrder);
}

TEST_F(DropItems, CountOfDropsInUseFollowsThePool) {
    const int before = GameManager::totalDropItemCount;
    EntityDropItem* gem = drop(EntityDropType::Exp, {5, 5});
    ASSERT_TRUE(gem);
    EXPECT_EQ(GameManager::totalDropItemCount, before + 1);
    gem->dead();
    dropFrame();
    EXPECT_EQ(GameManager::totalDropItemCount, before);
    EXPECT_EQ(gem->distanceToHero, 10000);
    EntityDropItem* again = drop(EntityDropType::Exp, {5, 5});
    EXPECT_EQ(again, gem);
    EXPECT_EQ(GameManager::totalDropItemCount, before + 1);
    EXPECT_EQ(again->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItems, GemPlacedInsideTheShopRadiusFliesToTheShop) {
    std::optional<ShopInfo> shop = ShopInfo{{4, 0}, 2};
    Seams::battle.TowerShop_Inst = [&] { return shop; };
    // Made at the pool's old spot and placed by its creator afterwards: the shop test sees the
    // placed gem.
    EntityDropItem* gem = drop(EntityDropType::Exp, {3, 0.5f}, 7);
    EntityDropItem* outside = drop(EntityDropType::Exp, {-4, 3}, 7);
    ASSERT_TRUE(gem && outside);
    dropFrame();
    EXPECT_TRUE(gem->autoPickToTower);
    EXPECT_FALSE(outside->autoPickToTower);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToTower);
    for (int i = 0; i < 240 && !gem->isDead; ++i)
        dropFrame();
    EXPECT_TRUE(gem->isDead);
    EXPECT_FLOAT_EQ(GameManager::curExp, 7);
    EXPECT_EQ(outside->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItems, GemFlyingToAShopThatGoesFliesToTheHero) {
    std::optional<ShopInfo> shop = ShopInfo{{6, 0}, 3};
    Seams::battle.TowerShop_Inst = [&] { return shop; };
    EntityDropItem* gem = drop(EntityDropType::Exp, {4, 0}, 4);
    ASSERT_TRUE(gem);
    dropFrames(10);
    ASSERT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToTower);
    const float speed = gem->curSpeed;
    shop.reset();
    dropFrame();
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_FALSE(gem->autoPickToTower);
    EXPECT_FLOAT_EQ(gem->curSpeed, speed);
    for (int i = 0; i < 300 && !gem->isDead; ++i)
        dropFrame();
    EXPECT_TRUE(gem->isDead);
    EXPECT_FLOAT_EQ(GameManager::curExp, 4);
    EXPECT_LT(distToHero(gem, hero), 0.2f);
}
