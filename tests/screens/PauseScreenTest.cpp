// The pause screen: bit 64 from its load, toggles that write their save keys only when tapped, the
// recording toggle, leaving the run (confirmed or refused) and the hidden twenty-tap entry.
#include "RunendHarness.h"
#include "core/FileRecord.h"
#include "core/Seams.h"
#include "core/mgrLanguage.h"
#include "progression/mgrSound.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_zanting.h"
#include "services/SdkStandin.h"
#include "services/mgrVideoRecorder.h"
#include "ui/CustomSettingToggle.h"
#include "ui/PanelDialog.h"
#include "ui/ScaleButton.h"

namespace {

using runendtest::RunendTest;

// The save keys that the loading test compares before and after the screen opens.
const char* const kKeys[] = {"sound", "music", "game_effect", "joystick", "damagenumber", "RECORD_VIDEO_KEY"};

// Fixture for a pause screen reached through a running HUD. Tests look at three things together:
// the pause bits, the stored keys and the panels left open.
class PauseScreen : public RunendTest {
  protected:
    // The pause screen as the HUD's settings button opens it.
    std::shared_ptr<Panel_zanting> openPause() {
        // Goes through the HUD's own handler, then settles before the look-up. The result is null
        // when no pause screen is open.
        hud->on_click_buttonSetting();
        settle();
        return Director::findPanel<Panel_zanting>();
    }
    // Snapshot of the stored values. They are optionals, so a key without a value differs from one
    // holding "0", and writing a default for the first time would show up too.
    std::map<std::string, std::optional<std::string>> saved() {
        std::map<std::string, std::optional<std::string>> m;
        for (const char* k : kKeys) m[k] = FileRecord::getData(k);
        return m;
    }
    // Taps back and answers the question that follows. A failed assertion in here ends only this
    // helper, not the test that called it.
    void leave(Panel_zanting& p, bool yes) {
        click(*p.buttonBack);
        settle();
        auto d = Director::findPanel<PanelDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->text_desc->text(), mgrLanguage::get("1107"));
        // The dialog holds a pause bit of its own, apart from the one of the screen beneath it.
        EXPECT_TRUE(paused(PanelDialog::PAUSE_BIT));
        click(yes ? *d->button_yes : *d->button_no);
        settle();
    }
};

TEST_F(PauseScreen, LoadingShowsTheSettingsAndWritesNone) {
    ASSERT_TRUE(openHud());
    // Both setters run before the snapshot, so whatever they store is already part of it. They
    // also fix the two values that are checked literally below.
    mgrSound::setSoundEnabled(false);
    GameManager::setBJoyStick(true);
    const auto before = saved();
    EXPECT_FALSE(paused(Panel_zanting::PAUSE_BIT));
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(paused(Panel_zanting::PAUSE_BIT));
    // Filling the toggles from the settings must not count as a tap, or opening the screen would
    // write to the save.
    EXPECT_EQ(saved(), before);
    EXPECT_FALSE(p->buttonSound->selected());
    EXPECT_EQ(p->buttonMusic->selected(), mgrSound::musicEnabled());
    EXPECT_EQ(p->buttonEffect->selected(), GameManager::bEffect());
    EXPECT_TRUE(p->buttonJoystick->selected());
    EXPECT_EQ(p->buttonDamageNumber->selected(), GameManager::bDamageNumber());
    // Continue resumes the run.
    click(*p->buttonContinue);
    settle();
    EXPECT_TRUE(p->isDisposed());
    // The whole flag is compared, so no other pause bit may be left behind either.
    EXPECT_EQ(GameManager::pauseFlag, 0);
}

TEST_F(PauseScreen, EachToggleWritesItsKeyAtOnce) {
    ASSERT_TRUE(openHud());
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    // One toggle, the key it stores and the live setting it drives; all three have to agree after
    // every tap.
    struct Case {
        std::shared_ptr<CustomSettingToggle> toggle;
        const char* key;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {p->buttonSound, "sound", [] { return mgrSound::soundEnabled(); }},
        {p->buttonMusic, "music", [] { return mgrSound::musicEnabled(); }},
        {p->buttonEffect, "game_effect", [] { return GameManager::bEffect(); }},
        {p->buttonJoystick, "joystick", [] { return GameManager::bJoyStick(); }},
        {p->buttonDamageNumber, "damagenumber", [] { return GameManager::bDamageNumber(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Two taps cover both directions whatever the starting value was, and leave the setting as
        // it began.
        for (int i = 0; i < 2; ++i) {
            const bool was = c.read();
            click(*c.toggle);
            EXPECT_EQ(c.read(), !was);
            EXPECT_EQ(c.toggle->selected(), !was);
            // Checked before the settle, so a write put off to a later frame would fail. With the
            // setting on, the first tap stores "0" and the second "1".
            EXPECT_EQ(FileRecord::getData(c.key), std::optional<std::string>(was ? "0" : "1"));
            settle(2);
        }
    }
    // Reopened, the screen shows what was stored.
    mgrSound::setSoundEnabled(false);
    p->close(true);
    // The test closes the panel directly instead of tapping continue, so it releases the bit
    // itself before opening again.
    GameManager::resume(Panel_zanting::PAUSE_BIT);
    p = openPause();
    EXPECT_FALSE(p->buttonSound->selected());
}

TEST_F(PauseScreen, TheRecordingToggleFollowsTheChannelAndStopsARecording) {
    // The flag is set before each opening. While it is off, both the toggle and its label are
    // hidden.
    db::tessel_db::isSupportRecordShare = false;
    ASSERT_TRUE(openHud());
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->buttonVideoRecord->visible());
    EXPECT_FALSE(p->resNode->getChild("labelVideoRecord")->visible());
    p->close(true);
    GameManager::resume(Panel_zanting::PAUSE_BIT);

    db::tessel_db::isSupportRecordShare = true;
    // With the user's choice on and a recording under way, the toggle has to load as selected and
    // the tap has something to stop.
    mgrVideoRecorder::setUserOpenVideoRecord(true);
    mgrVideoRecorder::startRecordGameVideo();
    ASSERT_TRUE(mgrVideoRecorder::isStartRecording);
    p = openPause();
    ASSERT_TRUE(p->buttonVideoRecord->visible());
    EXPECT_TRUE(p->buttonVideoRecord->selected());
    // Counted just before the tap, because the start above may already have sent to the same path;
    // only the difference matters.
    const size_t sent = bf().standin->countReceived("/c/recorderGameVideo");
    click(*p->buttonVideoRecord);
    settle(2);
    EXPECT_FALSE(mgrVideoRecorder::isStartRecording);
    EXPECT_FALSE(mgrVideoRecorder::getUserOpenVideoRecord());
    EXPECT_EQ(FileRecord::getData("RECORD_VIDEO_KEY"), std::optional<std::string>("0"));
    ASSERT_EQ(bf().standin->countReceived("/c/recorderGameVideo"), sent + 1);
    // Reads the newest message, so the stop must also be the last thing sent.
    EXPECT_EQ(bf().standin->received().back().data.value("action", std::string()), "stop");
    // The flag is static and would otherwise stay on after this test.
    db::tessel_db::isSupportRecordShare = false;
}

TEST_F(PauseScreen, LeavingGoesStraightToALostGameOverAndKeepsBit64) {
    ASSERT_TRUE(openHud());
    // One free revive and two advert revives are still available, which proves that leaving skips
    // an offer that would otherwise be possible.
    hero()->setReviveValue(1);
    ASSERT_EQ(GameManager::adRevieveCount, 2);
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    leave(*p, true);
    EXPECT_TRUE(p->isDisposed());
    // Leaving uses up both kinds of revive, so the end of the run finds nothing to offer.
    EXPECT_EQ(GameManager::adRevieveCount, 0);
    EXPECT_EQ(hero()->reviveValue(), 0);
    EXPECT_EQ(Director::findPanel<Panel_fuhuo>(), nullptr);
    auto over = Director::findPanel<Panel_gameover>();
    ASSERT_NE(over, nullptr);
    EXPECT_FALSE(over->success);
    // The dialog gives its bit back, while the pause screen's bit outlives the closed screen and
    // keeps the run frozen behind the game over.
    EXPECT_TRUE(paused(Panel_zanting::PAUSE_BIT));
    EXPECT_FALSE(paused(PanelDialog::PAUSE_BIT));
    // Through to the result, the bit stays.
    click(*over->buttonClose);
    settle();
    EXPECT_TRUE(paused(Panel_zanting::PAUSE_BIT));
}

TEST_F(PauseScreen, RefusingToLeaveResumesTheRun) {
    ASSERT_TRUE(openHud());
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    leave(*p, false);
    // Answering no closes the pause screen along with the dialog and goes back to the run, not to
    // the settings.
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(Director::findPanel<Panel_zanting>(), nullptr);
    EXPECT_EQ(GameManager::pauseFlag, 0);
    EXPECT_EQ(Director::findPanel<Panel_gameover>(), nullptr);
    // A cleared flag alone does not prove that the run moves, so the game clock has to advance as
    // well.
    const float t = GameManager::gameTime;
    settle(30);
    EXPECT_GT(GameManager::gameTime, t);
}

TEST_F(PauseScreen, TheTwentiethHiddenTapClosesTheScreenAndReachesTheDeveloperMenu) {
    ASSERT_TRUE(openHud());
    // The second round again needs all twenty taps, so the count does not carry over from the
    // screen before.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared each round, so that the single call expected below belongs to this round.
        Seams::clearCalls();
        auto p = openPause();
        ASSERT_NE(p, nullptr);
        // Taps are counted per opening, with no debounce.
        for (int i = 0; i < 19; ++i) click(*p->debugNode);
        settle(2);
        EXPECT_FALSE(p->isDisposed());
        // Nineteen taps have no visible effect: the screen is still open, the bit still held and
        // no call recorded.
        EXPECT_TRUE(Seams::callsOf("DebugMain").empty());
        EXPECT_TRUE(paused(Panel_zanting::PAUSE_BIT));
        click(*p->debugNode);
        settle();
        EXPECT_TRUE(p->isDisposed());
        EXPECT_FALSE(paused(Panel_zanting::PAUSE_BIT));
        EXPECT_EQ(Seams::callsOf("DebugMain").size(), 1u);
    }
    EXPECT_TRUE(log.contains("DebugMain is not built yet"));
}

TEST_F(PauseScreen, ListsShowTheHerosGroupsExceptInTheClimb) {
    ASSERT_TRUE(openHud());
    ASSERT_TRUE(hero()->addWeapon("8201"));
    auto p = openPause();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->listWeapon->visible());
    EXPECT_EQ(p->listWeapon->numItems(), static_cast<int>(p->weaponGroups.size()));
    EXPECT_FALSE(p->weaponGroups.empty());
    // No more than six weapon groups, whatever the hero carries.
    EXPECT_LE(p->weaponGroups.size(), 6u);
    // Page 1 is for a hero with items and page 0 for one without; the test accepts either and
    // checks that it matches the groups.
    EXPECT_EQ(p->GetResControllerAt(0)->selectedIndex(), p->itemGroups.empty() ? 0 : 1);
    EXPECT_EQ(p->GetResControllerAt(0)->pageCount(), 2);
    p->close(true);
    // The first run is ended before the climb map is opened for the second half.
    closeHud();

    ASSERT_TRUE(openHud(hudtest::kClimbMap));
    p = openPause();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->listWeapon->visible());
    EXPECT_FALSE(p->listItem->visible());
}

} // namespace
