// Full-frame headless pictures of the level-up choice (three and four cards) and of the chest in
// the middle of its opening, over the fixture battle, at the design size and on a wide screen: each
// screen is centred by the screen rule, shows drawn art where its parts are, and no frame is blank.
#include "BattleScreensSuites.h"
#include "platform/render/Renderer.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_baoxiang.h"
#include "screens/Panel_shengji.h"

using V2 = plat::Vec2;

namespace {

using battlescreens::BattleScreensShots;

TEST_P(BattleScreensShots, LevelUpWithThreeAndFourCards) {
    ASSERT_TRUE(startLvup());
    Hero& h = *bf().hero();
    h.reselectValue = 2;
    h.jumpValue = 1;
    for (const char* id : {"s7810", "s7811", "s7812"})
        h.addSkill(id);
    offer(Panel_shengji::AD_RND);
    for (const std::vector<std::string>& ids :
         {std::vector<std::string>{"s7800", "s7801", "s7802"}, std::vector<std::string>{"s7800", "s7801", "s7802", "s7803"}}) {
        SCOPED_TRACE(ids.size());
        auto p = open<Panel_shengji>(ids);
        ASSERT_TRUE(p->isLoaded());
        bf().frames(30);
        auto shot = shoot("lvup_" + std::to_string(ids.size()) + "_cards");
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        expectCentred(*p);
        ASSERT_EQ(p->listSkill->numItems(), static_cast<int>(ids.size()));
        for (int i = 0; i < p->listSkill->numItems(); ++i)
            EXPECT_TRUE(drawnOn(shot, *p->listSkill->getChildAt(i))) << "card " << i;
        EXPECT_TRUE(drawnOn(shot, *p->buttonRetry));
        EXPECT_TRUE(drawnOn(shot, *p->buttonJump));
        EXPECT_TRUE(drawnOn(shot, *p->spriteListBg));
        // Four cards stand as two rows of two inside the screen.
        auto last = p->listSkill->getChildAt(p->listSkill->numItems() - 1);
        const V2 end = last->localToGlobal(last->size());
        EXPECT_LT(end.x, windowW);
        EXPECT_LT(end.y, windowH);
        p->close(true);
    }
}

TEST_P(BattleScreensShots, ChestInTheMiddleOfItsOpening) {
    ASSERT_TRUE(startLvup());
    std::vector<SkillStruct::sSkill> skills;
    for (const char* id : {"s7800", "s7801", "s7802", "s7803", "s7804"})
        skills.push_back(*mgrSkill::getSkill(id));
    auto p = open<Panel_baoxiang>(skills);
    ASSERT_TRUE(p->isLoaded());
    click(p->buttonOpen.get());
    ASSERT_TRUE(bf().framesUntil([&] { return p->state == 1; }, 60));
    const float t0 = engine().time().unscaledTime();
    while (engine().time().unscaledTime() < t0 + 12.6f)
        bf().frames(1);
    ASSERT_EQ(p->state, 1);
    auto shot = shoot("chest_opening");
    ASSERT_TRUE(shot);
    expectNotBlank(shot);
    expectCentred(*p);
    EXPECT_TRUE(drawnOn(shot, *p->boxOpenAnim));
    // Four icons have landed in their slots, the middle one has not.
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(p->icon[i]->visible());
        EXPECT_TRUE(drawnOn(shot, *p->icon[i])) << "icon " << i + 1;
    }
    EXPECT_FALSE(p->icon[2]->visible());
    EXPECT_TRUE(drawnOn(shot, *p->com[2])) << "the empty middle slot";
    EXPECT_GT(std::stoi(p->textCoinCount->text()), 0);
    EXPECT_NE(p->effect.get(), nullptr);
}

// The suite is instantiated at both sizes with the end-of-run screens' pictures.

} // namespace
