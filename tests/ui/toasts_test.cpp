// Toasts (rise, hold, fade, at most four stacked), item pop-ups and flying icons.
#include <cmath>

#include "WidgetTestUtil.h"
#include "core/Seams.h"
#include "progression/mgrAlert.h"
#include "ui/ToolsUI.h"

using namespace widgettest;

namespace {

// Plays toasts, item pop-ups and flying icons and steps frames to compare their position, scale
// and lifetime with fixed values. Toasts live in a static list of ViewTipItem with the newest at
// the front, which the tests read directly. Pop-ups and icons are either built by hand or started
// through mgrAlert and then looked up among the children of a Director layer. Sixty frames make
// one second, so the frame counts below are times.
class Toasts : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ViewTipItem::init();
    }
    // Skips finished toasts and keeps list order, newest first. Neighbours are 70 apart, so four
    // running toasts give -50, -120, -190 and -260.
    static std::vector<float> runningYs() {
        std::vector<float> ys;
        for (auto& t : ViewTipItem::itemList)
            if (!t->isDone) ys.push_back(t->y());
        return ys;
    }
};

TEST_F(Toasts, FiveDifferentToastsKeepFourAndTheFifthReusesTheOldestAtTheFront) {
    for (const char* t : {"a", "b", "c", "d"})
        ViewTipItem::playItem(t);
    // Held from before the fifth play, so the pointer comparison below proves that the same object
    // was reused and not an equal new one.
    auto oldest = ViewTipItem::itemList.back();
    EXPECT_EQ(oldest->m_text, "a");
    ViewTipItem::playItem("e");
    ASSERT_EQ(ViewTipItem::itemList.size(), 4u);
    EXPECT_EQ(ViewTipItem::itemList.front(), oldest);
    EXPECT_EQ(oldest->m_text, "e");
    EXPECT_EQ(ViewTipItem::centerNode->numChildren(), 4);
    EXPECT_EQ(runningYs(), (std::vector<float>{-50, -120, -190, -260}));
    // The reused toast starts over: transparent at its start point, then rising.
    EXPECT_FLOAT_EQ(oldest->animNode->y(), 0);
    // 12 frames are 0.2 s, by which time the toast has risen and is opaque.
    frames(12);
    EXPECT_NEAR(oldest->animNode->y(), -88, 1e-3);
    EXPECT_NEAR(oldest->animNode->alpha(), 1, 1e-3);
}

TEST_F(Toasts, ToastRisesHoldsFadesAndGoesIdle) {
    ViewTipItem::playItem("hello");
    auto t = ViewTipItem::itemList.front();
    EXPECT_TRUE(t->visible());
    EXPECT_EQ(t->textLabel->text(), "hello");
    frames(60); // 1 s: risen and holding
    EXPECT_FLOAT_EQ(t->animNode->y(), -88);
    EXPECT_FLOAT_EQ(t->animNode->alpha(), 1);
    EXPECT_FALSE(t->isDone);
    // 60 + 90 = 150 frames since the play.
    frames(90); // 2.5 s
    EXPECT_TRUE(t->isDone);
    EXPECT_FALSE(t->visible());
    EXPECT_TRUE(t->m_text.empty());
    // An idle toast ends the placement walk.
    ViewTipItem::playItem("next");
    EXPECT_EQ(runningYs(), (std::vector<float>{-50}));
}

TEST_F(Toasts, SameTextWithinTheHoldPopsTheSameToastFromScaleZeroAndHoldsAgain) {
    ViewTipItem::playItem("same");
    frames(60);
    // Played at 1 s, while the first showing still holds. The list stays at one entry and y stays
    // at -88; the scale is what starts over.
    ViewTipItem::playItem("same");
    ASSERT_EQ(ViewTipItem::itemList.size(), 1u);
    auto t = ViewTipItem::itemList.front();
    EXPECT_FLOAT_EQ(t->animNode->scaleX(), 0);
    EXPECT_FLOAT_EQ(t->animNode->y(), -88);
    frames(12);
    EXPECT_NEAR(t->animNode->scaleX(), 1, 1e-3);
    // 2.2 s after the second play it would have ended at 2.4 s from the first one; it still holds.
    frames(110);
    // 12 + 110 = 122 frames, about 2.03 s, since the second play, but 182 frames, about 3.03 s,
    // since the first.
    EXPECT_FALSE(t->isDone);
    frames(30);
    // 152 frames, about 2.53 s, since the second play.
    EXPECT_TRUE(t->isDone);
}

TEST_F(Toasts, WideTextIsScaledToTheScreenWidthAndAnEmptyToastStillShows) {
    ViewTipItem::playItem(std::string(400, 'W'));
    auto wide = ViewTipItem::itemList.front();
    const float w = wide->textLabel->width();
    // Makes sure that the text really is too wide; otherwise the scale check below would prove
    // nothing.
    ASSERT_GT(w, ui.root->width());
    // width() is the unscaled width, so the scale times it must give the screen width, to within
    // half a pixel.
    EXPECT_NEAR(wide->textLabel->scaleX() * w, ui.root->width(), 0.5f);
    ViewTipItem::playItem("");
    auto empty = ViewTipItem::itemList.front();
    EXPECT_NE(empty, wide);
    EXPECT_TRUE(empty->visible());
    EXPECT_FALSE(empty->isDone);
    EXPECT_FLOAT_EQ(empty->textLabel->scaleX(), 1);
}

TEST_F(Toasts, TheTipEventShowsItsTextAndAPayloadOfAnotherKindIsLoggedAndSkipped) {
    KVEventDispatcher::DispatchEventImm(BASE_MSG::UI_SHOW_TIP, std::string("from the bus"));
    ASSERT_EQ(ViewTipItem::itemList.size(), 1u);
    EXPECT_EQ(ViewTipItem::itemList.front()->m_text, "from the bus");
    // The payload is an int where the tip event expects a string: one error is logged and no toast
    // is added.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::UI_SHOW_TIP, 42);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 1u);
    EXPECT_EQ(ViewTipItem::itemList.size(), 1u);
    // init runs once.
    ViewTipItem::init();
    mgrAlert::alertText("through the alert manager");
    // Lets the dispatcher deliver before the list is read; the two events above were dispatched
    // immediately and needed no such step.
    KVEventDispatcher::Update();
    EXPECT_EQ(ViewTipItem::itemList.front()->m_text, "through the alert manager");
}

class ItemPopUps : public WidgetTest {};

TEST_F(ItemPopUps, AmountIsSignedTheIconIsTheItemsAndTheViewGoesAfterItsTransition) {
    struct Case {
        int amount;
        const char* text;
    };
    // Zero counts as positive and gets a plus sign.
    for (const Case& c : {Case{-3, "-3"}, Case{0, "+0"}, Case{25, "+25"}}) {
        SCOPED_TRACE(c.amount);
        plat::ui::Component* top = Director::getLayer(PANEL_LAYER::TOP);
        const int before = top->numChildren();
        mgrAlert::alertItemTipIcon("2", c.amount, {0, 0});
        ASSERT_EQ(top->numChildren(), before + 1);
        // The new view is the last child, at the index that equalled the old count. The shared
        // pointer keeps it alive after it leaves the layer, so isDisposed can still be asked.
        auto v = std::dynamic_pointer_cast<ViewTipIcon>(top->getChildAt(before));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->labelAmount->text(), c.text);
        EXPECT_EQ(v->loaderIcon->url(), "ui://icon/item_2");
        EXPECT_EQ(v->xy(), ToolsUI::stageCenter());
        frames(90);
        EXPECT_TRUE(v->isDisposed());
        EXPECT_EQ(top->numChildren(), before);
    }
    EXPECT_TRUE(Seams::callsOf("ViewTipIcon").empty());
}

TEST_F(ItemPopUps, AnUnknownItemLeavesTheIconAsItWas) {
    auto v = std::make_shared<ViewTipIcon>();
    v->create({});
    ASSERT_TRUE(v->isLoaded());
    // A known icon is set first, so that a url left alone can be told from one that was cleared.
    v->loaderIcon->setURL("ui://icon/item_1");
    v->fillData("no_such_item", 2);
    EXPECT_EQ(v->loaderIcon->url(), "ui://icon/item_1");
    EXPECT_EQ(v->labelAmount->text(), "+2");
    v->dispose();
}

class FlyingIcons : public WidgetTest {};

TEST_F(FlyingIcons, BurstThenJumpArrivesBetweenOneAndOnePointFourSecondsAtItsScale) {
    // The flight time may fall anywhere within a range, so the flight is repeated to sample more
    // than one value.
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        auto icon = std::make_shared<IconAnim>();
        ui.root->addChild(icon);
        int arrivedAt = -1, frame = 0;
        icon->burstOutAndJumpTo(1.0f, {100, 100}, {800, 50}, 0.5f, [&] { arrivedAt = frame; });
        EXPECT_FLOAT_EQ(icon->scaleX(), 0.75f);
        // The callback reads frame by reference, so frame must already hold the number of the step
        // being run. The loop ends at the arrival or after 120 frames.
        for (frame = 1; frame <= 120 && arrivedAt < 0; ++frame)
            frames(1);
        const float t = arrivedAt * kDt;
        // An icon that never arrives leaves arrivedAt at -1, which makes t negative and fails
        // here. The bounds allow one frame early and two late, that is frames 59 to 86.
        EXPECT_GE(t, 1.0f - kDt);
        EXPECT_LE(t, 1.4f + 2 * kDt);
        EXPECT_NEAR(icon->x(), 800, 1e-2);
        EXPECT_NEAR(icon->y(), 50, 1e-2);
        EXPECT_NEAR(icon->scaleX(), 0.5f, 1e-4);
        icon->dispose();
    }
}

TEST_F(FlyingIcons, BezierFlightEndsOnTheTargetAndStopsMovingADisposedIcon) {
    auto icon = std::make_shared<IconAnim>();
    ui.root->addChild(icon);
    bool done = false;
    icon->bezierTo(0.5f, {0, 0, 0}, {300, 200, 0}, 9.0f, [&] { done = true; });
    // The flight lasts 0.5 s, or 30 frames; one more leaves room for rounding.
    frames(31);
    EXPECT_TRUE(done);
    EXPECT_NEAR(icon->x(), 300, 1e-2);
    EXPECT_NEAR(icon->y(), 200, 1e-2);

    auto gone = std::make_shared<IconAnim>();
    ui.root->addChild(gone);
    gone->bezierTo(0.5f, {0, 0, 0}, {300, 200, 0}, 0.5f, nullptr);
    frames(5);
    // Taken in mid-flight, after 5 of 30 frames. The 30 frames after the dispose would have
    // finished the flight, so an unchanged position shows that it stopped.
    const plat::Vec2 at = gone->xy();
    gone->dispose();
    frames(30);
    EXPECT_EQ(gone->xy(), at);
}

TEST_F(FlyingIcons, TheAlertManagerFliesPooledIconsAndTakesThemBack) {
    mgrAlert::burstOutAndJumpTo("ui://icon/item_2", 0.5f, {10, 10, 0}, {500, 20, 0}, 1.0f, nullptr);
    plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP);
    ASSERT_EQ(layer->numChildren(), 1);
    auto* icon = dynamic_cast<IconAnim*>(layer->getChildAt(0).get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->loader->url(), "ui://icon/item_2");
    frames(90);
    EXPECT_EQ(layer->numChildren(), 0);
    auto slot = Pool::Inst().getByKey<mgrAlert::PooledView>(mgrAlert::POOL_ICON, false);
    ASSERT_NE(slot, nullptr);
    // The raw pointer is just compared here: the pool must hold the very icon that flew.
    EXPECT_EQ(slot->view.get(), icon);
    EXPECT_TRUE(Seams::callsOf("IconAnim.burstOutAndJumpTo").empty());
}

} // namespace
