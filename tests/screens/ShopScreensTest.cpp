// The in-run shops on a tower-defence map with its shop building: purchases refill the list, the
// rewarded redraw, and the ways each shop closes.
#include "ShopsHarness.h"
#include "combat/MonsterCreater.h"
#include "platform/input/InputService.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "screens/Panel_gongxijiesuo.h"
#include "battle/EntityTower.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_miji.h"
#include "screens/Panel_shop.h"
#include "screens/Panel_shop_juese.h"
#include "ui/BattleRows.h"

using shopstest::ShopsTest;

namespace {

// Drives the two shop panels by hand: each test puts its offer into the static lists of mgrSkill
// or mgrRole, has the manager open the panel, runs frames until it has loaded, then taps nodes and
// reads the rows back. The offer must be in place before the panel opens. Those lists, the prices,
// GameManager::curExp and the database maps are shared static state, so the fixture writes a known
// offer before each test. The last test reaches the panel from the other end, through a scripted
// touch on the building in the scene.
constexpr const char* kSkills = R"([
  {"id": "s7900", "name": "n7900", "group": 7900, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7901", "name": "n7901", "group": 7901, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7902", "name": "n7902", "group": 7902, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7903", "name": "n7903", "group": 7903, "icon": "ui://icon/skill_prop_3"},
  {"id": "s7904", "name": "n7904", "group": 7904, "icon": "ui://icon/skill_prop_4"}
])";

class ShopScreens : public ShopsTest {
  protected:
    // A fatal failure in the base SetUp returns only from that function, so it is checked again
    // before anything here relies on the battle.
    void SetUp() override {
        ShopsTest::SetUp();
        if (HasFatalFailure()) return;
        nwtest::BattleFixture::useSkills(kSkills);
        ASSERT_TRUE(openHud(shopstest::kShopMap));
        ASSERT_NE(TowerShop::Inst, nullptr) << "the map's shop building";
        // Prices are stored per skill and per price key, so they are written under the key of the
        // map that openHud has just loaded, or under price0 without a map.
        const std::string key = GameManager::mapDb ? GameManager::mapDb->priceKey : "price0";
        for (auto [id, price] : {std::pair{"s7900", 10}, {"s7901", 30}, {"s7902", 45}, {"s7903", 5}})
            mgrSkill::skill_price_data[id][key] = price;
        offer({"s7900", "s7901", "s7902"});
    }
    // Copies the skills into a new list that replaces the old offer. An id that getSkill does not
    // know is left out, so the list can be shorter than ids.
    void offer(std::initializer_list<const char*> ids) {
        std::vector<mgrSkill::Skill> list;
        for (const char* id : ids)
            if (const mgrSkill::Skill* s = mgrSkill::getSkill(id)) list.push_back(*s);
        mgrSkill::shopSkillList = list;
    }
    // A function that returns a value cannot use ASSERT, so a failed load is only recorded here
    // and the result may be null. Callers assert the pointer before they use it.
    std::shared_ptr<Panel_shop> openShop() {
        mgrSkill::alertSkillShopPanel();
        auto p = found<Panel_shop>();
        EXPECT_TRUE(framesUntilLoaded(p));
        return p;
    }
    std::shared_ptr<Panel_shop_juese> openRecruit() {
        mgrRole::zhaomuRoleList = std::vector<std::string>{nwtest::kBattleHero, "7160"};
        mgrRole::alertRoleShopPanel();
        auto p = found<Panel_shop_juese>();
        EXPECT_TRUE(framesUntilLoaded(p));
        return p;
    }
    // Null when the row is of another type. The pointer is borrowed from the list, so fetch it
    // again after a refill instead of keeping it.
    static CustomSkillItemBuy* cell(Panel_shop& p, int i) {
        return dynamic_cast<CustomSkillItemBuy*>(p.listSkill->getChildAt(i).get());
    }
    // True only when the buy button both looks grey and refuses touches. A null row or button
    // gives false, which is why the purchase test asserts the row count first.
    static bool grey(Panel_shop& p, int i) {
        CustomSkillItemBuy* c = cell(p, i);
        return c && c->buttonBuy && c->buttonBuy->grayed() && !c->buttonBuy->touchable();
    }
};

TEST_F(ShopScreens, APurchaseRefillsAndGreysTheOwnedAndTheUnaffordableCards) {
    // 50 covers each of the prices 10, 30 and 45 on its own, so all cards start enabled. Buying
    // the first leaves 40, which still covers 30 but not 45.
    GameManager::curExp = 50;
    auto p = openShop();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->listSkill->numItems(), 3);
    EXPECT_FALSE(grey(*p, 0));
    EXPECT_FALSE(grey(*p, 1));
    EXPECT_FALSE(grey(*p, 2));
    ASSERT_TRUE(cell(*p, 0)->skillId);
    EXPECT_EQ(*cell(*p, 0)->skillId, "s7900");
    // No frames run between this tap and the checks below, so the payment, the new skill and the
    // refill must all happen inside the click handler.
    click(cell(*p, 0)->buttonBuy.get());
    EXPECT_FLOAT_EQ(GameManager::curExp, 40);
    EXPECT_TRUE(bf().hero()->containsSkill("s7900"));
    EXPECT_TRUE(grey(*p, 0)) << "owned";
    EXPECT_FALSE(grey(*p, 1));
    EXPECT_TRUE(grey(*p, 2)) << "45 is more than 40";
    EXPECT_EQ(openCount<Panel_shop>(), 1);
}

TEST_F(ShopScreens, TheTabsSwitchTheListAndARedrawFromThePotionTabReturnsToTheSkills) {
    offerAdverts({Panel_shop::AD_RND_SHOP});
    auto p = openShop();
    ASSERT_TRUE(p && p->tab);
    EXPECT_EQ(p->tab->selectedIndex(), 0);
    EXPECT_TRUE(p->buttonBuyRetry->visible());
    EXPECT_FALSE(p->emptyTip->visible());
    click(p->buttonWater.get());
    EXPECT_EQ(p->tab->selectedIndex(), 1) << "the layout switches the tab";
    ASSERT_TRUE(mgrSkill::shopWaterList);
    ASSERT_EQ(p->listSkill->numItems(), static_cast<int>(mgrSkill::shopWaterList->size()));
    // Both tabs fill the same listSkill with the same row type. What tells them apart is which id
    // is set: waterId on this tab, skillId on the other.
    ASSERT_TRUE(cell(*p, 0)->waterId);
    click(p->buttonBuyRetry.get());
    // The redraw request is still pending here, so this shows that the shop compares the point's
    // name before it acts on a success.
    answer("free_lvup2");
    bf().frames(2);
    EXPECT_EQ(p->tab->selectedIndex(), 1) << "another point's success changes nothing";
    answer(Panel_shop::AD_RND_SHOP);
    bf().frames(2);
    EXPECT_EQ(p->tab->selectedIndex(), 0);
    EXPECT_TRUE(p->buttonSkill->selected());
    ASSERT_TRUE(mgrSkill::shopSkillList);
    // The redraw chooses the new offer, so the row count is compared with the list's present size
    // and not with the three skills set up earlier.
    EXPECT_EQ(p->listSkill->numItems(), static_cast<int>(mgrSkill::shopSkillList->size()));
    ASSERT_GT(p->listSkill->numItems(), 0);
    EXPECT_TRUE(cell(*p, 0)->skillId);
    EXPECT_FALSE(p->buttonBuyRetry->visible()) << "one redraw per opening";
}

TEST_F(ShopScreens, AnEmptyOfferShowsTheTipAndAMapWithoutRecipesHidesTheirButton) {
    offerAdverts({Panel_shop::AD_RND_SHOP});
    // The list is set but holds nothing, which differs from an unset optional. The redraw button
    // must stay hidden even though an advert row is available.
    mgrSkill::shopSkillList = std::vector<mgrSkill::Skill>{};
    auto p = openShop();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->listSkill->numItems(), 0);
    EXPECT_TRUE(p->emptyTip->visible());
    EXPECT_FALSE(p->buttonBuyRetry->visible());
    EXPECT_TRUE(p->buttonSuper->visible());
    click(p->buttonSuper.get());
    auto recipes = found<Panel_miji>();
    ASSERT_TRUE(framesUntilLoaded(recipes));
    recipes->close(true);
    p->close(true);
    // Lets a frame pass after both closes, so that the second openShop finds the new panel and not
    // the one just closed.
    bf().frames(1);
    // Held by value, so emptying the map below does not touch it and the shared rows can be put
    // back at the end.
    auto saved = db::get_super_group_db_map();
    db::get_super_group_db_map() = {};
    auto bare = openShop();
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->buttonSuper->visible());
    db::get_super_group_db_map() = saved;
}

TEST_F(ShopScreens, TheRecruitShopClosesOnAnotherScreensAnnouncementNotItsOwn) {
    auto r = openRecruit();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->listRole->numItems(), 2);
    // Gives the panel's own announcement time to arrive. A panel that failed to ignore it would
    // have closed by now.
    bf().frames(5);
    EXPECT_EQ(openCount<Panel_shop_juese>(), 1) << "its own announcement";
    // The skill shop announces itself when it loads.
    auto s = openShop();
    ASSERT_TRUE(s);
    ASSERT_TRUE(framesUntilClosed<Panel_shop_juese>());
    EXPECT_EQ(openCount<Panel_shop>(), 1);
}

TEST_F(ShopScreens, ARecruitClosesTheRecruitShop) {
    auto r = openRecruit();
    ASSERT_TRUE(r);
    // Index 1 is the second of the two rows openRecruit offers, after the battle hero's own entry.
    auto* row = dynamic_cast<CustomShopRoleItem*>(r->listRole->getChildAt(1).get());
    ASSERT_NE(row, nullptr);
    row->switchRole();
    ASSERT_TRUE(framesUntilClosed<Panel_shop_juese>(600));
}

TEST_F(ShopScreens, TheEndOfTheRunClosesTheSkillShopAndAMaskTapClosesBoth) {
    auto s = openShop();
    ASSERT_TRUE(s);
    KVEventDispatcher::DispatchEventImm(MSG::GAME_FINISH);
    ASSERT_TRUE(framesUntilClosed<Panel_shop>());
    // The first panel has closed, so s is pointed at a newly opened one. The mask tap needs a live
    // panel.
    s = openShop();
    ASSERT_TRUE(s && s->panelMask);
    click(s->panelMask.get());
    ASSERT_TRUE(framesUntilClosed<Panel_shop>());
    auto r = openRecruit();
    ASSERT_TRUE(r && r->panelMask);
    click(r->panelMask.get());
    ASSERT_TRUE(framesUntilClosed<Panel_shop_juese>());
}

TEST_F(ShopScreens, TheRecruitRedrawHidesItsButtonAndRedraws) {
    offerAdverts({Panel_shop::AD_RND_SHOP});
    auto r = openRecruit();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->buttonBuyRetry->visible());
    click(r->buttonBuyRetry.get());
    answer(Panel_shop::AD_RND_SHOP);
    bf().frames(2);
    EXPECT_FALSE(r->buttonBuyRetry->visible());
    ASSERT_TRUE(mgrRole::zhaomuRoleList);
    EXPECT_EQ(r->listRole->numItems(), static_cast<int>(mgrRole::zhaomuRoleList->size()));
}

TEST_F(ShopScreens, ATapOnTheOpenShopBuildingOpensTheRecruitShop) {
    auto* days = dynamic_cast<MonsterCreaterDayNight*>(GameManager::Inst->monCreaterDayNight.get());
    ASSERT_NE(days, nullptr);
    // Moves the day and night waves on until the index reaches 2, after which the notice panel is
    // expected. It is dismissed with its button so that it does not cover the building when the
    // touch comes.
    while (days->curWaveIdx() < 2)
        days->nextWave();
    auto notice = found<Panel_gongxijiesuo>();
    ASSERT_TRUE(framesUntilLoaded(notice));
    click(notice->buttonOk.get());
    ASSERT_TRUE(framesUntilClosed<Panel_gongxijiesuo>());
    mgrRole::zhaomuRoleList = std::vector<std::string>{nwtest::kBattleHero};
    // The hero beside the shop, so that the camera brings it to the middle of the screen.
    bf().hero()->setPosition({4.5f, 3});
    bf().hero()->setBornPosition({4.5f, 3});
    bf().frames(60);
    auto* waves = dynamic_cast<MonsterCreater*>(GameManager::Inst->monCreater.get());
    ASSERT_NE(waves, nullptr);
    // Calls for the next wave only if free time is not already running, because a further call
    // could move past it. The tap below relies on free time.
    if (!GameManager::isFreeTime()) waves->nextWave(true);
    ASSERT_TRUE(GameManager::isFreeTime());
    // The shop building's point on the window, where a finger presses and lifts.
    plat::SceneObject* shopView = GameManager::Inst->shop ? GameManager::Inst->shop->view() : nullptr;
    plat::Camera* cam = GameManager::Inst->gameCameraGo.get() ? GameManager::Inst->gameCameraGo.get()->getComponent<plat::Camera>() : nullptr;
    ASSERT_TRUE(shopView && cam);
    const plat::Vec3 w = shopView->transform().position();
    const plat::Vec3 sp = cam->worldToScreenPoint({w.x, w.y, 0});
    // The camera measures y from the bottom of the window and the touch script from the top. In a
    // window 720 high, a camera y of 100 becomes 620.
    const float x = sp.x, y = static_cast<float>(windowH) - sp.y;
    const auto f0 = static_cast<long long>(plat::Engine::get().frameCount());
    char text[256];
    // Script frames are absolute, so they are counted from the current frame: at frame 500 the
    // press falls on 501 and the lift on 503, both at the same point.
    std::snprintf(text, sizeof text,
                  "{\"frame\": %lld, \"touch\": 0, \"phase\": \"began\", \"x\": %.1f, \"y\": %.1f}\n"
                  "{\"frame\": %lld, \"touch\": 0, \"phase\": \"ended\", \"x\": %.1f, \"y\": %.1f}\n",
                  f0 + 1, static_cast<double>(x), static_cast<double>(y), f0 + 3, static_cast<double>(x),
                  static_cast<double>(y));
    engine().service<plat::InputService>().setScript(plat::InputScript::parse(text));
    // The result is kept and asserted only after the script is removed, because a failing ASSERT
    // returns at once and would leave the script installed.
    const bool opened = bf().framesUntil([&] { return openCount<Panel_shop_juese>() == 1; }, 30);
    engine().service<plat::InputService>().setScript(std::nullopt);
    ASSERT_TRUE(opened) << "at " << x << "," << y;
    EXPECT_EQ(openCount<Panel_shop>(), 0) << "the hero has not changed role";
}

} // namespace
