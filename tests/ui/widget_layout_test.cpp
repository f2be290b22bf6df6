// Every widget, row, toast and pop-up layout opens from the shipped packages as its class, with
// every bound node, controller page and transition.
#include <typeinfo>

#include "WidgetTestUtil.h"
#include "platform/ui/Controller.h"
#include "ui/BattleRows.h"
#include "ui/HudWidgets.h"

using namespace widgettest;

namespace {

// Builds widgets from the shipped packages by URL and checks that they come out as the expected
// class with their nodes bound. A case joins a URL with a check that hides the widget's type, so
// one table and one loop can cover unrelated classes. The raid bar takes a separate path, because
// its URL does not produce its class. The toast and pop-up views are opened through create
// instead.
struct WidgetCase {
    const char* url;
    // Returns the names of unbound nodes. A wrong class is reported as an entry as well, so an
    // empty list means that both the class and the nodes are right.
    std::function<std::vector<std::string>(plat::ui::Node*)> missing;
    // Controller 0's page count (0: none needed).
    int pages;
};

// T needs a static URL and a missingNodes member. The lambda takes no captures, as T alone fixes
// what it casts to.
template <class T> WidgetCase of(int pages = 0) {
    return {T::URL,
            [](plat::ui::Node* n) -> std::vector<std::string> {
                auto* w = dynamic_cast<T*>(n);
                if (!w) return {std::string("not built as ") + typeid(T).name()};
                return w->missingNodes;
            },
            pages};
}

using widgettest::HudLayout;

TEST_F(HudLayout, WidgetEveryWidgetAndRowBuildsItsClassWithEveryBoundNode) {
    const std::vector<WidgetCase> cases = {
        of<CustomCounterBar>(3),   of<CustomTimeBar>(2),        of<CustomDayNightTime>(),
        of<CustomGameBox>(),       of<CustomGameQuestItem>(2),  of<CustomArrowItem>(2),
        of<CustomBtnBuildTower>(), of<CustomSKillShowItem>(),   of<CustomAngelAnim>(),
        of<CustomScreenMask>(),    of<CustomExpBar>(),          of<CustomGameMark>(),
        of<CustomRaidBar>(),       of<CustomDamageNum>(),       of<CustomScoreBar>(),
        of<CustomSkillItem>(),     of<CustomSkillItem2>(2),     of<CustomSkillItemBuy>(),
        of<CustomShopRoleItem>(),  of<CustomSKillDetailItem>(), of<CustomMiJiItem>(),
        of<CustomWeaponInfoItem>(),
    };
    for (const WidgetCase& c : cases) {
        SCOPED_TRACE(c.url);
        plat::ui::NodePtr n;
        // Compared as a string, since comparing two const char* would compare addresses.
        if (std::string(c.url) == CustomRaidBar::URL) {
            // Not registered: built from its item as the class by code that wants one.
            auto bar = std::make_shared<CustomRaidBar>();
            plat::ui::BuildContext bc;
            bc.pkg = plat::ui::Package::getByName("main");
            bc.item = "CustomRaidBar";
            plat::ui::PackageItem* item = plat::ui::Package::getItemByURL(c.url);
            ASSERT_NE(item, nullptr);
            // The steps are done by hand in this order: the bar gets its package item, is
            // constructed from it, and then gets the built notice, before its missing nodes are
            // read.
            bar->setPackageItem(item);
            bar->constructFromItem(bc);
            bar->onBuiltFromPackage();
            n = bar;
        } else {
            n = plat::ui::Package::createObjectFromURL(c.url);
        }
        ASSERT_NE(n, nullptr);
        const auto missing = c.missing(n.get());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(missing.empty()) << "missing: " << missing.front();
        if (c.pages > 0) {
            plat::ui::Controller* ctl = n->asComponent()->getControllerAt(0);
            ASSERT_NE(ctl, nullptr);
            EXPECT_EQ(ctl->pageCount(), c.pages);
        }
    }
}

TEST_F(HudLayout, WidgetEveryRegisteredUrlOfTheWidgetsBuildsItsClassAndTheRaidBarIsNotRegistered) {
    for (const std::string& url : RegisterFui::registeredUrls()) {
        SCOPED_TRACE(url);
        if (!plat::ui::Package::getItemByURL(url)) continue; // a widget of another package
        auto n = plat::ui::Package::createObjectFromURL(url);
        ASSERT_NE(n, nullptr);
        // The concrete class is not known from the URL alone, so the shared base is what can be
        // tested here.
        EXPECT_NE(dynamic_cast<IView*>(n.get()), nullptr);
    }
    auto raid = plat::ui::Package::createObjectFromURL(CustomRaidBar::URL);
    ASSERT_NE(raid, nullptr);
    // The URL still opens as a node, but not as this class.
    EXPECT_EQ(dynamic_cast<CustomRaidBar*>(raid.get()), nullptr);
}

TEST_F(HudLayout, WidgetToastAndItemPopUpViewsBindTheirNodesAndTheInTransition) {
    auto tip = std::make_shared<ViewTipItem>();
    tip->create({});
    ASSERT_TRUE(tip->isLoaded());
    EXPECT_TRUE(tip->missingNodes.empty()) << tip->missingNodes.front();
    EXPECT_NE(tip->normalTween, nullptr);

    auto icon = std::make_shared<ViewTipIcon>();
    // Stays null if the callback does not run or reports failure, which the check below then
    // catches. An ASSERT inside the lambda leaves just the lambda, not the test.
    plat::ui::Transition* in = nullptr;
    icon->create([&](bool suc) {
        ASSERT_TRUE(suc);
        in = icon->GetResTransition("in");
    });
    ASSERT_TRUE(icon->isLoaded());
    EXPECT_TRUE(icon->missingNodes.empty()) << icon->missingNodes.front();
    EXPECT_NE(in, nullptr);
    tip->dispose();
}

} // namespace
