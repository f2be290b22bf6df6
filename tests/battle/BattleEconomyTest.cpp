// The run's currencies and the drops the director makes: experience and levels, battle items,
// upgrade costs, potions, the gem cap, the map's drop rings and objects, loot fires and the
// currency change notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "DropsHarness.h"
#include "battle/EntityCycle.h"
#include "battle/GameMap.h"
#include "core/KVMath.h"
#include "core/mgrLanguage.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

// A potion that counts what the director asks of it.
class CountingWater : public IBattleWater {
  public:
    CountingWater(std::string id, int* resets, int ticksToRun)
        : id_(std::move(id)), resets_(resets), left_(ticksToRun) {}
    const std::string& waterId() const override { return id_; }
    void start() override { started = true; }
    // The count lives outside the potion, so the test can read it after the potion has been
    // removed.
    void resetDeltaTime() override { ++*resets_; }
    // Returns true when the potion is used up. With 3 ticks, the first two updates leave 2 and 1
    // and the third reaches 0.
    bool update(float) override { return --left_ <= 0; }
    bool started = false;

  private:
    std::string id_;
    int* resets_;
    int left_;
};

// The fixture hero, seen as one that has switched role.
class SwitchedHero : public IBattleHero {
  public:
    // Holds a reference, so the wrapped hero has to outlive this object. Calls are forwarded,
    // which makes the two heroes behave alike except for the role switch.
    explicit SwitchedHero(IBattleHero& h) : h_(h) {}
    EntityBase& entity() override { return h_.entity(); }
    float pickRange() const override { return h_.pickRange(); }
    float luckValue() const override { return h_.luckValue(); }
    float rangeValue() const override { return h_.rangeValue(); }
    plat::Vec2 heroFacing() const override { return h_.heroFacing(); }
    int reviveValue() const override { return h_.reviveValue(); }
    void setReviveValue(int v) override { h_.setReviveValue(v); }
    float leftInvincibleTime() const override { return h_.leftInvincibleTime(); }
    void setLeftInvincibleTime(float v) override { h_.setLeftInvincibleTime(v); }
    void healByRate(float r) override { h_.healByRate(r); }
    float curHp() const override { return h_.curHp(); }
    void setCurHp(float v) override { h_.setCurHp(v); }
    EntitySkill* addSkill(const std::string& id) override { return h_.addSkill(id); }
    void addExpSkill(int level) override { h_.addExpSkill(level); }
    // The one answer that differs from the wrapped hero, so a changed result in a test comes from
    // this flag.
    bool changedRole() const override { return true; }
    EntityWeapon* addWeapon(const std::string& id) override { return h_.addWeapon(id); }

  private:
    IBattleHero& h_;
};

// The row for level 0 of d_b. The upgrade test expects it to cost 10 experience and 3 ore.
const db_d::building_up_db* upgradeRow() {
    return db::get_building_up_db("d_b", 0);
}

} // namespace

class BattleEconomy : public DropsTest {
  protected:
    // Every level needs `need` until the last of `levels`.
    static void flatCurve(float need, int levels) {
        // The key, the values and the last level are set together: the key selects the vector that
        // is read, and the level limit has to agree with its length.
        mgrSkill::curExpKey = "value0";
        mgrSkill::expValues["value0"] = std::vector<float>(static_cast<size_t>(levels), need);
        mgrSkill::maxLevel = levels;
    }
};

// ---- Experience and levels ------------------------------------------------------------------

TEST_F(BattleEconomy, TwoLevelsWorthGivesOneLevelUpTheNextFollowsWithMoreExperience) {
    Seams::clearCalls();
    flatCurve(10, 50);
    GameManager::maxExp = 10;
    // 25 against a need of 10 takes one level and leaves 15. That is still enough for another, but
    // one call raises a single level, so the player gets one offer at a time.
    gm().addExp(25);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    EXPECT_EQ(GameManager::lastExpLevel, 1);
    EXPECT_FLOAT_EQ(GameManager::curExp, 15);
    EXPECT_EQ(levelUps, 1);
    // One offer: shown, or logged as empty.
    EXPECT_EQ(Seams::callsOf("Panel_shengji").size() + (logHas("没有技能可随") ? 1u : 0u), 1u);
    EXPECT_TRUE(GameManager::bItemDirty);

    // Any further gain triggers the waiting level: 15.5 less 10 leaves 5.5 at level 3.
    gm().addExp(0.5f);
    EXPECT_EQ(GameManager::curExpLevel, 3);
    EXPECT_FLOAT_EQ(GameManager::curExp, 5.5f);
    EXPECT_EQ(levelUps, 2);
}

TEST_F(BattleEconomy, LevellingStopsPastTheLastLevel) {
    // With two levels, 12 pays for level 2 and leaves 2. Past that, experience just adds up, so
    // 1000 more gives 1002.
    flatCurve(10, 2);
    GameManager::maxExp = 10;
    gm().addExp(12);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    gm().addExp(1000);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    EXPECT_FLOAT_EQ(GameManager::curExp, 1002);
}

TEST_F(BattleEconomy, TowerDefenceExperienceByWallAndRole) {
    flatCurve(10, 50);
    // The recruit shop opens through its screen entry.
    auto shops = [] { return static_cast<int>(Seams::callsOf("Panel_shop_juese").size()); };
    EntityBase wall;
    IBattleHero* plain = gm().hero;
    SwitchedHero switched(*plain);
    struct Case {
        bool hasWall;
        bool switched;
        int level;
        int shops;
    };
    // With a wall, experience piles up and no level is gained. Without one, an unswitched hero
    // keeps the 12 and is offered the shop, while a switched hero levels up and keeps 2.
    for (const Case& c : {Case{true, false, 1, 0}, Case{true, true, 1, 0}, Case{false, false, 1, 1},
                          Case{false, true, 2, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.hasWall << c.switched);
        // The static fields are set again for each row because the row before has changed them.
        GameManager::curExp = 0;
        GameManager::curExpLevel = 1;
        GameManager::isTaFangMode = true;
        GameManager::maxExp = 10;
        gm().wall = c.hasWall ? &wall : nullptr;
        gm().hero = c.switched ? static_cast<IBattleHero*>(&switched) : plain;
        Seams::clearCalls();
        gm().addExp(c.hasWall ? 10000 : 12);
        EXPECT_FLOAT_EQ(GameManager::curExp, c.level == 2 ? 2 : (c.hasWall ? 10000 : 12));
        EXPECT_EQ(GameManager::curExpLevel, c.level);
        EXPECT_EQ(shops(), c.shops);
    }
    // The wall and the switched hero are locals of this test. The director must not keep pointers
    // to them when the fixture tears the battle down.
    gm().wall = nullptr;
    gm().hero = plain;
    GameManager::isTaFangMode = false;
}

TEST_F(BattleEconomy, CostExpToastsWhenShort) {
    GameManager::curExp = 8;
    // The exact amount is enough, so the comparison includes equality. One more is refused, takes
    // nothing and shows one toast.
    EXPECT_TRUE(gm().enoughExp(8));
    EXPECT_FALSE(gm().costExp(9));
    EXPECT_FLOAT_EQ(GameManager::curExp, 8);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], mgrLanguage::get("21"));
    EXPECT_FALSE(tips[0].empty());
    EXPECT_TRUE(gm().costExp(8));
    EXPECT_FLOAT_EQ(GameManager::curExp, 0);
    EXPECT_TRUE(GameManager::bItemDirty);
}

// ---- Battle items and upgrade costs ---------------------------------------------------------

TEST_F(BattleEconomy, BattleItems) {
    // Zero and negative amounts are ignored without raising the change flag, so they cannot be
    // used to take items away.
    gm().addItem("a", 0);
    gm().addItem("a", -2);
    EXPECT_FALSE(GameManager::bItemDirty);
    EXPECT_EQ(gm().getItemCount("a"), 0);
    // A cost of zero succeeds even though the item is not owned. A real cost for an item that was
    // never added is refused and leaves the flag alone.
    EXPECT_TRUE(gm().costItem("a", 0));
    EXPECT_FALSE(gm().costItem("never", 1));
    EXPECT_FALSE(GameManager::bItemDirty);

    gm().addItem("a", 3);
    EXPECT_TRUE(GameManager::bItemDirty);
    GameManager::bItemDirty = false;
    // 5 of 3: refused, the 3 stay, and the change notice still runs.
    const size_t taps0 = callCount("Panel_guanxingdianji.tryAlert");
    // All or nothing: a refused cost does not take the part that is there. The flag is raised here
    // even so, because the item is known.
    EXPECT_FALSE(gm().costItem("a", 5));
    EXPECT_EQ(gm().getItemCount("a"), 3);
    EXPECT_TRUE(GameManager::bItemDirty);
    frames();
    EXPECT_EQ(callCount("Panel_guanxingdianji.tryAlert"), taps0 + 1);

    EXPECT_TRUE(gm().enoughItem("a", 3));
    EXPECT_FALSE(gm().enoughItem("a", 4));
    EXPECT_TRUE(gm().costItem("a", 3));
    EXPECT_EQ(gm().getItemCount("a"), 0);
}

TEST_F(BattleEconomy, UpgradeCosts) {
    const db_d::building_up_db* row = upgradeRow();
    ASSERT_TRUE(row);
    struct Case {
        float exp;
        int ore;
        bool ok;
        size_t tips;
    };
    for (const Case& c :
         {Case{9, 3, false, 1}, Case{10, 2, false, 1}, Case{10, 3, true, 0}, Case{30, 9, true, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.exp << "/" << c.ore);
        GameManager::curExp = c.exp;
        // Items from the row before are cleared, otherwise the ore would add up and hide the
        // shortage.
        gm().item_date.clear();
        gm().addItem("d_ore", c.ore);
        tips.clear();
        // With false as the second argument the question is asked silently. The toast belongs to
        // costLvup, which is called next.
        EXPECT_EQ(gm().enoughLvup(row, false), c.ok);
        EXPECT_TRUE(tips.empty());
        EXPECT_EQ(gm().costLvup(row), c.ok);
        EXPECT_EQ(tips.size(), c.tips);
        // Both amounts are checked after a refusal, so a cost that took one part before finding
        // the other short would fail.
        EXPECT_FLOAT_EQ(GameManager::curExp, c.ok ? c.exp - 10 : c.exp);
        EXPECT_EQ(gm().getItemCount("d_ore"), c.ok ? c.ore - 3 : c.ore);
    }
    EXPECT_FALSE(gm().costLvup(nullptr));
}

// ---- Potions --------------------------------------------------------------------------------

TEST_F(BattleEconomy, SamePotionTwiceRestartsItsTime) {
    int resets = 0;
    CountingWater* made = nullptr;
    // Swaps the real class of potion "3" for the counting one. The raw pointer `made` is used
    // while the list still holds the potion.
    GameManager::registerWaterClass("3", [&](const std::string& id) {
        auto w = std::make_unique<CountingWater>(id, &resets, 3);
        made = w.get();
        return w;
    });
    gm().addWater("3");
    // The second potion of a kind is not listed: it restarts the time of the first and sends no
    // further change event.
    gm().addWater("3");
    ASSERT_EQ(gm().waterList.size(), 1u);
    EXPECT_TRUE(made->started);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(waterChanged, 1);

    // Three updates use up the three ticks. The potion leaves the list on the third, and its
    // removal sends the second change event.
    gm().updateWater(0.1f);
    gm().updateWater(0.1f);
    EXPECT_EQ(gm().waterList.size(), 1u);
    gm().updateWater(0.1f);
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 2);
    // Back to the real potion kinds.
    EntityWater::registerKinds();
}

TEST_F(BattleEconomy, HealingPotionIsInstantAndNeverListed) {
    // Starts low enough for the healing to show in full: 40 plus 25 gives 65, with no cap in the
    // way.
    hero->setCurHp(40);
    gm().addWater("6");
    EXPECT_FLOAT_EQ(hero->curHp(), 65);
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 0);
}

TEST_F(BattleEconomy, PotionsWithoutAnEffectLog) {
    for (const char* id : {"7", "9"}) {
        gm().addWater(id);
        EXPECT_TRUE(logHas(std::string("尚未实现药水:") + id));
    }
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 0);
    // Emptying the table makes even the healing potion unknown. It must then log and leave the hit
    // points as they are.
    db::allDbs().water_db.clear();
    const float hp = hero->curHp();
    gm().addWater("6");
    EXPECT_TRUE(logHas("water_db has no row [6]"));
    EXPECT_FLOAT_EQ(hero->curHp(), hp);
}

// ---- Drops ----------------------------------------------------------------------------------

TEST_F(BattleEconomy, DropTemplatesByKindAndTheGemCap) {
    struct Case {
        EntityDropType type;
        float exp;
        float saved;
        const char* key;
    };
    const std::vector<Case> cases = {
        {EntityDropType::Exp, 49, 0, "Assets/Game/res/prefab/Exp1.prefab"},
        {EntityDropType::Exp, 50, 0, "Assets/Game/res/prefab/Exp2.prefab"},
        {EntityDropType::Exp, 1, 3, "Assets/Game/res/prefab/ExpRed.prefab"},
        {EntityDropType::Coin, 1, 0, "Assets/Game/res/prefab/ItemCoin.prefab"},
        {EntityDropType::Diamon, 1, 0, "Assets/Game/res/prefab/ItemDiamond.prefab"},
        {EntityDropType::Hp, 1, 0, "Assets/Game/res/prefab/ItemHp.prefab"},
        {EntityDropType::Pickup, 1, 0, "Assets/Game/res/prefab/ItemPickup.prefab"},
        {EntityDropType::Box1, 1, 0, "Assets/Game/res/prefab/ItemBox1.prefab"},
        {EntityDropType::Box2, 1, 0, "Assets/Game/res/prefab/ItemBox2.prefab"},
        {EntityDropType::Box3, 1, 0, "Assets/Game/res/prefab/ItemBox3.prefab"},
        {EntityDropType::Skill, 1, 0, "Assets/Game/res/prefab/ItemSkill.prefab"},
        {EntityDropType::CustomItem, 1, 0, "Assets/Game/res/prefab/ItemSkill.prefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GameManager::savedExp = c.saved;
        EntityDropItem* d = gm().createItem(c.type, c.exp, "p");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->poolKey, c.key);
        EXPECT_EQ(d->type, c.type);
        // The same string argument lands in a different field depending on the kind, and the other
        // field has to stay empty.
        EXPECT_EQ(d->skillId, c.type == EntityDropType::Skill ? "p" : "");
        EXPECT_EQ(d->itemId, c.type == EntityDropType::CustomItem ? "p" : "");
        EXPECT_TRUE(listed(d));
        d->setBornPosition(heroAt() + plat::Vec2{8, 0});
    }
    GameManager::savedExp = 0;

    // Exactly 600 drops in use: a gem is still made; at 601 none, while other kinds still are.
    const int real = GameManager::totalDropItemCount;
    GameManager::totalDropItemCount = 600;
    EXPECT_TRUE(gm().createItem(EntityDropType::Exp, 1, ""));
    EXPECT_EQ(GameManager::totalDropItemCount, 601);
    const int listedBefore = gm().dropItemList.Count();
    // A refused gem must not reach the list either, so its size is compared as well as the null
    // result.
    EXPECT_EQ(gm().createItem(EntityDropType::Exp, 1, ""), nullptr);
    EXPECT_EQ(gm().dropItemList.Count(), listedBefore);
    EXPECT_TRUE(gm().createItem(EntityDropType::Coin, 1, ""));
    // One gem and one coin were really made under the faked counter, hence the 2.
    GameManager::totalDropItemCount = real + 2;
}

TEST_F(BattleEconomy, UnknownDropTypeLogsAndMakesNothing) {
    const int before = gm().dropItemList.Count();
    // One value past the known kinds and one below zero, so that a lookup by index would be caught
    // at both ends.
    EXPECT_EQ(gm().createItem(static_cast<EntityDropType>(10), 1, ""), nullptr);
    EXPECT_EQ(gm().createItem(static_cast<EntityDropType>(-1), 1, ""), nullptr);
    EXPECT_TRUE(log.contains("createItem: unkown type:10"));
    EXPECT_TRUE(log.contains("createItem: unkown type:-1"));
    EXPECT_EQ(gm().dropItemList.Count(), before);
    // Runs frames afterwards, since a half-made drop would show up in the next update.
    frames(2);
}

TEST_F(BattleEconomy, VisibleGemsFlyOrVanish) {
    const plat::Rect screen = GameMap::screenRect;
    const plat::Vec2 h = heroAt();
    // Three units beyond the right edge of the screen, so the gem counts as not visible while it
    // stays in the list.
    const plat::Vec2 offScreen{screen.x + screen.w + 3, screen.y + 1};
    EntityDropItem* seen = drop(EntityDropType::Exp, h + plat::Vec2{2, 1});
    EntityDropItem* unseen = drop(EntityDropType::Exp, offScreen);
    EntityDropItem* coin = drop(EntityDropType::Coin, h + plat::Vec2{2, -1});
    ASSERT_TRUE(seen && unseen && coin);
    ASSERT_TRUE(seen->isVisible());
    ASSERT_FALSE(unseen->isVisible());
    // Two conditions are separated here: the far gem is left alone because it is out of view, and
    // the coin because it is no gem.
    gm().getAllVisibleExp();
    EXPECT_EQ(seen->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(unseen->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);

    EntityDropItem* seen2 = drop(EntityDropType::Exp, h + plat::Vec2{-2, 1});
    ASSERT_TRUE(seen2);
    // Covers a gem that is already flying as well as one at rest.
    gm().clearAllVisibleExp();
    EXPECT_TRUE(seen->isDead && seen2->isDead);
    EXPECT_FALSE(unseen->isDead);
    EXPECT_FALSE(coin->isDead);
    frames();
    EXPECT_FALSE(listed(seen) || listed(seen2));
    // Cleared gems are removed without being collected, so the hero gains nothing from them.
    EXPECT_FLOAT_EQ(GameManager::curExp, 0);
}

class BattleEconomyMap : public DropsMapTest {};

TEST_F(BattleEconomyMap, DropRingsFillFourSectorsAndRefillTheEmptied) {
    // Laid out at the start. The one-value ring has no radii; the outer ring's third value is
    // ignored.
    std::vector<EntityDropItem*> ring, outer;
    // customIntValue2 is the index of the ring: 0 for the inner one and 2 for the outer. Index 1
    // is the ring without radii, which makes no drops.
    for (EntityDropItem* d : listedOf(EntityDropType::CustomItem))
        (d->customIntValue2 == 0 ? ring : outer).push_back(d);
    ASSERT_EQ(ring.size(), 4u);
    ASSERT_EQ(outer.size(), 2u);
    for (EntityDropItem* d : outer) {
        EXPECT_EQ(d->customIntValue2, 2);
        EXPECT_GE(d->bornPosition().magnitude(), 6 - 1e-4f);
        EXPECT_LE(d->bornPosition().magnitude(), 7 + 1e-4f);
    }
    std::set<int> sectors;
    for (EntityDropItem* d : ring) {
        EXPECT_FLOAT_EQ(d->count, 2);
        EXPECT_EQ(d->customIntValue1, 0);
        EXPECT_EQ(d->customIntValue2, 0);
        sectors.insert(d->customIntValue3);
        const plat::Vec2 p = d->bornPosition();
        const float r = p.magnitude();
        EXPECT_GE(r, 3 - 1e-4f);
        EXPECT_LE(r, 5 + 1e-4f);
        // atan2 answers from minus pi to pi, so negative angles are moved up by a full turn to
        // match sectors numbered from 0.
        float a = std::atan2(p.y, p.x);
        if (a < 0) a += 2 * plat::PI;
        // A sector spans an eighth of a turn: number 2 covers 90 to 135 degrees. The small margins
        // absorb rounding at the borders.
        EXPECT_GE(a, static_cast<float>(d->customIntValue3) * plat::PI / 4 - 1e-3f);
        EXPECT_LE(a, static_cast<float>(d->customIntValue3 + 1) * plat::PI / 4 + 1e-3f);
    }
    EXPECT_EQ(sectors.size(), 4u);
    int total = 0;
    // The record is indexed by row, ring and sector. Its sum must agree with the four drops found
    // in the list.
    for (int c : gm().drop_item_count_record[0][0])
        total += c;
    EXPECT_EQ(total, 4);
    for (int c : gm().drop_item_count_record[0][1])
        EXPECT_EQ(c, 0);

    // Full: a refill adds nothing.
    gm().refreshMapDropItem();
    EXPECT_EQ(listedOf(EntityDropType::CustomItem).size(), 6u);

    // The hero collects one; the refill puts one back, in a sector that was empty.
    EntityDropItem* taken = ring[0];
    // Read before the drop is collected, because a drop that has left the list may be reused.
    const int emptied = taken->customIntValue3;
    taken->gotoHero();
    ASSERT_TRUE(framesUntil([&] { return !listed(taken); }, 240));
    EXPECT_EQ(gm().getItemCount("d_gold"), 2);
    EXPECT_EQ(gm().drop_item_count_record[0][0][static_cast<size_t>(emptied)], 0);
    // The occupied sectors are noted before the refill. The emptied one must be missing from them,
    // or the refill would prove nothing.
    std::set<int> full;
    for (EntityDropItem* d : listedOf(EntityDropType::CustomItem))
        if (d->customIntValue2 == 0) full.insert(d->customIntValue3);
    gm().refreshMapDropItem();
    std::set<int> now;
    for (EntityDropItem* d : listedOf(EntityDropType::CustomItem))
        if (d->customIntValue2 == 0) now.insert(d->customIntValue3);
    // Four different sectors with a record of 1 each show that the new drop did not join an
    // occupied one.
    EXPECT_EQ(now.size(), 4u);
    for (int s : now)
        EXPECT_EQ(gm().drop_item_count_record[0][0][static_cast<size_t>(s)], 1);
    EXPECT_EQ(full.count(emptied), 0u);
}

TEST_F(BattleEconomyMap, DropRowsPastSixteenAreSkipped) {
    auto* rows = db::allDbs().map_drop_item_db.get(kBattleMap);
    ASSERT_TRUE(rows);
    const db_d::map_drop_item_db first = *rows->get(0);
    // Adds 16 rows to the first, giving indexes 0 to 16, so exactly one row lies past the limit of
    // sixteen.
    for (int i = 1; i < 17; ++i) {
        db_d::map_drop_item_db r = first;
        r.idx = i + 1;
        r.count1 = 1;
        rows->add(r);
    }
    const size_t before = listedOf(EntityDropType::CustomItem).size();
    gm().refreshMapDropItem();
    EXPECT_TRUE(logHas("row 16 skipped"));
    // The first row is already full and adds nothing, and row 16 is skipped. The 15 rows between
    // make 3 drops each: 1 in the inner ring, as set above, and 2 in the outer.
    EXPECT_EQ(listedOf(EntityDropType::CustomItem).size(), before + 15 * 3);
    frames(5);
}

TEST_F(BattleEconomyMap, MapObjectsAtTheStartAndPastTheCap) {
    auto objects = listedOf(EntityDropType::Skill);
    ASSERT_EQ(objects.size(), 2u);
    // Sorted by x, largest first, so the checks below do not depend on the order of the drop list.
    std::sort(objects.begin(), objects.end(),
              [](EntityDropItem* a, EntityDropItem* b) { return a->bornPosition().x > b->bornPosition().x; });
    for (EntityDropItem* d : objects) {
        EXPECT_EQ(d->skillId, "s_obj");
        EXPECT_EQ(d->poolKey, "Assets/Game/res/prefab/ItemSkill.prefab");
    }
    EXPECT_EQ(objects[0]->bornPosition().x, 2);
    EXPECT_EQ(objects[0]->bornPosition().y, 3);
    // A coordinate that is not a number is 0.
    EXPECT_EQ(objects[1]->bornPosition().x, 0);
    EXPECT_EQ(objects[1]->bornPosition().y, 1);
    EXPECT_TRUE(logHas("createMapObject: role_db has no row [nobody]"));

    // They bypass the gem cap.
    const int real = GameManager::totalDropItemCount;
    // Well above the 600 at which gems stop. A second call still adds both objects, bringing 2 to
    // 4.
    GameManager::totalDropItemCount = 700;
    gm().createMapObject();
    EXPECT_EQ(listedOf(EntityDropType::Skill).size(), 4u);
    GameManager::totalDropItemCount = real + 2;
}

// ---- Loot fires and the change notice -------------------------------------------------------

TEST_F(BattleEconomyMap, LootFireOncePerSecondAtTheScreenEdgeAheadOfTheHero) {
    std::vector<IBattleMonster*> fires;
    Seams::battle.EntityFire = [&](const std::string& id) -> IBattleMonster* {
        EXPECT_EQ(id, "f1");
        // Stands in for a fire with an ordinary monster from the slots, which gives the director a
        // real object to place and count.
        IBattleMonster* m = GameManager::monsterFromSlot(0, kBattleMonster);
        if (m) fires.push_back(m);
        return m;
    };
    const int count0 = GameManager::totalMonsterCount;
    gm().leftDropTime = 1;
    // At 60 frames a second the one-second wait ends around frame 60. The test allows a few frames
    // more, because summed frame times do not hit the second exactly.
    frames(59);
    EXPECT_TRUE(fires.empty());
    ASSERT_TRUE(framesUntil([&] { return !fires.empty(); }, 3));
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(GameManager::totalMonsterCount, count0 + 1);
    bool inList = false;
    for (IBattleMonster* m : gm().monsterList.getList())
        inList = inList || m == fires[0];
    EXPECT_TRUE(inList);

    // Just beyond the screen edge, within 30 degrees of the hero's facing.
    const plat::Vec2 facing = hero->heroFacing();
    const plat::Vec2 p = fires[0]->entity().bornPosition();
    const plat::Vec2 d = (p - GameMap::center).normalized();
    // The dot product of two unit vectors is the cosine of the angle between them, so being within
    // 30 degrees means at least about 0.866.
    EXPECT_GE(d.x * facing.x + d.y * facing.y, std::cos(30 * plat::Deg2Rad) - 1e-3f);
    const plat::Rect s = GameMap::screenRect;
    // The fire is placed 1.5 units past the edge, along the line from the map centre. Stepping
    // back by that much has to land on one of the four sides.
    const plat::Vec2 edge = p - d * 1.5f;
    const bool onEdge = std::fabs(edge.x - s.x) < 1e-3f || std::fabs(edge.x - (s.x + s.w)) < 1e-3f ||
                        std::fabs(edge.y - s.y) < 1e-3f || std::fabs(edge.y - (s.y + s.h)) < 1e-3f;
    EXPECT_TRUE(onEdge) << p.x << "," << p.y;
    frames(58);
    EXPECT_EQ(fires.size(), 1u);
    EXPECT_TRUE(framesUntil([&] { return fires.size() == 2; }, 4));
}

TEST_F(BattleEconomyMap, NoFireMadeLeavesTheMonsterCount) {
    // The map's fire id has no row: the fire entry makes nothing.
    size_t calls = 0;
    // The fixture's own entry is wrapped and not replaced, so its result stays the same and the
    // calls can be counted.
    auto make = Seams::battle.EntityFire;
    Seams::battle.EntityFire = [&calls, make](const std::string& id) {
        ++calls;
        return make(id);
    };
    const int count0 = GameManager::totalMonsterCount;
    // 130 frames are a little over two seconds, which gives two attempts. Neither makes a monster,
    // so the count must not move.
    frames(130);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(GameManager::totalMonsterCount, count0);
    // A rate of 0 switches the fires off: the same stretch of time brings no further attempt.
    gm().fireRate = 0;
    frames(130);
    EXPECT_EQ(calls, 2u);
}

class BattleEconomyTowerDefence : public DropsTest {
  protected:
    // Set in the constructor because the test framework runs it before SetUp, where the battle is
    // prepared.
    BattleEconomyTowerDefence() { towerDefence = true; }
};

TEST_F(BattleEconomyTowerDefence, ChangeNoticeAtMostEveryFifthOfASecond) {
    EntityBase a, b;
    gm().buildingList.push_back(&a);
    gm().buildingList.push_back(&b);
    std::vector<EntityBase*> refreshed;
    Seams::battle.EntityBuilding_refreshUpSign = [&](EntityBase* e, bool) { refreshed.push_back(e); };
    const size_t taps0 = callCount("Panel_guanxingdianji.tryAlert");
    frames(5);
    EXPECT_EQ(itemChanges, 0);
    gm().addItem("x", 1);
    // After a quiet stretch the first change is announced in the very next frame, and both
    // buildings get their sign refreshed.
    frames();
    EXPECT_EQ(itemChanges, 1);
    EXPECT_EQ(refreshed.size(), 2u);
    EXPECT_EQ(callCount("Panel_guanxingdianji.tryAlert"), taps0 + 1);
    // Dirty again at once: the next notice waits its 0.2 s.
    gm().addItem("x", 1);
    // Six frames are 0.1 s, half of the wait. Ten more reach about 0.27 s, so the second notice
    // has to fall in between.
    frames(6);
    EXPECT_EQ(itemChanges, 1);
    EXPECT_TRUE(framesUntil([&] { return itemChanges == 2; }, 10));
    // The buildings are locals of this test, so they are taken off the list before they go out of
    // scope.
    gm().buildingList.pop_back();
    gm().buildingList.pop_back();
}

TEST_F(BattleEconomy, ChangeNoticeOutsideTowerDefenceSendsNoEvent) {
    const size_t taps0 = callCount("Panel_guanxingdianji.tryAlert");
    gm().addItem("x", 1);
    frames();
    // The alert check still runs and the flag is cleared, so the change is handled in this mode
    // too; just the event is left out.
    EXPECT_EQ(callCount("Panel_guanxingdianji.tryAlert"), taps0 + 1);
    EXPECT_FALSE(GameManager::bItemDirty);
    EXPECT_EQ(itemChanges, 0);
}
