// The chest over a running fixture battle: the coin award per size, bad lengths, the landings and
// the finish on the virtual clock, the coin count-up, the skip in every state, the effect freezing
// at the finish, and the disposal releasing bit 2 and the native block.
#include "LvupHarness.h"
#include "core/mgrLanguage.h"
#include "platform/effects/Animator.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Random.h"
#include "platform/ui/Controller.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_baoxiang.h"

using lvuptest::LvupTest;

namespace {

using Skills = std::vector<SkillStruct::sSkill>;

// Drives the chest through its states: 0 waits for the opening tap, 1 is the running opening, 2
// presents the skills one by one, and 3 offers the close button.
class ChestScreen : public LvupTest {
  protected:
    // Takes the rows s7800, s7801 and so on in order. The id is built from one appended digit and
    // the result is dereferenced unchecked, so n must stay within the rows that the fixture loads.
    static Skills skills(size_t n) {
        Skills out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(*mgrSkill::getSkill("s780" + std::to_string(i)));
        return out;
    }
    // The engine's clock (unscaled: the chest's timers run on it).
    float now() { return engine().time().unscaledTime(); }
    // Steps whole frames, so it can stop up to a frame past t, and it does nothing when t has
    // already passed.
    void runUntil(float t) {
        while (now() < t)
            bf().frames(1);
    }
    // A chest of n skills tapped open and running; t0 is the opening's start.
    std::shared_ptr<Panel_baoxiang> opened(size_t n, float& t0) {
        // The new state is noticed only after a frame has run, so t0 is set one frame back. What
        // remains of the error is covered by kEps.
        auto p = open<Panel_baoxiang>(skills(n));
        click(p->buttonOpen.get());
        bf().framesUntil([&] { return p->state == 1; }, 60);
        t0 = now() - kDt;
        return p;
    }
    // Two and a half frames: room for the frame-wise stop of runUntil and for the estimate of t0.
    static constexpr float kEps = 2.5f * kDt;
};

// The bases are 150, 350 and 600 coins for one, three and five skills. Halves go to the even
// number: 150 * 0.75 = 112.5 gives 112, and 150 * 1.25 = 187.5 gives 188.
TEST_F(ChestScreen, TheAwardIsTheBaseTimesADrawRoundedToEven) {
    struct Case {
        size_t skills;
        float draw; // 0: r = 0.75, 1: r = 1.25
        int award;
    };
    const Case cases[] = {{1, 0, 112}, {1, 1, 188}, {3, 0, 262}, {3, 1, 438}, {5, 0, 450}, {5, 1, 750}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skills) + " skills, draw " + std::to_string(c.draw));
        const int before = coins();
        const int total = GameManager::totalCoin;
        // The scripted draw has to be in place before the chest opens, because the award is drawn
        // and paid while the screen is being opened.
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{c.draw}));
        auto p = open<Panel_baoxiang>(skills(c.skills));
        ASSERT_TRUE(p->isLoaded());
        EXPECT_EQ(p->awardCoinCount, c.award);
        // The coins are already paid although the counter still shows 0; the later count-up is
        // only display.
        EXPECT_EQ(coins() - before, c.award);
        EXPECT_EQ(GameManager::totalCoin - total, c.award);
        EXPECT_EQ(p->textCoinCount->text(), "0");
        EXPECT_EQ(p->GetResControllerAt(0)->selectedIndex(), 3);
        p->close(true);
    }
}

// Only one, three and five skills make a chest. Any other context must log one error, dispose the
// screen, pay nothing and leave the battle running.
TEST_F(ChestScreen, OtherLengthsAndContextsCloseAtOnceWithNoCoins) {
    struct Case {
        const char* name;
        std::any context;
        const char* error;
    };
    const Case cases[] = {{"no skills", Skills{}, "宝箱数量异常"},
                          {"two skills", skills(2), "宝箱数量异常"},
                          {"an integer", std::any(3), "not a list of skill definitions"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = coins();
        // The first two rows log the same text, so errors are counted as a difference from before
        // the row.
        const size_t errors = errorsWith(c.error);
        auto p = Director::openPanel<Panel_baoxiang>(c.context);
        bf().framesUntil([&] { return p->isDisposed(); }, 60);
        EXPECT_TRUE(p->isDisposed());
        EXPECT_EQ(errorsWith(c.error) - errors, 1u);
        EXPECT_EQ(coins(), before);
        EXPECT_EQ(GameManager::pauseFlag, 0);
        // A clear pauseFlag alone would not show that the battle moves, so the game time is
        // checked as well.
        const float t = gm().gameTime;
        bf().frames(5);
        EXPECT_GT(gm().gameTime, t);
    }
}

// Runs each row of the chest's own table, so a changed time or slot there is tested without
// editing this test. It relies on landings sorted by time, with different times clearly more than
// 2 * kEps apart.
TEST_F(ChestScreen, IconsLandAndTheOpeningFinishesOnTheTable) {
    for (const Panel_baoxiang::Chest& row : Panel_baoxiang::chestTable()) {
        SCOPED_TRACE(std::to_string(row.skills) + " skills");
        float t0 = 0;
        auto p = opened(static_cast<size_t>(row.skills), t0);
        ASSERT_EQ(p->state, 1);
        EXPECT_EQ(p->GetResControllerAt(0)->selectedIndex(), row.page);
        ASSERT_NE(p->openAnim, nullptr);
        EXPECT_TRUE(p->openAnim->playing());
        // Landings of one time come together: none before it, all just after.
        for (size_t i = 0; i < row.landings.size();) {
            // Equal times come from the same table, so comparing the floats exactly is enough to
            // group them. The group is the range from i up to, but not including, end.
            const float t = row.landings[i].time;
            size_t end = i;
            while (end < row.landings.size() && row.landings[end].time == t)
                ++end;
            SCOPED_TRACE(t);
            runUntil(t0 + t - kEps);
            for (size_t j = i; j < end; ++j)
                EXPECT_FALSE(p->icon[row.landings[j].icon - 1]->visible()) << row.landings[j].icon;
            // Even just before the last group the opening is still running; a state of 2 here
            // would mean that the finish came early.
            EXPECT_EQ(p->state, 1);
            runUntil(t0 + t + kEps);
            for (size_t j = i; j < end; ++j) {
                // Icon and slot numbers in the table start at 1, hence the - 1, while the skill
                // index starts at 0.
                const Panel_baoxiang::Landing& l = row.landings[j];
                EXPECT_TRUE(p->icon[l.icon - 1]->visible());
                EXPECT_EQ(p->com[l.slot - 1]->getControllerAt(0)->selectedIndex(), l.page);
                EXPECT_EQ(p->icon[l.icon - 1]->url(), p->skills[static_cast<size_t>(l.skill)].icon);
            }
            i = end;
        }
        // The finish comes with the last landing: the first skill is presented.
        EXPECT_EQ(p->state, 2);
        EXPECT_TRUE(p->skillInfo->visible());
        EXPECT_EQ(p->skillInfo->skillId, p->skills[0].id);
        p->close(true);
    }
}

TEST_F(ChestScreen, TheCoinCountUpTicksEveryTenthAndEndsOnTheAward) {
    struct Case {
        size_t skills;
        int ticks;
    };
    for (Case c : {Case{1, 70}, Case{3, 102}, Case{5, 129}}) {
        SCOPED_TRACE(c.skills);
        float t0 = 0;
        auto p = opened(c.skills, t0);
        EXPECT_EQ(p->repeatCount, c.ticks);
        // About five ticks in, the counter must have left 0 without having reached the award.
        runUntil(t0 + 0.5f + kEps);
        const int mid = std::stoi(p->textCoinCount->text());
        EXPECT_GT(mid, 0);
        EXPECT_LT(mid, p->awardCoinCount);
        runUntil(t0 + c.ticks * 0.1f + kEps);
        EXPECT_EQ(static_cast<int>(p->curCount), c.ticks);
        EXPECT_EQ(p->textCoinCount->text(), std::to_string(p->awardCoinCount));
        p->close(true);
    }
}

// The first skip, one second in, jumps to the end of the opening. Four more taps walk through
// skills 1 to 4, and the next one reaches state 3, where the open button returns as the close
// button.
TEST_F(ChestScreen, SkipFinishesTheOpeningThenAdvancesOneSkillPerTap) {
    float t0 = 0;
    auto p = opened(5, t0);
    runUntil(t0 + 1.0f);
    click(p->buttonJumpNode.get());
    EXPECT_EQ(p->state, 2);
    for (auto& i : p->icon)
        EXPECT_TRUE(i->visible());
    EXPECT_EQ(p->skillInfo->skillId, p->skills[0].id);
    EXPECT_EQ(p->textCoinCount->text(), std::to_string(p->awardCoinCount));
    // No timer may survive the skip; a late landing or coin tick would overwrite the finished
    // picture.
    EXPECT_TRUE(p->timerList.empty());
    EXPECT_FALSE(p->openAnim->playing());
    for (size_t i = 1; i < 5; ++i) {
        click(p->buttonJumpNode.get());
        EXPECT_EQ(p->skillInfo->skillId, p->skills[i].id);
    }
    EXPECT_FALSE(p->buttonOpen->visible());
    click(p->buttonJumpNode.get());
    EXPECT_EQ(p->state, 3);
    EXPECT_FALSE(p->skillInfo->visible());
    EXPECT_TRUE(p->buttonOpen->visible());
    EXPECT_EQ(p->buttonOpen->title(), mgrLanguage::get(Panel_baoxiang::LANG_CLOSE));
    // The button becomes visible at scale 0 and waits: it is still 0 after 20 frames and has fully
    // grown by 50.
    EXPECT_FLOAT_EQ(p->buttonOpen->scaleX(), 0);
    bf().frames(20);
    EXPECT_FLOAT_EQ(p->buttonOpen->scaleX(), 0);
    bf().frames(30);
    EXPECT_NEAR(p->buttonOpen->scaleX(), 1, 1e-3);
    // Nothing more to skip.
    click(p->buttonJumpNode.get());
    EXPECT_EQ(p->state, 3);
    click(p->buttonOpen.get());
    EXPECT_TRUE(p->isDisposed());
}

// In state 0 a skip must change nothing, or the opening would be lost. Left alone, a chest with
// one skill finishes at 7.0 s, shows the skill for 2 s and enters state 3 at 9.0 s without a tap.
TEST_F(ChestScreen, SkipDoesNothingBeforeTheOpeningAndEachSkillShowsForTwoSeconds) {
    auto p = open<Panel_baoxiang>(skills(1));
    click(p->buttonJumpNode.get());
    EXPECT_EQ(p->state, 0);
    EXPECT_TRUE(p->buttonOpen->visible());
    // Before the opening, neither is the chest's close the button's business.
    float t0 = 0;
    // The untouched chest is disposed first, so that the second one runs alone from its own t0.
    p->close(true);
    p = opened(1, t0);
    runUntil(t0 + 7.0f + kEps);
    ASSERT_EQ(p->state, 2);
    runUntil(t0 + 9.0f - kEps);
    EXPECT_EQ(p->state, 2);
    EXPECT_TRUE(p->skillInfo->visible());
    runUntil(t0 + 9.0f + kEps);
    EXPECT_EQ(p->state, 3);
}

TEST_F(ChestScreen, TheFinishFreezesTheEffectsAnimators) {
    float t0 = 0;
    auto p = opened(3, t0);
    // The effect is not there at once after the opening tap, so the test waits for it. If it never
    // comes, the logged warnings and errors are printed with the failure.
    bf().framesUntil([&] { return p->effect.get() != nullptr; }, 60);
    plat::SceneObject* fx = p->effect.get();
    ASSERT_NE(fx, nullptr) << ::testing::PrintToString(log.texts(plat::LogLevel::Warn))
                           << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    auto animators = fx->getComponentsInChildren<plat::Animator>(true);
    // Without this check an effect that has no animators would pass both loops without testing
    // anything.
    ASSERT_FALSE(animators.empty());
    for (auto* a : animators)
        EXPECT_TRUE(a->enabled());
    runUntil(t0 + 10.25f + kEps);
    ASSERT_EQ(p->state, 2);
    for (auto* a : fx->getComponentsInChildren<plat::Animator>(true))
        EXPECT_FALSE(a->enabled());
}

// The flag is compared as a whole after each step: first only the chest's bit, then only the debug
// bit. The second dispose must not change it again.
TEST_F(ChestScreen, DisposalReleasesBit2OnceAndClosesTheNativeBlock) {
    offer(Panel_baoxiang::AD_NATIVE, "native");
    auto p = open<Panel_baoxiang>(skills(3));
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::OpenBox);
    ASSERT_NE(p->ad.comAd, nullptr);
    auto block = p->ad.comAd;
    // Another screen's bit survives the chest.
    GameManager::pause(PauseFlag::debug);
    p->close(true);
    EXPECT_EQ(p->ad.comAd, nullptr);
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::debug);
    p->dispose();
    EXPECT_EQ(GameManager::pauseFlag, PauseFlag::debug);
    GameManager::resume(PauseFlag::debug);
}

// The hero receives the three skills before the panel is examined, and the chest must show exactly
// these in the order in which they were added.
TEST_F(ChestScreen, TheDraftOpensTheChestWithTheDrawnDefinitions) {
    const size_t before = heroSkills().size();
    mgrSkill::alertBox(EntityDropType::Box2);
    bf().framesUntil([] { return Director::findPanel<Panel_baoxiang>() != nullptr; }, 60);
    auto p = Director::findPanel<Panel_baoxiang>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->skills.size(), 3u);
    // The newly held skills sit at the end of the list, from index before on.
    const auto held = heroSkills();
    ASSERT_EQ(held.size(), before + 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(p->skills[i].id, held[before + i]);
    EXPECT_TRUE(Seams::callsOf("Panel_baoxiang").empty());
}

} // namespace
