// The HUD's layouts open from the shipped "main" package with every bound node, controller and
// stick part; every registered widget url builds its class.
#include "WidgetTestUtil.h"
#include "battle/GameManager.h"
#include "ui/CustomJoyStick.h"
#include "ui/JoyStick.h"
#include "ui/PanelGame.h"
#include "ui/ScaleButton.h"

using widgettest::HudLayout;

namespace {

// The HUD's layout bound as the screen binds it, without opening the screen.
std::shared_ptr<PanelGame> boundHud() {
    auto p = std::make_shared<PanelGame>();
    // The cast gives null when the url builds nothing or something other than a Component. Binding
    // is then skipped and missingNodes says nothing, so a caller must check resNode before it
    // reads the rest.
    p->resNode = std::dynamic_pointer_cast<plat::ui::Component>(plat::ui::Package::createObjectFromURL(PanelGame::URL));
    if (p->resNode) p->getExportNodeNames();
    return p;
}

TEST_F(HudLayout, PanelGameHasEveryBoundNodeAndTheRootControllersInOrder) {
    auto hud = boundHud();
    ASSERT_NE(hud->resNode, nullptr);
    EXPECT_TRUE(hud->missingNodes.empty()) << "missing: " << ::testing::PrintToString(hud->missingNodes);
    struct Ctl {
        const char* name;
        int pages;
    };
    // The order matters because controllers are also picked by index: the HUD mode tests read the
    // mode page with GetResControllerAt(0) and the quest page with GetResControllerAt(2).
    const Ctl expected[] = {{"mode", 3}, {"tower", 2}, {"quest", 2}, {"i18n", 2}};
    const auto& ctls = hud->resNode->controllers();
    // Stops the test on a different count, since the loop below indexes expected by the position
    // in ctls.
    ASSERT_EQ(ctls.size(), std::size(expected));
    for (size_t i = 0; i < ctls.size(); ++i) {
        EXPECT_EQ(ctls[i]->name, expected[i].name);
        EXPECT_EQ(ctls[i]->pageCount(), expected[i].pages) << expected[i].name;
    }
    // Bound as their kinds, the widgets as their classes.
    EXPECT_NE(hud->joystick, nullptr);
    EXPECT_NE(hud->comDayNight, nullptr);
    EXPECT_NE(hud->comBarCoin, nullptr);
    EXPECT_NE(hud->comGameBox, nullptr);
    EXPECT_NE(hud->btnBuildTower3, nullptr);
    ASSERT_NE(hud->buttonSetting, nullptr);
    ASSERT_NE(hud->buttonRecycleTower, nullptr);
    EXPECT_NE(hud->buttonSetting->guiNode(), nullptr);
    // The four lists have their default rows.
    EXPECT_EQ(hud->listWeapon->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listItem->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listWater->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listQuest->defaultItem, "ui://main/CustomGameQuestItem");
    // The stick lies under everything else.
    EXPECT_EQ(hud->resNode->getChildIndex(hud->joystick.get()), 0);
    // The screen was never opened, so no close will take the layout down; the test disposes it
    // itself.
    hud->resNode->dispose();
}

TEST_F(HudLayout, TheStickLayoutHasItsThreePartsAndStartsUnseen) {
    auto s = ui.make<CustomJoyStick>(CustomJoyStick::URL);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->missingNodes.empty()) << ::testing::PrintToString(s->missingNodes);
    ASSERT_NE(s->touchArea, nullptr);
    EXPECT_FALSE(s->touchArea->visible());
    ASSERT_NE(s->spriteBg, nullptr);
    ASSERT_NE(s->spriteCenter, nullptr);
    EXPECT_NE(s->spriteBg->texture(), nullptr);
    EXPECT_NE(s->spriteCenter->texture(), nullptr);
    // Ring and knob start unseen through an alpha of 0; a touch fades them to 1 and its end back
    // to 0.
    EXPECT_FLOAT_EQ(s->spriteBg->alpha(), 0);
    EXPECT_FLOAT_EQ(s->spriteCenter->alpha(), 0);
    EXPECT_TRUE(JoyStick::isUiMode);
    s->dispose();
}

TEST_F(HudLayout, EveryRegisteredUrlBuildsItsClass) {
    // With an empty list the loop would check nothing and still pass.
    ASSERT_FALSE(RegisterFui::registeredUrls().empty());
    for (const std::string& url : RegisterFui::registeredUrls()) {
        SCOPED_TRACE(url);
        auto node = plat::ui::Package::createObjectFromURL(url);
        ASSERT_NE(node, nullptr);
        // Checks only that a widget class with the IView base was built, not which one; a plain
        // component would fail the cast.
        EXPECT_NE(dynamic_cast<IView*>(node.get()), nullptr);
        node->dispose();
    }
}

TEST_F(HudLayout, WithoutADirectorTheHudLogsOnceAndCloses) {
    // No battle is created first, unlike in the harness's openHud. The shared pointer keeps the
    // panel readable after it has closed itself.
    auto p = Director::openPanel<PanelGame>();
    frames(2);
    EXPECT_TRUE(p->isDisposed());
    size_t errors = 0;
    for (const std::string& t : log.texts(plat::LogLevel::Error))
        if (t == "PanelGame: opened without a battle director") ++errors;
    // An exact count, so a line repeated on the second frame would fail the test.
    EXPECT_EQ(errors, 1u);
    EXPECT_FALSE(GameManager::isStart);
}

} // namespace
