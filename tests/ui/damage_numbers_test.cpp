// Damage numbers (created on demand up to 200, then recycled oldest first) and the pooled score
// pop-up.
#include "WidgetTestUtil.h"
#include "battle/Hero.h"
#include "core/Seams.h"
#include "platform/render/Camera.h"
#include "progression/mgrAlert.h"

using namespace widgettest;

namespace {

class DamageNumbers : public WidgetTest {
  protected:
    // The tests count itemList from zero, so init() has to leave the queue empty for each of them.
    void SetUp() override {
        WidgetTest::SetUp();
        CustomDamageNum::init();
    }
};

TEST_F(DamageNumbers, TwoHundredFiftyHitsKeepTwoHundredWidgetsAndTheLastFiftyTakeTheOldest) {
    std::vector<CustomDamageNum*> first;
    for (int i = 0; i < 250; ++i) {
        CustomDamageNum::playItem(std::to_string(i), {0, 0, 0}, plat::Color::white());
        // back() is the widget just played. The bare pointers can be compared later because the
        // queue keeps its widgets and only moves them to the end on reuse.
        if (i < 50) first.push_back(CustomDamageNum::itemList.back().get());
        // One frame for every five hits puts 40 frames, about 0.67 s, between hit 0 and hit 200,
        // so the first widget has finished its 0.6 s when it is taken again.
        if (i % 5 == 0) frames(1);
    }
    EXPECT_EQ(CustomDamageNum::itemList.size(), 200u);
    EXPECT_EQ(CustomDamageNum::centerNode->numChildren(), 200);
    for (int i = 0; i < 50; ++i) {
        // Indexes 0 to 149 now hold hits 50 to 199, and indexes 150 to 199 hold hits 200 to 249 in
        // the widgets of hits 0 to 49.
        CustomDamageNum* w = CustomDamageNum::itemList[150 + i].get();
        EXPECT_EQ(w, first[i]);
        EXPECT_EQ(w->textDamage->text(), std::to_string(200 + i));
        EXPECT_FALSE(w->isDone);
    }
    // A number runs 0.6 s and then hides, staying in the queue and the root.
    frames(40);
    for (auto& w : CustomDamageNum::itemList) {
        EXPECT_TRUE(w->isDone);
        EXPECT_FALSE(w->visible());
    }
    EXPECT_EQ(CustomDamageNum::centerNode->numChildren(), 200);
}

TEST_F(DamageNumbers, ANumberRisesAndGrowsThenFadesAndShrinks) {
    CustomDamageNum::playItem("12", {0, 0, 0}, plat::Color{1, 1, 0, 1});
    auto w = CustomDamageNum::itemList.back();
    EXPECT_EQ(w->textDamage->color(), (plat::Color{1, 1, 0, 1}));
    frames(18); // 0.3 s
    EXPECT_NEAR(w->textDamage->y(), CustomDamageNum::offset_y, 1e-3);
    EXPECT_NEAR(w->textDamage->scaleX(), 5, 1e-3);
    // That makes 27 frames, 0.45 s, halfway through the fade. Ten more make about 0.62 s, just
    // past the end at 0.6 s.
    frames(9);
    EXPECT_LT(w->textDamage->alpha(), 1);
    EXPECT_LT(w->textDamage->scaleX(), 5);
    EXPECT_FALSE(w->isDone);
    frames(10);
    EXPECT_TRUE(w->isDone);
    // Below the bound every number gets a widget of its own, idle ones included.
    CustomDamageNum::playItem("1", {0, 0, 0}, plat::Color::white());
    EXPECT_EQ(CustomDamageNum::itemList.size(), 2u);
    EXPECT_NE(CustomDamageNum::itemList.back(), w);
}

TEST_F(DamageNumbers, TheBattleSeamShowsTheNumber) {
    Seams::battle.CustomDamageNum_playItem("77", {0, 0, 0}, plat::Color::white());
    ASSERT_EQ(CustomDamageNum::itemList.size(), 1u);
    EXPECT_EQ(CustomDamageNum::itemList.back()->textDamage->text(), "77");
    // An empty record shows that the call reached the real widget instead of only being noted by
    // the seam.
    EXPECT_TRUE(Seams::callsOf("CustomDamageNum.playItem").empty());
}

class ScorePopUp : public WidgetTest {};

TEST_F(ScorePopUp, PlayingTwiceWarnsThenItReturnsToThePoolAndReplaysFromItsNewStart) {
    auto bar = ui.make<CustomScoreBar>(CustomScoreBar::URL);
    ASSERT_NE(bar, nullptr);
    ui.root->addChild(bar);
    bar->play(300, 400, 1234);
    EXPECT_EQ(bar->score->text(), "+1234");
    EXPECT_FLOAT_EQ(bar->scaleX(), 0);
    // A bar that is already playing refuses a second play: it logs a message and keeps its score
    // and its start.
    bar->play(10, 10, 5);
    EXPECT_TRUE(log.contains("number is playing"));
    EXPECT_EQ(bar->score->text(), "+1234");
    frames(18); // 0.3 s: popped to 1, not yet flying
    EXPECT_NEAR(bar->scaleX(), 1, 1e-3);
    EXPECT_FLOAT_EQ(bar->y(), 400);
    frames(25); // 0.72 s: at the top edge, back in the pool
    EXPECT_FLOAT_EQ(bar->y(), 0);
    EXPECT_FLOAT_EQ(bar->x(), 300);
    EXPECT_FALSE(bar->isPlaying);
    EXPECT_EQ(bar->parent(), nullptr);
    auto slot = Pool::Inst().getByKey<mgrAlert::PooledView>(mgrAlert::POOL_NUMBER, false);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->view.get(), bar.get());

    // Going back to the pool took the bar off its parent, so it has to be added again before the
    // replay.
    ui.root->addChild(bar);
    bar->play(600, 200, 12.5f);
    EXPECT_EQ(bar->score->text(), "+12.5");
    // 30 frames are 0.5 s, which falls within the flight, so y lies between the start at 200 and
    // the top edge at 0.
    frames(30);
    EXPECT_GT(bar->y(), 0);
    EXPECT_LT(bar->y(), 200);
    EXPECT_FLOAT_EQ(bar->x(), 600);
}

TEST_F(ScorePopUp, TheAlertManagerTakesOneFromThePoolOrBuildsOne) {
    mgrAlert::alertNumber({100, 300, 0});
    plat::ui::Component* top = Director::getLayer(PANEL_LAYER::TOP);
    ASSERT_EQ(top->numChildren(), 1);
    auto* bar = dynamic_cast<CustomScoreBar*>(top->getChildAt(0).get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isPlaying);
    // 45 frames, 0.75 s, outlast the pop-up. The bar then waits in the pool, and the next alert
    // takes the same object.
    frames(45);
    EXPECT_EQ(top->numChildren(), 0);
    mgrAlert::alertNumber({50, 50, 0});
    ASSERT_EQ(top->numChildren(), 1);
    EXPECT_EQ(top->getChildAt(0).get(), bar);
    EXPECT_TRUE(Seams::callsOf("CustomScoreBar.create").empty());
}

class DamageNumbersInBattle : public WidgetBattleTest {};

TEST_F(DamageNumbersInBattle, ANumberAtTheHeroShowsTwentyAboveItsScreenPointAndRisesThirtyFiveMore) {
    start();
    CustomDamageNum::init();
    Hero* hero = bf().hero();
    ASSERT_NE(hero, nullptr);
    const plat::Vec3 at = hero->positionV3();
    CustomDamageNum::playItem("5", at, plat::Color::white());
    auto w = CustomDamageNum::itemList.back();
    const plat::Vec2 expect = CustomDamageNum::centerNode->worldToLocal(at, plat::Camera::main()->view());
    EXPECT_NEAR(w->x(), expect.x, 1e-3);
    EXPECT_NEAR(w->y(), expect.y - 20, 1e-3);
    // The hero is at the middle of the screen and the root of the numbers too.
    EXPECT_NEAR(w->x(), 0, 1);
    EXPECT_NEAR(w->y(), -20, 1);
    frames(18);
    // The text moves inside the widget, so the two y values add up: -20 for the widget and -35 for
    // the text give -55. Up is negative here.
    EXPECT_NEAR(w->y() + w->textDamage->y(), expect.y - 55, 1e-2);
}

} // namespace
