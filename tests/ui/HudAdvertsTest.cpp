// The HUD's advert buttons: the pause bit only for a request the advert manager took, results that
// clear their own bit and reward only their own point, taps ignored while paused, double speed
// kept until the HUD goes, and the developer flag's cheat list.
//
// The requests go through the advert manager's seam entry; until that manager is in, every request
// is refused, which is the refused-request case below. The result cases drive the manager's own
// answers ("ADV_SHOW_SUC", "ADV_SHOW_FAIL") and hold with the real manager too.
#include "HudHarness.h"
#include "services/SdkStruct.h"
#include "ui/ToolsUI.h"

using hudtest::HudTest;

namespace {

AdvUserData userData(const std::string& point) {
    AdvUserData u;
    u.advName = point;
    return u;
}

class HudAdverts : public HudTest {
  protected:
    void TearDown() override {
        GConst::daren_mode = false;
        HudTest::TearDown();
    }
    // A real click on a button node (debounce, sound and handler as the binding made them).
    void click(plat::ui::Node& n) { n.dispatch(plat::ui::EventType::Click); }
};

TEST_F(HudAdverts, ARefusedRequestLeavesTheBattleRunning) {
    ASSERT_TRUE(openHud());
    // The fixture has no "free_lvup" advert row: the request is refused.
    JoyStick::startDir({0, 0});
    JoyStick::moveDir({100, 0});
    const plat::Vec2 before = bf().hero()->position();
    click(*hud->buttonAdLvup);
    EXPECT_EQ(callCount("mgrAdv.dispatchAdv"), 1u);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    bf().frames(30);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_GT(bf().hero()->position().x, before.x + 0.1f);
}

TEST_F(HudAdverts, ResultsClearTheirOwnBitAndRewardOnlyTheirOwnPoint) {
    ASSERT_TRUE(openHud());
    struct Case {
        const char* point;
        int bit;
        plat::ui::Node* button;
        bool hiddenAfter;
    };
    const Case cases[] = {
        {"free_lvup", 8, hud->buttonAdLvup.get(), true},
        {"free_box", 16, hud->buttonAdBox.get(), true},
        {"auto_pickup", 2048, hud->buttonAdAutoPickup.get(), false},
        {"speed_x2", 4, hud->buttonAdx2.get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        c.button->setVisible(true);
        // A failure releases the bit without a reward.
        GameManager::pause(c.bit);
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_FAIL, userData(c.point));
        EXPECT_EQ(GameManager::pauseFlag, 0);
        EXPECT_TRUE(c.button->visible());
        EXPECT_TRUE(log.contains(std::string("on msg adv fail:") + c.point));
        // Another point's answer touches nothing.
        GameManager::pause(c.bit);
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, userData("revive"));
        EXPECT_EQ(GameManager::pauseFlag, c.bit);
        // Its own success releases the bit and grants the reward.
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, userData(c.point));
        EXPECT_EQ(GameManager::pauseFlag, 0);
        EXPECT_EQ(c.button->visible(), !c.hiddenAfter);
    }
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 2);
    // A result without its user data is logged and skipped.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, std::string("free_lvup"));
    EXPECT_EQ(errorsWith("an advert result without its user data"), 1u);
}

TEST_F(HudAdverts, TapsWhilePausedAreIgnored) {
    ASSERT_TRUE(openHud());
    GameManager::pause(PauseFlag::zan_ting);
    for (plat::ui::Node* b : std::initializer_list<plat::ui::Node*>{
             hud->buttonAdLvup.get(), hud->buttonAdBox.get(), hud->buttonAdAutoPickup.get(), hud->buttonAdx2.get()})
        click(*b);
    EXPECT_EQ(callCount("mgrAdv.dispatchAdv"), 0u);
    GameManager::resume(PauseFlag::zan_ting);
    click(*hud->buttonAdx2);
    EXPECT_EQ(callCount("mgrAdv.dispatchAdv"), 1u);
}

TEST_F(HudAdverts, DoubleSpeedHoldsUntilTheHudGoes) {
    ASSERT_TRUE(openHud());
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, userData("speed_x2"));
    bf().frames(60);
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 2);
    closeHud();
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 1);
}

TEST_F(HudAdverts, TheDeveloperFlagOpensTheCheatListInsteadOfAnAdvert) {
    ASSERT_TRUE(openHud());
    GConst::daren_mode = true;
    click(*hud->buttonAdLvup);
    click(*hud->buttonAdAutoPickup);
    click(*hud->buttonAdx2);
    EXPECT_EQ(callCount("mgrAlert.alertGameDebug"), 3u);
    EXPECT_EQ(callCount("mgrAdv.dispatchAdv"), 0u);
    click(*hud->buttonAdBox); // not this one
    EXPECT_EQ(callCount("mgrAlert.alertGameDebug"), 3u);
    EXPECT_EQ(callCount("mgrAdv.dispatchAdv"), 1u);
}

// ---- experience flying to the counter ------------------------------------------------------

class HudFlyExp : public HudTest {
  protected:
    HudFlyExp() {
        windowW = 1536;
        windowH = 864;
    }
};

TEST_F(HudFlyExp, TenGemsEndOnTheCounterAtAScaledScreen) {
    ASSERT_TRUE(openHud());
    ASSERT_FLOAT_EQ(root().contentScale(), 1.5f);
    bf().frames(2);
    plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::UI_TOP);
    const plat::ui::Node& bar = *hud->comBarExpOrEnemy;
    const plat::Vec2 target = layer->globalToLocal(bar.localToGlobal({bar.width() / 2, bar.height() / 2}));
    KVEventDispatcher::DispatchEventImm(MSG::FLY_EXP_TO_UI, bf().hero()->entity().positionV3());
    ASSERT_EQ(layer->numChildren(), 10);
    std::vector<std::shared_ptr<plat::ui::Node>> icons(layer->children().begin(), layer->children().end());
    bf().frames(120); // burst 0.2 s and at most 0.7 s of flight
    EXPECT_EQ(layer->numChildren(), 0);
    for (auto& icon : icons) {
        EXPECT_NEAR(icon->x(), target.x, 2.0f);
        EXPECT_NEAR(icon->y(), target.y, 2.0f);
    }
}

} // namespace
