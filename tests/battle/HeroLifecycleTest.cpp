// The hero from creation to disposal: the permanent upgrades and the slot ids, the view with its
// parts and arrow, moving and facing, skills and experience skills, death and revive, water, the
// reveal clock, the shadow, and unknown rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HeroHarness.h"
#include "battle/EntityTower.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Movers.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "progression/RoleUpgradeRows.h"
#include "progression/mGoal.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

using Upgrades = std::vector<std::pair<int, float>>;

class HeroLifecycle : public HeroTest {
  protected:
    // The permanent upgrades the player owns from now on.
    void ownUpgrades(const Upgrades& ups) { nwtest::ownUpgrades(ups); }
    static int bodiesUnder(plat::SceneObject* o) {
        if (!o) return 0;
        int n = o->getComponent<plat::Body2D>() ? 1 : 0;
        for (size_t i = 0; i < o->childCount(); ++i)
            n += bodiesUnder(o->child(i));
        return n;
    }
};

TEST_F(HeroLifecycle, EachUpgradeChangesItsStatAndTheHeroStartsFull) {
    struct Case {
        int idx;
        float v;
        const char* stat;
        float expected;
    };
    // The fixture hero: 100 hit points, speed 2, pick range 1.2.
    const std::vector<Case> cases = {
        {0, 0.5f, "maxHp", 150},
        {1, 0.5f, "perSecHeal", 0.5f},
        {2, 3, "armour", 3},
        {3, 0.25f, "moveSpeed", 2.5f},
        {4, 0.2f, "power", 1.2f},
        {5, 0.3f, "range", 1.3f},
        {6, 0.4f, "bulletSpeed", 1.4f},
        {7, 0.5f, "time", 1.5f},
        {8, 2.5f, "count", 2},
        {9, -0.1f, "cd", 0.9f},
        {10, 0.2f, "luck", 1.2f},
        {11, 0.1f, "exp", 1.1f},
        {12, 0.5f, "coin", 1.5f},
        {13, 0.5f, "pickRange", 1.8f},
        {14, 1.5f, "revive", 2},
        {15, 3.5f, "reselect", 4},
        {16, 1, "jump", 1},
        {17, 9, "maxHp", 100},
        {18, 9, "maxHp", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.idx << " " << c.stat);
        ownUpgrades({{c.idx, c.v}});
        Hero* h = startWith();
        ASSERT_TRUE(h);
        const DataRole& rd = *h->roleData;
        const std::map<std::string, float> stats = {
            {"maxHp", rd.maxHp},
            {"perSecHeal", rd.perSecHealValue},
            {"armour", rd.jianShangValue.value()},
            {"moveSpeed", h->moveSpeed.value()},
            {"power", h->powerValue.value()},
            {"range", h->rangeValue()},
            {"bulletSpeed", h->bulletSpeedValue},
            {"time", h->timeValue},
            {"count", static_cast<float>(h->countValue)},
            {"cd", h->cdValue},
            {"luck", h->luckValue()},
            {"exp", h->expValue.value()},
            {"coin", h->coinValue},
            {"pickRange", h->pickRange()},
            {"revive", static_cast<float>(h->reviveValue())},
            {"reselect", static_cast<float>(h->reselectValue)},
            {"jump", static_cast<float>(h->jumpValue)},
        };
        EXPECT_NEAR(stats.at(c.stat), c.expected, 1e-5f);
        EXPECT_FLOAT_EQ(h->curHp(), rd.maxHp);
        bf().endBattle();
    }
}

TEST_F(HeroLifecycle, TwoUpgradesOfOneStatBothApplyAndTheSlotsFollowTheStepsBefore) {
    ownUpgrades({{0, 0.5f}, {0, 0.5f}, {4, 0.1f}, {3, 0.5f}});
    Hero* h = startWith();
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(h->roleData->maxHp, 225);
    EXPECT_FLOAT_EQ(h->curHp(), 225);
    // Power: the upgrade's step, then the tower and water slots.
    EXPECT_EQ(PowerValueId::Tower, 1);
    EXPECT_EQ(PowerValueId::Water, 2);
    // Speed: the map's factor, the upgrade, then water and boat.
    EXPECT_EQ(SpeedValueId::Water, 2);
    EXPECT_EQ(SpeedValueId::Boat, 3);
    EXPECT_EQ(ExpValueId::Water, 0);
    EXPECT_EQ(JianShangValueId::Water, 0);
    // The slots start at 0 and a writer moves only its own step.
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1.1f);
    h->powerValue.set(PowerValueId::Water, 0.5f);
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1.6f);
}

TEST_F(HeroLifecycle, TheViewIsTheContainerWithTheRolesOwnViewInsideAndTheArrowArrivesLater) {
    Hero* h = startWith(kSwitchHero);
    ASSERT_TRUE(h);
    plat::SceneObject* container = h->view();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->name(), "HeroContainer");
    plat::SceneObject* own = h->viewObject.get();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent(), container);
    EXPECT_EQ(own->name(), "Hero_1002");
    // One body, on the container; the role's circle collider rides on it.
    EXPECT_EQ(bodiesUnder(container), 1);
    EXPECT_EQ(h->rigidBody.get(), container->getComponent<plat::Body2D>());
    ASSERT_TRUE(h->collider2d.get());
    EXPECT_GT(h->colliderRadius(), 0);
    // The parts: hidden shield and bubble, a hidden shadow at 1.5.
    ASSERT_TRUE(h->shieldEffect.get());
    EXPECT_FALSE(h->shieldEffect.get()->activeSelf());
    ASSERT_TRUE(h->qipao.get());
    EXPECT_FALSE(h->qipao.get()->activeSelf());
    ASSERT_TRUE(h->shadowRender.get());
    EXPECT_FALSE(h->shadowRender.get()->object().activeSelf());
    EXPECT_EQ(h->shadowRender.get()->object().transform().localScale(), (plat::Vec3{1.5f, 1.5f, 1}));
    // The animated node, its shot point and the running state.
    ASSERT_TRUE(h->animPlayer.get());
    EXPECT_EQ(h->animPlayer.get()->object().name(), "View");
    EXPECT_EQ(h->getShotPoint(), &own->transform());
    EXPECT_EQ(h->fsm.getState(), Hero::HeroState::Alive);
    EXPECT_TRUE(GameManager::isStart);
    // The effect views of the role template are bound.
    EXPECT_TRUE(ObjExtentions::FindChild(own, "Fire"));
    EXPECT_TRUE(h->spriteHudun.get());
    // The arrow comes with a later frame, on the container.
    EXPECT_TRUE(bf().framesUntil([&] { return h->arrowTransform() != nullptr; }, 30));
    EXPECT_EQ(h->arrowObject.get()->parent(), container);
}

TEST_F(HeroLifecycle, MovingFlipsTheViewTurnsTheArrowAndAveragesTenFrames) {
    Hero* h = startWith(kSwitchHero);
    ASSERT_TRUE(h);
    ASSERT_TRUE(bf().framesUntil([&] { return h->arrowTransform() != nullptr; }, 30));
    SpriteSheetPlayer* anim = h->animPlayer.get();
    ASSERT_TRUE(anim);
    bf().frames(1);
    EXPECT_EQ(anim->currentAnimName, "idle");
    EXPECT_FALSE(h->isMoving);

    const plat::Vec2 left{-1, 0};
    steer(left);
    for (int i = 1; i <= 9; ++i) {
        bf().frames(1);
        EXPECT_EQ(h->avgDir, (plat::Vec2{1, 0})) << i;
    }
    bf().frames(1);
    EXPECT_NEAR(h->avgDir.x, -1, 1e-5f);
    EXPECT_TRUE(h->isMoving);
    EXPECT_EQ(anim->currentAnimName, "run");
    EXPECT_LT(anim->transform().localScale().x, 0);
    EXPECT_EQ(h->lookFacing, left);
    EXPECT_NEAR(h->arrowTransform()->right().x, -1, 1e-5f);
    EXPECT_LT(h->position().x, 0);

    // Standing still keeps the facing and the average; an override replaces the animation.
    resetJoyStick();
    bf().frames(12);
    EXPECT_FALSE(h->isMoving);
    EXPECT_NEAR(h->avgDir.x, -1, 1e-5f);
    EXPECT_EQ(anim->currentAnimName, "idle");
    EXPECT_LT(anim->transform().localScale().x, 0);
    h->overrideAnim = "alpha";
    bf().frames(1);
    EXPECT_EQ(anim->currentAnimName, "alpha");
}

TEST_F(HeroLifecycle, AddedSkillsCommitTheirGoalsAnnounceAndRecordTheirGroup) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    mGoal::registerGoal("g_8500_get", nullptr);
    mGoal::registerGoal("g_8500_lv", nullptr);
    int* added = countEvent(MSG::ADD_SKILL);
    Seams::clearCalls();
    ASSERT_TRUE(h->addSkill("h_power"));
    ASSERT_TRUE(h->addSkill("h_power"));
    EXPECT_EQ(*added, 2);
    EXPECT_EQ(mGoal::getCurValue("g_8500_get"), 2);
    EXPECT_EQ(mGoal::getCurValue("g_8500_lv"), 2); // the larger level
    EXPECT_TRUE(mgrSkill::isUsedSkillGroup(8510));
    EXPECT_FLOAT_EQ(h->powerValue.value(), 1.5f);

    // Unknown skills and tower skills without a building add and announce nothing.
    EXPECT_EQ(h->addSkill("h_missing"), nullptr);
    EXPECT_EQ(h->addSkill("h_tower"), nullptr);
    EXPECT_EQ(*added, 2);
    EXPECT_FALSE(h->containsSkill("h_tower"));
    EXPECT_TRUE(logged("找不到技能id:[h_missing]"));
}

TEST_F(HeroLifecycle, ExperienceSkillsComeFromTheRowsListInOrder) {
    db_d::exp_db row;
    row.skillList1 = {"h_exp_a", "h_exp_b"};
    row.skillList2 = {"h_power"};
    // Levels 1 and 2 give the row; level 3 is the last.
    mgrSkill::expList = {nullptr, &row, &row, &row};
    mgrSkill::maxLevel = 3;
    Hero* h = startWith();
    ASSERT_TRUE(h);
    // The row skill, then level 1's list.
    EXPECT_EQ(skillIds(*h), (std::vector<std::string>{"10001", "h_exp_a", "h_exp_b"}));
    h->addExpSkill(2);
    h->addExpSkill(3);
    EXPECT_EQ(skillIds(*h), (std::vector<std::string>{"10001", "h_exp_a", "h_exp_b", "h_exp_a", "h_exp_b"}));
}

TEST_F(HeroLifecycle, DeathPausesAndEndsTheRunReviveBringsItBack) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    IBattleMonster* near = bf().spawnMonster(kBattleMonster, {1, 0});
    ASSERT_TRUE(near);
    ASSERT_TRUE(bf().framesUntil([&] { return near->entity().bLoaded; }, 30));
    int* revived = countEvent(MSG::ROLE_REVIEVE);
    Seams::clearCalls();
    h->hurtRealDamage(1000);
    EXPECT_TRUE(h->isDead);
    EXPECT_EQ(h->fsm.getState(), Hero::HeroState::Dead);
    EXPECT_NE(GameManager::pauseFlag & PauseFlag::hero_dead, 0);
    EXPECT_FALSE(h->isMoving);
    // No revive is left: the game-over screen, as a failure.
    EXPECT_EQ(callCount("Panel_gameover") + callCount("Panel_fuhuo"), 1u);
    // The frames stand still while dead.
    const float t0 = GameManager::gameTime;
    bf().frames(5);
    EXPECT_FLOAT_EQ(GameManager::gameTime, t0);

    h->revive(0.5f);
    EXPECT_FALSE(h->isDead);
    EXPECT_FLOAT_EQ(h->curHp(), 50);
    EXPECT_FLOAT_EQ(h->leftInvincibleTime(), 5);
    EXPECT_EQ(h->fsm.getState(), Hero::HeroState::Alive);
    EXPECT_EQ(GameManager::pauseFlag & PauseFlag::hero_dead, 0);
    EXPECT_EQ(*revived, 1);
    EXPECT_TRUE(near->entity().isDead);
    EXPECT_EQ(callCount("refullAllTower"), 0u);
    EXPECT_FLOAT_EQ(h->o2Value, h->o2ValueMax);
}

TEST_F(HeroLifecycle, WaterSlowsTheAnimationShowsTheBubbleAndTellsTheBoat) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    std::vector<bool> told;
    h->onWaterStateChange = [&](bool in) { told.push_back(in); };
    SpriteSheetPlayer* anim = h->animPlayer.get();
    ASSERT_TRUE(anim);
    const int fps = h->originFPS;
    h->setInWater(true);
    h->setInWater(true);
    EXPECT_TRUE(h->inWater);
    EXPECT_EQ(anim->fps, static_cast<int>(std::nearbyint(fps * 0.8f)));
    auto* ctrl = dynamic_cast<MoveCtrl*>(h->mover.get());
    ASSERT_TRUE(ctrl);
    EXPECT_TRUE(ctrl->inWater);
    h->setInWater(false);
    EXPECT_EQ(anim->fps, fps);
    EXPECT_FALSE(ctrl->inWater);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(HeroLifecycle, TheShadowShowsOnTheFirstCallAndBlendsByAlpha) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    plat::SpriteRenderer* shadow = h->shadowRender.get();
    ASSERT_TRUE(shadow);
    h->setShadowAlpha(0.5f);
    EXPECT_TRUE(shadow->object().activeSelf());
    EXPECT_FLOAT_EQ(shadow->color.a, 0.5f);
    EXPECT_FLOAT_EQ(h->shadowAlpha, 0.5f);
    h->setShadowAlpha(1);
    EXPECT_EQ(shadow->color, plat::Color::white());
}

TEST_F(HeroLifecycle, TheRevealRunsOnATenthOfASecondClock) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    h->setShowInvisible(true);
    bf().frames(1);
    EXPECT_FLOAT_EQ(h->leftUpdateShowTime, 0.1f);
    bf().frames(3);
    EXPECT_NEAR(h->leftUpdateShowTime, 0.05f, 1e-3f);
    h->setShowInvisible(false);
    EXPECT_FALSE(h->bShowInvisible);
    bf().frames(3);
    EXPECT_NEAR(h->leftUpdateShowTime, 0.05f, 1e-3f);
}

TEST_F(HeroLifecycle, UnknownRowsNoHitPointsAndReuseAreSafe) {
    EXPECT_EQ(Hero::make("h_nope"), nullptr);
    EXPECT_TRUE(logged("role_db has no row [h_nope]"));
    // A hero of 0 hit points stands at 0 % without dividing by 0.
    Hero* h = startWith(kEmptyHero);
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(h->leftHpPercent(), 0);
    EXPECT_FALSE(std::isnan(h->leftHpPercent()));
    bf().frames(2);
    h->reuse();
    EXPECT_TRUE(logged("英雄因为某些原因不能复用!!!!!!!"));
}

TEST_F(HeroLifecycle, ATowerSkillGoesToEveryBuildingInstead) {
    Hero* h = startWith();
    ASSERT_TRUE(h);
    // Two real towers (rows of the buildings' fixture) and a plain entity that is no building.
    std::vector<EntityBuilding*> buildings;
    for (int i = 0; i < 2; ++i) {
        EntityTower* t = gm().createTower("7110");
        ASSERT_TRUE(t);
        t->setBornPosition({4.0f + static_cast<float>(i), -3});
        buildings.push_back(t);
    }
    EntityBase plain;
    gm().buildingList.push_back(&plain);
    int* added = countEvent(MSG::ADD_SKILL);
    const std::vector<int> used = mgrSkill::skillUseState;
    h->addSkill("h_tower");
    for (EntityBuilding* b : buildings)
        EXPECT_TRUE(b->containsSkill("h_tower"));
    EXPECT_FALSE(h->containsSkill("h_tower"));
    EXPECT_EQ(*added, 0);
    EXPECT_EQ(mgrSkill::skillUseState, used);
    gm().buildingList.pop_back();
    bf().endBattle();
}

TEST_F(HeroLifecycle, NothingTurnsNaN) {
    // Moving before the arrow has arrived: the arrow waits, the facing is kept.
    ASSERT_TRUE(bf().create(kBattleMap, kBattleHero));
    ASSERT_TRUE(bf().preload());
    ResLoader::unloadRes(Hero::kArrowPrefab);
    gm().startGame();
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    ASSERT_TRUE(bf().framesUntil([] { return GameManager::isStart; }));
    EXPECT_EQ(h->arrowTransform(), nullptr);
    steer({0, 1});
    bf().frames(1);
    EXPECT_EQ(h->lookFacing, (plat::Vec2{0, 1}));
    ASSERT_TRUE(bf().framesUntil([&] { return h->arrowTransform() != nullptr; }, 120));
    bf().frames(1);
    EXPECT_NEAR(h->arrowTransform()->right().y, 1, 1e-5f);

    // Ten moving frames that cancel out average to zero, not to NaN.
    for (int i = 0; i < 10; ++i) {
        steer({i % 2 == 0 ? 1.0f : -1.0f, 0});
        bf().frames(1);
    }
    EXPECT_FALSE(std::isnan(h->avgDir.x) || std::isnan(h->avgDir.y));

    // Stats shown against a row of speed 0 and pick range 0 read 0 %.
    HeroData empty(kEmptyHero);
    empty.moveSpeed.clear();
    empty.moveSpeed.setBaseValue(0);
    EXPECT_EQ(PropReader::getFromHero(13, empty), "0 %");
    EXPECT_FLOAT_EQ(empty.leftHpPercent(), 0);
    EXPECT_FLOAT_EQ(empty.curHp(), 0);
}

} // namespace
