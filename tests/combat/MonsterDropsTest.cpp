// What a dying monster drops: experience by its rate, experience saved past the drop limit, the
// map object's draw with the hero's luck, the skill pick-up chance and the chest.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "platform/sys/Log.h"

namespace {

// Kill monsters in a row through killSome() and compare the drops, counted by type, with what the
// row, the hero's values and GameManager's static counters should give. killSome() marks the drops
// made so far, then spawns, kills and waits for each monster in turn, and returns what came after
// the mark. lastDrop() then gives the newest item for a look at its worth, place or skill. Luck
// and the drop total are set before the kills, since the draw happens as a monster dies.
class MonsterDrops : public nwtest::MonsterTest {
  protected:
    // Kills `n` monsters of `id` one after the other; the drops they made.
    std::map<EntityDropType, int> killSome(const std::string& id, int n) {
        const size_t mark = dropMark();
        for (int i = 0; i < n; ++i) {
            Monster* m = spawn(id, {3, 3});
            // GoogleTest's ASSERT macros work only in functions returning void, so a failed spawn
            // ends the loop here and shows as too few drops in the caller's check.
            if (!m) break;
            m->dead();
            // Waits until the monster has given up its id, so the next one starts after this one
            // is gone.
            bf().framesUntil([m] { return m->objectId == -1; }, 60);
        }
        EXPECT_TRUE(log.texts(plat::LogLevel::Error).empty())
            << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        return dropsSince(mark);
    }
    // The newest drop on the field, or null when there is none; callers assert on it before
    // reading.
    EntityDropItem* lastDrop() {
        const auto& list = gm().dropItemList.getList();
        return list.empty() ? nullptr : list.back();
    }
};

TEST_F(MonsterDrops, ExperienceFollowsTheRateAndTheHerosExperienceValue) {
    begin();
    // operator[] on the returned map yields 0 for a type that never dropped.
    EXPECT_EQ(killSome(nwtest::kNoExp, 5)[EntityDropType::Exp], 0);
    bf().hero()->expValue.setBaseValue(1.5f);
    EXPECT_EQ(killSome(nwtest::kWalker, 5)[EntityDropType::Exp], 5);
    ASSERT_TRUE(lastDrop());
    EXPECT_FLOAT_EQ(lastDrop()->count, 3); // exp 2 x 1.5
    const plat::Vec2 p = lastDrop()->bornPosition();
    // The gem is scattered by up to 0.2 on each axis around the place of death; the extra 0.0001
    // allows for rounding.
    EXPECT_NEAR(p.x, 3, 0.2001f);
    EXPECT_NEAR(p.y, 3, 0.2001f);
}

TEST_F(MonsterDrops, ExperiencePastTheLimitIsSavedAndTheNextGemCarriesItNearTheHero) {
    begin();
    const int counted = GameManager::totalDropItemCount;
    // Pretends the field is full. The three walkers then drop nothing, and their 2 experience each
    // are saved as 6.
    GameManager::totalDropItemCount = 10000;
    EXPECT_TRUE(killSome(nwtest::kWalker, 3).empty());
    EXPECT_FLOAT_EQ(GameManager::savedExp, 6);
    GameManager::totalDropItemCount = counted;
    EXPECT_EQ(killSome(nwtest::kWalker, 1)[EntityDropType::Exp], 1);
    EntityDropItem* gem = lastDrop();
    ASSERT_TRUE(gem);
    // The 6 saved plus the 2 of this walker, after which the savings are back at 0.
    EXPECT_FLOAT_EQ(gem->count, 8);
    EXPECT_FLOAT_EQ(GameManager::savedExp, 0);
    const plat::Vec2 d = gem->bornPosition() - bf().hero()->position();
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    // A gem that carries savings lands 2.5 to 4 units from the hero and not beside the corpse at
    // (3, 3).
    EXPECT_GE(dist, 2.5f - 1e-3f);
    EXPECT_LE(dist, 4.0f + 1e-3f);
    // The next one lands where its monster died again.
    EXPECT_EQ(killSome(nwtest::kWalker, 1)[EntityDropType::Exp], 1);
    EXPECT_FLOAT_EQ(lastDrop()->count, 2);
    EXPECT_NEAR(lastDrop()->bornPosition().x, 3, 0.2001f);
}

TEST_F(MonsterDrops, TheMapObjectsDrawUsesItsWeightsAndTheHerosLuck) {
    struct Case {
        const char* name;
        const char* row;
        float luck;
        std::map<EntityDropType, int> drops; // of 12 kills
    };
    const Case cases[] = {
        {"weights all 0", nwtest::kObjectNoWeights, 1, {}},
        {"coin outcome without coin", nwtest::kObjectNoCoin, 1, {}},
        {"luck 0 leaves only the coin weight", nwtest::kObjectAllWeights, 0, {{EntityDropType::Coin, 12}}},
        {"luck 0.4 rounds the others to 0", nwtest::kObjectAllWeights, 0.4f, {{EntityDropType::Coin, 12}}},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bf().hero()->luckValue_ = c.luck;
        // Whole maps are compared, so a drop of any type not listed for the case fails it as well.
        EXPECT_EQ(killSome(c.row, 12), c.drops);
    }
    // The coin's worth: hero's coin value x coin x the battle's coin factor.
    bf().hero()->luckValue_ = 0;
    bf().hero()->coinValue = 2;
    killSome(nwtest::kObjectAllWeights, 1);
    ASSERT_TRUE(lastDrop());
    // 2 is the hero's coin value set above and 5 the row's coin.
    EXPECT_FLOAT_EQ(lastDrop()->count, 2 * 5 * GameManager::coinAdd);
    // With luck every outcome comes up, the empty fourth one included.
    bf().hero()->luckValue_ = 1;
    const auto drops = killSome(nwtest::kObjectAllWeights, 40);
    int made = 0;
    for (EntityDropType t : {EntityDropType::Coin, EntityDropType::Hp, EntityDropType::Pickup}) {
        // at() throws on a missing key, so count() is asked first and a type that never came up
        // reads as 0.
        EXPECT_GT(drops.count(t) ? drops.at(t) : 0, 0) << static_cast<int>(t);
        made += drops.count(t) ? drops.at(t) : 0;
    }
    // Some of the 40 kills must have drawn the outcome that drops nothing, so the three types
    // together stay below 40.
    EXPECT_LT(made, 40);
}

TEST_F(MonsterDrops, TheSkillPickupComesByItsPercentChance) {
    begin();
    // Just the two ends of the chance are tried, none and certain, so the result does not hang on
    // the random draw.
    EXPECT_EQ(killSome(nwtest::kSkillNever, 5)[EntityDropType::Skill], 0);
    EXPECT_EQ(killSome(nwtest::kSkillAlways, 5)[EntityDropType::Skill], 5);
    ASSERT_TRUE(lastDrop());
    EXPECT_EQ(lastDrop()->skillId, nwtest::kDropSkill);
}

TEST_F(MonsterDrops, AChestRowDropsOneChestOfTheDrawnKind) {
    begin();
    bf().hero()->luckValue_ = 0;
    EXPECT_EQ(killSome(nwtest::kChest, 4), (std::map<EntityDropType, int>{{EntityDropType::Box1, 4}}));
    // High luck opens the draw to all three kinds. Which one comes is random, so the test pins
    // only one chest per kill, 8 in all.
    bf().hero()->luckValue_ = 1000;
    int chests = 0;
    for (const auto& [kind, n] : killSome(nwtest::kChest, 8)) {
        EXPECT_TRUE(kind == EntityDropType::Box1 || kind == EntityDropType::Box2 ||
                    kind == EntityDropType::Box3);
        chests += n;
    }
    EXPECT_EQ(chests, 8);
}

} // namespace
