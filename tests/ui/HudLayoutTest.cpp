// The HUD's layouts open from the shipped "main" package with every bound node, controller and
// stick part; every registered widget url builds its class.
#include <typeinfo>

#include "HudHarness.h"

using hudtest::HudTest;

namespace {

class HudLayout : public HudTest {};

TEST_F(HudLayout, PanelGameHasEveryBoundNodeAndTheRootControllersInOrder) {
    ASSERT_TRUE(openHud());
    EXPECT_TRUE(hud->missingNodes.empty()) << "missing: " << ::testing::PrintToString(hud->missingNodes);
    ASSERT_NE(hud->resNode, nullptr);
    struct Ctl {
        const char* name;
        int pages;
    };
    const Ctl expected[] = {{"mode", 3}, {"tower", 2}, {"quest", 2}, {"i18n", 2}};
    const auto& ctls = hud->resNode->controllers();
    ASSERT_EQ(ctls.size(), std::size(expected));
    for (size_t i = 0; i < ctls.size(); ++i) {
        EXPECT_EQ(ctls[i]->name, expected[i].name);
        EXPECT_EQ(ctls[i]->pageCount(), expected[i].pages) << expected[i].name;
    }
    // The press feedback is on the two scale buttons' nodes.
    ASSERT_NE(hud->buttonSetting, nullptr);
    ASSERT_NE(hud->buttonRecycleTower, nullptr);
    EXPECT_NE(hud->buttonSetting->guiNode(), nullptr);
    // The four lists have their default rows.
    EXPECT_EQ(hud->listWeapon->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listItem->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listWater->defaultItem, "ui://main/CustomSKillShowItem");
    EXPECT_EQ(hud->listQuest->defaultItem, "ui://main/CustomGameQuestItem");
    // Hidden at load.
    for (plat::ui::Node* n : std::initializer_list<plat::ui::Node*>{
             hud->groupO2.get(), hud->debugInfo.get(), hud->comAwardExp.get(), hud->textNightTip.get(),
             hud->bossHpBar.get()})
        EXPECT_FALSE(n->visible()) << n->name();
    EXPECT_TRUE(hud->resNode->batching());
}

TEST_F(HudLayout, TheStickLayoutHasItsThreeParts) {
    ASSERT_TRUE(openHud());
    CustomJoyStick& s = *hud->joystick;
    EXPECT_TRUE(s.missingNodes.empty()) << ::testing::PrintToString(s.missingNodes);
    EXPECT_NE(s.touchArea, nullptr);
    EXPECT_FALSE(s.touchArea->visible());
    EXPECT_NE(s.spriteBg->texture(), nullptr);
    EXPECT_NE(s.spriteCenter->texture(), nullptr);
    // It covers the whole screen under the buttons.
    EXPECT_EQ(hud->resNode->getChildIndex(hud->joystick.get()), 0);
    EXPECT_FLOAT_EQ(s.width(), root().width());
    EXPECT_FLOAT_EQ(s.height(), root().height());
}

TEST_F(HudLayout, ModePageFollowsTheMapRow) {
    struct Case {
        const char* map;
        int mode;
        int tower;
    };
    for (Case c : {Case{nwtest::kBattleMap, 0, 0}, Case{hudtest::kStartNowMap, 1, 1}, Case{hudtest::kClimbMap, 2, 0}}) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(openHud(c.map));
        EXPECT_EQ(hud->GetResControllerAt(0)->selectedIndex(), c.mode);
        EXPECT_EQ(hud->GetResController("tower")->selectedIndex(), c.tower);
        closeHud();
    }
}

TEST_F(HudLayout, EveryRegisteredUrlBuildsItsClass) {
    ASSERT_TRUE(openHud()); // the "main" package is loaded now
    ASSERT_FALSE(RegisterFui::registeredUrls().empty());
    for (const std::string& url : RegisterFui::registeredUrls()) {
        SCOPED_TRACE(url);
        auto node = plat::ui::Package::createObjectFromURL(url);
        ASSERT_NE(node, nullptr);
        EXPECT_NE(dynamic_cast<IView*>(node.get()), nullptr);
        node->dispose();
    }
    auto stick = plat::ui::Package::createObjectFromURL(CustomJoyStick::URL);
    EXPECT_NE(std::dynamic_pointer_cast<CustomJoyStick>(stick), nullptr);
    stick->dispose();
}

TEST_F(HudLayout, WithoutADirectorTheHudLogsOnceAndCloses) {
    auto p = Director::openPanel<PanelGame>();
    ASSERT_TRUE(bf().framesUntil([&] { return p->isDisposed(); }, 300));
    EXPECT_EQ(errorsWith("PanelGame: opened without a battle director"), 1u);
    EXPECT_FALSE(GameManager::isStart);
}

} // namespace
