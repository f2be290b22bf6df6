// The HUD's advert buttons: the pause bit only for a request the advert manager took, results that
// clear their own bit and reward only their own point, taps ignored while paused, double speed
// kept until the HUD goes, and the developer flag's cheat list.
//
// The requests go to the real advert manager. The fixture has no advert rows, so a request is
// refused unless a test lays video rows for its points; an accepted request waits for the SDK's
// answer, which the tests give through the manager's answer entry.
#include "combat/EntityRole.h"
#include "HudHarness.h"
#include "platform/data/Json.h"
#include "services/PanelAdDialog.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "services/SdkStandin.h"
#include "services/mgrSdk.h"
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
    void SetUp() override {
        HudTest::SetUp();
        mgrAdv::reset();
        savedRows = db::get_adv_db_map();
    }
    void TearDown() override {
        GConst::daren_mode = false;
        HudTest::TearDown();
        mgrAdv::reset();
        db::get_adv_db_map() = savedRows;
    }
    // Video rows for the points, each always available: a request is taken and waits for the SDK.
    void offerVideos(std::initializer_list<const char*> points) {
        for (const char* p : points) {
            db_d::adv_db row;
            row.advName = p;
            row.advId = std::string("nw_video_") + p;
            row.advType = "video";
            row.defaultRate = 100;
            row.tag = "1";
            db::get_adv_db_map().set(p, row);
        }
        mgrAdv::advCnf["video"] = mgrAdv::ADV_INFO{};
    }
    // The SDK's answer to the point's request.
    static void answer(const std::string& point, int code) {
        mgrAdv::onAdvShowResult_V6(
            SdkStruct::R_openAdvResult{code, plat::dumpJson(plat::toJson(userData(point))), std::string("answer")});
    }
    db_d::adv_db_map savedRows;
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
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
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
    offerVideos({"free_lvup", "free_box", "auto_pickup", "speed_x2"});
    GameManager::pause(PauseFlag::zan_ting);
    for (plat::ui::Node* b : std::initializer_list<plat::ui::Node*>{
             hud->buttonAdLvup.get(), hud->buttonAdBox.get(), hud->buttonAdAutoPickup.get(), hud->buttonAdx2.get()})
        click(*b);
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    GameManager::resume(PauseFlag::zan_ting);
    click(*hud->buttonAdx2);
    ASSERT_EQ(mgrAdv::pendingRequests.size(), 1u);
    EXPECT_EQ(mgrAdv::pendingRequests[0].userData.advName.value_or(""), "speed_x2");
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
    offerVideos({"free_lvup", "free_box", "auto_pickup", "speed_x2"});
    GConst::daren_mode = true;
    click(*hud->buttonAdLvup);
    click(*hud->buttonAdAutoPickup);
    click(*hud->buttonAdx2);
    EXPECT_EQ(callCount("mgrAlert.alertGameDebug"), 3u);
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    click(*hud->buttonAdBox); // not this one
    EXPECT_EQ(callCount("mgrAlert.alertGameDebug"), 3u);
    EXPECT_EQ(mgrAdv::pendingRequests.size(), 1u);
}

TEST_F(HudAdverts, AnAcceptedRequestHoldsItsBitUntilAnyAnswer) {
    ASSERT_TRUE(openHud());
    offerVideos({"free_lvup", "free_box", "auto_pickup", "speed_x2"});
    struct Case {
        const char* point;
        int bit;
        plat::ui::Node* button;
    };
    const Case cases[] = {
        {"free_lvup", 8, hud->buttonAdLvup.get()},
        {"free_box", 16, hud->buttonAdBox.get()},
        {"auto_pickup", 2048, hud->buttonAdAutoPickup.get()},
        {"speed_x2", 4, hud->buttonAdx2.get()},
    };
    // Failure, an unknown code, then success: each clears the bit and ends the request.
    for (const Case& c : cases) {
        for (int code : {0, 7, 1}) {
            SCOPED_TRACE(std::string(c.point) + " code " + std::to_string(code));
            c.button->setVisible(true);
            click(*c.button);
            ASSERT_EQ(mgrAdv::pendingRequests.size(), 1u);
            EXPECT_EQ(GameManager::pauseFlag, c.bit);
            answer(c.point, code);
            EXPECT_TRUE(mgrAdv::pendingRequests.empty());
            EXPECT_EQ(GameManager::pauseFlag, 0);
        }
    }
    EXPECT_TRUE(log.contains("广告未知code:7"));
    EXPECT_FLOAT_EQ(engine().time().timeScale(), 2);
}

TEST_F(HudAdverts, TheSkillOfferHoldsItsBitAndItsYesGivesTheOfferedSkill) {
    // The offered skill as the shipped file has it: never drawn, power +30 %.
    bf().useSkills(R"([{"id": "item_9_1", "name": "skill_item_9_1_name", "desc": "skill_item_9_1_desc",
        "weight": 0, "group": 0, "icon": "", "sprite": "", "bSuper": false, "type": 1, "bRepeat": false,
        "includeSkill": [], "isIncludeAllSkill": false, "excludeSkill": [], "includeGroup": 0,
        "includeWeapon": [], "excludeWeapon": [], "isInclude": false, "conditionWeapon": [], "includeMap": [],
        "excludeMap": [], "includeTower": [], "operateList": [{"targetType": 1, "roleProp": 46, "weaponProp": 0,
        "towerProp": 0, "param": {"type": 0, "paramFun": 0, "strValue": "", "boolValue": false, "floatValue": 0.3},
        "damageType": 0, "skillList": [], "weightList": [], "damageTypeMask": 0, "condition": ""}]}])");
    offerVideos({"skill_fzq"});
    ASSERT_TRUE(openHud());
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::skill_fzq);
    std::shared_ptr<PanelAdDialog> dialog;
    ASSERT_TRUE(bf().framesUntil(
        [&] {
            dialog = Director::findPanel<PanelAdDialog>();
            return dialog && dialog->isLoaded();
        },
        300));
    ASSERT_NE(dialog->button_yes, nullptr);
    click(*dialog->button_yes);
    ASSERT_EQ(mgrAdv::pendingRequests.size(), 1u);
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::skill_fzq);
    answer("skill_fzq", 1);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    bf().frames(60); // its closing animation
    EXPECT_EQ(Director::findPanel<PanelAdDialog>(), nullptr);
    // The hero holds the offered skill.
    auto* hero = dynamic_cast<EntityRole*>(gm().hero);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->containsSkill("item_9_1"));
    EXPECT_FALSE(log.contains("找不到技能id:[item_9_1]"));
}

TEST_F(HudAdverts, RefusingTheSkillOfferReleasesItsBit) {
    offerVideos({"skill_fzq"});
    ASSERT_TRUE(openHud());
    std::shared_ptr<PanelAdDialog> dialog;
    ASSERT_TRUE(bf().framesUntil(
        [&] {
            dialog = Director::findPanel<PanelAdDialog>();
            return dialog && dialog->isLoaded();
        },
        300));
    click(*dialog->button_no);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    auto* hero = dynamic_cast<EntityRole*>(gm().hero);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->containsSkill("item_9_1"));
}

// The advert time-out seen from the HUD: a request nobody answers fails after the shown-time
// time-out and releases its bit; a late success still grants the reward.
class AdTimeout : public HudAdverts {
  protected:
    void TearDown() override {
        mgrSdk::shownTimeout = mgrSdk::kDefaultShownTimeout;
        HudAdverts::TearDown();
    }
};

TEST_F(AdTimeout, TheLevelUpBitIsClearAfterTheTimeOutAndALateSuccessStillGrants) {
    ASSERT_TRUE(openHud());
    world().createObject("Adverts")->addComponent<mgrAdv>();
    ASSERT_NE(SdkStandin::current(), nullptr);
    ASSERT_TRUE(SdkStandin::current()->addRules(R"([{"cmd": "/c/openAdv", "mode": "never"}])"));
    offerVideos({"free_lvup"});
    mgrSdk::shownTimeout = 2;
    hud->buttonAdLvup->setVisible(true);
    click(*hud->buttonAdLvup);
    ASSERT_EQ(mgrAdv::pendingRequests.size(), 1u);
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::free_lvup);
    bf().frames(60);
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::free_lvup);
    bf().frames(90);
    EXPECT_TRUE(mgrAdv::pendingRequests.empty());
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_TRUE(hud->buttonAdLvup->visible());
    EXPECT_TRUE(log.contains("mgrAdv: no answer for the ad point free_lvup after 2 s; it failed"));
    answer("free_lvup", 1);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_FALSE(hud->buttonAdLvup->visible());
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
