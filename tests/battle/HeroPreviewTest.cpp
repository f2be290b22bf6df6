// The view-less hero of the stat screens: every stat and weapon of a hero's creation, nothing of
// the battle, and no battle needed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HeroHarness.h"
#include "combat/EntityWeapon.h"
#include "core/FileRecord.h"
#include "core/Tools.h"
#include "progression/RoleUpgradeRows.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

class HeroPreview : public HeroTest {};

TEST_F(HeroPreview, BuiltWithoutABattleItHasTheStatsAndNothingOfTheBattle) {
    ASSERT_EQ(GameManager::Inst, nullptr);
    // The upgrades are owned before the hero is built, because its stats are read straight after
    // construction and nothing later in the test would apply them.
    ownUpgrades({{0, 0.5f}, {13, 1}});
    int* added = countEvent(MSG::ADD_SKILL);
    // The baselines are taken before construction, so any write the constructor makes shows up as
    // a difference. Without an inventory the coin count falls back to 0 both here and in the later
    // check, so the comparison holds either way.
    const std::optional<std::string> goals0 = FileRecord::getData("s_goal_data");
    const std::optional<std::string> used0 = FileRecord::getData("skill_use_state");
    const int coins0 = mItem::Inst ? mItem::Inst->getItemAmount("2") : 0;
    // Drops the calls recorded so far, so the zero expected further down counts only what the hero
    // itself causes.
    Seams::clearCalls();

    HeroData data(kSwitchHero);
    ASSERT_TRUE(data.roleData);
    EXPECT_FLOAT_EQ(data.roleData->maxHp, 120);
    EXPECT_FLOAT_EQ(data.curHp(), 120);
    EXPECT_FLOAT_EQ(data.pickRange(), 4);
    EXPECT_FLOAT_EQ(data.moveSpeed.value(), 3);
    // Its row skill applies its stat.
    EXPECT_TRUE(data.containsSkill("h8501_row"));
    EXPECT_FLOAT_EQ(data.powerValue.value(), 1.5f);
    // No view, no mover, no state.
    EXPECT_EQ(data.view(), nullptr);
    EXPECT_FALSE(data.bLoaded);
    EXPECT_EQ(data.mover, nullptr);
    EXPECT_NE(data.fsm.getState(), Hero::HeroState::Alive);
    // Nothing of the battle.
    EXPECT_EQ(*added, 0);
    EXPECT_EQ(FileRecord::getData("skill_use_state"), used0);
    EXPECT_EQ(callCount("Panel_gongxijiesuo"), 0u);
    EXPECT_TRUE(GameManager::allWeapon.empty());
    EXPECT_FALSE(GameManager::isStart);
    EXPECT_EQ(FileRecord::getData("s_goal_data"), goals0);
    EXPECT_EQ(FileRecord::getData("skill_use_state"), used0);

    // A coin skill on it grants nothing; a stat skill counts; a death pauses nothing.
    data.addSkill("h_coins");
    EXPECT_EQ(mItem::Inst ? mItem::Inst->getItemAmount("2") : 0, coins0);
    EXPECT_FLOAT_EQ(data.luckValue(), 1.1f);
    // 1000 is far above the 120 health, so one hit kills. The death sets the flag but must not
    // drive the state machine to Dead or raise the pause flag.
    data.hurtRealDamage(1000);
    EXPECT_TRUE(data.isDead);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_NE(data.fsm.getState(), Hero::HeroState::Dead);
    EXPECT_EQ(*added, 0);
}

// With no role row the getters still have to answer: numbers come out as 0, and the formatted
// texts keep their shape, "0" for property 0 and "0 %" for property 3.
TEST_F(HeroPreview, AnUnknownHeroGivesEmptyStats) {
    HeroData data("h_nope");
    EXPECT_EQ(data.roleDb, nullptr);
    EXPECT_FLOAT_EQ(data.pickRange(), 0);
    EXPECT_EQ(PropReader::getFromHero(0, data), "0");
    EXPECT_EQ(PropReader::getFromHero(3, data), "0 %");
}

} // namespace

namespace {

class HeroPreviewShipped : public HeroTest {
  protected:
    // Set in the constructor because gtest runs it before SetUp.
    HeroPreviewShipped() { worldOptions.shippedConfig = true; }
};

TEST_F(HeroPreviewShipped, TheStarterHerosWeaponComesWithoutAView) {
    BattleFixture::useSkills(Tools::ReadAllText(std::string(NW_ASSETS_DIR) + "/Game/cfg/skill_data.json"));
    HeroData data("1001");
    // An empty list would let both loops below pass without checking a single weapon.
    ASSERT_FALSE(data.weaponList.empty());
    for (EntityWeapon* w : data.weaponList) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->view(), nullptr) << w->weaponId;
    }
    // A view that arrives some frames after the request would escape the first loop, so the
    // weapons are checked again after three frames.
    bf().frames(3);
    for (EntityWeapon* w : data.weaponList)
        EXPECT_EQ(w->view(), nullptr) << w->weaponId;
    EXPECT_TRUE(GameManager::allWeapon.empty());
}

} // namespace
