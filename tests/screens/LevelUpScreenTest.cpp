// The level-up choice over a running fixture battle: cards and the native advert card, the free
// reroll and skip counters, the two rewarded videos, the climb mode, the group lists and every
// close path releasing bit 32 and announcing "CLOSE_LVUP_PANEL" once.
#include "LvupHarness.h"
#include "battle/EntitySkill.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/ui/Controller.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_miji.h"
#include "screens/Panel_shengji.h"
#include "ui/BattleRows.h"

using lvuptest::EventCounter;
using lvuptest::LvupTest;

namespace {

using Ids = std::vector<std::string>;

// The helpers read a screen back through its public nodes and keep no state of their own, so a
// test can close one screen and open the next within one battle.
class LevelUpScreen : public LvupTest {
  protected:
    // The cast yields null for a child that is not a skill card. Callers that dereference the
    // result directly must pass an index below numItems.
    static std::shared_ptr<CustomSkillItem> card(Panel_shengji& p, int i) {
        return std::dynamic_pointer_cast<CustomSkillItem>(p.listSkill->getChildAt(i));
    }
    // The counter text: language row "19" with the count.
    static std::string left(int n) {
        // Without the placeholder the formatted text would be equal for any n, and comparing it
        // with a counter on the screen would prove nothing about the number.
        const std::string pattern = mgrLanguage::get(Panel_shengji::LANG_COUNT);
        EXPECT_NE(pattern.find("{0}"), std::string::npos);
        return plat::Fmt::format(pattern, n);
    }
    // Controller 0 picks the card layout. The tests see page 0 or 1 here.
    static int page(Panel_shengji& p) { return p.GetResControllerAt(0)->selectedIndex(); }
    // The skill ids shown on the cards (empty text: the advert card).
    static Ids shown(Panel_shengji& p) {
        Ids out;
        for (int i = 0; i < p.listSkill->numItems(); ++i) {
            auto c = card(p, i);
            // A child that is not a skill card and a card without a skill id both give empty text,
            // so the first test also checks ad.comAd to prove that the leading cell is the advert.
            out.push_back(c && c->skillId ? *c->skillId : std::string());
        }
        return out;
    }
};

class LevelUpClimb : public LevelUpScreen {
  protected:
    // Set in the constructor because LvupTest::SetUp opens the HUD on mapId; a change made in the
    // test body would come after the battle has started.
    LevelUpClimb() { mapId = hudtest::kClimbMap; }
};

// Cells are the skills plus one for an offered advert, up to four. Two skills with the advert give
// 3 cells on page 1, while three skills alone give 3 cells on page 0, so the page does not follow
// from the cell count. With four skills the advert gets no cell even though its point is active.
TEST_F(LevelUpScreen, CardsFollowTheCountAndTheNativePoint) {
    struct Case {
        int ids;
        bool native;
        int page;
        int cells;
        bool advertFirst;
    };
    const Case cases[] = {{1, false, 0, 1, false}, {1, true, 1, 2, true}, {2, false, 0, 2, false},
                          {2, true, 1, 3, true},   {3, false, 0, 3, false}, {3, true, 1, 4, true},
                          {4, false, 1, 4, false}, {4, true, 1, 4, false}};
    const Ids all = {"s7800", "s7801", "s7802", "s7803"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ids) + (c.native ? " with the native card" : ""));
        // Puts back the rows saved in SetUp. Otherwise the native row offered by one case would
        // still be active in the next one, which expects no advert.
        db::get_adv_db_map() = savedRows;
        if (c.native) offer(Panel_shengji::AD_NATIVE, "native");
        const Ids ids(all.begin(), all.begin() + c.ids);
        auto p = open<Panel_shengji>(ids);
        ASSERT_TRUE(p->isLoaded());
        EXPECT_EQ(page(*p), c.page);
        ASSERT_EQ(p->listSkill->numItems(), c.cells);
        Ids expect = ids;
        // The advert pushes the skills one place along: for two ids the expected list is "",
        // s7800, s7801.
        if (c.advertFirst) expect.insert(expect.begin(), "");
        EXPECT_EQ(shown(*p), expect);
        EXPECT_EQ(card(*p, 0)->ad.comAd != nullptr, c.advertFirst);
        p->close(true);
    }
}

// With the advert in cell 0 a skill sits one cell after its place in the context, so cell 2 holds
// the second id, s7801.
TEST_F(LevelUpScreen, CardTapsGiveTheSkillButTheAdvertCardGivesNothing) {
    offer(Panel_shengji::AD_NATIVE, "native");
    EventCounter closed(MSG::CLOSE_LVUP_PANEL);
    auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    const size_t before = heroSkills().size();
    // A tap on the advert cell must leave the choice open and the hero's list as long as it was,
    // since the player has not chosen yet.
    click(card(*p, 0).get());
    EXPECT_FALSE(p->isDisposed());
    EXPECT_EQ(heroSkills().size(), before);
    click(card(*p, 2).get());
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(heroSkills().back(), "s7801");
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(GameManager::pauseFlag & PauseFlag::sheng_ji, 0);
}

// The hero has exactly one free reroll, so a single tap takes the counter from 1 to 0 and must
// hide both the button and its count.
TEST_F(LevelUpScreen, AFreeRerollKeepsTheAdvertCardFirst) {
    offer(Panel_shengji::AD_NATIVE, "native");
    bf().hero()->reselectValue = 1;
    auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    ASSERT_TRUE(p->buttonRetry->visible());
    click(p->buttonRetry.get());
    const Ids after = shown(*p);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], "");
    // skillIdList holds skills only, so it is compared with the cells from index 1 on. Three
    // skills plus the advert make the four cells asserted above.
    EXPECT_EQ(p->skillIdList, Ids(after.begin() + 1, after.end()));
    // The test does not fix which skills a reroll draws; it only requires that each new id can be
    // found in the catalogue.
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_NE(mgrSkill::getSkill(after[i]), nullptr) << after[i];
    EXPECT_EQ(bf().hero()->reselectValue, 0);
    EXPECT_FALSE(p->buttonRetry->visible());
    EXPECT_FALSE(p->textRetryCount->visible());
}

// The two events carry their point differently: the failure sends an AdvUserData with advName set,
// the close sends the bare point as a std::string. A listener that read both as one type would
// miss one of them.
TEST_F(LevelUpScreen, AFailedOrClosedNativeAdvertDropsItsCardOnly) {
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"ADV_SHOW_FAIL",
         [] { KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_FAIL, lvuptest::userData("skill_item")); }},
        {"ADV_CLOSE_NATIVE",
         [] { KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_CLOSE_NATIVE, std::string("skill_item")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offer(Panel_shengji::AD_NATIVE, "native");
        auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
        ASSERT_EQ(p->listSkill->numItems(), 4);
        // Another point's answers are not the card's.
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_FAIL, lvuptest::userData("rnd_skill"));
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_CLOSE_NATIVE, std::string("box_side"));
        EXPECT_EQ(p->listSkill->numItems(), 4);
        c.send();
        EXPECT_FALSE(p->bAdv);
        EXPECT_EQ(shown(*p), (Ids{"s7800", "s7801", "s7802"}));
        // The page stays at 1 after the advert goes, although a screen opened with three skills
        // and no advert starts on page 0. Dropping the cell does not choose the layout again.
        EXPECT_EQ(page(*p), 1);
        p->close(true);
    }
}

TEST_F(LevelUpScreen, CountersShowWhatIsLeftAndTheSkipGivesNothing) {
    Hero& h = *bf().hero();
    // The counters are set before the screen opens and are opposite in the two halves, so each
    // button is seen both shown and hidden.
    h.reselectValue = 1;
    h.jumpValue = 0;
    auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    EXPECT_TRUE(p->buttonRetry->visible());
    EXPECT_EQ(p->textRetryCount->text(), left(1));
    EXPECT_FALSE(p->buttonJump->visible());
    EXPECT_FALSE(p->textJumpCount->visible());
    p->close(true);

    h.reselectValue = 0;
    h.jumpValue = 1;
    // Registered only after the first screen has closed, so that screen's announcement is not in
    // the count.
    EventCounter closed(MSG::CLOSE_LVUP_PANEL);
    p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    EXPECT_FALSE(p->buttonRetry->visible());
    EXPECT_TRUE(p->buttonJump->visible());
    EXPECT_EQ(p->textJumpCount->text(), left(1));
    // Taken just before the tap, and the whole list is compared afterwards: skipping spends the
    // one skip and closes, but must neither add nor change a skill.
    const Ids before = heroSkills();
    click(p->buttonJump.get());
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(h.jumpValue, 0);
    EXPECT_EQ(heroSkills(), before);
    EXPECT_EQ(closed.count, 1);
}

// The ids are passed out of numeric order, so giving them sorted instead of in card order would
// fail the comparison of the last three skills.
TEST_F(LevelUpScreen, TakeAllGivesEveryCardInOrderAndClosesOnce) {
    offer(Panel_shengji::AD_GET_ALL);
    EventCounter closed(MSG::CLOSE_LVUP_PANEL);
    auto p = open<Panel_shengji>(Ids{"s7802", "s7800", "s7801"});
    ASSERT_TRUE(p->buttonGetAll->visible());
    // The tap alone gives nothing and leaves the screen open; the skills come with the advert's
    // success.
    click(p->buttonGetAll.get());
    EXPECT_FALSE(p->isDisposed());
    const size_t before = heroSkills().size();
    advSuccess(Panel_shengji::AD_GET_ALL);
    // A second success for the same video must be ignored. If it were handled again, the hero
    // would gain six skills instead of three and the close would be announced twice.
    advSuccess(Panel_shengji::AD_GET_ALL);
    EXPECT_TRUE(p->isDisposed());
    const Ids got = heroSkills();
    ASSERT_EQ(got.size(), before + 3);
    EXPECT_EQ(Ids(got.end() - 3, got.end()), (Ids{"s7802", "s7800", "s7801"}));
    EXPECT_EQ(closed.count, 1);
    // Lets a few frames pass so that an announcement sent late would still be counted.
    bf().frames(5);
    EXPECT_EQ(closed.count, 1);
}

// The success is dispatched without a tap, so this covers how the screen handles the answer. The
// video's button goes after one use, while the hero's two free rerolls stay at 2.
TEST_F(LevelUpScreen, TheRerollVideoRerollsOnceAndKeepsTheFreeCounter) {
    offer(Panel_shengji::AD_RND);
    bf().hero()->reselectValue = 2;
    auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    ASSERT_TRUE(p->buttonRndAgain->visible());
    advSuccess(Panel_shengji::AD_RND);
    EXPECT_EQ(p->listSkill->numItems(), 3);
    EXPECT_EQ(shown(*p), p->skillIdList);
    EXPECT_FALSE(p->buttonRndAgain->visible());
    EXPECT_EQ(bf().hero()->reselectValue, 2);
}

TEST_F(LevelUpScreen, GroupListsHoldSixAtMostInTheOrderTaken) {
    Hero& h = *bf().hero();
    // Nine skills are taken but six are listed. s7820 is left out as repeatable, s7816 is the
    // seventh item and falls past the limit, and s7800 is no item skill at all.
    for (const char* id : {"s7812", "s7810", "s7820", "s7811", "s7813", "s7814", "s7815", "s7816", "s7800"})
        h.addSkill(id);
    auto p = open<Panel_shengji>(Ids{"s7801", "s7802", "s7803"});
    ASSERT_EQ(p->listItem->numItems(), 6);
    const int expect[] = {7812, 7810, 7811, 7813, 7814, 7815};
    for (int i = 0; i < 6; ++i) {
        auto cell = std::dynamic_pointer_cast<CustomSKillDetailItem>(p->listItem->getChildAt(i));
        ASSERT_NE(cell, nullptr);
        // Cells are told apart by icon. Some skills share one, but s7820 in third place would show
        // skill_prop_3 where s7811's skill_prop_2 is expected, so a wrongly listed repeatable is
        // noticed.
        EXPECT_EQ(cell->spriteIcon->url(), mgrSkill::getSkill("s" + std::to_string(expect[i]))->icon) << i;
    }
    // The weapon list has the same limit of six but depends on what the fixture hero carries, so
    // the expected count is worked out from weaponList.
    EXPECT_EQ(p->listWeapon->numItems(), static_cast<int>(std::min<size_t>(h.weaponList.size(), 6)));
    EXPECT_TRUE(p->listWeapon->visible());
    EXPECT_TRUE(p->spriteListBg->visible());
}

TEST_F(LevelUpClimb, ClimbModeHidesTakeAllAndTheLists) {
    offer(Panel_shengji::AD_GET_ALL);
    // Proves that the map really switched the mode on. The take-all advert is offered as well, so
    // its button is hidden by the mode and not for want of an advert.
    ASSERT_TRUE(GameManager::isPaTaMode);
    auto p = open<Panel_shengji>(Ids{"s7800", "s7801", "s7802"});
    EXPECT_FALSE(p->buttonGetAll->visible());
    EXPECT_FALSE(p->listWeapon->visible());
    EXPECT_FALSE(p->listItem->visible());
    EXPECT_FALSE(p->spriteListBg->visible());
}

// Each case closes the screen by another route and must end in the same state: disposed, no pause
// bit set, one announcement, and a battle whose clock moves.
TEST_F(LevelUpScreen, EveryClosePathReleasesBit32AndAnnouncesOnce) {
    offer(Panel_shengji::AD_GET_ALL);
    struct Case {
        const char* name;
        std::any context;
        std::function<void(Panel_shengji&)> closeIt;
    };
    const Ids ids = {"s7800", "s7801", "s7802"};
    const Case cases[] = {
        {"card", ids, [](Panel_shengji& p) { click(p.listSkill->getChildAt(1).get()); }},
        {"skip", ids, [](Panel_shengji& p) { click(p.buttonJump.get()); }},
        {"take all", ids, [](Panel_shengji&) { advSuccess(Panel_shengji::AD_GET_ALL); }},
        {"the director", ids, [](Panel_shengji&) { Director::closePanel<Panel_shengji>(); }},
        {"an integer context", std::any(7), [](Panel_shengji&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because the skip case spends it and needs its button to work.
        bf().hero()->jumpValue = 1;
        EventCounter closed(MSG::CLOSE_LVUP_PANEL);
        // Errors pile up over the cases, so each one compares with its own starting count. Only
        // the integer context, which is not a list of ids, may add one.
        const size_t errors = errorsWith("Panel_shengji");
        // Opened through the Director and not through open(), which would run frames first: the
        // pause bit has to be set as soon as openPanel returns, before the screen has loaded.
        auto p = Director::openPanel<Panel_shengji>(c.context);
        // A screen refused for its context may already be closed here, and then holds no pause bit
        // to check.
        if (!p->isDisposed()) {
            EXPECT_NE(GameManager::pauseFlag & PauseFlag::sheng_ji, 0);
        }
        bf().framesUntil([&] { return p->isLoaded() || p->isDisposed(); }, 120);
        if (!p->isDisposed()) c.closeIt(*p);
        EXPECT_TRUE(p->isDisposed());
        EXPECT_EQ(GameManager::pauseFlag, 0);
        EXPECT_EQ(closed.count, 1);
        EXPECT_EQ(errorsWith("Panel_shengji") - errors, c.context.type() == typeid(int) ? 1u : 0u);
        // The battle runs on.
        const float t = gm().gameTime;
        // A pause bit left behind would keep gameTime still; the frames also give a second
        // announcement time to show up.
        bf().frames(10);
        EXPECT_GT(gm().gameTime, t);
        EXPECT_EQ(closed.count, 1);
    }
}

TEST_F(LevelUpScreen, TheDraftOpensTheScreenAndTheRecipeButtonOpensTheRecipes) {
    // The test's own pause bit stays set when the screen releases its bit, and is released only
    // after the screen has closed.
    GameManager::pause(PauseFlag::debug);
    mgrSkill::alertSkillPanel(false);
    bf().framesUntil([] { return Director::findPanel<Panel_shengji>() && Director::findPanel<Panel_shengji>()->isLoaded(); },
                     120);
    auto p = Director::findPanel<Panel_shengji>();
    ASSERT_NE(p, nullptr);
    // The draft's choice is not fixed, so the test asks for at least three skills and for cards
    // that agree with skillIdList.
    EXPECT_GE(p->skillIdList.size(), 3u);
    EXPECT_EQ(shown(*p), p->skillIdList);
    EXPECT_TRUE(Seams::callsOf("Panel_shengji").empty());
    // The recipe button need not be visible for each draft, so this part runs only when it is. The
    // choice has to stay open beneath the recipes.
    if (p->buttonSuper->visible()) {
        click(p->buttonSuper.get());
        EXPECT_TRUE(bf().framesUntil([] { return Director::findPanel<Panel_miji>() != nullptr; }, 120));
        EXPECT_FALSE(p->isDisposed());
        if (auto recipes = Director::findPanel<Panel_miji>()) recipes->close(true);
    }
    p->close(true);
    GameManager::resume(PauseFlag::debug);
}

} // namespace
