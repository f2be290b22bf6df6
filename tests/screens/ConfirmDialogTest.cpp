// The confirm dialog: bit 1024 only while a battle director exists, each button's answer after the
// close began, a missing "no" answer hiding its button, and a dialog without context closing at once.
#include "RunendHarness.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "progression/mgrAlert.h"
#include "services/mgrSdk.h"
#include "ui/PanelDialog.h"

namespace {

using runendtest::RunendTest;

class ConfirmDialog : public RunendTest {
  protected:
    // DialogContext begins with the title, but alertDialog takes the description first, hence the
    // swapped arguments. The result can be null, so callers assert it.
    std::shared_ptr<PanelDialog> open(DialogContext c) {
        mgrAlert::alertDialog(c.desc, c.title, c.onYes, c.onNo);
        settle();
        return Director::findPanel<PanelDialog>();
    }
};

// The three menu cases must come first: the battle is opened once, at the first battle case, and
// stays for the rest of the test. Closing by the close button runs neither answer.
TEST_F(ConfirmDialog, HoldsTheBattleOnlyWhileADirectorExistsAndAnswersOnce) {
    enum class Tap { Yes, No, Close };
    struct Case {
        bool battle;
        Tap tap;
        int yes, no;
    };
    // Menu first, then one battle for the rest.
    for (const Case c : {Case{false, Tap::Yes, 1, 0}, Case{false, Tap::No, 0, 1}, Case{false, Tap::Close, 0, 0},
                         Case{true, Tap::Yes, 1, 0}, Case{true, Tap::No, 0, 1}, Case{true, Tap::Close, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "battle " << c.battle << " tap " << int(c.tap));
        if (c.battle && !GameManager::Inst) {
            ASSERT_TRUE(openHud());
        }
        ASSERT_EQ(GameManager::Inst != nullptr, c.battle);
        int yes = 0, no = 0;
        auto d = open({"Leave", "Really?", [&] { ++yes; }, [&] { ++no; }});
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->text_title->text(), "Leave");
        EXPECT_EQ(d->text_desc->text(), "Really?");
        EXPECT_TRUE(d->button_no->visible());
        // Without a director the dialog must leave the static pause flag alone, so the expected
        // value is simply whether there is a battle.
        EXPECT_EQ(paused(PanelDialog::PAUSE_BIT), c.battle);
        click(c.tap == Tap::Yes ? *d->button_yes : c.tap == Tap::No ? *d->button_no : *d->button_close);
        settle();
        EXPECT_TRUE(d->isDisposed());
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
        EXPECT_FALSE(paused(PanelDialog::PAUSE_BIT));
        if (c.battle) {
            // The whole flag is checked, so a battle is not left held by some other bit either.
            EXPECT_EQ(GameManager::pauseFlag, 0);
        }
    }
}

// An empty title does not blank the field: the layout's own "Notice" stays. The close button must
// not count as a yes, even when it is the only other way out.
TEST_F(ConfirmDialog, ANullNoAnswerHidesNoAndEmptyTextsKeepTheLayoutText) {
    bool yes = false;
    auto d = open({"", "", [&] { yes = true; }, nullptr});
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->button_no->visible());
    EXPECT_TRUE(d->button_yes->visible());
    EXPECT_EQ(d->text_title->text(), "Notice");
    click(*d->button_close);
    settle();
    EXPECT_TRUE(d->isDisposed());
    EXPECT_FALSE(yes);
    // A null yes answer only closes.
    auto e = open({"", "Only yes", nullptr, nullptr});
    ASSERT_NE(e, nullptr);
    click(*e->button_yes);
    settle();
    EXPECT_TRUE(e->isDisposed());
}

// A context of the wrong type counts as none. The dialog must then set no pause bit, even though a
// battle exists that it could hold.
TEST_F(ConfirmDialog, WithoutContextItClosesAtOnceAndHoldsNothing) {
    ASSERT_TRUE(openHud());
    auto d = Director::openPanel<PanelDialog>(std::any(42));
    settle();
    EXPECT_TRUE(d->isDisposed());
    EXPECT_FALSE(d->ctx.has_value());
    EXPECT_FALSE(paused(PanelDialog::PAUSE_BIT));
    EXPECT_EQ(Director::findPanel<PanelDialog>(), nullptr);
}

TEST_F(ConfirmDialog, TheAnswerRunsAfterTheCloseBeganSoANewDialogOpensOverIt) {
    // Declared before the dialog opens because the answer captures both by reference; it reads
    // first only on the click, when that is already assigned.
    std::shared_ptr<PanelDialog> first, second;
    bool secondYes = false;
    first = open({"", "First", [&] {
                      // The first is closing but still on its layer: the new one goes over it.
                      EXPECT_FALSE(first->isDisposed());
                      mgrAlert::alertDialog("Second", [&] { secondYes = true; }, nullptr);
                      const auto& stack = Director::stack(PANEL_LAYER::UI_TOP);
                      // A failed ASSERT here leaves only the lambda, so second stays null and the
                      // check after the click stops the test.
                      ASSERT_EQ(stack.size(), 2u);
                      EXPECT_EQ(stack.front(), first);
                      second = std::dynamic_pointer_cast<PanelDialog>(stack.back());
                  },
                  nullptr});
    ASSERT_NE(first, nullptr);
    click(*first->button_yes);
    // No frame has run since the click, so the answer must have been called within the click
    // itself.
    ASSERT_NE(second, nullptr);
    settle();
    EXPECT_TRUE(first->isDisposed());
    // Finishing the close of the first dialog must not take the new one with it.
    ASSERT_FALSE(second->isDisposed());
    EXPECT_EQ(second->text_desc->text(), "Second");
    click(*second->button_yes);
    settle();
    EXPECT_TRUE(secondYes);
    EXPECT_TRUE(second->isDisposed());
}

// With isThirdExit off, the exit goes through this dialog. "No" is tried first because
// quitRequested must still be false then; after the "yes" it is true.
TEST_F(ConfirmDialog, TheSdkExitAsksFirstAndOnlyYesQuits) {
    db::tessel_db::isThirdExit = false;
    for (const bool leave : {false, true}) {
        mgrSdk::exitGame();
        settle();
        auto d = Director::findPanel<PanelDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->text_desc->text(), "要离开游戏了吗？");
        click(leave ? *d->button_yes : *d->button_no);
        settle();
        EXPECT_TRUE(d->isDisposed());
        EXPECT_EQ(engine().quitRequested(), leave);
    }
}

} // namespace
