// Full-frame headless pictures of the level-up choice (three and four cards) and of the chest in
// the middle of its opening, over the fixture battle, at the design size and on a wide screen: each
// screen is centred by the screen rule, shows drawn art where its parts are, and no frame is blank.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "LvupHarness.h"
#include "platform/render/Renderer.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_baoxiang.h"
#include "screens/Panel_shengji.h"

using V2 = plat::Vec2;
using plat::Color32;

namespace {

struct ScreenSize {
    int w, h;
};

class BattleScreensShots : public lvuptest::LvupTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    BattleScreensShots() {
        windowW = GetParam().w;
        windowH = GetParam().h;
    }
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), windowW);
        EXPECT_EQ(shot->height(), windowH);
        // NW_SHOT_DIR keeps the pictures for a look; by default they go with the test's data folder.
        const char* keep = std::getenv("NW_SHOT_DIR");
        std::filesystem::path dir = keep ? std::filesystem::path(keep) : dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng(
            (dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    // Some pixel of the box differs clearly from the others: something is drawn there.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 6; ++k)
            for (int j = 0; j <= 6; ++j) {
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6),
                                              static_cast<int>(a.y + (b.y - a.y) * j / 6));
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    static bool drawnOver(const plat::TexturePtr& shot, plat::ui::Node& n) {
        return drawnIn(shot, n.localToGlobal({2, 2}), n.localToGlobal(n.size() - V2{2, 2}));
    }
    void expectNotBlank(const plat::TexturePtr& shot) {
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
    }
    // The screen rule: the layout's centre on the screen's centre.
    void expectCentred(PanelBase& p) {
        const V2 c = p.resNode->localToGlobal({p.resNode->width() / 2, p.resNode->height() / 2});
        EXPECT_NEAR(c.x, windowW / 2.0f, 1.5f);
        EXPECT_NEAR(c.y, windowH / 2.0f, 1.5f);
    }
};

TEST_P(BattleScreensShots, LevelUpWithThreeAndFourCards) {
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
            EXPECT_TRUE(drawnOver(shot, *p->listSkill->getChildAt(i))) << "card " << i;
        EXPECT_TRUE(drawnOver(shot, *p->buttonRetry));
        EXPECT_TRUE(drawnOver(shot, *p->buttonJump));
        EXPECT_TRUE(drawnOver(shot, *p->spriteListBg));
        // Four cards stand as two rows of two inside the screen.
        auto last = p->listSkill->getChildAt(p->listSkill->numItems() - 1);
        const V2 end = last->localToGlobal(last->size());
        EXPECT_LT(end.x, windowW);
        EXPECT_LT(end.y, windowH);
        p->close(true);
    }
}

TEST_P(BattleScreensShots, ChestInTheMiddleOfItsOpening) {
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
    EXPECT_TRUE(drawnOver(shot, *p->boxOpenAnim));
    // Four icons have landed in their slots, the middle one has not.
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(p->icon[i]->visible());
        EXPECT_TRUE(drawnOver(shot, *p->icon[i])) << "icon " << i + 1;
    }
    EXPECT_FALSE(p->icon[2]->visible());
    EXPECT_TRUE(drawnOver(shot, *p->com[2])) << "the empty middle slot";
    EXPECT_GT(std::stoi(p->textCoinCount->text()), 0);
    EXPECT_NE(p->effect.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BattleScreensShots, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
