// The settings screens and the notice: each toggle is saved by its owner the moment it changes and
// loading writes nothing; the recording toggle follows the channel's support; the hidden tap area
// reaches the developer menu on the twentieth tap; the title screen's settings read and flip their
// switch pages; the notice shows its rich text; the minor screens do only what they declare.
#include <functional>

#include "MenuHarness.h"
#include "battle/GameManager.h"
#include "core/Pool.h"
#include "platform/data/Json.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Text.h"
#include "progression/mItem.h"
#include "progression/mgrAlert.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_shezhi.h"
#include "services/mgrVideoRecorder.h"
#include "ui/PanelItemGet.h"
#include "ui/PanelNoGold.h"
#include "ui/PanelNumber.h"
#include "ui/PanelSetting.h"
#include "ui/PanelSplash.h"
#include "ui/PanelTurntable.h"

using plat::Json;

namespace {

// The record keys under which the settings are saved, compared before and after an opening.
const char* const kSettingKeys[] = {"sound", "music", "game_effect", "joystick", "damagenumber", "RECORD_VIDEO_KEY"};

class SettingsNotice : public menutest::MenuTest {
  protected:
    // Feeds the remote configuration. A failed ASSERT ends this helper only, and the test goes on
    // with the failure recorded.
    static void tessel(const Json& values) { ASSERT_TRUE(db::tessel_db::assign(values)); }
    static std::string saved(const std::string& key) { return FileRecord::getData(key).value_or("<none>"); }
    // Taps a toggle the way a player does: its click flips it and announces the change.
    static void flip(plat::ui::Button* toggle) {
        ASSERT_NE(toggle, nullptr);
        toggle->dispatch(plat::ui::EventType::Click);
    }
};

TEST_F(SettingsNotice, OpeningTheSettingsWritesNoSetting) {
    // Support for recording is switched on so that the recording toggle is shown and takes part in
    // the loading as well.
    tessel(Json{{"isSupportRecordShare", true}});
    std::vector<std::string> before;
    for (const char* k : kSettingKeys)
        before.push_back(saved(k));
    auto s = open<Panel_shezhi>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->missingNodes.empty()) << ::testing::PrintToString(s->missingNodes);
    std::vector<std::string> after;
    for (const char* k : kSettingKeys)
        after.push_back(saved(k));
    EXPECT_EQ(after, before);
}

TEST_F(SettingsNotice, EachToggleIsSavedByItsOwnerTheMomentItChanges) {
    tessel(Json{{"isSupportRecordShare", true}});
    using S = Panel_shezhi;
    // One row for each toggle: the key it is saved under, how to reach its button, and how to ask
    // the class that owns the setting.
    struct Case {
        const char* key;
        // A function rather than a pointer, because the table is built before the screen is open.
        std::function<plat::ui::Button*(S&)> toggle;
        std::function<bool()> owner;
    };
    const std::vector<Case> cases = {
        {"sound", [](S& s) { return s.buttonSound.get(); }, [] { return mgrSound::soundEnabled(); }},
        {"music", [](S& s) { return s.buttonMusic.get(); }, [] { return mgrSound::musicEnabled(); }},
        {"game_effect", [](S& s) { return s.buttonEffect.get(); }, [] { return GameManager::bEffect(); }},
        {"joystick", [](S& s) { return s.buttonJoystick.get(); }, [] { return GameManager::bJoyStick(); }},
        {"damagenumber", [](S& s) { return s.buttonDamageNumber.get(); }, [] { return GameManager::bDamageNumber(); }},
        {"RECORD_VIDEO_KEY", [](S& s) { return s.buttonVideoRecord.get(); },
         [] { return mgrVideoRecorder::getUserOpenVideoRecord(); }},
    };
    auto s = open<Panel_shezhi>();
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        plat::ui::Button* t = c.toggle(*s);
        ASSERT_TRUE(t);
        ASSERT_TRUE(shown(t));
        const bool was = t->selected();
        // The toggle must agree with its owner before the first flip, or the values expected below
        // would be meaningless.
        EXPECT_EQ(was, c.owner());
        flip(t);
        // Both directions are checked from whatever state the toggle starts in. When it starts on,
        // the first flip must save "0" and turn the owner off, and the second must save "1" and
        // turn it on again.
        EXPECT_EQ(saved(c.key), was ? "0" : "1");
        EXPECT_EQ(c.owner(), !was);
        flip(t);
        EXPECT_EQ(saved(c.key), was ? "1" : "0");
        EXPECT_EQ(c.owner(), was);
    }
}

TEST_F(SettingsNotice, MusicTurnedOffIsShownOffWhenTheSettingsOpenAgain) {
    auto s = open<Panel_shezhi>();
    ASSERT_TRUE(s);
    // The test needs music to start on; otherwise the flip below would turn it on and prove
    // nothing about the off state.
    ASSERT_TRUE(s->buttonMusic->selected());
    flip(s->buttonMusic.get());
    EXPECT_EQ(saved("music"), "0");
    // The first screen is closed and a frame is run before the next opening, so the state read
    // below comes from a new loading and not from the button that was flipped.
    s->close(true);
    frames(1);
    auto again = open<Panel_shezhi>();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->buttonMusic->selected());
}

TEST_F(SettingsNotice, SavedValuesOtherThanZeroReadAsOn) {
    // The recording key is left out, as its toggle is not looked at here.
    for (const char* k : {"sound", "music", "game_effect", "joystick", "damagenumber"})
        FileRecord::setData(k, "yes");
    // Must follow the writes and come before the opening, so that the settings it loads are the
    // ones just saved.
    GameManager::initSetting();
    auto s = open<Panel_shezhi>();
    ASSERT_TRUE(s);
    for (plat::ui::Button* t : {s->buttonSound.get(), s->buttonMusic.get(), s->buttonEffect.get(),
                                s->buttonJoystick.get(), s->buttonDamageNumber.get()})
        EXPECT_TRUE(t->selected()) << t->name();
}

TEST_F(SettingsNotice, TheRecordingToggleFollowsTheChannelsSupportAndThePlayersSwitch) {
    // savedSwitch is null when the player's switch is to be left alone. selected is compared only
    // when the toggle is shown, so its value in the first row has no effect.
    struct Case {
        const char* name;
        bool support;
        const char* savedSwitch;
        bool shownToggle;
        bool selected;
    };
    for (const Case& c : {Case{"no support", false, nullptr, false, false},
                          Case{"support, switched off", true, "0", true, false},
                          Case{"support, switched on", true, "1", true, true}}) {
        SCOPED_TRACE(c.name);
        // The configuration is static; resetting it keeps the support value of one row from
        // reaching the next.
        db::tessel_db::reset();
        tessel(Json{{"isSupportRecordShare", c.support}});
        if (c.savedSwitch) mgrVideoRecorder::setUserOpenVideoRecord(std::string(c.savedSwitch) == "1");
        auto s = open<Panel_shezhi>();
        ASSERT_TRUE(s);
        EXPECT_EQ(shown(s->buttonVideoRecord.get()), c.shownToggle);
        // The label must come and go with its toggle, or a caption would stand beside an empty
        // place.
        EXPECT_EQ(shown(s->resNode->getChild("labelVideoRecord").get()), c.shownToggle);
        if (c.shownToggle) EXPECT_EQ(s->buttonVideoRecord->selected(), c.selected);
        // A control that does not depend on recording stays shown in all three rows, so hiding one
        // toggle has not hidden the others.
        EXPECT_TRUE(shown(s->buttonMusic.get()));
        s->close(true);
        frames(1);
    }
}

TEST_F(SettingsNotice, TheServiceTextComesFromTheRemoteConfiguration) {
    tessel(Json{{"s_kefu_text", "客服邮箱：help@nightwave.example"}});
    auto s = open<Panel_shezhi>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->textKefu->text(), "客服邮箱：help@nightwave.example");
    // The title screen's settings show the same configured text through a label of their own.
    auto t = open<PanelSetting>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->labelMail->text(), "客服邮箱：help@nightwave.example");
}

// Both settings screens: 19 taps change nothing, the 20th brings up the developer menu and closes
// the screen; a new opening counts from 0 again.
TEST_F(SettingsNotice, TheTwentiethTapReachesTheDeveloperMenuAndClosesTheScreen) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PanelBase>()> openIt;
        // Casts the base reference back to the concrete screen. This holds only while openIt and
        // area in one row name the same class, because static_cast does not check it.
        std::function<plat::ui::Node*(PanelBase&)> area;
    };
    const std::vector<Case> cases = {
        {"Panel_shezhi", [this] { return std::static_pointer_cast<PanelBase>(open<Panel_shezhi>()); },
         [](PanelBase& p) { return static_cast<plat::ui::Node*>(static_cast<Panel_shezhi&>(p).debugNode.get()); }},
        {"PanelSetting", [this] { return std::static_pointer_cast<PanelBase>(open<PanelSetting>()); },
         [](PanelBase& p) { return static_cast<plat::ui::Node*>(static_cast<PanelSetting&>(p).debugNode.get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls and the log are emptied for each screen, so the counts of one at the
        // end belong to this screen alone.
        Seams::reset();
        log.clear();
        // Round 0 stops at 19 taps and closes the screen; round 1 taps 19 times and then once
        // more. If the count outlived the closing, the first tap of round 1 would be the
        // twentieth, and the checks after its 19 taps would find the screen closed and the menu
        // called.
        for (int round = 0; round < 2; ++round) {
            auto p = c.openIt();
            ASSERT_TRUE(p);
            plat::ui::Node* area = c.area(*p);
            ASSERT_TRUE(area);
            // Either a zero alpha or an empty icon is accepted, as the two screens may hide the
            // area in different ways; it must still take touches.
            EXPECT_EQ(area->alpha() == 0 || area->icon().empty(), true) << "nothing is drawn there";
            EXPECT_TRUE(area->touchable());
            for (int i = 0; i < 19; ++i)
                tap(area);
            frames(2);
            EXPECT_FALSE(p->isDisposed());
            EXPECT_TRUE(Seams::callsOf("DebugMain").empty());
            if (round == 0) {
                // Closing and opening again starts the count afresh.
                p->close(true);
                frames(1);
                continue;
            }
            tap(area);
            // Leaves time for the screen to close before it is checked.
            frames(60);
            EXPECT_TRUE(p->isDisposed());
            EXPECT_EQ(Seams::callsOf("DebugMain").size(), 1u);
            EXPECT_EQ(infoWith("DebugMain is not built yet"), 1u);
        }
    }
}

TEST_F(SettingsNotice, TitleSettingsSwitchesReadTheirPageAndFlipTheSetting) {
    tessel(Json{{"isSupportRecordShare", true}});
    // The package is not loaded yet: the screen loads it from its own folder.
    EXPECT_EQ(plat::ui::Package::getByName("PanelSetting"), nullptr);
    auto s = open<PanelSetting>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->missingNodes.empty()) << ::testing::PrintToString(s->missingNodes);
    // The pointers are taken from the screen opened above and belong to it, so the table is of use
    // only while that screen lives.
    struct Case {
        const char* key;
        plat::ui::Controller* ctrl;
        ScaleButton* button;
        std::function<bool()> owner;
    };
    const std::vector<Case> cases = {
        {"music", s->musicCtrl, s->buttonSwitchMusic, [] { return mgrSound::musicEnabled(); }},
        {"sound", s->soundCtrl, s->buttonSwitchEffect, [] { return mgrSound::soundEnabled(); }},
        {"RECORD_VIDEO_KEY", s->videoRecordUsrCtrl, s->buttonSwithchVideo,
         [] { return mgrVideoRecorder::getUserOpenVideoRecord(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(c.ctrl);
        EXPECT_EQ(c.ctrl->pageCount(), 2);
        // The pages run opposite to the saved value: page 0 is on and saved as "1", page 1 is off
        // and saved as "0". One tap therefore moves the page from 0 to 1 and the record to "0",
        // and the next tap undoes both.
        EXPECT_EQ(c.ctrl->selectedIndex(), 0) << "on";
        tap(c.button);
        EXPECT_EQ(saved(c.key), "0");
        EXPECT_FALSE(c.owner());
        EXPECT_EQ(c.ctrl->selectedIndex(), 1);
        tap(c.button);
        EXPECT_EQ(saved(c.key), "1");
        EXPECT_TRUE(c.owner());
        EXPECT_EQ(c.ctrl->selectedIndex(), 0);
    }
    ASSERT_TRUE(s->videoRecordCopCtrl);
    // This controller follows the channel's support and not the player's switch, so it is still on
    // page 0 after the flips.
    EXPECT_EQ(s->videoRecordCopCtrl->selectedIndex(), 0);
    // Drops the commands sent while the screen opened, so that the comparison below sees just the
    // one this button sends.
    clearSdk();
    tap(s->buttonAdvanceSetting.get());
    EXPECT_EQ(sdkCommands(), menutest::Strings{"/c/openAdvancedSetting"});
    tap(s->LB_buttonNativeBannerGo.get());
    // The log line is all that is expected of this button; the screen is still there for the close
    // button below.
    EXPECT_EQ(infoWith("---> on_click_LB_buttonNativeBannerGo"), 1u);
    tap(s->buttonClose.get());
    frames(60);
    EXPECT_TRUE(s->isDisposed());
}

TEST_F(SettingsNotice, TitleSettingsPagesFollowTheRemoteSwitches) {
    struct Case {
        int advanced;
        bool record;
        int advancedPage, videoPage;
    };
    // Only the value 1 shows the advanced settings, on page 0; both 0 and 2 give page 1, so the
    // switch is not read as "anything but zero". The recording page is 0 with support and 1
    // without, whatever the other switch says.
    for (const Case& c : {Case{1, true, 0, 0}, Case{0, false, 1, 1}, Case{2, true, 1, 0}}) {
        SCOPED_TRACE(c.advanced);
        db::tessel_db::reset();
        tessel(Json{{"b_advanced_setting", c.advanced}, {"isSupportRecordShare", c.record}});
        auto s = open<PanelSetting>();
        ASSERT_TRUE(s);
        plat::ui::Controller* adv = s->GetResController("advanceSetting");
        ASSERT_TRUE(adv);
        EXPECT_EQ(adv->pageCount(), 2);
        EXPECT_EQ(adv->selectedIndex(), c.advancedPage);
        EXPECT_EQ(s->videoRecordCopCtrl->selectedIndex(), c.videoPage);
        // The page is checked by its effect too: on page 1 the button itself must be out of sight.
        EXPECT_EQ(shown(s->buttonAdvanceSetting.get()), c.advancedPage == 0);
        s->close(true);
        frames(1);
    }
}

TEST_F(SettingsNotice, TheTitleScreensSettingsButtonOpensTheTitleSettings) {
    // The splash screen's layout is in the "load" package, which has to be present before the
    // screen is opened.
    ASSERT_NE(screentest::addPackage("load"), nullptr);
    auto splash = open<PanelSplash>();
    ASSERT_TRUE(splash);
    tap(splash->buttonSetting.get());
    // The tap only starts the opening, so frames are run until the new screen exists and has
    // finished loading.
    ASSERT_TRUE(bf().framesUntil([] {
        auto s = Director::findPanel<PanelSetting>();
        return s && s->isLoaded();
    }));
}

TEST_F(SettingsNotice, TheNoticeShowsTheConfiguredRichText) {
    // shows is looked for inside the drawn text and need not be the whole of it. markupHidden asks
    // for a drawn text free of '['; when it is false nothing is said about brackets.
    struct Case {
        const char* name;
        const char* notice;
        const char* shows;
        int lines;
        bool markupHidden;
    };
    // The known colour tags vanish and join the text around them, while the two line breaks give
    // three lines. The unknown tag only has to leave its text readable on one line.
    for (const Case& c : {Case{"markup", "[color=#ffcc00]新版本[/color]上线\n第二行\n第三行", "新版本上线", 3, true},
                          Case{"unknown markup", "[blink]注意[/blink]维护", "注意", 1, false},
                          Case{"empty", "", "", 0, true}}) {
        SCOPED_TRACE(c.name);
        db::tessel_db::game_notice = c.notice;
        auto n = open<Panel_gonggao>();
        ASSERT_TRUE(n);
        EXPECT_TRUE(n->missingNodes.empty()) << ::testing::PrintToString(n->missingNodes);
        // The title keeps the notice with its markup; the tags are dealt with when the text is
        // laid out, which is why the drawn text is read from the glyphs below.
        EXPECT_EQ(n->textCom->title(), c.notice);
        auto title = n->textCom->getChildAs<plat::ui::RichText>("title");
        ASSERT_TRUE(title);
        EXPECT_TRUE(title->ubbEnabled());
        // A single-line field could not give the three lines that the first row expects.
        EXPECT_FALSE(title->singleLine);
        std::u32string laid;
        for (const auto& g : title->layout().glyphs)
            laid += g.c;
        // The glyphs hold UTF-32 characters, while the expected text is UTF-8.
        const std::string drawn = plat::ui::utf32To8(laid);
        EXPECT_NE(drawn.find(c.shows), std::string::npos) << drawn;
        EXPECT_EQ(title->layout().lines, c.lines);
        if (c.markupHidden) EXPECT_EQ(drawn.find('['), std::string::npos) << "markup shown as text: " << drawn;
        tap(n->textCom.get());
        // A tap on the text is only logged and leaves the screen open, so that the back button can
        // close it.
        EXPECT_EQ(infoWith("---> on_click_textCom"), 1u);
        tap(n->buttonBack.get());
        frames(60);
        EXPECT_TRUE(n->isDisposed());
        // Emptied so that the next row again finds exactly one logged tap.
        log.clear();
    }
}

TEST_F(SettingsNotice, TheMinorScreensDoOnlyWhatTheyDeclare) {
    // The item offer: the item's icon, the fixed amount; its advert button does nothing.
    Seams::PanelItemGet(std::any(ItemInfo{"13", 1, ""}), {});
    // The screen is opened through the seam and not by the fixture's open, so the test has to wait
    // for it to load.
    ASSERT_TRUE(bf().framesUntil([] {
        auto p = Director::findPanel<PanelItemGet>();
        return p && p->isLoaded();
    }));
    auto item = Director::findPanel<PanelItemGet>();
    EXPECT_TRUE(item->missingNodes.empty()) << ::testing::PrintToString(item->missingNodes);
    EXPECT_EQ(item->panelLayer, PANEL_LAYER::UI_TOP);
    EXPECT_EQ(item->icon_item->url(), db::get_item_db("13")->icon);
    // The offer was opened with an amount of 1, so 500 is the screen's own figure and not the
    // item's.
    EXPECT_EQ(item->moreCoinCount->text(), "500");
    tap(item->btn_ad.get());
    frames(30);
    // After 30 frames the advert button has not closed the offer; giving up is what closes it.
    EXPECT_FALSE(item->isDisposed());
    tap(item->btn_giveup.get());
    frames(60);
    EXPECT_TRUE(item->isDisposed());
    // Without an item it says so and stays.
    auto bare = open<PanelItemGet>();
    ASSERT_TRUE(bare);
    // The missing item is logged as one error. The screen does not close by itself, so the test
    // closes it.
    EXPECT_EQ(errorsWith("PanelItemGet: opened without an item"), 1u);
    bare->close(true);

    auto noGold = open<PanelNoGold>();
    ASSERT_TRUE(noGold);
    EXPECT_TRUE(noGold->missingNodes.empty());
    tap(noGold->btn_receive.get());
    frames(30);
    // The receive button leaves the screen open; only the close button ends it.
    EXPECT_FALSE(noGold->isDisposed());
    tap(noGold->button_close.get());
    frames(60);
    EXPECT_TRUE(noGold->isDisposed());

    auto wheel = open<PanelTurntable>();
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->missingNodes.empty()) << ::testing::PrintToString(wheel->missingNodes);
    // Both buttons are tapped before any check, since neither may close the screen: each leaves
    // one line in the log and nothing more.
    tap(wheel->btn_draw.get());
    tap(wheel->button_close.get());
    frames(30);
    EXPECT_EQ(infoWith("---> on_click_btn_draw"), 1u);
    EXPECT_EQ(infoWith("---> on_click_button_close"), 1u);
    EXPECT_FALSE(wheel->isDisposed()) << "its close button does not close it";

    // The number screen takes a pooled pop-up on every hit.
    auto number = open<PanelNumber>();
    ASSERT_TRUE(number);
    // The view is made here and handed over to the pool, which owns it from then on.
    auto pooled = std::make_unique<mgrAlert::PooledView>();
    Pool::Inst().putByKey(mgrAlert::POOL_NUMBER, std::move(pooled));
    // The count must be exactly 1, so the pool has to be empty beforehand; otherwise the drop to 0
    // after one hit would not show that a single view was taken.
    ASSERT_EQ(Pool::Inst().countByKey(mgrAlert::POOL_NUMBER), 1);
    KVEventDispatcher::DispatchEventImm(MSG::GAME_HIT);
    EXPECT_EQ(Pool::Inst().countByKey(mgrAlert::POOL_NUMBER), 0);
    // With the pool now empty, a further hit must pass without a view to take and leave the screen
    // open.
    KVEventDispatcher::DispatchEventImm(MSG::GAME_HIT);
    EXPECT_FALSE(number->isDisposed());
}

} // namespace
