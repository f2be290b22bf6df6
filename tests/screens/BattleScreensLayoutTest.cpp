// The end-of-run, pause and dialog layouts open from the shipped "main" package with every bound
// node, controller and page, and the settings toggle is a check button with an on and an off look.
#include "RunendHarness.h"
#include "platform/ui/Package.h"
#include "ui/CustomSettingToggle.h"
#include "ui/PanelDialog.h"

namespace {

using runendtest::RunendTest;

class BattleScreensLayout : public RunendTest {};

TEST_F(BattleScreensLayout, TheDialogHasEveryBoundNode) {
    auto d = Director::openPanel<PanelDialog>(DialogContext{"t", "d", [] {}, [] {}});
    settle();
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
    root().addChild(t);
    EXPECT_EQ(t->mode(), plat::ui::Button::Mode::Check);
    auto on = t->getChild("on"), off = t->getChild("off");
    ASSERT_TRUE(on && off);
    int changes = 0;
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
    t->dispose();
}

} // namespace
