// The HUD in a running battle: the mode pages, the clock, the tower-defence start-now reward and
// recycle, the boss bar, the off-screen arrows, the hero's bar and the disposal.
#include <cmath>

#include "HudHarness.h"
#include "battle/BattleWorldTest.h"
#include "combat/Monster.h"
#include "progression/mGoal.h"
#include "combat/MonsterCreater.h"
#include "core/FileRecord.h"
#include "core/Pool.h"
#include "core/Tools.h"
#include "progression/mgrAlert.h"
#include "ui/ToolsUI.h"

using hudtest::HudTest;
using V2 = plat::Vec2;

namespace {

class HudModes : public HudTest {
  protected:
    MonsterCreater* spawner() { return dynamic_cast<MonsterCreater*>(gm().monCreater.get()); }
    // Frames until the battle clock passes `seconds`.
    void runTo(float seconds) {
        ASSERT_TRUE(bf().framesUntil([&] { return GameManager::gameTime >= seconds; }, 60 * 30));
    }
};

TEST_F(HudModes, ModePageAndWhatShowsFollowTheMapRow) {
    struct Case {
        const char* map;
        int mode, tower;
        bool questButton;
    };
    for (Case c : {Case{nwtest::kBattleMap, 0, 0, true}, Case{hudtest::kStartNowMap, 1, 1, true},
                   Case{hudtest::kClimbMap, 2, 0, false}}) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(openHud(c.map));
        EXPECT_EQ(hud->GetResControllerAt(0)->selectedIndex(), c.mode);
        EXPECT_EQ(hud->GetResController("tower")->selectedIndex(), c.tower);
        for (plat::ui::Node* n : std::initializer_list<plat::ui::Node*>{
                 hud->groupO2.get(), hud->debugInfo.get(), hud->comAwardExp.get(), hud->textNightTip.get(),
                 hud->bossHpBar.get()})
            EXPECT_FALSE(n->visible()) << n->name();
        // Without daily quests (none are built yet) the quest block stays hidden on every map.
        EXPECT_FALSE(hud->buttonOpenQuest->visible());
        EXPECT_TRUE(hud->resNode->batching());
        // The stick covers the whole screen.
        const V2 tl = hud->joystick->localToGlobal({0, 0});
        const V2 br = hud->joystick->localToGlobal(hud->joystick->size());
        EXPECT_NEAR(tl.x, 0, 0.5f);
        EXPECT_NEAR(tl.y, 0, 0.5f);
        EXPECT_NEAR(br.x, windowW, 0.5f);
        EXPECT_NEAR(br.y, windowH, 0.5f);
        closeHud();
    }
    // A wall-less tower-defence map asks for the tower choice at once.
    EXPECT_EQ(callCount("Panel_tower_select"), 1u);
}

TEST_F(HudModes, ClockIsWrittenOnlyWhenTheWholeSecondChangesAcrossTwoBattles) {
    ASSERT_TRUE(openHud());
    EXPECT_EQ(hud->textGameTime->text(), Tools::formatTime(0));
    runTo(1.1f);
    EXPECT_EQ(PanelGame::gameTime, 1);
    hud->textGameTime->setText("mark");
    bf().frames(10); // still second 1
    EXPECT_EQ(hud->textGameTime->text(), "mark");
    runTo(2.0f);
    EXPECT_EQ(hud->textGameTime->text(), Tools::formatTime(2));
    closeHud();
    // Class-wide: the next battle starts from the last second shown.
    EXPECT_EQ(PanelGame::gameTime, 2);
    ASSERT_TRUE(openHud());
    bf().frames(2);
    EXPECT_EQ(PanelGame::gameTime, 0);
    EXPECT_EQ(hud->textGameTime->text(), Tools::formatTime(0));
}

TEST_F(HudModes, StartNowPaysTheSkippedShareOfThePause) {
    struct Case {
        const char* map;
        float left;
        const char* popup; // nullptr: no pop-up
    };
    const Case cases[] = {
        {hudtest::kStartNowMap, 10, "+5"}, {hudtest::kStartNowMap, 1, nullptr},   // 0.5 rounds to 0
        {hudtest::kStartNowMap, 15, "+8"}, {hudtest::kStartNowMap, 20, "+10"},    // 7.5 rounds to 8
        {hudtest::kZeroPauseMap, 5, "+10"}, {hudtest::kZeroPauseMap, 0, nullptr}, // a pause of 0 s
    };
    std::string open;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " left " + std::to_string(c.left));
        if (open != c.map) {
            closeHud();
            ASSERT_TRUE(openHud(c.map));
            open = c.map;
            // The first wave's kill target met: the pause before the second wave begins.
            ASSERT_NE(spawner(), nullptr);
            GameManager::isTaFangStart = true;
            spawner()->setWaveKillCount(5);
            bf().frames(1);
            ASSERT_EQ(spawner()->curWaveIdx(), 1);
        }
        hud->comAwardExp->setVisible(false);
        hud->textAwardExpCount->setText("none");
        spawner()->leftNextWaveTime = c.left;
        hud->on_click_buttonStartImm();
        EXPECT_EQ(spawner()->leftNextWaveTime, 0);
        if (c.popup) {
            EXPECT_TRUE(hud->comAwardExp->visible());
            EXPECT_EQ(hud->textAwardExpCount->text(), c.popup);
            EXPECT_FALSE(std::isnan(hud->comAwardExp->y()));
        } else {
            EXPECT_FALSE(hud->comAwardExp->visible());
            EXPECT_EQ(hud->textAwardExpCount->text(), "none");
        }
    }
    // The pop-up flies home and hides on the tweening library's time.
    bf().frames(120);
    EXPECT_FALSE(hud->comAwardExp->visible());
    EXPECT_FLOAT_EQ(hud->comAwardExp->y(), hud->originTipY);
}

TEST_F(HudModes, RecycleTakesTheStrictlyNearestStandingBuilding) {
    ASSERT_TRUE(openHud(hudtest::kStartNowMap));
    const V2 h = bf().hero()->position();
    std::vector<std::unique_ptr<nwtest::Walker>> keep;
    auto building = [&](V2 at, bool dead) {
        keep.push_back(std::make_unique<nwtest::Walker>());
        keep.back()->setBornPosition(at);
        keep.back()->isDead = dead;
        gm().buildingList.push_back(keep.back().get());
        return keep.back().get();
    };
    building(h + V2{0.5f, 0}, true); // nearest but dead
    EntityBase* first = building(h + V2{2, 0}, false);
    building(h + V2{0, -2}, false); // as near: the first of equals wins
    building(h + V2{5, 0}, false);
    // Note the building the button asks the director to recycle, and pass it on.
    std::vector<EntityBase*> recycled;
    auto real = Seams::battle.GameManager_removeTower;
    Seams::battle.GameManager_removeTower = [&recycled, real](EntityBase* b) {
        recycled.push_back(b);
        if (real) real(b);
    };
    hud->on_click_buttonRecycleTower();
    Seams::battle.GameManager_removeTower = real;
    EXPECT_EQ(recycled, std::vector<EntityBase*>{first});
    gm().buildingList.clear();
}

TEST_F(HudModes, BossBarClampsAndBadPayloadsAreLoggedAndSkipped) {
    ASSERT_TRUE(openHud());
    KVEventDispatcher::DispatchEventImm(MSG::SHOW_BOSS_HP, true);
    EXPECT_TRUE(hud->bossHpBar->visible());
    EXPECT_FLOAT_EQ(hud->spriteBossHp->width(), 470);
    for (auto [v, w] : {std::pair{-0.5f, 0.0f}, {0.5f, 235.0f}, {1.5f, 470.0f}}) {
        KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP, v);
        EXPECT_FLOAT_EQ(hud->spriteBossHp->width(), w) << v;
    }
    // A missing value and a text in place of an entity: one error line each, nothing else.
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP);
    KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, std::string("box"));
    EXPECT_EQ(errorsWith("UPDATE_BOSS_HP"), 1u);
    EXPECT_EQ(errorsWith("ADD_ARROW_ITEM"), 1u);
    EXPECT_FLOAT_EQ(hud->spriteBossHp->width(), 470);
    EXPECT_TRUE(hud->dropBoxList.empty());
    // The HUD keeps working.
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP, 0.25f);
    EXPECT_FLOAT_EQ(hud->spriteBossHp->width(), 117.5f);
    bf().frames(5);
    EXPECT_FALSE(hud->isDisposed());
}

TEST_F(HudModes, ArrowsFollowOffScreenTargetsAndLeaveWithThem) {
    ASSERT_TRUE(openHud());
    const V2 h = bf().hero()->position();
    struct Target {
        const char* what;
        V2 offset;
        bool dead, flag;
        bool kept, shown;
    };
    const Target targets[] = {
        {"off screen", {30, 0}, false, false, true, true},
        {"dead without flag", {-30, 0}, true, false, false, false},
        {"dead with flag", {0, 30}, true, true, true, true},
        {"on screen", {1, 1}, false, false, true, false},
    };
    std::vector<EntityBase*> es;
    for (const Target& t : targets) {
        IBattleMonster* m = bf().spawnMonster(nwtest::kBattleMonster, h + t.offset);
        ASSERT_NE(m, nullptr);
        es.push_back(&m->entity());
    }
    ASSERT_TRUE(bf().framesUntil([&] {
        for (EntityBase* e : es)
            if (!e->bLoaded) return false;
        return true;
    }));
    for (size_t i = 0; i < es.size(); ++i) {
        KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, es[i]);
        es[i]->alwaysShowArrowInUi = targets[i].flag;
    }
    KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, es[0]); // one arrow per entity
    ASSERT_EQ(hud->dropBoxList.size(), es.size());
    const int pooledBefore = Pool::Inst().countByKey(PanelGame::ARROW_POOL);
    for (size_t i = 0; i < es.size(); ++i)
        es[i]->isDead = targets[i].dead;
    hud->updateArrow();
    for (size_t i = 0; i < es.size(); ++i) {
        SCOPED_TRACE(targets[i].what);
        auto it = std::find_if(hud->dropBoxList.begin(), hud->dropBoxList.end(),
                               [&](const PanelGame::ArrowEntry& a) { return a.key == es[i]; });
        ASSERT_EQ(it != hud->dropBoxList.end(), targets[i].kept);
        if (!targets[i].kept) continue;
        EXPECT_EQ(it->arrow->visible(), targets[i].shown);
        if (!targets[i].shown) continue;
        // On the screen's edge, towards the target.
        const V2 g = it->arrow->parent()->localToGlobal(it->arrow->xy());
        EXPECT_GE(g.x, -1);
        EXPECT_LE(g.x, windowW + 1);
        EXPECT_GE(g.y, -1);
        EXPECT_LE(g.y, windowH + 1);
    }
    EXPECT_EQ(Pool::Inst().countByKey(PanelGame::ARROW_POOL), pooledBefore + 1);
    // A recycled entity counts as dead: its arrow goes.
    for (EntityBase* e : es)
        e->isDead = false;
    es[0]->objectId += 1000;
    hud->updateArrow();
    EXPECT_TRUE(std::none_of(hud->dropBoxList.begin(), hud->dropBoxList.end(),
                             [&](const PanelGame::ArrowEntry& a) { return a.key == es[0]; }));
    // A pooled arrow is taken again before a new one is made.
    const int pooled = Pool::Inst().countByKey(PanelGame::ARROW_POOL);
    es[0]->objectId -= 1000;
    KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, es[0]);
    EXPECT_EQ(Pool::Inst().countByKey(PanelGame::ARROW_POOL), pooled - 1);
}

TEST_F(HudModes, HeroBarHangs35UnitsBelowTheHero) {
    ASSERT_TRUE(openHud());
    bf().frames(2);
    Hero* h = bf().hero();
    ASSERT_NE(h, nullptr);
    const V2 heroPx = bf().world().screenPixelOf(h->position());
    const V2 bar = hud->heroHpBar->localToGlobal({hud->heroHpBar->width() * 0.5f, 0});
    const float scale = root().contentScale();
    EXPECT_NEAR(bar.x, heroPx.x, 0.5f);
    EXPECT_NEAR(bar.y, heroPx.y + 35 * scale, 0.5f);
    // The fill shows the health share; the oxygen fill only while its bar shows.
    h->setCurHp(h->roleData->maxHp * 0.25f);
    bf().frames(1);
    EXPECT_NEAR(hud->spriteHp->scaleX(), 0.25f, 1e-4f);
    KVEventDispatcher::DispatchEventImm(MSG::SHOW_O2_BAR, true);
    h->o2Value = h->o2ValueMax * 0.5f;
    bf().frames(1);
    EXPECT_TRUE(hud->groupO2->visible());
    EXPECT_NEAR(hud->spriteO2->scaleX(), 0.5f, 1e-4f);
}

TEST_F(HudModes, DisposalLeavesNoListenerDestroysTheBattleAndSavesTheGoals) {
    ASSERT_TRUE(openHud());
    EXPECT_FALSE(mGoal::enable());
    FileRecord::setData("s_goal_data", "");
    if (plat::Engine* e = plat::Engine::current()) e->time().setTimeScale(2);
    closeHud();
    EXPECT_EQ(GameManager::Inst, nullptr);
    EXPECT_TRUE(mGoal::enable());
    EXPECT_FALSE(FileRecord::getData("s_goal_data").value_or("").empty());
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 1);
    const size_t errors = log.count(plat::LogLevel::Error);
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP); // would log while a HUD listens
    KVEventDispatcher::DispatchEventImm(MSG::GAME_FINISH);
    EXPECT_EQ(log.count(plat::LogLevel::Error), errors);
}

} // namespace

namespace {

// With daily quests the list opens at the start and closes itself five seconds later, on the
// unscaled clock (a doubled battle speed does not hurry it).
TEST_F(HudModes, TheQuestListClosesItselfFiveUnscaledSecondsAfterTheStart) {
    Seams::mgrDailyQuest_getUnfinishedDaily = [] { return std::optional<std::vector<std::string>>({"7500"}); };
    ASSERT_TRUE(openHud());
    engine().time().setTimeScale(2);
    EXPECT_TRUE(hud->buttonOpenQuest->visible());
    EXPECT_TRUE(hud->groupQuest->visible());
    EXPECT_TRUE(PanelGame::bQuestIsOpen);
    const double start = engine().time().unscaledTimeD();
    ASSERT_TRUE(bf().framesUntil([&] { return engine().time().unscaledTimeD() - start >= 4.8; }, 60 * 10));
    EXPECT_TRUE(PanelGame::bQuestIsOpen);
    EXPECT_TRUE(hud->groupQuest->visible());
    // Past five seconds and the list's 0.2 s closing tween.
    ASSERT_TRUE(bf().framesUntil([&] { return engine().time().unscaledTimeD() - start >= 5.6; }, 60 * 10));
    EXPECT_FALSE(PanelGame::bQuestIsOpen);
    EXPECT_FALSE(hud->groupQuest->visible());
    EXPECT_TRUE(hud->buttonOpenQuest->visible());
    EXPECT_EQ(hud->GetResControllerAt(2)->selectedIndex(), 1);
    engine().time().setTimeScale(1);
}

} // namespace
