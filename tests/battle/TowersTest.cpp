/*
 * Places single towers in a running battle on the land map and checks the value each kind writes
 * to the hero, a monster or itself. The fixture starts the battle in SetUp, so a test only has to
 * create a tower, move the hero or a monster into or out of its reach and let some time pass. The
 * short waits matter, because towers work during the battle's frames and not at the moment
 * something is moved. Distances in the tests are chosen against each tower's radius, so moving a
 * position can change what a test proves.
 */
#include <gtest/gtest.h>

#include "TowerDefenceHarness.h"
#include "battle/DataRole.h"
#include "battle/EntityDropItem.h"
#include "combat/EntityWeapon.h"
#include "combat/Movers.h"

using nwtest::kContactMonster;
using nwtest::kInvisibleMonster;
using nwtest::kLandMap;

namespace {

class Towers : public nwtest::TowerDefenceTest {
  protected:
    void SetUp() override {
        TowerDefenceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before a battle is started on a broken fixture.
        if (HasFatalFailure()) return;
        startOn(kLandMap);
    }
    float towerPower(Hero& h) {
        const auto& opts = h.powerValue.getOptList();
        // Gives -1 when the hero has no such entry, a value no test expects, so a missing slot
        // can't pass for a bonus of 0.
        return PowerValueId::Tower >= 0 && PowerValueId::Tower < static_cast<int>(opts.size())
                   ? opts[static_cast<size_t>(PowerValueId::Tower)].value
                   : -1;
    }
    // A monster standing still where it is put.
    Monster* still(const char* id, plat::Vec2 at) {
        Monster* m = monster(id, at);
        // A failed creation is passed on as null for the caller to assert.
        if (m) m->setMoveType(MonsterMoveType::None);
        return m;
    }
};

TEST_F(Towers, PowerTowersAddTheirParamsWhileTheHeroIsInsideEach) {
    moveHero({5, -3});
    EntityWeapon* w = hero()->addWeapon("8201");
    ASSERT_TRUE(w);
    // Taken before the towers exist, as the damage without a bonus.
    const float base = w->getBulletDamage("8201");
    auto* a = tower<TowerPower>("7111", {5, -2});
    auto* b = tower<TowerPower>("7122", {5, -4});
    ASSERT_TRUE(a && b);
    seconds(0.3f);
    // The hero is 1 unit from both towers and their parameters add up: 0.2 + 0.3 = 0.5.
    EXPECT_NEAR(towerPower(*hero()), 0.5f, 1e-5);
    EXPECT_GT(w->getBulletDamage("8201"), base);
    const float both = w->getBulletDamage("8201");
    struct Case {
        plat::Vec2 at;
        float power;
    };
    // Out of the 0.3 tower's radius, then out of both, then back.
    for (const Case& c : {Case{{5, -1}, 0.2f}, Case{{12, 3}, 0}, Case{{5, -3}, 0.5f}}) {
        moveHero(c.at);
        seconds(0.3f);
        EXPECT_NEAR(towerPower(*hero()), c.power, 1e-5);
    }
    // The same damage as on the first visit: going out and in again must not pile up the bonus.
    EXPECT_FLOAT_EQ(w->getBulletDamage("8201"), both);
}

TEST_F(Towers, AfterARoleSwitchThePoweredTowersWriteTheNewHero) {
    moveHero({5, -3});
    ASSERT_TRUE(tower<TowerPower>("7111", {5, -2}));
    seconds(0.3f);
    ASSERT_NEAR(towerPower(*hero()), 0.2f, 1e-5);
    hero()->switchRole(nwtest::kSecondHero);
    // hero() is asked again on each pass instead of keeping a pointer from before the switch.
    ASSERT_TRUE(bf().framesUntil([&] { return hero() && hero()->bLoaded; }));
    EXPECT_NEAR(towerPower(*hero()), 0.2f, 1e-5);
    EntityWeapon* w = hero()->addWeapon("8201");
    ASSERT_TRUE(w);
    // The weapon's damage includes the bonus: 1.2 times its own.
    const float withBonus = w->getBulletDamage("8201");
    moveHero({12, 3});
    seconds(0.3f);
    // With a power of 0.2 the damage is multiplied by 1 + 0.2, so dividing by the damage out of
    // reach gives 1.2.
    EXPECT_NEAR(withBonus / w->getBulletDamage("8201"), 1.2f, 1e-4);
}

TEST_F(Towers, TheRevealBitIsTheTowersOwnBesideThePotions) {
    auto* t = tower<TowerShowInvisible>("7112", {5, -3});
    // This monster stands 2 units from the tower, the other one 7.
    Monster* in = still(kInvisibleMonster, {5, -1});
    Monster* out = still(kInvisibleMonster, {12, -3});
    ASSERT_TRUE(t && in && out);
    out->setShowInvisibleFlag(ShowInvisibleFlag::Potion);
    seconds(0.2f);
    EXPECT_EQ(in->showInvisibleFlag(), ShowInvisibleFlag::Tower);
    EXPECT_EQ(out->showInvisibleFlag(), ShowInvisibleFlag::Potion);
    // Combined with the bit already there; writing the potion's bit alone would drop the tower's
    // and leave nothing for the tower to clear.
    in->setShowInvisibleFlag(in->showInvisibleFlag() | ShowInvisibleFlag::Potion);
    in->setBornPosition({14, -3});
    seconds(0.2f);
    // Out of the radius: the potion's bit keeps it revealed.
    EXPECT_EQ(in->showInvisibleFlag(), ShowInvisibleFlag::Potion);
    EXPECT_FALSE(in->hidden());
}

TEST_F(Towers, AHealTowerHealsOncePerSecond) {
    moveHero({5, -3});
    ASSERT_TRUE(tower<TowerHeal>("7113", {5, -2}));
    hero()->setCurHp(50);
    bf().frames(1);
    const float first = hero()->curHp();
    // The first heal of 5 comes within one frame and doesn't wait for a full second.
    EXPECT_FLOAT_EQ(first, 55);
    seconds(0.9f);
    EXPECT_FLOAT_EQ(hero()->curHp(), 55);
    // 0.9 + 0.15 puts the total just over one second, enough for exactly one more heal.
    seconds(0.15f);
    EXPECT_FLOAT_EQ(hero()->curHp(), 60);
}

TEST_F(Towers, ColdTowersWriteTheSlotAndTheLastWriterHolds) {
    Monster* m = still(kContactMonster, {5, -3});
    ASSERT_TRUE(m && m->mover);
    // Reads the slot afresh on each call, so later checks see the latest write.
    auto moveScale = [m] { return m->mover->moveScale.getOptList()[MoveScaleValueId::Tower].value; };
    auto* a = tower<TowerCold>("7114", {5, -1});
    ASSERT_TRUE(a);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(moveScale(), 0.5f);
    // A second cold tower far away: buildings run last to first, so the first one writes last.
    auto* b = tower<TowerCold>("7115", {14, -3});
    ASSERT_TRUE(b);
    // Lines up the two update clocks, so both towers write in the same frame and their order
    // decides the value.
    b->leftUpdateTime = a->leftUpdateTime;
    seconds(0.25f);
    // The second tower is 9 units from the monster; if it wrote last, the slot would not hold 0.5.
    EXPECT_FLOAT_EQ(moveScale(), 0.5f);
    gm().removeTower(a);
    seconds(0.2f);
    // With only the distant tower left, the slot is back at 1, which is full speed.
    EXPECT_FLOAT_EQ(moveScale(), 1.0f);
}

TEST_F(Towers, TheShopsRadiusIsStrictAndReadAgainAtALevelUp) {
    auto* shop = tower<TowerShop>("931", {3, -3});
    ASSERT_TRUE(shop);
    ASSERT_EQ(TowerShop::Inst, shop);
    ASSERT_FLOAT_EQ(shop->effectRadius, 3);
    // Exactly 3 units from the shop, equal to its radius, while the other item is 1 unit away.
    EntityDropItem* edge = bf().drop(EntityDropType::Exp, 1, {6, -3});
    EntityDropItem* inside = bf().drop(EntityDropType::Exp, 1, {4, -3});
    ASSERT_TRUE(edge && inside);
    bf().framesUntil([&] { return edge->bLoaded && inside->bLoaded; }, 10);
    EXPECT_FALSE(shop->inPickDistance(*edge));
    EXPECT_TRUE(shop->inPickDistance(*inside));
    // Both flags are set to the wrong value on purpose, so they can only come out right if onLvup
    // works them out again.
    inside->autoPickToTower = false;
    edge->autoPickToTower = true;
    shop->onLvup();
    EXPECT_TRUE(inside->autoPickToTower);
    EXPECT_FALSE(edge->autoPickToTower);
    const auto info = Seams::battle.TowerShop_Inst();
    ASSERT_TRUE(info.has_value());
    EXPECT_FLOAT_EQ(info->shopExp, 0.5f);
}

TEST_F(Towers, ACustomTowerLeavesHalfASecondAfterItsDeath) {
    auto* t = tower<TowerCustom>("7118", {5, -3});
    ASSERT_TRUE(t);
    t->hurt(100000, 0);
    // Checked on both sides of the half second: still listed at about 0.4, gone at about 0.6.
    seconds(0.4f);
    EXPECT_TRUE(listed(t));
    seconds(0.2f);
    EXPECT_FALSE(listed(t));
    EXPECT_TRUE(t->isDead);
    bf().frames(5);
}

TEST_F(Towers, APlaneFliesToAMonsterNearItsParentAndHomeWhenItStrays) {
    EntityWall* w = wall();
    ASSERT_TRUE(w);
    auto* plane = dynamic_cast<TowerFeiJi*>(gm().createTower("7116"));
    ASSERT_TRUE(plane);
    plane->setParent(w);
    // The position is relative to the parent, so the plane starts at the wall itself.
    plane->setBornPosition({0, 0});
    bf().framesUntil([plane] { return plane->bLoaded; }, 10);
    Monster* m = still(kContactMonster, {3, 2});
    ASSERT_TRUE(m);
    bf().frames(2);
    EXPECT_EQ(plane->subState, TowerFeiJi::PlaneState::MoveToTarget);
    EXPECT_EQ(plane->target.inst(), m);
    // Strayed with its target out of its reach: home at the next check.
    m->setBornPosition({20, 2});
    // Allows up to 600 frames, since the plane first has to follow its target far enough to count
    // as strayed.
    ASSERT_TRUE(bf().framesUntil([&] { return plane->subState == TowerFeiJi::PlaneState::MoveToOrigin; }, 600));
    EXPECT_EQ(plane->target.inst(), nullptr);
    EXPECT_GT(plat::Vec2::distance(plane->position(), w->position()), 8);
    // Its weapons look only within 0.5 of its attack point.
    std::vector<EntityRole*> found;
    plane->findNearestEnemy(100, 5, found);
    for (EntityRole* r : found)
        EXPECT_LE(plat::Vec2::distance(r->position(), plane->attackPoint()), 0.5f);
}

TEST_F(Towers, ABoatCarriesTheHeroInWaterAndIsRefilledWhenLeft) {
    auto* boat = tower<TowerBoat>("7117", {5, -3});
    ASSERT_TRUE(boat);
    // The hero is put in water before boarding, because leaving the water is what ends the ride
    // below.
    hero()->setInWater(true);
    boat->onHero();
    EXPECT_TRUE(boat->bOnHero);
    ASSERT_TRUE(hero()->onHurt);
    hero()->hurt(30, 0);
    // The boat takes the 30 in the hero's place (100 - 30 = 70), through the onHurt hook that is
    // set while the hero is aboard.
    EXPECT_FLOAT_EQ(boat->curHp(), 70);
    EXPECT_FLOAT_EQ(hero()->curHp(), hero()->roleData->maxHp);
    hero()->setInWater(false);
    EXPECT_FALSE(boat->bOnHero);
    // Leaving refills the boat to 100 and takes the hook away, so later hits reach the hero again.
    EXPECT_FLOAT_EQ(boat->curHp(), 100);
    EXPECT_FALSE(hero()->onHurt);
}

TEST_F(Towers, UnknownClassesAreThePlainKind) {
    EntityTower* t = tower("7125", {5, -3});
    ASSERT_TRUE(t);
    // Compares the exact type; a dynamic_cast would accept a derived tower as well.
    EXPECT_EQ(typeid(*t), typeid(EntityTower));
    EXPECT_TRUE(logged("未知塔类型:20"));
}

} // namespace
