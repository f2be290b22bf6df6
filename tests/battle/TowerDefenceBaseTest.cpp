/*
 * Plays tower-defence battles on a map with a wall and checks what starts the waves, what a tap
 * opens, how the shop unlocks and what remains after a building goes. Tests place towers and
 * monsters through the harness, step frames, then read the game manager along with the recorded
 * toasts, panel calls and log lines. Those records pile up, so a test clears toasts and calls
 * before a step whose output it counts. Days only move forward within a battle, so cases run in
 * rising day order. After a battle is restarted, walls and towers must be fetched anew.
 */
#include <gtest/gtest.h>

#include "TowerDefenceHarness.h"
#include "battle/EntityDropItem.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "core/RecordFiles.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/render/TextMesh.h"

using nwtest::kContactMonster;
using nwtest::kLandMap;

namespace {

class TowerDefenceBase : public nwtest::TowerDefenceTest {
  protected:
    void SetUp() override {
        TowerDefenceTest::SetUp();
        // The base set-up may have failed fatally, which ends only that function; starting a
        // battle on top of it would hide the first error.
        if (HasFatalFailure()) return;
        startOn(kLandMap);
    }
    // A slot of the wall and the wall's shop tower.
    EntityBuilding* slot() {
        for (EntityBase* e : gm().buildingList)
            if (e->poolKey == "921") return dynamic_cast<EntityBuilding*>(e);
        return nullptr;
    }
    void freeTime(bool on) {
        // The wave is switched only when the state differs, so asking twice for the same state
        // does not push the battle a wave further.
        if (on != GameManager::isFreeTime()) waves()->nextWave(on);
        ASSERT_EQ(GameManager::isFreeTime(), on);
    }
    plat::Vec2 shopAt() { return gm().shop->position(); }
};

TEST_F(TowerDefenceBase, OnlyATowerOtherThanSlotsAndShopsStartsTheWaves) {
    EXPECT_FALSE(GameManager::isTaFangStart);
    // Kept to compare against, since the income is checked as a difference and not as an absolute
    // amount.
    const float res = GameManager::curDiamond;
    // A second passes without income, because building resources do not flow before the waves have
    // started.
    seconds(1);
    EXPECT_FLOAT_EQ(GameManager::curDiamond, res);
    // The keys 921 and 931 are a slot and a shop tower; neither counts as the first real building,
    // while 7110 below does.
    ASSERT_TRUE(tower("921", {5, -3}));
    ASSERT_TRUE(tower("931", {-5, -3}));
    EXPECT_FALSE(GameManager::isTaFangStart);
    ASSERT_TRUE(tower("7110", {5, -5}));
    EXPECT_TRUE(GameManager::isTaFangStart);
    seconds(1);
    // buildRes 60 a minute.
    EXPECT_NEAR(GameManager::curDiamond - res, 1.0f, 0.05f);
}

TEST_F(TowerDefenceBase, TapsOnBuildingsAndTheShop) {
    struct Case {
        const char* name;
        bool wave;
        const char* target; // "slot", "tower", "dead", "shop"
        int day;
        bool switched;
        bool consumed;
        std::string toast;
        const char* screen;
    };
    const std::string t23 = mgrLanguage::get("23");
    // The shop opens at day index 2, and the message counts days from 1, hence the "3".
    const std::string t24 = plat::Fmt::format(mgrLanguage::get("24"), "3");
    // During a wave a tap on a building is refused with a toast and not consumed. In free time it
    // is consumed, and the target picks the panel: build for a slot, upgrade for a living tower,
    // repair for a dead one. The shop answers with a toast until day index 2, then with one of two
    // panels depending on changedRole_.
    const Case cases[] = {
        {"wave, slot", true, "slot", 0, false, false, t23, nullptr},
        {"wave, shop", true, "shop", 0, false, false, t23, nullptr},
        {"free, slot", false, "slot", 0, false, true, "", "Panel_jianzao"},
        {"free, living tower", false, "tower", 0, false, true, "", "Panel_jianzhushengji"},
        {"free, dead tower", false, "dead", 0, false, true, "", "Panel_jianzhuxiufu"},
        {"free, shop, day 0", false, "shop", 0, false, true, t24, nullptr},
        {"free, shop, day 1", false, "shop", 1, false, true, t24, nullptr},
        {"free, shop, day 2", false, "shop", 2, false, true, "", "Panel_shop_juese"},
        {"free, shop, day 2, switched", false, "shop", 2, true, true, "", "Panel_shop"},
    };
    EntityTower* plain = tower("7110", {5, -3});
    EntityTower* ruin = tower("7110", {-5, -3});
    ASSERT_TRUE(plain && ruin);
    // Far more damage than the tower has health; the ruin stays on the field and can still be
    // tapped.
    ruin->hurt(100000, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freeTime(!c.wave);
        // This can only advance, so the day column of the cases must never fall.
        toDay(c.day);
        if (auto* h = hero()) h->changedRole_ = c.switched;
        tips.clear();
        Seams::clearCalls();
        plat::Vec2 at{};
        if (std::string(c.target) == "slot") at = slot()->position();
        if (std::string(c.target) == "tower") at = plain->position();
        if (std::string(c.target) == "dead") at = ruin->position();
        if (std::string(c.target) == "shop") at = shopAt();
        EXPECT_EQ(tap(at, at), c.consumed);
        if (c.toast.empty())
            EXPECT_TRUE(tips.empty()) << ::testing::PrintToString(tips);
        else
            EXPECT_EQ(tips, std::vector<std::string>{c.toast});
        if (c.screen) {
            EXPECT_EQ(Seams::calls().size() > 0 ? Seams::callsOf(c.screen).size() : 0u, 1u) << c.screen;
            // The prefix matches the three building panels and neither shop panel. Their first
            // argument is the tapped building, stored as an EntityBase pointer; any_cast needs
            // exactly that type.
            if (std::string(c.screen).rfind("Panel_jian", 0) == 0) {
                auto calls = Seams::callsOf(c.screen);
                ASSERT_EQ(calls.size(), 1u);
                EntityBase* ctx = std::any_cast<EntityBase*>(calls[0].args[0]);
                EXPECT_EQ(ctx, std::string(c.target) == "slot"    ? static_cast<EntityBase*>(slot())
                               : std::string(c.target) == "tower" ? static_cast<EntityBase*>(plain)
                                                                  : static_cast<EntityBase*>(ruin));
            }
        }
    }
}

// Press and release must both fit: letting go over a tower does not count when the press began on
// open ground.
TEST_F(TowerDefenceBase, APressOffTheShopLayerEndingOnItDoesNothing) {
    freeTime(true);
    EntityTower* plain = tower("7110", {5, -3});
    ASSERT_TRUE(plain);
    Seams::clearCalls();
    EXPECT_FALSE(tap({9, -6}, plain->position()));
    EXPECT_TRUE(Seams::callsOf("Panel_jianzhushengji").empty());
    EXPECT_TRUE(tips.empty());
}

TEST_F(TowerDefenceBase, ASecondWallIsRefused) {
    EntityBase* first = gm().wall;
    const size_t n = gm().buildingList.size();
    gm().createWall("7101");
    EXPECT_EQ(gm().wall, first);
    EXPECT_EQ(gm().buildingList.size(), n);
    EXPECT_TRUE(logged("createWall: wall is exists."));
}

// Covers both a destroyed tower and a wall that is only damaged; the hero's revival fills each to
// its maximum.
TEST_F(TowerDefenceBase, ReviveBringsEveryBuildingBackFull) {
    EntityTower* a = tower("7110", {5, -3});
    ASSERT_TRUE(a);
    a->hurt(100000, 0);
    auto* w = wall();
    w->setCurHp(20);
    hero()->revive(1);
    EXPECT_FALSE(a->isDead);
    EXPECT_FLOAT_EQ(a->curHp(), 100);
    EXPECT_FLOAT_EQ(w->curHp(), w->roleData->maxHp);
}

TEST_F(TowerDefenceBase, TheFirstTapEndsTheHintForGood) {
    // The running battle is ended first so that the next one starts with the first-game flag
    // already set.
    bf().endBattle();
    GameManager::setIsFirstGame(true);
    startOn(kLandMap);
    ASSERT_TRUE(wall()->finger.get());
    freeTime(true);
    EntityTower* plain = tower("7110", {5, -3});
    tap(plain->position(), plain->position());
    EXPECT_FALSE(GameManager::isFirstGame());
    EXPECT_EQ(wall()->finger.get(), nullptr);
    bf().endBattle();
    // Settings are initialised again to show that the cleared flag holds beyond the battle that
    // cleared it.
    GameManager::initSetting();
    EXPECT_FALSE(GameManager::isFirstGame());
    startOn(kLandMap);
    ASSERT_TRUE(wall()->finger.get());
    // In a later battle the hint object exists again but stays hidden.
    EXPECT_FALSE(wall()->finger->activeSelf());
}

TEST_F(TowerDefenceBase, TheShopCountsDownAndAnnouncesItselfOnDayTwo) {
    plat::SceneObject* text = gm().shopUnlockText.get();
    ASSERT_TRUE(text);
    auto shown = [text] { return text->getComponent<plat::TextMesh>()->text; };
    EXPECT_EQ(shown(), plat::Fmt::format(mgrLanguage::get("545"), 2));
    struct Case {
        int day;
        std::string text;
        bool hidden;
        size_t notices;
    };
    // The text shows the days left until index 2, so day 1 reads 1. On day 2 the sign disappears
    // and one notice opens; day 3 stays hidden without a second notice.
    for (const Case& c : {Case{1, plat::Fmt::format(mgrLanguage::get("545"), 1), false, 0},
                          Case{2, "", true, 1}, Case{3, "", true, 0}}) {
        SCOPED_TRACE(c.day);
        toDay(c.day);
        // Cleared after the day has moved, so only calls made by the explicit update below are
        // counted.
        Seams::clearCalls();
        gm().updateShopUnlock();
        if (!c.hidden) EXPECT_EQ(shown(), c.text);
        // The parent of the text is what gets hidden, so the text's own active flag would not
        // tell.
        EXPECT_EQ(!text->parent()->activeSelf(), c.hidden);
        EXPECT_EQ(Seams::callsOf("Panel_gongxijiesuo").size(), c.notices);
    }
}

TEST_F(TowerDefenceBase, TheShopPlaysNormalInFreeTimeAndDeadInAWave) {
    SpriteSheetPlayer* p = gm().shop->animPlayer.get();
    ASSERT_TRUE(p);
    freeTime(true);
    EXPECT_EQ(p->currentAnimName, "normal");
    freeTime(false);
    EXPECT_EQ(p->currentAnimName, "dead");
}

TEST_F(TowerDefenceBase, TheSpawnPushMeetsTheRealWall) {
    moveHero({0, 0});
    for (int i = 0; i < 20; ++i) {
        // The point is random, so twenty draws are taken and each must keep at least 5 units from
        // the wall.
        const plat::Vec2 p = waves()->getRandomCreataPoint_tafang();
        EXPECT_GE(plat::Vec2::distance(p, gm().wall->position()), 5.0f) << i;
    }
}

TEST_F(TowerDefenceBase, AGemOnItsWayToAShopThatGoesTurnsToTheHero) {
    auto* shop = TowerShop::Inst;
    ASSERT_TRUE(shop);
    moveHero({9, -5});
    EntityDropItem* gem = bf().drop(EntityDropType::Exp, 1, shop->position() + plat::Vec2{1.5f, 0});
    ASSERT_TRUE(gem);
    // The shop may go only once the gem is flying to it; removed earlier, the change of target in
    // mid-flight would not be tested.
    ASSERT_TRUE(bf().framesUntil([&] { return gem->fsm.getState() == EntityDropItem::ExpState::FlayToTower; }, 30));
    gm().removeTower(shop);
    EXPECT_EQ(TowerShop::Inst, nullptr);
    bf().frames(2);
    EXPECT_EQ(gem->fsm.getState(), EntityDropItem::ExpState::FlayToHero);
    // A gem made far from any shop stays where it lies.
    EntityDropItem* far = bf().drop(EntityDropType::Exp, 1, {-9, 5});
    ASSERT_TRUE(far);
    bf().frames(10);
    EXPECT_FALSE(far->autoPickToTower);
    EXPECT_NEAR(far->position().x, -9, 0.25f);
}

// ---- removal without use after free ----

TEST_F(TowerDefenceBase, ABoatKilledByTwoAttackersLeavesAndPutsTheHeroOff) {
    moveHero({6, -6});
    auto* boat = tower<TowerBoat>("7117", {6, -3});
    ASSERT_TRUE(boat);
    hero()->setInWater(true);
    boat->onHero();
    boat->setBornPosition({6, -3});
    // The riding flag is off only while the health is set to 6, then restored, so the boat is
    // being ridden when the monsters strike.
    boat->bOnHero = false;
    boat->setCurHp(6);
    boat->bOnHero = true;
    // The two stand 0.3 to either side of the boat's x, so both can be attacking when it dies.
    Monster* a = monster(kContactMonster, {5.7f, -1});
    Monster* b = monster(kContactMonster, {6.3f, -1});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(bf().framesUntil([&] { return !listed(boat); }, 600));
    EXPECT_TRUE(boat->isDead);
    EXPECT_FALSE(boat->bOnHero);
    // The boat's hook on the hero's damage must go with the boat, or a later hit would reach a
    // building that has left.
    EXPECT_FALSE(hero()->onHurt);
    bf().frames(5);
    EXPECT_EQ(gm().getBoat(), nullptr);
}

TEST_F(TowerDefenceBase, BuildingsHitOutsideTheirPassLeaveAfterIt) {
    auto* boat = tower<TowerBoat>("7117", {6, -3});
    auto* custom = tower<TowerCustom>("7118", {-6, -3});
    ASSERT_TRUE(boat && custom);
    boat->hurt(100000, 0);
    custom->hurt(100000, 0);
    // The boat is off the list as soon as the damage call returns, while the other building is
    // given 0.6 s to leave.
    EXPECT_FALSE(listed(boat));
    EXPECT_FALSE(boat->view() && boat->view()->activeSelf());
    seconds(0.6f);
    EXPECT_FALSE(listed(custom));
    EXPECT_TRUE(custom->isDead && boat->isDead);
}

TEST_F(TowerDefenceBase, ATowerRecycledWithBulletsInFlightDealsNothingMore) {
    EntityTower* t = tower("7110", {6, -3});
    ASSERT_TRUE(t);
    EntityWeapon* w = t->addWeapon("8201");
    ASSERT_TRUE(w);
    Monster* m = monster(kContactMonster, {9, -3});
    ASSERT_TRUE(m);
    // A target that stands still stays where the tower can shoot at it.
    m->setMoveType(MonsterMoveType::None);
    ASSERT_TRUE(bf().framesUntil([&] { return gm().bulletList.Count() > 0; }, 120));
    gm().removeTower(t);
    // Read after the removal, so hits that landed earlier do not count; from here on the health
    // may not change.
    const float hp = m->curHp();
    seconds(1.0f);
    EXPECT_FLOAT_EQ(m->curHp(), hp);
}

TEST_F(TowerDefenceBase, TheShopTowerRecycledThenTheBattleLeft) {
    auto* shop = TowerShop::Inst;
    ASSERT_TRUE(shop);
    gm().removeTower(shop);
    EXPECT_EQ(TowerShop::Inst, nullptr);
    EXPECT_FALSE(Seams::battle.TowerShop_Inst().has_value());
    // The battle is left while paused, so clearing up cannot depend on game time moving on.
    GameManager::pause(PauseFlag::zan_ting);
    bf().endBattle();
    EXPECT_EQ(TowerShop::Inst, nullptr);
    // The named root objects must be gone from the world as well, not just the static pointer.
    for (const char* name : {"Tower", "Wall", "Shop"})
        EXPECT_EQ(plat::Engine::get().world().find(name), nullptr) << name;
}

TEST_F(TowerDefenceBase, ABuildingWhoseTemplateDoesNotArriveLeavesTheList) {
    EntityTower* t = gm().createTower("7124");
    ASSERT_TRUE(t);
    // Thirty frames let the load fail and the building be taken off the list.
    bf().frames(30);
    EXPECT_FALSE(listed(t));
    EXPECT_TRUE(logged("role_db [7124] view template [Assets/Game/res/prefab/td/Missing.prefab]")) << errors();
    log.clear();
}

TEST_F(TowerDefenceBase, MissingChildrenSkipWhatNeedsThem) {
    // This view has neither a health bar nor a level-up sign, so damage, the sign update and the
    // level-up must each pass over them. The level-up still does its other work and refills the 30
    // lost health.
    EntityTower* t = tower("7123", {6, -3});
    ASSERT_TRUE(t && t->bLoaded);
    EXPECT_FALSE(t->hpBar.get());
    EXPECT_FALSE(t->lvupGo.get());
    t->hurt(30, 0);
    t->updatelvupSign(true);
    t->onLvup();
    EXPECT_FLOAT_EQ(t->curHp(), t->roleData->maxHp);
}

} // namespace
