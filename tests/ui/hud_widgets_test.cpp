// The HUD's widgets: counters, the quest row, build buttons, the day/night dial, the bonus box,
// the off-screen arrow and the raid bar.
#include <cmath>

#include "WidgetTestUtil.h"
#include "battle/EntityDropItem.h"
#include "battle/GameMap.h"
#include "battle/Hero.h"
#include "combat/MonsterCreater.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/ui/Controller.h"
#include "progression/mQuest.h"
#include "services/mgrAdv.h"
#include "ui/HudWidgets.h"
#include "ui/ScaleButton.h"

using namespace widgettest;

namespace {

// Drives the battle interface's widgets through two fixtures: HudWidgets for those that need a
// battle, HudWidgetsUi for those that need only the interface tree. A test makes a widget from its
// URL, feeds it by setters, dispatched events, static game state or stepped frames, and reads its
// child nodes back. Much of that state is static and outlives a test, so several tests and the
// second fixture put back what they changed. The helper here reads the selected page of a
// component's first controller, which has to exist.
int page(plat::ui::Component* c) {
    return c->getControllerAt(0)->selectedIndex();
}

class HudWidgets : public WidgetBattleTest {};

TEST_F(HudWidgets, QuestRowShowsTheLastGoalAndAnEmptyBarForATargetOfZero) {
    start();
    ASSERT_TRUE(mQuest::Inst->accept("7500", true));
    auto zero = ui.make<CustomGameQuestItem>(CustomGameQuestItem::URL);
    zero->setData("7500");
    EXPECT_TRUE(zero->visible());
    EXPECT_EQ(zero->textProgress->text(), "0 / 0");
    // A target of zero would make the share 0 / 0. The exact comparison also catches NaN, which
    // equals nothing, so the row has to treat zero as a case of its own.
    EXPECT_EQ(zero->spriteProgress->fillAmount, 0.0f);
    EXPECT_EQ(zero->spriteIcon->url(), "ui://icon/quest_1");
    EXPECT_EQ(page(zero.get()), 0);

    ASSERT_TRUE(mQuest::Inst->accept("7501", true));
    auto two = ui.make<CustomGameQuestItem>(CustomGameQuestItem::URL);
    two->setData("7501");
    EXPECT_EQ(two->textProgress->text(), "0 / 8");
    EXPECT_EQ(two->spriteProgress->fillAmount, 0.0f);

    // A state change of another quest leaves the row alone; its own turns the page.
    QuestStateChangeEvent other{QUEST_STATE::COMMITABLE, db::get_quest_db("7500"), ""};
    // The page is read on the next line with no frame in between, so the handler has to run inside
    // this call.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::QUEST_STATE_CHANGE, &other);
    EXPECT_EQ(page(two.get()), 0);
    QuestStateChangeEvent mine{QUEST_STATE::COMMITABLE, db::get_quest_db("7501"), ""};
    KVEventDispatcher::DispatchEventImm(BASE_MSG::QUEST_STATE_CHANGE, &mine);
    EXPECT_EQ(page(two.get()), 1);
    EXPECT_EQ(two->questState, QUEST_STATE::COMMITABLE);

    // An unknown quest hides its row.
    auto none = ui.make<CustomGameQuestItem>(CustomGameQuestItem::URL);
    none->setData("no_such_quest");
    EXPECT_FALSE(none->visible());
}

TEST_F(HudWidgets, BuildButtonShowsOneMarkPerCostAndABadCostLogsAndKeepsTheMarks) {
    start();
    // icon1 and icon2 tell whether the second and third marks are expected; the first mark is
    // expected in each case. error tells whether the cost message is expected in the log.
    struct Case {
        const char* id;
        bool icon1, icon2;
        bool error;
    };
    // 7501, 7502 and 7503 show one, two and three marks. 7500 and 7504 show three as well, but
    // because a bad cost leaves the marks as they were built; only the log tells them from 7503.
    for (const Case& c : {Case{"7501", false, false, false}, Case{"7502", true, false, false},
                          Case{"7503", true, true, false}, Case{"7500", true, true, true},
                          Case{"7504", true, true, true}}) {
        SCOPED_TRACE(c.id);
        log.clear();
        auto btn = ui.make<CustomBtnBuildTower>(CustomBtnBuildTower::URL);
        ASSERT_NE(btn, nullptr);
        btn->setTowerId(c.id);
        EXPECT_TRUE(btn->icon0->visible());
        EXPECT_EQ(btn->icon1->visible(), c.icon1);
        EXPECT_EQ(btn->icon2->visible(), c.icon2);
        EXPECT_EQ(log.contains(std::string("建造塔消耗异常:") + c.id), c.error);
        EXPECT_EQ(btn->spriteIcon->url(), db::get_role_db(c.id)->icon);
    }
}

TEST_F(HudWidgets, BuildButtonPaysTheTowerOrToastsWhenTheGemsAreShort) {
    start();
    ViewTipItem::init();
    auto btn = ui.make<CustomBtnBuildTower>(CustomBtnBuildTower::URL);
    btn->setTowerId("7502");
    // Note each build the button asks of the director, and pass it on.
    std::vector<std::string> builds;
    // Kept both to forward the calls and to restore the static seam at the end: the wrapper refers
    // to the local builds, so it must not outlive this test.
    auto real = Seams::battle.createTowerUnderHero;
    Seams::battle.createTowerUnderHero = [&builds, real](const std::string& id) {
        builds.push_back(id);
        // An unset seam is skipped instead of called.
        if (real) real(id);
    };
    // Tower 7502 costs two gems. With 1 the click takes nothing, toasts and asks for no build;
    // with 5 it leaves 3 and asks for exactly one.
    GameManager::curDiamond = 1;
    btn->onClickSelf();
    EXPECT_FLOAT_EQ(GameManager::curDiamond, 1);
    ASSERT_FALSE(ViewTipItem::itemList.empty());
    EXPECT_EQ(ViewTipItem::itemList.front()->m_text, "宝石不足");
    EXPECT_TRUE(builds.empty());
    GameManager::curDiamond = 5;
    btn->onClickSelf();
    EXPECT_FLOAT_EQ(GameManager::curDiamond, 3);
    EXPECT_EQ(builds, std::vector<std::string>{"7502"});
    Seams::battle.createTowerUnderHero = real;
}

TEST_F(HudWidgets, CounterWritesOnChangeAndOnlyACounterWithAnItemFollowsTheItemEvent) {
    start();
    auto bar = ui.make<CustomCounterBar>(CustomCounterBar::URL);
    ASSERT_NE(bar, nullptr);
    // The starting value lies below a real count, so a first count of 0 still differs from it and
    // gets written as "0".
    EXPECT_EQ(bar->intValue(), -1);
    // A marker text: it survives only if the widget does not write its label. Without an item the
    // event has nothing to look up, so the marker stays.
    bar->textCoinCount->setText("unchanged");
    KVEventDispatcher::DispatchEventImm(MSG::GAME_ITEM_CHANGE);
    EXPECT_EQ(bar->textCoinCount->text(), "unchanged");
    bar->setItem("7500");
    EXPECT_EQ(bar->intValue(), 0);
    EXPECT_EQ(bar->textCoinCount->text(), "0");
    EXPECT_EQ(bar->spriteIcon->url(), "ui://icon/item_2");
    gm().addItem("7500", 3);
    // The event carries no count; the counter looks up the amount of its own item when the event
    // arrives.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_ITEM_CHANGE);
    EXPECT_EQ(bar->textCoinCount->text(), "3");
    bar->textCoinCount->setText("kept");
    // The value is already 3, so nothing is written and the marker stays.
    bar->setIntValue(3);
    EXPECT_EQ(bar->textCoinCount->text(), "kept");
    // Choosing an icon page also drops the item, so the counter no longer belongs to one.
    bar->setIcon(2);
    EXPECT_EQ(page(bar.get()), 2);
    EXPECT_FALSE(bar->itemId.has_value());
}

TEST_F(HudWidgets, DayDialTipsOnceInTheLastFiveSecondsAndLightsTheEighthMarkAtFiftyTwoAndAHalf) {
    ASSERT_TRUE(bf().startBattle(nwtest::kTaFangMap, nwtest::kBattleHero));
    auto* sp = dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get());
    ASSERT_NE(sp, nullptr);
    auto dial = ui.make<CustomDayNightTime>(CustomDayNightTime::URL);
    ASSERT_NE(dial, nullptr);
    int tips = 0;
    std::string tip;
    KVEventDispatcher::RegisterCommonEvent(MSG::GAME_TIP, [&](const std::any& d) {
        ++tips;
        // The pointer form of any_cast gives null for a payload of another type, where the
        // reference form would throw.
        if (auto s = std::any_cast<std::string>(&d)) tip = *s;
    });
    sp->isDay = true;
    sp->totalTime = 60;
    // Moves the phase to a given elapsed time. The creator stores the time left, so 52.5 s elapsed
    // of 60 becomes leftTime 7.5; updateTime is called directly and needs no frame.
    auto at = [&](float elapsed) {
        sp->leftTime = 60 - elapsed;
        dial->updateTime();
    };
    at(0);
    EXPECT_TRUE(CustomDayNightTime::isDay);
    // The wave index counts from 0, the label from 1.
    EXPECT_EQ(dial->textDayTime->text(), "Day" + std::to_string(sp->curWaveIdx() + 1));
    EXPECT_TRUE(dial->comBarDay->visible());
    // Eight marks share 60 s, 7.5 s each. 52.4 / 7.5 is just under 7 and gives index 6; 52.5 / 7.5
    // is exactly 7 and gives index 7, the eighth mark.
    at(52.4f);
    EXPECT_EQ(dial->comBarDay->curIndex, 6);
    at(52.5f);
    EXPECT_EQ(dial->comBarDay->curIndex, 7);
    // curIndex changes at once, but the mark's alpha is given 20 frames to reach 1.
    frames(20);
    EXPECT_NEAR(dial->comBarDay->p8->alpha(), 1, 1e-4);
    // 7.5 s are left here, still outside the last five.
    EXPECT_EQ(tips, 0);
    // 5, 4 and 1 seconds left: three updates inside the window give a single tip, and exactly five
    // seconds already counts.
    at(55);
    at(56);
    at(59);
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(tip, mgrLanguage::get(CustomDayNightTime::LANG_NIGHT_TIP));
    // Both arrows turn with the share of the phase, their icons stay upright.
    EXPECT_NEAR(dial->comBarDay->comArrow->rotation(), 354, 1e-3);
    EXPECT_NEAR(dial->comBarNight->spriteTimeArrow->rotation(), -354, 1e-3);
    // More than five seconds left again (a new day): the tip comes again.
    at(10);
    at(56);
    EXPECT_EQ(tips, 2);
}

TEST_F(HudWidgets, ArrowTurnsTowardsItsEntityAndShowsWhatItIs) {
    start();
    auto arrow = ui.make<CustomArrowItem>(CustomArrowItem::URL);
    ASSERT_NE(arrow, nullptr);
    IBattleMonster* mon = bf().spawnMonster(nwtest::kBattleMonster, GameMap::center + plat::Vec2{5, 0});
    ASSERT_NE(mon, nullptr);
    arrow->setItem(&mon->entity());
    // Zero degrees points along +y and the angle grows towards +x, so a monster five units along
    // +x gives 90. The icon is a child of the arrow and turns back by the same 90 to stay upright.
    EXPECT_NEAR(arrow->rotation(), 90, 1e-3);
    EXPECT_NEAR(arrow->spriteIcon->rotation(), -90, 1e-3);
    EXPECT_TRUE(arrow->spriteIcon->visible());
    EXPECT_EQ(arrow->spriteIcon->url(), mon->roleDb()->icon);
    EXPECT_EQ(page(arrow.get()), 0);
    // Has to be set here, or the check after the gem would not show that the value is cleared.
    ASSERT_TRUE(arrow->skillIconUrl.has_value());

    EntityDropItem* gem = bf().drop(EntityDropType::Exp, 1, GameMap::center + plat::Vec2{0, -5});
    ASSERT_NE(gem, nullptr);
    arrow->setItem(gem);
    // Straight down may come out as 180 or -180, which are the same direction.
    EXPECT_NEAR(std::fabs(arrow->rotation()), 180, 1e-3);
    EXPECT_FALSE(arrow->spriteIcon->visible());
    EXPECT_FALSE(arrow->skillIconUrl.has_value());

    // Anything else (the wall) turns the page and hides the icon.
    arrow->setItem(&bf().hero()->entity());
    EXPECT_EQ(page(arrow.get()), 1);
    EXPECT_FALSE(arrow->spriteIcon->visible());
}

// Fixture for widgets that need no battle. The advert rows are a global table, so it is copied
// before a test adds rows and assigned back through the returned reference afterwards; the advert
// manager is reset on both sides for the same reason.
class HudWidgetsUi : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        mgrAdv::reset();
        savedRows = db::get_adv_db_map();
    }
    void TearDown() override {
        mgrAdv::reset();
        db::get_adv_db_map() = savedRows;
        WidgetTest::TearDown();
    }
    // The box's two video points as rows of the advert manager, available (on) or not.
    static void boxPoints(bool on) {
        for (const char* p : {db::ADV_DB_ADVNAME::game_box, db::ADV_DB_ADVNAME::free_lvup2}) {
            db_d::adv_db row;
            row.advName = p;
            row.advType = "video";
            row.defaultRate = 100;
            db::get_adv_db_map().set(p, row);
        }
        mgrAdv::ADV_INFO video;
        video.enable = on;
        mgrAdv::advCnf["video"] = video;
    }
    db_d::adv_db_map savedRows;
};

TEST_F(HudWidgetsUi, RaidBarStopGivesTheFirstThresholdPastTheCursor) {
    auto bar = std::make_shared<CustomRaidBar>();
    plat::ui::BuildContext bc;
    bc.pkg = plat::ui::Package::getByName("main");
    bc.item = "CustomRaidBar";
    bar->constructFromItem(bc);
    bar->onBuiltFromPackage();
    ui.root->addChild(bar);
    EXPECT_FALSE(bar->isStoped());
    // The cursor moves by itself until stop is called, to the left at first.
    const float start = bar->spriteCuser->x();
    frames(30);
    EXPECT_LT(bar->spriteCuser->x(), start);
    struct Case {
        float x;
        int index;
    };
    // The threshold at 55 shows the strict comparison: 54.9 still gives index 0, while 55 itself
    // counts as passed and gives 1. From 300 up to 390 the answer stays at 4. After the first stop
    // the cursor stands still, so each x set here holds, and a repeated stop works out its answer
    // anew.
    for (const Case& c : {Case{0, 0}, Case{54.9f, 0}, Case{55, 1}, Case{130, 2}, Case{264, 3}, Case{300, 4},
                          Case{335, 4}, Case{390, 4}}) {
        SCOPED_TRACE(c.x);
        bar->spriteCuser->setX(c.x);
        EXPECT_EQ(bar->stop(), c.index);
        EXPECT_TRUE(bar->isStoped());
    }
    // Frames must no longer move a stopped cursor.
    frames(5);
    EXPECT_FLOAT_EQ(bar->spriteCuser->x(), 390);
}

TEST_F(HudWidgetsUi, BonusBoxComesAfterTenSecondsThenFiveAfterItsScreenClosesAndThenNoMore) {
    db::tessel_db::game_box_count = 2;
    db::tessel_db::game_box_start_time = 10;
    db::tessel_db::game_box_delta_time = 5;
    boxPoints(true);
    std::function<void()> onClosed;
    // Keeps the close callback instead of opening a screen, so the test decides when the screen
    // closes.
    Seams::Panel_gamebox = [&](std::function<void()> cb) { onClosed = std::move(cb); };

    auto box = ui.make<CustomGameBox>(CustomGameBox::URL);
    ASSERT_NE(box, nullptr);
    ui.root->addChild(box);
    box->tryStart();
    EXPECT_FALSE(box->visible());
    // At 60 frames a second 594 frames are 9.9 s; the 8 that follow make 10.03 s and cross the
    // start time.
    frames(594);
    EXPECT_FALSE(box->visible());
    frames(8);
    ASSERT_TRUE(box->visible());
    // startCount holds the showings still to come: 2 before, 1 after this one, 0 after the next.
    EXPECT_EQ(box->startCount, 1);
    frames(60);
    EXPECT_GT(box->x(), 0); // drifting to the right edge

    box->on_click_buttonClick();
    EXPECT_FALSE(box->visible());
    ASSERT_TRUE(onClosed);
    // Ten seconds with the screen open, twice the delay of 5: the wait must start at the close,
    // not at the click.
    frames(600);
    EXPECT_FALSE(box->visible());
    // Taken out before the call, since the second click stores a new callback in onClosed.
    auto close = std::move(onClosed);
    close();
    // 295 frames are 4.9 s and 8 more make 5.05 s, just past the delay.
    frames(295);
    EXPECT_FALSE(box->visible());
    frames(8);
    EXPECT_TRUE(box->visible());
    EXPECT_EQ(box->startCount, 0);
    box->on_click_buttonClick();
    onClosed();
    // 15 s are longer than either delay, but no showing is left.
    frames(900);
    EXPECT_FALSE(box->visible());
    db::tessel_db::game_box_count = 0;
}

TEST_F(HudWidgetsUi, WithoutBoxesOrWithoutTheAdvertPointsNoBoxIsShown) {
    struct Case {
        int count;
        bool active;
    };
    // Each case takes away one condition and keeps the other: no boxes with the points available,
    // then two boxes with the points off.
    for (const Case& c : {Case{0, true}, Case{2, false}}) {
        SCOPED_TRACE(c.count);
        db::tessel_db::game_box_count = c.count;
        boxPoints(c.active);
        auto box = ui.make<CustomGameBox>(CustomGameBox::URL);
        ui.root->addChild(box);
        box->tryStart();
        frames(700);
        EXPECT_FALSE(box->visible());
        box->dispose();
    }
    db::tessel_db::game_box_count = 0;
}

TEST_F(HudWidgetsUi, AngelPlaysItsClipOnceAndReportsTheEnd) {
    auto angel = ui.make<CustomAngelAnim>(CustomAngelAnim::URL);
    ASSERT_NE(angel, nullptr);
    ui.root->addChild(angel);
    int ended = 0;
    angel->onPlayEnd = [&] { ++ended; };
    // With several frames, standing on the last one differs from never having started.
    ASSERT_GE(angel->angle->frames.size(), 3u);
    // Two seconds have to outlast the clip; one that looped would not be sure to rest on its last
    // frame.
    frames(120);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(angel->angle->frame(), static_cast<int>(angel->angle->frames.size()) - 1);
}

TEST_F(HudWidgetsUi, ExpBarShowsTheWholeExperience) {
    auto bar = ui.make<CustomExpBar>(CustomExpBar::URL);
    ASSERT_NE(bar, nullptr);
    ui.root->addChild(bar);
    struct Case {
        float exp;
        const char* text;
    };
    // The fraction is cut off, not rounded: 12.99 shows 12. The bar picks the value up in its
    // frame update, hence the one frame before each check.
    for (const Case& c : {Case{0, "0"}, Case{12.99f, "12"}, Case{1234.5f, "1234"}}) {
        GameManager::curExp = c.exp;
        frames(1);
        EXPECT_EQ(bar->textValue->text(), c.text);
    }
    GameManager::curExp = 0;
}

} // namespace
