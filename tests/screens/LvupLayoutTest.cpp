// The shipped layouts of the level-up choice and the chest: every bound node, the controllers with
// their page counts, the list rows, the movie clips, and the chest's transitions as long as the
// chest table's openings.
#include "BattleScreensSuites.h"
#include "platform/ui/Controller.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_baoxiang.h"
#include "screens/Panel_shengji.h"
#include "ui/BattleRows.h"

namespace {

using battlescreens::BattleScreensLayout;

// Nodes that the screen could not bind are collected by name in missingNodes, so a failure prints
// what the layout lacks. The two pages checked here are the ones the card count and the advert
// choose between.
TEST_F(BattleScreensLayout, LevelUpScreenHasEveryNodeControllerAndRow) {
    ASSERT_TRUE(startLvup());
    auto p = open<Panel_shengji>(std::vector<std::string>{"s7800", "s7801", "s7802"});
    ASSERT_TRUE(p->isLoaded());
    EXPECT_TRUE(p->missingNodes.empty()) << ::testing::PrintToString(p->missingNodes);
    ASSERT_NE(p->GetResControllerAt(0), nullptr);
    EXPECT_EQ(p->GetResControllerAt(0)->pageCount(), 2);
    EXPECT_EQ(p->listSkill->defaultItem, CustomSkillItem::URL);
    EXPECT_EQ(p->listWeapon->defaultItem, CustomSKillDetailItem::URL);
    EXPECT_EQ(p->listItem->defaultItem, CustomSKillDetailItem::URL);
    // Each card binds nodes of its own, which the screen's list does not cover, so every created
    // cell is checked too.
    for (int i = 0; i < p->listSkill->numItems(); ++i) {
        auto card = std::dynamic_pointer_cast<CustomSkillItem>(p->listSkill->getChildAt(i));
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->missingNodes.empty()) << ::testing::PrintToString(card->missingNodes);
    }
}

TEST_F(BattleScreensLayout, ChestScreenHasEveryNodeControllerClipAndTransition) {
    ASSERT_TRUE(startLvup());
    // startLvup must come first: it loads the catalogue, and getSkill's result is dereferenced
    // here. Three copies of one skill are enough to open the chest.
    std::vector<SkillStruct::sSkill> skills(3, *mgrSkill::getSkill("s7800"));
    auto p = open<Panel_baoxiang>(skills);
    ASSERT_TRUE(p->isLoaded());
    EXPECT_TRUE(p->missingNodes.empty()) << ::testing::PrintToString(p->missingNodes);
    ASSERT_NE(p->GetResControllerAt(0), nullptr);
    EXPECT_EQ(p->GetResControllerAt(0)->pageCount(), 4);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_NE(p->com[i]->getControllerAt(0), nullptr);
        EXPECT_EQ(p->com[i]->getControllerAt(0)->pageCount(), 3);
    }
    for (auto* clip : {p->boxIdleAnim.get(), p->boxOpenAnim.get()}) {
        ASSERT_NE(clip, nullptr);
        // A clip needs two frames or more to show any movement, and each frame must have found its
        // texture.
        EXPECT_GE(clip->frames.size(), 2u);
        for (const auto& f : clip->frames)
            EXPECT_NE(f.texture, nullptr);
    }
    EXPECT_NE(p->buttonJump, nullptr);
    // The table's finish time, its last landing and the layout's transition must agree; if only
    // one is retimed, this fails.
    for (const Panel_baoxiang::Chest& row : Panel_baoxiang::chestTable()) {
        SCOPED_TRACE(row.transition);
        plat::ui::Transition* t = p->GetResTransition(row.transition);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->totalDuration(), row.finish, 1e-4);
        EXPECT_FLOAT_EQ(row.finish, row.landings.back().time);
    }
    // These fixed lengths also catch a change made to the table and the layout together, which the
    // loop above would accept.
    EXPECT_NEAR(p->GetResTransition("in0")->totalDuration(), 7.0f, 1e-4);
    EXPECT_NEAR(p->GetResTransition("in1")->totalDuration(), 10.25f, 1e-4);
    EXPECT_NEAR(p->GetResTransition("in2")->totalDuration(), 12.917f, 1e-4);
}

} // namespace
