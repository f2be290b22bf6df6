// The loading screens' creeping progress, their end of load, and the licence tap.
#include "ScreensTestUtil.h"
#include "ui/PanelLoading.h"

using namespace screentest;

namespace {

// Sends the loading panels progress and end events and steps frames to watch curPercent, the shown
// share, follow destPercent, its goal. An end event carries a load's id, and the panel closes only
// for the id it was opened with; a licence text turns that close into a wait for a tap. closes
// counts the announcements, so a close that is announced twice fails. The channel hook is static,
// so TearDown clears it.
class LoadingScreensTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NE(addPackage("load"), nullptr);
        KVEventDispatcher::RegisterCommonEvent("WAIT_LOADING_CLOSE", [this](const std::any&) { ++closes; });
    }
    void TearDown() override {
        PanelLoading::baseChannelInfo = {};
        ScreenTest::TearDown();
    }
    static void progress(float p) { KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_PROGRESS, p); }
    static void end(int id) { KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_END, id); }
    int closes = 0;
};

TEST_F(LoadingScreensTest, CreepsOnePointPerFrameAndNeverBack) {
    auto p = Director::openPanel<PanelLoading>(std::any(5));
    frames(5);
    EXPECT_NEAR(p->curPercent, 0.05f, 1e-4f);
    // 15 frames would make 15 %, but with no progress reported the goal stays at 10 %.
    frames(10);
    EXPECT_FLOAT_EQ(p->curPercent, 0.1f) << "creeps to 10 % on its own";
    progress(0.3f);
    // A lower report than the last is ignored, so the goal stays at 0.3.
    progress(0.2f);
    EXPECT_FLOAT_EQ(p->destPercent, 0.3f);
    // Ten frames take it from 0.1 to 0.2. The 20 after that would reach 0.4, but it stops at the
    // goal.
    frames(10);
    EXPECT_NEAR(p->curPercent, 0.2f, 1e-4f);
    frames(20);
    EXPECT_FLOAT_EQ(p->curPercent, 0.3f);
    EXPECT_EQ(p->labelProgress->text(), "30%");
    EXPECT_FLOAT_EQ(p->progressBardLoading->value(), 30);
}

TEST_F(LoadingScreensTest, EndOfItsLoadShowsFullAndCloses) {
    auto p = Director::openPanel<PanelLoading>(std::any(5));
    // The end of another load must leave this panel open.
    end(6);
    EXPECT_FALSE(p->isDisposed());
    EXPECT_EQ(closes, 0);
    end(5);
    // The end jumps straight to full; no frame is stepped here.
    EXPECT_FLOAT_EQ(p->curPercent, 1);
    EXPECT_EQ(p->labelProgress->text(), "100%");
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(closes, 1);
}

TEST_F(LoadingScreensTest, LogoPageFollowsTheChannel) {
    struct Case {
        const char* game;
        int page;
    };
    // Several channels share page 1, and a name without a page of its own falls back to page 0.
    for (Case c :
         {Case{"Fennrow", 0}, Case{"Calduin", 1}, Case{"Orvessa", 1}, Case{"Talmire", 1}, Case{"Other", 0}}) {
        // Captures the case by value, as the static hook outlives the loop variable.
        PanelLoading::baseChannelInfo = [c] { return LoadingChannelInfo{c.game, ""}; };
        auto p = std::make_shared<PanelLoading>();
        p->setContext(std::any(1));
        Director::openPanelInstance<PanelLoading>(p, {});
        EXPECT_EQ(p->GetResController("logo")->selectedIndex(), c.page) << c.game;
        p->close(true);
    }
}

TEST_F(LoadingScreensTest, FirstLoadingWithoutLicenceClosesAtOnce) {
    auto p = Director::openPanel<PanelLoadingFirst>(std::any(1));
    // This test sets no channel info, so there is no licence to show and no tap to wait for.
    end(1);
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(closes, 1);
}

TEST_F(LoadingScreensTest, FirstLoadingWithLicenceWaitsForATap) {
    PanelLoading::baseChannelInfo = [] { return LoadingChannelInfo{"Fennrow", "Licence 123"}; };
    auto p = Director::openPanel<PanelLoadingFirst>(std::any(1));
    // With a licence text the end only fills the bar and shows the tip and the text; closing, and
    // its announcement, wait for the tap.
    end(1);
    EXPECT_FALSE(p->isDisposed());
    EXPECT_TRUE(p->labelClickTip->visible());
    EXPECT_TRUE(p->textLicenceInfo->visible());
    EXPECT_EQ(p->textLicenceInfo->text(), "Licence 123");
    EXPECT_EQ(p->labelProgress->text(), "100%");
    // A press that moves off the screen is not a click.
    root->touchBegin(0, {500, 300});
    root->touchMove(0, {2000, 300});
    root->touchEnd(0, {2000, 300});
    EXPECT_FALSE(p->isDisposed());
    EXPECT_EQ(closes, 0);
    root->touchBegin(0, {500, 300});
    root->touchEnd(0, {500, 300});
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(closes, 1);
}

} // namespace
