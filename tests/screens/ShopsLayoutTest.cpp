// The shop, bonus and reward layouts open from the shipped packages with every bound node, and
// the skill shop's tabs switch its controller in the layout.
#include "ShopsHarness.h"
#include "progression/mItem.h"
#include "screens/Panel_gamebox.h"
#include "screens/Panel_gongxihuode.h"
#include "screens/Panel_gongxijiesuo.h"
#include "screens/Panel_guanxingdianji.h"
#include "screens/Panel_miji.h"
#include "screens/Panel_shop.h"
#include "screens/Panel_shop_juese.h"

using shopstest::ShopsTest;

namespace {

// Checks what the panels' layouts and constructors promise, apart from any purchase. One test
// opens each screen in turn through the shared expectComplete, one taps the skill shop's tabs and
// follows its controller, and one builds the panels without opening them and reads their flags.
// Pause bits are global and some panels take theirs on construction, so the tests release them
// before they go on.
class BattleScreensLayoutShops : public ShopsTest {
  protected:
    // An ASSERT in here leaves only this helper, so the caller still goes on to the next screen,
    // and the trace names the one that failed. The name must match what PANEL_NAME returns.
    template <class T> void expectComplete(std::any ctx, const char* url, const char* name) {
        SCOPED_TRACE(name);
        auto p = openLoaded<T>(std::move(ctx));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getSourceName(), url);
        EXPECT_EQ(p->PANEL_NAME(), name);
        EXPECT_TRUE(p->missingNodes.empty()) << ::testing::PrintToString(p->missingNodes);
        EXPECT_EQ(errorsWith("ui:"), 0u);
        p->close(true);
        bf().frames(1);
        // Clears the challenge's pause bit after every screen, whichever one it was, so that the
        // next screen's frames do not run under it.
        GameManager::resume(PauseFlag::guang_xing_dian_ji);
    }
};

TEST_F(BattleScreensLayoutShops, EveryScreenOpensWithEveryBoundNode) {
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    expectComplete<Panel_shop>({}, "ui://main/Panel_shop", "Panel_shop");
    expectComplete<Panel_shop_juese>({}, "ui://main/Panel_shop_juese", "Panel_shop_juese");
    expectComplete<Panel_gamebox>({}, "ui://main/Panel_gamebox", "Panel_gamebox");
    expectComplete<Panel_guanxingdianji>({}, "ui://channel/Panel_guanxingdianji", "Panel_guanxingdianji");
    // This screen is opened with an item as its context, while the others get an empty one.
    expectComplete<Panel_gongxihuode>(std::any(ItemInfo{"7900", 1, ""}), "ui://main/Panel_gongxihuode",
                                      "Panel_gongxihuode");
    expectComplete<Panel_gongxijiesuo>({}, "ui://main/Panel_gongxijiesuo", "Panel_gongxijiesuo");
    expectComplete<Panel_miji>({}, "ui://main/Panel_miji", "Panel_miji");
}

TEST_F(BattleScreensLayoutShops, TheSkillShopsTabsSwitchItsFirstControllerFromPageZero) {
    ASSERT_TRUE(openHud(shopstest::kShopMap));
    auto p = openLoaded<Panel_shop>();
    ASSERT_TRUE(p && p->tab);
    // The bound tab must be the very controller at index 0 of the layout, not merely one with the
    // same pages.
    EXPECT_EQ(p->tab, p->GetResControllerAt(0));
    EXPECT_EQ(p->tab->pageCount(), 2);
    EXPECT_EQ(p->tab->selectedIndex(), 0);
    EXPECT_TRUE(p->buttonSkill->selected());
    click(p->buttonWater.get());
    EXPECT_EQ(p->tab->selectedIndex(), 1);
    EXPECT_TRUE(p->buttonWater->selected());
    EXPECT_FALSE(p->buttonSkill->selected());
    // Going back to page 0 shows that the buttons switch the controller both ways.
    click(p->buttonSkill.get());
    EXPECT_EQ(p->tab->selectedIndex(), 0);
    EXPECT_TRUE(p->resNode->batching());
    EXPECT_TRUE(p->bMaskClose);
}

TEST_F(BattleScreensLayoutShops, TheFlagsOfEachScreen) {
    struct Case {
        std::shared_ptr<PanelBase> panel;
        bool anim, maskClose;
    };
    ASSERT_TRUE(openHud());
    // The panels are only constructed, so these are the constructors' values. The two shops alone
    // close on a mask tap, and Panel_gongxihuode alone has no open and close animation.
    const Case cases[] = {
        {std::make_shared<Panel_shop>(), true, true},          {std::make_shared<Panel_shop_juese>(), true, true},
        {std::make_shared<Panel_gamebox>(), true, false},      {std::make_shared<Panel_guanxingdianji>(), true, false},
        {std::make_shared<Panel_gongxihuode>(), false, false}, {std::make_shared<Panel_gongxijiesuo>(), true, false},
        {std::make_shared<Panel_miji>(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel->PANEL_NAME());
        EXPECT_EQ(c.panel->bOpenAndCloseAnim, c.anim);
        EXPECT_EQ(c.panel->bMaskClose, c.maskClose);
        EXPECT_EQ(c.panel->panelLayer, PANEL_LAYER::UI);
        EXPECT_EQ(c.panel->panelStyle, PANEL_STYLE::DIALOG);
        EXPECT_FLOAT_EQ(c.panel->panelMaskAlpha, 0.7f);
    }
    // The bonus box and the challenge hold their bits from construction.
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::open_dialog | PauseFlag::guang_xing_dian_ji);
    // None of these panels was opened or closed, so the bits taken by their constructors are
    // released by hand.
    GameManager::resume(PauseFlag::open_dialog | PauseFlag::guang_xing_dian_ji);
}

} // namespace
