// Drops on the map: waiting, the pull to the hero, arrival grants, chests, off-screen removal,
// the glow of custom items and the flights to the tower-defence shop.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "DropsHarness.h"
#include "battle/DataRole.h"
#include "battle/EntitySkill.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/scene/SceneObject.h"
#include "progression/mItem.h"
#include "progression/mgrSound.h"

using namespace nwtest;

namespace {

using ShopInfo = Seams::BattleEntries::ShopInfo;
constexpr float kDt = BattleWorld::kDt;

class DropItems : public DropsTest {};
class DropItemsTowerDefence : public DropsTest {
  protected:
    // The constructor runs before gtest calls SetUp, so set-up code that reads the flag already
    // finds it true.
    DropItemsTowerDefence() { towerDefence = true; }
};

} // namespace

TEST_F(DropItems, GemOutsideRangeWaitsThenHopsAwayAndAcceleratesToTheHero) {
    const float range = hero->pickRange();
    // The gem lies 0.1 beyond the pick range. The hero's later step of 0.2 puts it 0.1 inside, so
    // the small move alone decides the outcome.
    const plat::Vec2 at = heroAt() + plat::Vec2{range + 0.1f, 0};
    EntityDropItem* gem = drop(EntityDropType::Exp, at, 3);
    ASSERT_TRUE(gem);
    frames(30);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_NEAR(plat::Vec2::distance(gem->position(), at), 0, 1e-5f);

    // The hero steps closer; the next measurement, at most 0.2 s later, finds the gem inside.
    heroTo(heroAt() + plat::Vec2{0.2f, 0});
    // The cap of 30 frames lies above the 13 checked below, so a gem that never reacts ends the
    // loop and fails the checks instead of hanging the test.
    int waited = 0;
    while (gem->fsm.getState() == EntityDropItem::ExpState::Idle && waited < 30) {
        frames();
        ++waited;
    }
    EXPECT_LE(waited, 13);
    ASSERT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);

    // First it moves away from the hero, then the pull grows by 15/s² up to 9.
    const float before = distToHero(gem);
    // A negative speed means away from the hero. The flight starts at -5 and the frame that
    // entered the state has not accelerated yet, so this frame adds exactly one step of 15 * kDt.
    // The speed passes zero after 5/15 = 1/3 s.
    frames();
    EXPECT_GT(distToHero(gem), before);
    EXPECT_NEAR(gem->curSpeed, -5.0f + 15.0f * kDt, 1e-4f);
    float top = gem->curSpeed;
    // The loop stops on the frame of arrival. From this close the gem may arrive before it reaches
    // full speed, so the test only demands that 9 is not exceeded; AutoPickupPullsGemsOnly checks
    // that the top speed is reached.
    for (int i = 0; i < 240 && !gem->isDead; ++i) {
        frames();
        top = std::fmax(top, gem->curSpeed);
    }
    EXPECT_TRUE(gem->isDead);
    EXPECT_LE(top, 9.0f);
    EXPECT_FLOAT_EQ(GameManager::curExp, 3);
    // Arrival marks the gem dead and grants the experience at once, but its absence from the list
    // is checked one frame later.
    frames();
    EXPECT_FALSE(listed(gem));
}

TEST_F(DropItems, GemCoveringTheDistanceInOneFrameArrivesThatFrame) {
    EntityDropItem* gem = drop(EntityDropType::Exp, heroAt() + plat::Vec2{0.5f, 0}, 2);
    ASSERT_TRUE(gem);
    ASSERT_TRUE(framesUntil([&] { return gem->fsm.getState() == EntityDropItem::ExpState::FlayToHero; }, 30));
    // With this speed a single frame's step is longer than the way left. The gem must count as
    // arrived and not shoot past the hero.
    gem->moveSpeed = 100;
    frames();
    EXPECT_TRUE(gem->isDead);
    EXPECT_FLOAT_EQ(GameManager::curExp, 2);
}

TEST_F(DropItems, ChestWaitsForTouchAndIgnoresMagnetAndAutoPickup) {
    EntityDropItem* chest = drop(EntityDropType::Box2, heroAt() + plat::Vec2{1.0f, 0});
    ASSERT_TRUE(chest);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0], chest);
    EXPECT_TRUE(chest->isBox());
    // The chest is within the pick range, where a gem would start to fly. That it stays Idle below
    // is therefore due to its kind and not to its distance.
    ASSERT_LT(1.0f, hero->pickRange());

    const plat::Vec2 at = chest->position();
    // Three pulls are tried together: the auto-pickup time, the pull on the whole map and a direct
    // order to this one chest. None may move it.
    GameManager::leftAutoPickTime = 10;
    gm().pickupAllItem();
    chest->gotoHero();
    frames(30);
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_NEAR(plat::Vec2::distance(chest->position(), at), 0, 1e-5f);

    // At a distance of 0.45 the hero touches the chest, while 1.0 was too far. One frame is enough
    // here, without the wait for the next distance measurement that a gem has.
    heroTo(at - plat::Vec2{0.45f, 0});
    frames();
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_TRUE(framesUntil([&] { return chest->isDead; }, 30));
    EXPECT_EQ(Seams::callsOf("Panel_baoxiang").size(), 1u);
}

TEST_F(DropItems, ArrivalGrantsByKind) {
    struct Case {
        EntityDropType type;
        float count;
        std::string param;
        int coins;
        std::string grant; // what the hero was given, "" for nothing
        int battleItems;   // of "d_gold"
        bool sound;
    };
    const std::string heal = "heal";
    // The skills that the pickups give, as the catalogue knows them.
    BattleFixture::useSkills(R"([{"id": "s_pick", "group": 8601}, {"id": "s_item", "group": 8602}])");
    const float maxHp = hero->roleData->maxHp;
    // Halves tell half-to-even rounding from the other kinds: 2.5 coins give 2 and 3.5 give 4,
    // where rounding up would give 3 and cutting off would give 3 for the second. The rows with an
    // empty skill id and an unknown item must still end the drop, with no grant and no sound.
    const std::vector<Case> cases = {
        {EntityDropType::Coin, 2.5f, "", 2, "", 0, true},
        {EntityDropType::Coin, 3.5f, "", 4, "", 0, true},
        {EntityDropType::Diamon, 1.5f, "", 0, "", 0, false},
        {EntityDropType::Hp, 1, "", 0, heal, 0, true},
        {EntityDropType::Skill, 1, "s_pick", 0, "skill:s_pick", 0, true},
        {EntityDropType::Skill, 1, "", 0, "", 0, false},
        {EntityDropType::CustomItem, 1, "d_skill", 0, "skill:s_item", 0, true},
        {EntityDropType::CustomItem, 2.5f, "d_gold", 0, "", 2, false},
        {EntityDropType::CustomItem, 1, "d_missing", 0, "", 0, false},
    };
    ASSERT_TRUE(mItem::Inst);
    const int coins0 = mItem::Inst->getItemAmount(ITEM_ID::COIN);
    const int diamonds0 = mItem::Inst->getItemAmount(ITEM_ID::DIAMOND);
    int coinsGiven = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " " << c.param << " " << c.count);
        // The cases share one hero and one game, so what a pickup can change is reset here.
        // Otherwise a grant from one row would show up in the next.
        GameManager::totalCoin = 0;
        // Short of health, without skills: what the pickup gives shows.
        hero->skillList.clear();
        hero->setCurHp(10);
        gm().item_date.clear();
        mgrSound::soundPlayTime.clear();
        EntityDropItem* d = gm().createItem(c.type, c.count, c.param);
        ASSERT_TRUE(d);
        d->count = c.count;
        // Chests and skill pickups are picked by touch: the drop lies under the hero.
        d->setBornPosition(heroAt() + plat::Vec2{d->isBox() ? 0.1f : 0.5f, 0});
        EXPECT_TRUE(framesUntil([&] { return d->isDead; }, 120));
        EXPECT_EQ(GameManager::totalCoin, c.coins);
        // The lasting amounts are not reset between rows, so the expected coins are summed for the
        // check after the loop: 2 + 4 = 6.
        coinsGiven += c.coins;
        std::vector<std::string> given;
        for (const auto& sk : hero->skillList)
            given.push_back("skill:" + sk->getId());
        // Health above the 10 set before the pickup can only come from a heal, which is worth a
        // fixed share of the maximum health.
        if (hero->curHp() > 10) {
            EXPECT_FLOAT_EQ(hero->curHp(), 10 + db::game_cnf::hp_heal_rate * maxHp);
            given.push_back(heal);
        }
        // Whole lists are compared, so a second grant or one of the wrong kind fails as well as a
        // missing one.
        EXPECT_EQ(given, c.grant.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.grant});
        EXPECT_EQ(gm().getItemCount("d_gold"), c.battleItems);
        // The table was emptied before the drop was made, so an entry found here comes from this
        // pickup.
        EXPECT_EQ(mgrSound::soundPlayTime.count(EntityDropItem::kPickSound), c.sound ? 1u : 0u);
    }
    EXPECT_TRUE(logHas("item_db has no row [d_missing]"));
    // The lasting coins and diamonds, rounded half to even like the run's coins.
    EXPECT_EQ(mItem::Inst->getItemAmount(ITEM_ID::COIN), coins0 + coinsGiven);
    // The single diamond row has a count of 1.5, which rounds to 2.
    EXPECT_EQ(mItem::Inst->getItemAmount(ITEM_ID::DIAMOND), diamonds0 + 2);
}

TEST_F(DropItems, MagnetPullsEveryGemButNothingElse) {
    const plat::Vec2 h = heroAt();
    EntityDropItem* near = drop(EntityDropType::Exp, h + plat::Vec2{4, 0});
    EntityDropItem* far = drop(EntityDropType::Exp, h + plat::Vec2{-6, 2});
    // The coin at 5 is nearer than the far gem, at about 6.3, and the chest is as near as the
    // other gem. If they stay Idle, kind decides and not distance.
    EntityDropItem* coin = drop(EntityDropType::Coin, h + plat::Vec2{5, 0});
    EntityDropItem* chest = drop(EntityDropType::Box1, h + plat::Vec2{0, 4});
    EntityDropItem* magnet = drop(EntityDropType::Pickup, h + plat::Vec2{0.3f, 0});
    ASSERT_TRUE(near && far && coin && chest && magnet);
    // The wait ends on the frame in which the magnet is used up, so the states are read while the
    // gems are still on their way and not yet collected.
    ASSERT_TRUE(framesUntil([&] { return magnet->isDead; }, 120));
    EXPECT_EQ(near->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(far->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItems, AutoPickupPullsGemsOnly) {
    GameManager::leftAutoPickTime = 5;
    const plat::Vec2 h = heroAt();
    EntityDropItem* gem = drop(EntityDropType::Exp, h + plat::Vec2{6, 0});
    EntityDropItem* coin = drop(EntityDropType::Coin, h + plat::Vec2{6, 1});
    ASSERT_TRUE(gem && coin);
    // One frame is enough: auto-pickup does not wait for the gem to be found within the pick
    // range.
    frames();
    EXPECT_TRUE(gem->autoPickToHero);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_FALSE(coin->autoPickToHero);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);
    // From afar the pull reaches its top speed of 9 and stays there.
    float top = 0;
    // At 15/s² the speed needs 14/15 s to go from -5 to 9. The start 6 units away leaves the gem
    // time for that, so the top can be checked for equality.
    for (int i = 0; i < 240 && !gem->isDead; ++i) {
        frames();
        top = std::fmax(top, gem->curSpeed);
    }
    EXPECT_TRUE(gem->isDead);
    EXPECT_FLOAT_EQ(top, 9.0f);
}

TEST_F(DropItems, OffScreenGemsGoUnseenChestsStay) {
    const plat::Rect out = GameMap::screenMapObjectOutSide;
    ASSERT_GT(out.w, 0);
    // This point is 2 beyond the right edge at mid-height, while the coin below lies 1 inside the
    // same edge. The pair shows on which side of the border a drop is removed.
    const plat::Vec2 beyond{out.x + out.w + 2, out.y + out.h * 0.5f};
    EntityDropItem* gem = drop(EntityDropType::Exp, beyond, 5);
    EntityDropItem* chest = drop(EntityDropType::Box1, beyond);
    EntityDropItem* inside = drop(EntityDropType::Coin, {out.x + out.w - 1, beyond.y}, 5);
    ASSERT_TRUE(gem && chest && inside);
    frames(30);
    EXPECT_FALSE(listed(gem));
    EXPECT_TRUE(listed(chest));
    EXPECT_TRUE(listed(inside));
    EXPECT_EQ(chest->fsm.getState(), EntityDropItem::ExpState::Idle);
    // The gem carried 5 experience. A total of 0 shows that it was removed and not collected.
    EXPECT_FLOAT_EQ(GameManager::curExp, 0);
}

TEST_F(DropItems, CustomItemIconAndCrimsonGlow) {
    const plat::Vec2 h = heroAt();
    EntityDropItem* crimson = drop(EntityDropType::CustomItem, h + plat::Vec2{3, 3}, 1, "d_crimson");
    EntityDropItem* gold = drop(EntityDropType::CustomItem, h + plat::Vec2{3, 4}, 1, "d_gold");
    ASSERT_TRUE(crimson && gold);
    ASSERT_TRUE(crimson->qipao.get() && gold->qipao.get());
    EXPECT_TRUE(crimson->qipao->activeSelf());
    EXPECT_FALSE(gold->qipao->activeSelf());
    ASSERT_TRUE(gold->spriteIcon.get());

    // Pooled and made again as another item: the glow is gone.
    crimson->dead();
    // The frame lets the dead drop return to the pool, from which the next createItem takes it.
    frames();
    EntityDropItem* again = gm().createItem(EntityDropType::CustomItem, 1, "d_gold");
    // This must be the same object. On a fresh one the glow would be off anyway and the next check
    // would prove nothing.
    ASSERT_EQ(again, crimson);
    EXPECT_FALSE(again->qipao->activeSelf());
}

TEST_F(DropItems, DropSpriteLiesBelowRolesWhereverItIs) {
    EntityDropItem* gem = drop(EntityDropType::Exp, heroAt() + plat::Vec2{1, -4});
    ASSERT_TRUE(gem);
    ASSERT_TRUE(gem->spriteIcon.get());
    ASSERT_TRUE(gem->animPlayer.get() && gem->animPlayer->render.get());
    const int animOrder = gem->animPlayer->render->sortingOrder;
    // One position is below the hero and one above. An order derived from the height on the map
    // would differ between them, but both sprites must keep theirs.
    for (float y : {-4.0f, 3.0f}) {
        gem->setPosition(heroAt() + plat::Vec2{3, y});
        frames(2);
        EXPECT_EQ(gem->spriteIcon->sortingOrder, EntityDropItem::kSortingOrder);
        EXPECT_EQ(gem->animPlayer->render->sortingOrder, animOrder);
    }
}

TEST_F(DropItems, DropsInUseFollowThePool) {
    const int before = GameManager::totalDropItemCount;
    EntityDropItem* gem = drop(EntityDropType::Exp, heroAt() + plat::Vec2{5, 5});
    ASSERT_TRUE(gem);
    EXPECT_EQ(GameManager::totalDropItemCount, before + 1);
    gem->dead();
    frames();
    EXPECT_EQ(GameManager::totalDropItemCount, before);
    // The pooled drop carries a distance far out of reach, so its last place beside the hero does
    // not count when it is used again.
    EXPECT_EQ(gem->distanceToHero, 10000);
    EntityDropItem* again = gm().createItem(EntityDropType::Exp, 1, "");
    EXPECT_EQ(again, gem);
    EXPECT_EQ(GameManager::totalDropItemCount, before + 1);
    EXPECT_EQ(again->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItemsTowerDefence, GemPlacedInsideTheShopRadiusFliesToTheShop) {
    const plat::Vec2 h = heroAt();
    // The gem placed below at (3, 0.5) is about 1.1 from the shop at (4, 0), inside the radius of
    // 2. The other one at (-4, 3) is about 8.5 away.
    std::optional<ShopInfo> shop = ShopInfo{h + plat::Vec2{4, 0}, 2};
    Seams::battle.TowerShop_Inst = [&] { return shop; };
    // Its creator places the gem after making it: the shop test sees the placed gem.
    EntityDropItem* gem = gm().createItem(EntityDropType::Exp, 7, "");
    EntityDropItem* outside = gm().createItem(EntityDropType::Exp, 7, "");
    ASSERT_TRUE(gem && outside);
    gem->setBornPosition(h + plat::Vec2{3, 0.5f});
    gem->count = 7;
    outside->setBornPosition(h + plat::Vec2{-4, 3});
    ASSERT_TRUE(framesUntil([&] { return gem->bLoaded && outside->bLoaded; }, 120));
    frames();
    EXPECT_TRUE(gem->autoPickToTower);
    EXPECT_FALSE(outside->autoPickToTower);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToTower);
    EXPECT_TRUE(framesUntil([&] { return gem->isDead; }, 240));
    // The gem ends at the shop, 4 units from the hero, and its experience is still granted in
    // full.
    EXPECT_LT(plat::Vec2::distance(gem->position(), shop->position), 0.2f);
    EXPECT_FLOAT_EQ(GameManager::curExp, 7);
    EXPECT_EQ(outside->fsm.getState(), EntityDropItem::ExpState::Idle);
}

TEST_F(DropItemsTowerDefence, GemFlyingToAShopThatGoesFliesToTheHero) {
    const plat::Vec2 h = heroAt();
    std::optional<ShopInfo> shop = ShopInfo{h + plat::Vec2{6, 0}, 3};
    // The lambda holds the shop by reference, so the reset below is seen by the next call, as if
    // the shop had left the map.
    Seams::battle.TowerShop_Inst = [&] { return shop; };
    EntityDropItem* gem = drop(EntityDropType::Exp, h + plat::Vec2{4, 0}, 4);
    ASSERT_TRUE(gem);
    ASSERT_TRUE(
        framesUntil([&] { return gem->fsm.getState() == EntityDropItem::ExpState::FlayToTower; }, 10));
    // Ten more frames put the gem well into its flight, so the shop vanishes midway and the gem
    // has a speed worth comparing.
    frames(10);
    ASSERT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToTower);
    const float speed = gem->curSpeed;
    shop.reset();
    frames();
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_FALSE(gem->autoPickToTower);
    // The switch keeps the speed: the flight does not start over at -5, and the frame that changes
    // the target does not accelerate.
    EXPECT_FLOAT_EQ(gem->curSpeed, speed);
    EXPECT_TRUE(framesUntil([&] { return gem->isDead; }, 300));
    EXPECT_FLOAT_EQ(GameManager::curExp, 4);
    EXPECT_LT(distToHero(gem), 0.2f);
}
