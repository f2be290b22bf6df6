// The main menu: which buttons it shows for the remote configuration, the language and the save
// record; what each button does (a screen, an SDK command, a statistics event or one log line);
// its logo pages; the shortcut answers; and its closing when a run starts.
#include <functional>

#include "MenuHarness.h"
#include "platform/data/Json.h"
#include "progression/mItem.h"
#include "progression/mgrRole.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_shezhi.h"
#include "screens/Panel_guanqia.h"
#include "screens/Panel_zhuejiemian.h"
#include "services/SdkStruct.h"
#include "ui/CustomCoinBar.h"

using plat::Json;

namespace {

// Channel information and the map locks are static and outlive a test, so the fixture sets them to
// a known state: no channel, and the climb map unlocked. Tests that need something else override
// this before they open the menu.
class MainMenu : public menutest::MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        mgrSdk::baseChannelInfo.reset();
        mgrRole::mapLockState.insert_or_assign(mgrMap::PATA_MAP_ID, false);
    }
    void TearDown() override {
        // Cleared again here because a test may have filled in a channel name that later tests
        // would otherwise see.
        mgrSdk::baseChannelInfo.reset();
        MenuTest::TearDown();
    }
    // A failed ASSERT leaves only this helper and not the test that called it, so the test runs on
    // with its failure recorded.
    static void tessel(const Json& values) { ASSERT_TRUE(db::tessel_db::assign(values)); }
    std::shared_ptr<Panel_zhuejiemian> openMenu() { return open<Panel_zhuejiemian>(); }
    // Names the same eight keys as allOn, so either set decides every switch of the visibility
    // table by itself.
    static Json allOff() {
        return Json{{"isSupportInstallShortcut", false}, {"isShareEnabled", false}, {"b_advanced_setting", 0},
                    {"isJumpLeisureEnabled", false},     {"open_cdkey", 0},         {"open_age_tip", 0},
                    {"isPayEnabled", false},             {"game_notice", ""}};
    }
    // Every switch of the visibility table on.
    static Json allOn() {
        return Json{{"isSupportInstallShortcut", true}, {"isShareEnabled", true}, {"b_advanced_setting", 1},
                    {"isJumpLeisureEnabled", true},     {"open_cdkey", 1},        {"open_age_tip", 1},
                    {"isPayEnabled", true},             {"game_notice", "公告内容"}};
    }
};

// The bar must show the amount the item store holds for item 13; it is read from the store here,
// so the test does not depend on the save's numbers.
TEST_F(MainMenu, LayoutOpensWithEveryNodeAndTheBalanceOfTheUpgradeStone) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->missingNodes.empty()) << ::testing::PrintToString(menu->missingNodes);
    ASSERT_TRUE(menu->barQiangHuaShi);
    EXPECT_EQ(menu->barQiangHuaShi->itemId(), "13");
    EXPECT_EQ(menu->barQiangHuaShi->textValue->text(), std::to_string(mItem::Inst->getItemAmount("13")));
    EXPECT_FALSE(menu->textRewardTip->visible());
    EXPECT_EQ(infoWith("main menu opened at "), 1u);
}

// Each row opens a fresh menu and compares all eight buttons at once, so a switch that also moves
// another button is noticed.
TEST_F(MainMenu, VisibilityFollowsTheRemoteSwitchesTheLanguageAndTheShortcutRecord) {
    struct Case {
        const char* name;
        Json over;
        Language lang;
        bool installed;
        // add-to-desk, share, privacy, leisure, gift code, age notice, store, notice
        std::vector<bool> want;
    };
    // Only 1 turns these three integer switches on. The values 2, -1 and 7 must hide the advanced
    // settings, the gift code and the age notice, where a plain test for non-zero would show them.
    const Json ranges = Json{{"b_advanced_setting", 2}, {"open_cdkey", -1}, {"open_age_tip", 7}};
    // Starts from everything on and overwrites just the three integer keys, so the other five
    // buttons stay shown and the zeros in the row come from those values alone.
    Json outOfRange = allOn();
    for (auto it = ranges.begin(); it != ranges.end(); ++it)
        outOfRange[it.key()] = it.value();
    const std::vector<Case> cases = {
        {"all off", allOff(), Language::Chinese, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"all on", allOn(), Language::Chinese, false, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"english hides the notice", allOn(), Language::English, false, {1, 1, 1, 1, 1, 1, 1, 0}},
        {"shortcut installed", allOn(), Language::Chinese, true, {0, 1, 1, 1, 1, 1, 1, 1}},
        {"values out of range", outOfRange, Language::Chinese, false, {1, 1, 0, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the configuration to its defaults before the row's values are applied, so
        // nothing carries over from the row before.
        db::tessel_db::reset();
        tessel(c.over);
        mgrLanguage::language = c.lang;
        // The record is written in both branches because it lasts from one row to the next: the
        // row after "shortcut installed" expects the button to be shown again.
        if (c.installed) FileRecord::setData(mgrSdk::RECORD_INSTALL_SHORTCUT, "1");
        else FileRecord::setData(mgrSdk::RECORD_INSTALL_SHORTCUT, "");
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        // Must keep the order of the want column, since the two vectors are compared place by
        // place.
        const std::vector<bool> got = {shown(menu->buttonAddToDesk), shown(menu->buttonShare),
                                       shown(menu->buttonPrivacy),   shown(menu->buttonLeisure),
                                       shown(menu->buttonCdKey),     shown(menu->buttonAgeTip.get()),
                                       shown(menu->buttonShop),      shown(menu->buttonGongGao)};
        EXPECT_EQ(got, c.want);
        // Buttons without a rule stay as the layout has them.
        EXPECT_TRUE(shown(menu->buttonSetting) && shown(menu->buttonUp) && shown(menu->buttonAch));
        menu->close(true);
        frames(1);
    }
}

// The title is the saved wave index plus one, so index 4 reads "5", and "0" means that there is no
// saved climb. A locked map hides the button even when a save exists.
TEST_F(MainMenu, ClimbButtonShowsTheSavedFloorOrHidesWhileItsMapIsLocked) {
    struct Case {
        const char* name;
        bool locked;
        std::optional<int> wave;
        bool visible;
        const char* title;
    };
    for (const Case& c : {Case{"no saved climb", false, std::nullopt, true, "0"},
                          Case{"saved at wave index 4", false, 4, true, "5"},
                          Case{"climb map locked", true, 4, false, ""}}) {
        SCOPED_TRACE(c.name);
        // Replaces the unlocked state that SetUp put in place.
        mgrRole::mapLockState.insert_or_assign(mgrMap::PATA_MAP_ID, c.locked);
        mgrMap::pata_data.reset();
        // Without a wave pata_data stays empty, which is how the menu knows that there is no save.
        if (c.wave) {
            mgrMap::pata_data.emplace();
            mgrMap::pata_data->curWave = *c.wave;
        }
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(shown(menu->buttonStartPaTa.get()), c.visible);
        // A hidden button's title is not compared, so the empty title in the locked row is only a
        // filler.
        if (c.visible) {
            EXPECT_EQ(menu->buttonStartPaTa->title(), c.title);
        }
        menu->close(true);
        frames(1);
    }
}

// Only the value 1 hides the normal button; 2 behaves like 0. The tower defence and climb buttons
// stay visible for all three values.
TEST_F(MainMenu, TowerDefenceOnlyBuildsHideTheNormalButtonAlone) {
    for (int only : {0, 1, 2}) {
        SCOPED_TRACE(only);
        db::tessel_db::only_tafang_map = only;
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(shown(menu->buttonStartNormal.get()), only != 1);
        EXPECT_TRUE(shown(menu->buttonStartTaFang.get()));
        EXPECT_TRUE(shown(menu->buttonStartPaTa.get()));
        menu->close(true);
        frames(1);
    }
}

// The page comes from the channel's game name when the menu opens. An unlisted name and a channel
// without information both leave the logo on page 0.
TEST_F(MainMenu, TheChannelsGameNameChoosesTheLogoPage) {
    struct Case {
        std::optional<std::string> name;
        int page;
    };
    for (const Case& c : {Case{"Fennrow", 0}, Case{"Calduin", 1}, Case{"Orvessa", 1}, Case{"Talmire", 1},
                          Case{"Elsewhere", 0}, Case{std::nullopt, 0}}) {
        SCOPED_TRACE(c.name.value_or("<no channel information>"));
        // Emptied for each row, so the last row really runs without channel information and does
        // not keep the name from the row before.
        mgrSdk::baseChannelInfo.reset();
        if (c.name) {
            mgrSdk::baseChannelInfo.emplace();
            mgrSdk::baseChannelInfo->gameName = *c.name;
        }
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        plat::ui::Controller* logo = menu->GetResController("logo");
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->pageCount(), 2);
        EXPECT_EQ(logo->selectedIndex(), c.page);
        menu->close(true);
        frames(1);
    }
    // An unlisted name gives -1 and not 0, so it can be told apart from a name that is mapped to
    // page 0, even though the menu shows the same logo for both.
    EXPECT_EQ(Panel_zhuejiemian::logoPageOf("Elsewhere"), -1);
}

// The menu asks for the shortcut state by itself when it opens. The answer arrives later and must
// reach the menu already on screen, without reopening it.
TEST_F(MainMenu, AShortcutAnswerWithoutSupportHidesAddToDeskAtOnce) {
    tessel(Json{{"isSupportInstallShortcut", true}});
    // Prepared before the menu opens, because opening it is what sends the query.
    bf().standin->answerWith("/c/getShortcutState", "/c/getShortcutStateResult",
                             Json{{"code", 0}, {"state", 0}, {"bHasPrompt", false}}, 1);
    auto menu = Director::openPanel<Panel_zhuejiemian>();
    // Stops at the first frame on which the menu is loaded, so the button can still be seen before
    // the answer has come in.
    ASSERT_TRUE(bf().framesUntil([&] { return menu->isLoaded(); }));
    EXPECT_TRUE(shown(menu->buttonAddToDesk)) << "shown until the channel answers";
    EXPECT_EQ(sdkCommands(), menutest::Strings{"/c/getShortcutState"});
    // The answer's state 0 switches the support flag off in the configuration; the button has to
    // be gone by the time the flag is seen to change.
    ASSERT_TRUE(bf().framesUntil([] { return !db::tessel_db::isSupportInstallShortcut; }));
    EXPECT_FALSE(shown(menu->buttonAddToDesk));
}

TEST_F(MainMenu, ASuccessfulInstallHidesAddToDesk) {
    tessel(Json{{"isSupportInstallShortcut", true}});
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(shown(menu->buttonAddToDesk));
    // Opening the menu sends commands too. They are dropped here so that the list checked below
    // holds only what the tap sent.
    clearSdk();
    tap(menu->buttonAddToDesk);
    // The install counts as done once its record is set, which happens after the answer and not on
    // the tap itself.
    ASSERT_TRUE(bf().framesUntil([] { return mgrSdk::isInstallShortcut(); }));
    frames(2);
    EXPECT_EQ(sdkCommands(), menutest::Strings{"/c/installShortcut"});
    EXPECT_FALSE(shown(menu->buttonAddToDesk));
}

// Each row presses one button on a fresh menu and checks all its effects, including the ones it
// must not have: an empty list or a null entry for the seam means that nothing of that kind may
// happen.
TEST_F(MainMenu, EachButtonDoesWhatItsRowSays) {
    // Turns every switch on, so that the buttons which depend on the configuration are visible
    // when they are pressed.
    tessel(allOn());
    using Menu = Panel_zhuejiemian;
    struct Case {
        const char* name;
        std::function<void(Menu&)> press;
        menutest::Strings sdk;   // SDK commands sent
        menutest::Strings stats; // statistics sent, "kind-id-param1-param2-guide"
        const char* seam;        // the seam call it makes, if any
        const char* line;        // a log line it writes, if any
        // Left null in rows that open no real screen, and then skipped.
        std::function<bool()> opened;
    };
    // The two mode buttons send the same statistics id and differ in the first parameter:
    // "commonEvent-10072-0-0-0" is the normal mode and "commonEvent-10072-1-0-0" is tower defence.
    // The climb button sends none.
    const std::vector<Case> cases = {
        {"normal levels", [](Menu& m) { tap(m.buttonStartNormal.get()); }, {}, {"commonEvent-10072-0-0-0"},
         nullptr, nullptr, [] { return Director::isOpening<Panel_guanqia>(); }},
        {"tower defence", [](Menu& m) { tap(m.buttonStartTaFang.get()); }, {}, {"commonEvent-10072-1-0-0"},
         nullptr, nullptr, [] { return Director::isOpening<Panel_guanqia>(); }},
        {"climb without a save", [](Menu& m) { tap(m.buttonStartPaTa.get()); }, {}, {}, "Panel_PaTaSelect",
         "Panel_PaTaSelect is not built yet", nullptr},
        {"settings", [](Menu& m) { tap(m.buttonSetting); }, {}, {"commonEvent-10001-0-0-0"}, nullptr, nullptr,
         [] { return Director::isOpening<Panel_shezhi>(); }},
        {"achievements", [](Menu& m) { tap(m.buttonAch); }, {}, {}, "Panel_chengjiu",
         "Panel_chengjiu is not built yet", nullptr},
        {"upgrades", [](Menu& m) { tap(m.buttonUp); }, {}, {}, "Panel_daojuqianghua",
         "Panel_daojuqianghua is not built yet", nullptr},
        {"quests", [](Menu& m) { tap(m.buttonQuest); }, {}, {}, "Panel_DailyQuest",
         "Panel_DailyQuest is not built yet", nullptr},
        {"store", [](Menu& m) { tap(m.buttonShop); }, {}, {}, "Panel_Store", "Panel_Store is not built yet", nullptr},
        {"sign-in", [](Menu& m) { tap(m.buttonSignin); }, {}, {}, "Panel_qiandao", "Panel_qiandao is not built yet",
         nullptr},
        {"gift code", [](Menu& m) { tap(m.buttonCdKey); }, {}, {}, "PanelCdKey", "PanelCdKey is not built yet",
         nullptr},
        {"age notice", [](Menu& m) { tap(m.buttonAgeTip.get()); }, {}, {}, "PanelAgeTip",
         "PanelAgeTip is not built yet", nullptr},
        {"online reward", [](Menu& m) { tap(m.buttonOnline); }, {}, {}, "mgrOnlineRewards.collect",
         "mgrOnlineRewards is not built yet", nullptr},
        {"notice", [](Menu& m) { tap(m.buttonGongGao); }, {}, {}, nullptr, nullptr,
         [] { return Director::isOpening<Panel_gonggao>(); }},
        {"add to desk", [](Menu& m) { tap(m.buttonAddToDesk); }, {"/c/installShortcut"}, {}, nullptr, nullptr,
         nullptr},
        {"share", [](Menu& m) { tap(m.buttonShare); }, {"/c/openShare"}, {}, nullptr, nullptr, nullptr},
        {"advanced settings", [](Menu& m) { tap(m.buttonPrivacy); }, {"/c/openAdvancedSetting"}, {}, nullptr,
         nullptr, nullptr},
        {"leisure page", [](Menu& m) { tap(m.buttonLeisure); }, {"/c/jumpLeisureSubject"}, {}, nullptr, nullptr,
         nullptr},
        {"collect", [](Menu& m) { tap(m.buttonCollect); }, {}, {}, nullptr, "---> on_click_buttonCollect",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        // The three records are cleared after the menu has opened, so that its own queries and its
        // opening log line are not counted as the button's work.
        Seams::reset();
        clearSdk();
        log.clear();
        c.press(*menu);
        frames(3);
        menutest::Strings sent = sdkCommands();
        // The level screen asks for its own native advert cell.
        const std::string name = c.name;
        // The advert request is removed for these two rows only; sent by another button, it would
        // still fail the comparison.
        if (name == "normal levels" || name == "tower defence") std::erase(sent, std::string("/c/openAdv"));
        EXPECT_EQ(sent, c.sdk);
        EXPECT_EQ(stats(), c.stats);
        const size_t seamCalls = Seams::calls().size();
        EXPECT_EQ(seamCalls, c.seam ? 1u : 0u);
        // The count is tested again because EXPECT_EQ does not stop the test, and reading the
        // first call of an empty list would be invalid.
        if (c.seam && seamCalls == 1) EXPECT_EQ(Seams::calls()[0].name, c.seam);
        if (c.line) EXPECT_EQ(infoWith(c.line), 1u);
        if (c.opened) EXPECT_TRUE(c.opened());
        EXPECT_FALSE(menu->isDisposed()) << "the menu stays under what it opened";
        // Clears the menu together with what it opened. A level screen left from "normal levels"
        // would otherwise make the check for "tower defence" true by itself.
        Director::disposeAllPanel();
        frames(1);
    }
}

// One menu serves all three presses, which also shows that its buttons still work after a level
// screen has been opened and closed above it.
TEST_F(MainMenu, ModeButtonsPassTheirModeAndASavedClimbOpensItsStartScreen) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        tap(mode == 0 ? menu->buttonStartNormal.get() : menu->buttonStartTaFang.get());
        std::shared_ptr<Panel_guanqia> levels;
        // findPanel gives null until the screen exists, so the wait covers both its creation and
        // its loading before mode is read.
        ASSERT_TRUE(bf().framesUntil([&] {
            levels = Director::findPanel<Panel_guanqia>();
            return levels && levels->isLoaded();
        }));
        EXPECT_EQ(levels->mode, mode);
        // Closed before the second press, so that findPanel cannot return the screen opened for
        // mode 0.
        levels->close(true);
        frames(1);
    }
    // An empty save is enough: whether pata_data holds a value decides between the start screen
    // and the selection, whatever the wave.
    mgrMap::pata_data.emplace();
    tap(menu->buttonStartPaTa.get());
    EXPECT_EQ(Seams::callsOf("Panel_PaTaStart").size(), 1u);
    EXPECT_TRUE(Seams::callsOf("Panel_PaTaSelect").empty());
}

// The notice stays open between the two presses, so the second one meets a screen that is already
// there and must not stack another.
TEST_F(MainMenu, TheNoticeOpensOnceHoweverOftenItsButtonIsPressed) {
    tessel(Json{{"game_notice", "公告"}});
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    tap(menu->buttonGongGao);
    frames(3);
    tap(menu->buttonGongGao);
    frames(3);
    int notices = 0;
    // The whole UI stack is searched, since findPanel would return one notice and not reveal a
    // second. The cast is null for screens of other types, which add 0.
    for (const auto& p : Director::stack(PANEL_LAYER::UI))
        notices += dynamic_cast<Panel_gonggao*>(p.get()) ? 1 : 0;
    EXPECT_EQ(notices, 1);
}

// No frame runs between the event and the checks: the menu must be disposed by the time the
// dispatch returns, not at the end of a closing animation.
TEST_F(MainMenu, GameStartClosesTheMenuAtOnce) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    KVEventDispatcher::DispatchEventImm(MSG::GAME_START);
    EXPECT_TRUE(menu->isDisposed());
    EXPECT_FALSE(Director::isOpening<Panel_zhuejiemian>());
}

TEST_F(MainMenu, TheResultScreensWayBackOpensTheMenu) {
    // Makes sure that the menu found later was opened by the call below and was not there before.
    ASSERT_FALSE(Director::isOpening<Panel_zhuejiemian>());
    Seams::Panel_zhuejiemian();
    ASSERT_TRUE(bf().framesUntil([] {
        auto m = Director::findPanel<Panel_zhuejiemian>();
        return m && m->isLoaded();
    }));
    // A seam without a real screen behind it records its call, so an empty record together with a
    // loaded menu shows that the real one was opened.
    EXPECT_TRUE(Seams::callsOf("Panel_zhuejiemian").empty()) << "the real menu, not the stand-in";
}

TEST_F(MainMenu, TheOnlineFillKeepsTheLayoutValueUntilAFillArrives) {
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    const float layout = menu->spriteOnline->fillAmount;
    // The layout's value has to be above zero, or a fill wrongly reset to 0 could not be told from
    // one left alone.
    EXPECT_GT(layout, 0.0f);
    // The event expects a float. Text must log one error and leave the fill as it was, and must
    // not stop the next, valid value from being applied.
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_ONLINE_TIME, std::string("half"));
    EXPECT_EQ(errorsWith("UPDATE_ONLINE_TIME"), 1u);
    EXPECT_FLOAT_EQ(menu->spriteOnline->fillAmount, layout);
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_ONLINE_TIME, 0.62f);
    EXPECT_FLOAT_EQ(menu->spriteOnline->fillAmount, 0.62f);
}

// The notice opens only when there is a text and the language is Chinese. A text held back by
// another language logs one warning, while a missing text logs none.
TEST_F(MainMenu, EnteringTheMainSceneOpensTheMenuAndTheChineseNotice) {
    struct Case {
        const char* name;
        const char* notice;
        Language lang;
        bool noticeOpened;
        size_t warnings;
    };
    for (const Case& c : {Case{"no notice", "", Language::Chinese, false, 0},
                          Case{"chinese notice", "新版本上线", Language::Chinese, true, 0},
                          Case{"english", "新版本上线", Language::English, false, 1}}) {
        SCOPED_TRACE(c.name);
        db::tessel_db::game_notice = c.notice;
        mgrLanguage::language = c.lang;
        // Cleared for each row, since the warnings are compared as an exact count.
        log.clear();
        // Goes through the start-up step registered under this name and not through openMenu, so
        // the step itself has to open both the menu and the notice.
        ASSERT_TRUE(StartupPlan::call("Panel_zhuejiemian", bf().root));
        frames(10);
        EXPECT_TRUE(Director::isOpening<Panel_zhuejiemian>());
        EXPECT_EQ(Director::isOpening<Panel_gonggao>(), c.noticeOpened);
        EXPECT_EQ(warningsWith("多语言没有公告"), c.warnings);
        // Removes both screens, or the Chinese row's notice would still be open when the English
        // row checks that there is none.
        Director::disposeAllPanel();
        frames(1);
    }
}

} // namespace
