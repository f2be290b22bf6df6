// The run's currencies and the drops the director makes: experience and levels, battle items,
// upgrade costs, potions, the gem cap, the map's drop rings and objects, loot fires and the
// currency change notice.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "DropsHarness.h"
#include "battle/GameMap.h"
#include "core/KVMath.h"
#include "core/mgrLanguage.h"

using namespace nwtest;

namespace {

// A potion that counts what the director asks of it.
class CountingWater : public IBattleWater {
  public:
    CountingWater(std::string id, int* resets, int ticksToRun)
        : id_(std::move(id)), resets_(resets), left_(ticksToRun) {}
    const std::string& waterId() const override { return id_; }
    void start() override { started = true; }
    void resetDeltaTime() override { ++*resets_; }
    bool update(float) override { return --left_ <= 0; }
    bool started = false;

  private:
    std::string id_;
    int* resets_;
    int left_;
};

// A loot fire as the fire factory hands it out.
class FireStandIn : public IBattleMonster {
  public:
    EntityBase body;
    EntityBase& entity() override { return body; }
    bool autoRemove() const override { return false; }
    RoleType roleType() const override { return RoleType::Enemy; }
    bool isInvisible() const override { return false; }
    int showInvisibleFlag() const override { return 0; }
    const db_d::role_db* roleDb() const override { return nullptr; }
    MonsterCreateFrom createFrom() const override { return MonsterCreateFrom::Wave; }
    void setCreateFrom(MonsterCreateFrom) override {}
    MonsterMoveType moveType() const override { return MonsterMoveType::None; }
    void setMoveType(MonsterMoveType, plat::Vec2) override {}
    bool destoryWhenRemove() const override { return false; }
    void dead() override {}
    void remove(float) override {}
    void burn(float) override {}
    void checkMonsterWave(int) override {}
    void Update(float) override {}
};

const db_d::building_up_db* upgradeRow() {
    return db::get_building_up_db("d_b", 0);
}

} // namespace

class BattleEconomy : public DropsTest {};

// ---- Experience and levels ------------------------------------------------------------------

TEST_F(BattleEconomy, TwoLevelsWorthGivesOneLevelUpTheNextFollowsWithMoreExperience) {
    std::vector<int> asked;
    Seams::battle.mgrSkill_getExpValue = [&](int level) {
        asked.push_back(level);
        return 10.0f;
    };
    int drafts = 0;
    Seams::battle.mgrSkill_alertSkillPanel = [&](bool) { ++drafts; };
    GameManager::maxExp = 10;
    gm().addExp(25);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    EXPECT_EQ(GameManager::lastExpLevel, 1);
    EXPECT_FLOAT_EQ(GameManager::curExp, 15);
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(drafts, 1);
    EXPECT_EQ(hero.expSkills, 1);
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_TRUE(GameManager::bItemDirty);

    gm().addExp(0.5f);
    EXPECT_EQ(GameManager::curExpLevel, 3);
    EXPECT_FLOAT_EQ(GameManager::curExp, 5.5f);
    EXPECT_EQ(levelUps, 2);
}

TEST_F(BattleEconomy, LevellingStopsPastTheLastLevel) {
    Seams::battle.mgrSkill_getExpValue = [](int) { return -1.0f; };
    GameManager::maxExp = 10;
    gm().addExp(12);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    gm().addExp(1000);
    EXPECT_EQ(GameManager::curExpLevel, 2);
    EXPECT_FLOAT_EQ(GameManager::curExp, 1002);
}

TEST_F(BattleEconomy, TowerDefenceExperienceByWallAndRole) {
    Seams::battle.mgrSkill_getExpValue = [](int) { return 10.0f; };
    int shops = 0;
    Seams::battle.mgrRole_alertRoleShopPanel = [&] { ++shops; };
    EntityBase wall;
    struct Case {
        bool hasWall;
        bool switched;
        int level;
        int shops;
    };
    for (const Case& c : {Case{true, false, 1, 0}, Case{true, true, 1, 0}, Case{false, false, 1, 1},
                          Case{false, true, 2, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.hasWall << c.switched);
        resetEconomy();
        GameManager::isTaFangMode = true;
        GameManager::maxExp = 10;
        gm().wall = c.hasWall ? &wall : nullptr;
        hero.switched = c.switched;
        shops = 0;
        gm().addExp(c.hasWall ? 10000 : 12);
        EXPECT_FLOAT_EQ(GameManager::curExp, c.level == 2 ? 2 : (c.hasWall ? 10000 : 12));
        EXPECT_EQ(GameManager::curExpLevel, c.level);
        EXPECT_EQ(shops, c.shops);
    }
    gm().wall = nullptr;
}

TEST_F(BattleEconomy, CostExpToastsWhenShort) {
    GameManager::curExp = 8;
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
    gm().addItem("a", 0);
    gm().addItem("a", -2);
    EXPECT_FALSE(GameManager::bItemDirty);
    EXPECT_EQ(gm().getItemCount("a"), 0);
    EXPECT_TRUE(gm().costItem("a", 0));
    EXPECT_FALSE(gm().costItem("never", 1));
    EXPECT_FALSE(GameManager::bItemDirty);

    gm().addItem("a", 3);
    EXPECT_TRUE(GameManager::bItemDirty);
    GameManager::bItemDirty = false;
    // 5 of 3: refused, the 3 stay, and the change notice still runs.
    EXPECT_FALSE(gm().costItem("a", 5));
    EXPECT_EQ(gm().getItemCount("a"), 3);
    EXPECT_TRUE(GameManager::bItemDirty);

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
        gm().item_date.clear();
        gm().addItem("d_ore", c.ore);
        tips.clear();
        EXPECT_EQ(gm().enoughLvup(row, false), c.ok);
        EXPECT_TRUE(tips.empty());
        EXPECT_EQ(gm().costLvup(row), c.ok);
        EXPECT_EQ(tips.size(), c.tips);
        EXPECT_FLOAT_EQ(GameManager::curExp, c.ok ? c.exp - 10 : c.exp);
        EXPECT_EQ(gm().getItemCount("d_ore"), c.ok ? c.ore - 3 : c.ore);
    }
    EXPECT_FALSE(gm().costLvup(nullptr));
}

// ---- Potions --------------------------------------------------------------------------------

TEST_F(BattleEconomy, SamePotionTwiceRestartsItsTime) {
    int resets = 0;
    CountingWater* made = nullptr;
    GameManager::registerWaterClass("3", [&](const std::string& id) {
        auto w = std::make_unique<CountingWater>(id, &resets, 3);
        made = w.get();
        return w;
    });
    gm().addWater("3");
    gm().addWater("3");
    ASSERT_EQ(gm().waterList.size(), 1u);
    EXPECT_TRUE(made->started);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(waterChanged, 1);

    gm().updateWater(0.1f);
    gm().updateWater(0.1f);
    EXPECT_EQ(gm().waterList.size(), 1u);
    gm().updateWater(0.1f);
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 2);
    GameManager::registerWaterClass("3", nullptr);
}

TEST_F(BattleEconomy, HealingPotionIsInstantAndNeverListed) {
    hero.hp = 40;
    gm().addWater("6");
    EXPECT_FLOAT_EQ(hero.hp, 65);
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 0);
}

TEST_F(BattleEconomy, PotionsWithoutAnEffectLog) {
    for (const char* id : {"2", "9"}) {
        gm().addWater(id);
        EXPECT_TRUE(logHas(std::string("尚未实现药水:") + id));
    }
    EXPECT_TRUE(gm().waterList.empty());
    EXPECT_EQ(waterChanged, 0);
    db::allDbs().water_db.clear();
    gm().addWater("6");
    EXPECT_TRUE(logHas("water_db has no row [6]"));
    EXPECT_FLOAT_EQ(hero.hp, 50);
}

// ---- Drops ----------------------------------------------------------------------------------

TEST_F(BattleEconomy, GemTemplatesAndTheCap) {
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
        {EntityDropType::Box3, 1, 0, "Assets/Game/res/prefab/ItemBox3.prefab"},
        {EntityDropType::Skill, 1, 0, "Assets/Game/res/prefab/ItemSkill.prefab"},
        {EntityDropType::CustomItem, 1, 0, "Assets/Game/res/prefab/ItemSkill.prefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GameManager::savedExp = c.saved;
        EntityDropItem* d = drop(c.type, {1, 1}, c.exp, "p");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->poolKey, c.key);
        EXPECT_EQ(d->type, c.type);
        EXPECT_EQ(d->skillId, c.type == EntityDropType::Skill ? "p" : "");
        EXPECT_EQ(d->itemId, c.type == EntityDropType::CustomItem ? "p" : "");
        EXPECT_TRUE(listed(d));
    }
    GameManager::savedExp = 0;

    // Exactly 600 drops in use: a gem is still made; at 601 none, other kinds still are.
    GameManager::totalDropItemCount = 600;
    EntityDropItem* d = gm().createItem(EntityDropType::Exp, 1, "");
    ASSERT_TRUE(d);
    track(d);
    EXPECT_EQ(GameManager::totalDropItemCount, 601);
    EXPECT_EQ(gm().createItem(EntityDropType::Exp, 1, ""), nullptr);
    EntityDropItem* coin = gm().createItem(EntityDropType::Coin, 1, "");
    ASSERT_TRUE(coin);
    track(coin);
}

TEST_F(BattleEconomy, UnknownDropTypeLogsAndMakesNothing) {
    const int before = gm().dropItemList.Count();
    EXPECT_EQ(gm().createItem(static_cast<EntityDropType>(10), 1, ""), nullptr);
    EXPECT_EQ(gm().createItem(static_cast<EntityDropType>(-1), 1, ""), nullptr);
    EXPECT_TRUE(logHas("createItem: unkown type:10"));
    EXPECT_TRUE(logHas("createItem: unkown type:-1"));
    EXPECT_EQ(gm().dropItemList.Count(), before);
}

TEST_F(BattleEconomy, VisibleGemsFlyOrVanish) {
    const plat::Rect screen = GameMap::screenRect;
    const plat::Vec2 offScreen{screen.x + screen.w + 3, screen.y + 1};
    EntityDropItem* seen = drop(EntityDropType::Exp, {2, 1});
    EntityDropItem* unseen = drop(EntityDropType::Exp, offScreen);
    EntityDropItem* coin = drop(EntityDropType::Coin, {2, -1});
    ASSERT_TRUE(seen && unseen && coin);
    ASSERT_TRUE(seen->isVisible());
    ASSERT_FALSE(unseen->isVisible());
    gm().getAllVisibleExp();
    EXPECT_EQ(seen->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    EXPECT_EQ(unseen->fsm.getState(), EntityDropItem::ExpState::Idle);
    EXPECT_EQ(coin->fsm.getState(), EntityDropItem::ExpState::Idle);

    EntityDropItem* seen2 = drop(EntityDropType::Exp, {-2, 1});
    gm().clearAllVisibleExp();
    EXPECT_TRUE(seen->isDead && seen2->isDead);
    EXPECT_FALSE(unseen->isDead);
    EXPECT_FALSE(coin->isDead);
    dropFrame();
    EXPECT_FLOAT_EQ(GameManager::curExp, 0);
}

TEST_F(BattleEconomy, DropRingsFillFourSectorsAndRefillTheEmptied) {
    gm().refreshMapDropItem();
    std::vector<EntityDropItem*> ring;
    for (EntityDropItem* d : gm().dropItemList.getList())
        ring.push_back(d);
    ASSERT_EQ(ring.size(), 4u);
    std::set<int> sectors;
    for (EntityDropItem* d : ring) {
        track(d);
        EXPECT_EQ(d->type, EntityDropType::CustomItem);
        EXPECT_EQ(d->itemId, "d_gold");
        EXPECT_FLOAT_EQ(d->count, 2);
        EXPECT_EQ(d->customIntValue1, 0);
        EXPECT_EQ(d->customIntValue2, 0);
        sectors.insert(d->customIntValue3);
        const plat::Vec2 p = d->bornPosition();
        const float r = p.magnitude();
        EXPECT_GE(r, 3 - 1e-4f);
        EXPECT_LE(r, 5 + 1e-4f);
        float a = std::atan2(p.y, p.x);
        if (a < 0) a += 2 * plat::PI;
        EXPECT_GE(a, d->customIntValue3 * plat::PI / 4 - 1e-3f);
        EXPECT_LE(a, (d->customIntValue3 + 1) * plat::PI / 4 + 1e-3f);
    }
    EXPECT_EQ(sectors.size(), 4u);
    int total = 0;
    for (int c : gm().drop_item_count_record[0][0])
        total += c;
    EXPECT_EQ(total, 4);
    // The one-value ring is not laid out.
    for (int c : gm().drop_item_count_record[0][1])
        EXPECT_EQ(c, 0);

    // Full: a refill adds nothing.
    gm().refreshMapDropItem();
    EXPECT_EQ(gm().dropItemList.Count(), 4);

    // One collected: the refill puts one back, in an empty sector.
    EntityDropItem* taken = ring[0];
    gm().releaseDropCell(*taken);
    taken->dead();
    dropFrame();
    gm().refreshMapDropItem();
    ASSERT_EQ(gm().dropItemList.Count(), 4);
    EntityDropItem* refill = nullptr;
    for (EntityDropItem* d : gm().dropItemList.getList())
        if (d == taken) {
            refill = d; // the pool hands the collected drop out again
        }
    ASSERT_TRUE(refill);
    for (EntityDropItem* d : gm().dropItemList.getList())
        if (d != refill) {
            EXPECT_NE(d->customIntValue3, refill->customIntValue3);
        }
    EXPECT_EQ(gm().drop_item_count_record[0][0][static_cast<size_t>(refill->customIntValue3)], 1);
}

TEST_F(BattleEconomy, DropRowsPastSixteenAndCellsOutOfRangeAreSkipped) {
    auto* rows = db::allDbs().map_drop_item_db.get(kMap);
    ASSERT_TRUE(rows);
    const db_d::map_drop_item_db first = *rows->get(0);
    for (int i = 1; i < 17; ++i) {
        db_d::map_drop_item_db r = first;
        r.idx = i + 1;
        r.count1 = 1;
        rows->add(r);
    }
    gm().refreshMapDropItem();
    EXPECT_TRUE(logHas("row 16 skipped"));
    for (EntityDropItem* d : gm().dropItemList.getList())
        track(d);
    EXPECT_EQ(gm().dropItemList.Count(), 4 + 15);

    EntityDropItem stray;
    stray.type = EntityDropType::CustomItem;
    stray.customIntValue1 = 16;
    gm().releaseDropCell(stray);
    stray.customIntValue1 = 0;
    stray.customIntValue3 = -1;
    gm().releaseDropCell(stray);
    EXPECT_TRUE(logHas("drop_item_count_record: no cell (16, 0, 0)"));
    EXPECT_TRUE(logHas("drop_item_count_record: no cell (0, 0, -1)"));
}

TEST_F(BattleEconomy, MapObjectsBypassTheCap) {
    GameManager::totalDropItemCount = 700;
    gm().createMapObject();
    std::vector<EntityDropItem*> made(gm().dropItemList.getList().begin(), gm().dropItemList.getList().end());
    for (EntityDropItem* d : made)
        track(d);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->type, EntityDropType::Skill);
    EXPECT_EQ(made[0]->skillId, "s_obj");
    EXPECT_EQ(made[0]->poolKey, "Assets/Game/res/prefab/ItemSkill.prefab");
    EXPECT_EQ(made[0]->bornPosition().x, 2);
    EXPECT_EQ(made[0]->bornPosition().y, 3);
    // A coordinate that is not a number is 0.
    EXPECT_EQ(made[1]->bornPosition().x, 0);
    EXPECT_EQ(made[1]->bornPosition().y, 1);
    EXPECT_TRUE(logHas("role_db has no row [nobody]"));
    EXPECT_EQ(arrows.size(), 2u);
}
