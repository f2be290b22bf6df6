// The end-of-run, pause and dialog layouts open from the shipped "main" package with every bound
// node, controller and page, and the settings toggle is a check button with an on and an off look.
#include "RunendHarness.h"
#include "platform/ui/Package.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_jieguo.h"
#include "screens/Panel_zanting.h"
#include "ui/CustomSettingToggle.h"
#include "ui/PanelDialog.h"

namespace {

using runendtest::RunendTest;
using plat::ui::Controller;

// Adds nothing to RunendTest but the suite name.
class BattleScreensLayout : public RunendTest {};

TEST_F(BattleScreensLayout, TheDialogHasEveryBoundNode) {
    auto d = Director::openPanel<PanelDialog>(DialogContext{"t", "d", [] {}, [] {}});
    settle();
    // Loading is asserted first, because an empty missingNodes proves nothing before the layout
    // has been bound.
    ASSERT_TRUE(d->isLoaded());
    EXPECT_TRUE(d->missingNodes.empty()) << ::testing::PrintToString(d->missingNodes);
    EXPECT_TRUE(d->button_close && d->button_no && d->button_yes && d->text_desc && d->text_title);
    EXPECT_EQ(d->panelLayer, PANEL_LAYER::UI_TOP);
    EXPECT_TRUE(d->bOpenAndCloseAnim);
}

TEST_F(BattleScreensLayout, TheToggleIsACheckButtonWithOnAndOffLooks) {
    ASSERT_TRUE(openHud());
    auto t = std::dynamic_pointer_cast<CustomSettingToggle>(
        plat::ui::Package::createObjectFromURL(CustomSettingToggle::URL));
    ASSERT_NE(t, nullptr);
    // visibleOnStage() needs the node to be attached to the stage, so the toggle joins the root
    // before its looks are checked.
    root().addChild(t);
    EXPECT_EQ(t->mode(), plat::ui::Button::Mode::Check);
    auto on = t->getChild("on"), off = t->getChild("off");
    ASSERT_TRUE(on && off);
    int changes = 0;
    // Counts change events, to tell a tap, which raises one, from setSelected(), which raises
    // none.
    t->onChanged().add([&](plat::ui::EventContext&) { ++changes; });
    EXPECT_FALSE(t->selected());
    EXPECT_TRUE(off->visibleOnStage());
    EXPECT_FALSE(on->visibleOnStage());
    click(*t);
    EXPECT_TRUE(t->selected());
    EXPECT_TRUE(on->visibleOnStage());
    EXPECT_FALSE(off->visibleOnStage());
    EXPECT_EQ(changes, 1);
    // Set from code: the look follows, no change event.
    t->setSelected(false);
    EXPECT_TRUE(off->visibleOnStage());
    EXPECT_EQ(changes, 1);
    // The toggle belongs to no panel that would close it, and its handler refers to a local
    // counter, so it is disposed before the test returns.
    t->dispose();
}

TEST_F(BattleScreensLayout, TheRunEndAndPauseScreensHaveEveryBoundNode) {
    // Offers the adverts of the revive and game-over screens before either opens. Together with
    // the revive value set below, this gives the revive screen both a free and an advert choice.
    offerVideos({Panel_fuhuo::ADV_NAME, Panel_gameover::ADV_NAME});
    ASSERT_TRUE(openHud());
    hero()->setReviveValue(1);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PanelBase>()> open;
        bool anim;
    };
    // The layout name doubles as the panel name and the last part of its URL. The third field is
    // the expected open and close animation: on for the revive and result screens, off for the
    // other two.
    const Case cases[] = {
        {"Panel_fuhuo", [] { return Director::openPanel<Panel_fuhuo>(); }, true},
        {"Panel_gameover", [] { return Director::openPanel<Panel_gameover>(std::any(false)); }, false},
        {"Panel_jieguo", [] { return Director::openPanel<Panel_jieguo>(std::any(true)); }, true},
        {"Panel_zanting", [] { return Director::openPanel<Panel_zanting>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.open();
        settle();
        ASSERT_TRUE(p->isLoaded());
        EXPECT_EQ(p->PANEL_NAME(), c.name);
        EXPECT_EQ(p->getSourceName(), std::string("ui://main/") + c.name);
        EXPECT_TRUE(p->missingNodes.empty()) << ::testing::PrintToString(p->missingNodes);
        EXPECT_EQ(p->bOpenAndCloseAnim, c.anim);
        EXPECT_EQ(p->panelLayer, PANEL_LAYER::UI);
        EXPECT_EQ(p->panelStyle, PANEL_STYLE::DIALOG);
        // Closes at once and lets two frames pass, so that the next case does not open on top of
        // this one.
        p->close(true);
        settle(2);
    }
    // Releases the pause screen's bit by hand, so the checks below do not start under a pause left
    // from the loop.
    GameManager::resume(Panel_zanting::PAUSE_BIT);

    auto over = Director::openPanel<Panel_gameover>(std::any(false));
    // Read without settle(), so the nodes must already be bound when openPanel() returns.
    ASSERT_TRUE(over->buttonAdCoin->getChild("count"));
    EXPECT_EQ(over->spriteAdCoinBar->fillMethod(), plat::ui::FillMethod::Horizontal);
    over->close(true);

    auto result = Director::openPanel<Panel_jieguo>(std::any(true));
    settle();
    // Guards getChildAt(0) below, which needs at least one info row. The result list fills from
    // the run, not from the layout alone.
    ASSERT_GT(result->listInfo->numItems(), 0);
    EXPECT_NE(dynamic_cast<plat::ui::Button*>(result->listInfo->getChildAt(0).get()), nullptr);
    // The default item is the URL from which the list builds its rows, so it is checked even if no
    // skill row exists.
    EXPECT_EQ(result->listSkill->defaultItem, "ui://main/CustomWeaponInfoItem");
    result->close(true);

    auto pause = Director::openPanel<Panel_zanting>();
    settle();
    Controller* c0 = pause->GetResControllerAt(0);
    ASSERT_NE(c0, nullptr);
    EXPECT_EQ(c0->pageCount(), 2);
    // All six settings must be check buttons; a plain button would not keep its on or off state
    // after a tap.
    for (const auto& t : {pause->buttonSound, pause->buttonMusic, pause->buttonVideoRecord, pause->buttonEffect,
                          pause->buttonJoystick, pause->buttonDamageNumber})
        EXPECT_EQ(t->mode(), plat::ui::Button::Mode::Check);
    EXPECT_EQ(pause->listWeapon->defaultItem, "ui://main/CustomSKillDetailItem");
    // The hidden area draws nothing and still takes a tap at its centre.
    EXPECT_TRUE(pause->debugNode->url().empty());
    EXPECT_TRUE(pause->debugNode->touchable());
    const plat::Vec2 at = screenCentreOf(*pause->debugNode);
    // The hit test must return the node itself, which also shows that nothing touchable lies over
    // its centre.
    EXPECT_EQ(root().hitTestScreen(at), pause->debugNode.get());
}

} // namespace
