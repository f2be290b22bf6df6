// The menu's layouts in the shipped packages: each screen binds every node it names, has its
// controllers with their page counts, and every registered widget url builds its class.
#include <functional>

#include <unistd.h>

#include <filesystem>

#include "MenuHarness.h"
#include "core/ContentCheck.h"
#include "platform/ui/Controller.h"
#include "progression/mItem.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_shezhi.h"
#include "screens/Panel_zhuejiemian.h"
#include "ui/CustomCoinBar.h"
#include "ui/CustomComponent.h"
#include "ui/PanelItemGet.h"
#include "ui/PanelNoGold.h"
#include "ui/PanelNumber.h"
#include "ui/PanelSetting.h"
#include "ui/PanelTurntable.h"

namespace {

// Opens the menu's screens from the shipped packages and checks that their layouts match what the
// code binds. Screens go through one helper that opens them, reads the list of unbound nodes and
// compares controller page counts. Further tests build each registered widget url, follow a coin
// bar through item changes, and run the content check on a folder with one package left out; that
// last test uses no fixture.
class MenuLayout : public menutest::MenuTest {
  protected:
    // Opens the screen and checks its binding and its controllers ({name, pages}).
    template <class T>
    std::shared_ptr<T> check(std::vector<std::pair<std::string, int>> controllers, std::any ctx = {}) {
        auto p = open<T>(std::move(ctx));
        // The open call has already recorded the failure, so the null is passed on for the caller
        // to assert on.
        if (!p) return p;
        EXPECT_TRUE(p->missingNodes.empty()) << p->getSourceName() << ": " << ::testing::PrintToString(p->missingNodes);
        // The language controller with its two pages is expected on each screen checked here, so
        // callers list only the others.
        controllers.emplace_back("i18n", 2);
        for (const auto& [name, pages] : controllers) {
            plat::ui::Controller* c = p->GetResController(name);
            EXPECT_TRUE(c) << p->getSourceName() << ": no controller " << name;
            if (c) EXPECT_EQ(c->pageCount(), pages) << p->getSourceName() << ": " << name;
        }
        return p;
    }
};

TEST_F(MenuLayout, EveryScreenBindsItsNodesAndControllers) {
    auto menu = check<Panel_zhuejiemian>({{"logo", 2}});
    ASSERT_TRUE(menu);
    // The online fill is a loader drawn with a fill.
    EXPECT_NE(menu->spriteOnline->fillMethod, plat::ui::FillMethod::None);
    for (ScaleButton* b : {menu->buttonOnline, menu->buttonSetting, menu->buttonUp, menu->buttonCollect,
                           menu->buttonAch, menu->buttonCdKey, menu->buttonGongGao, menu->buttonPrivacy,
                           menu->buttonAddToDesk, menu->buttonLeisure, menu->buttonShare, menu->buttonQuest,
                           menu->buttonSignin, menu->buttonShop})
        EXPECT_TRUE(b && b->guiNode()) << "a press-scale button without its node";
    EXPECT_TRUE(menu->groupBtns && menu->groupLeft);

    auto settings = check<Panel_shezhi>({});
    ASSERT_TRUE(settings);
    for (plat::ui::Button* t : {settings->buttonSound.get(), settings->buttonMusic.get(),
                                settings->buttonVideoRecord.get(), settings->buttonEffect.get(),
                                settings->buttonJoystick.get(), settings->buttonDamageNumber.get()})
        EXPECT_TRUE(t && t->mode() == plat::ui::Button::Mode::Check) << "a toggle that is not a check button";
    // An empty url with touch still on makes an area that reacts to taps without drawing.
    EXPECT_TRUE(settings->debugNode->url().empty()) << "the tap area draws nothing";
    EXPECT_TRUE(settings->debugNode->touchable());

    auto notice = check<Panel_gonggao>({});
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->textCom->getChildAs<plat::ui::RichText>("title"));

    auto title = check<PanelSetting>({{"video", 2}, {"advanceSetting", 2}});
    ASSERT_TRUE(title);
    // The assertion comes before the name is read, so an unbound switch ends the test instead of
    // dereferencing null.
    for (plat::ui::Controller* c : {title->musicCtrl, title->soundCtrl, title->videoRecordUsrCtrl}) {
        ASSERT_TRUE(c) << "a switch without its \"state\" controller";
        EXPECT_EQ(c->name, "state");
        EXPECT_EQ(c->pageCount(), 2);
    }
    EXPECT_TRUE(title->debugNode->url().empty());

    // This panel is given its item through the open context: one piece of item "2".
    EXPECT_TRUE(check<PanelItemGet>({}, std::any(ItemInfo{"2", 1, ""})));
    EXPECT_TRUE(check<PanelNoGold>({}));
    EXPECT_TRUE(check<PanelTurntable>({}));
    // Opened without the helper, so the number panel is not held to having a language controller.
    auto number = open<PanelNumber>();
    EXPECT_TRUE(number && number->missingNodes.empty());
    // Covers the log of all the screens opened above, so it belongs after the last one.
    EXPECT_EQ(errorsWith("ui:"), 0u);
}

TEST_F(MenuLayout, EveryRegisteredUrlBuildsItsClass) {
    const auto& urls = RegisterFui::registeredUrls();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(urls.empty());
    EXPECT_NE(std::find(urls.begin(), urls.end(), CustomCoinBar::URL), urls.end());
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto obj = plat::ui::Package::createObjectFromURL(url);
        ASSERT_TRUE(obj);
        // A url without a registered class still yields an object, but a plain one; the cast tells
        // the two apart.
        auto* view = dynamic_cast<IView*>(obj.get());
        ASSERT_TRUE(view) << "built as a plain component";
        // Catches a class registered under another widget's url, which the cast alone would let
        // through.
        EXPECT_EQ(view->getSourceName(), url);
    }
}

TEST_F(MenuLayout, TheCoinBarShowsItsItemAndFollowsItsChanges) {
    auto bar = std::dynamic_pointer_cast<CustomCoinBar>(plat::ui::Package::createObjectFromURL(CustomCoinBar::URL));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->missingNodes.empty()) << ::testing::PrintToString(bar->missingNodes);
    EXPECT_EQ(bar->itemId(), "2");
    EXPECT_EQ(bar->textValue->text(), std::to_string(mItem::Inst->getItemAmount("2")));
    // Expected icons and amounts are read from the tables and the item store, so the test does not
    // depend on the shipped values.
    EXPECT_EQ(bar->spriteIcon->url(), db::get_item_db("2")->icon);
    bar->setItemId("13");
    EXPECT_EQ(bar->spriteIcon->url(), db::get_item_db("13")->icon);
    // The bar now shows "13", so adding 7 of item "2" must leave its text alone; the 3 added to
    // "13" next must change it.
    mItem::Inst->addItem("2", 7, 0);
    EXPECT_EQ(bar->textValue->text(), std::to_string(mItem::Inst->getItemAmount("13"))) << "another item";
    mItem::Inst->addItem("13", 3, 0);
    EXPECT_EQ(bar->textValue->text(), std::to_string(mItem::Inst->getItemAmount("13")));
    // An unknown id must clear the bar: the amount becomes 0 and the previous icon goes.
    bar->setItemId("no-such-item");
    EXPECT_EQ(bar->textValue->text(), "0");
    EXPECT_TRUE(bar->spriteIcon->url().empty());
    // The bar belongs to no panel, so closing the panels in the tear-down would not dispose of it.
    bar->dispose();
}

// The content check finds the packages the title settings and the wheel load when they open.
TEST(MenuLayoutContent, TheCheckReportsAMissingOnDemandPackage) {
    namespace fs = std::filesystem;
    const fs::path shipped = NW_ASSETS_DIR;
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("nw-menu-content-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left; copying onto an
    // existing file would throw.
    fs::remove_all(root);
    fs::create_directories(root / "Game/cfg");
    fs::copy_file(shipped / "Game/cfg/allCfgDb.json", root / "Game/cfg/allCfgDb.json");
    fs::create_directories(root / "Game/fgui/turntable");
    // The wheel's package is copied and the title settings' is not, so exactly one of the menu's
    // packages is missing.
    fs::copy_file(shipped / "Game/fgui/turntable/turntable_fui.bytes", root / "Game/fgui/turntable/turntable_fui.bytes");
    // So bare a folder can bring up problems from other tables too; only the rows for the menu's
    // assets are kept.
    auto mine = [](const ContentReport& r) {
        std::vector<std::string> out;
        for (const CfgProblem& p : r.problems)
            if (p.table == "ScreenAssets" && p.row == "kMenuAssets") out.push_back(p.message);
        return out;
    };
    const auto problems = mine(checkContent(root.string()));
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("PanelSetting_fui.bytes"), std::string::npos);
    // The full asset folder gives no such problem, which ties the report above to the file left
    // out.
    EXPECT_TRUE(mine(checkContent(shipped.string())).empty());
    fs::remove_all(root);
}

} // namespace
