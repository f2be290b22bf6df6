// Every screen of the start-up opens from the shipped layouts with all its bound nodes,
// controllers and transitions.
#include <typeinfo>

#include "ScreensTestUtil.h"
#include "ui/PanelLoading.h"
#include "ui/PanelSplash.h"
#include "ui/PanelWait.h"

using namespace screentest;
using plat::ui::Package;

namespace {

// Opens panels through the Director and compares what their layouts bind with a table. A
// ScreenCase is one row of it: the opener hides the panel's own type behind PanelBase, and the
// name lists are compared whole and in order, so an added or renamed controller fails just as a
// lost one does. The fixture loads the packages before each test. One test adds a binding that
// cannot succeed, to show that missingNodes really gets filled.
struct ScreenCase {
    const char* name;
    std::function<std::shared_ptr<PanelBase>()> open;
    // The layout's own controllers and transitions, all of them, in layout order.
    std::vector<std::string> controllers;
    std::vector<std::string> transitions;
};

// Keeps the order of the items, because the lists are compared element by element.
template <class T> std::vector<std::string> namesOf(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<std::string> names;
    for (const auto& i : items)
        names.push_back(i->name);
    return names;
}

class LayoutTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with only some
        // of the packages.
        for (const char* p : {"base", "channel", "icon", "main", "i18n_en", "i18n_zhcn", "load"})
            ASSERT_NE(addPackage(p), nullptr) << p;
    }
};

TEST_F(LayoutTest, EveryPackageLoadsUnderItsKey) {
    for (const char* p : {"base", "channel", "icon", "main", "i18n_en", "i18n_zhcn", "load"}) {
        Package* pkg = Package::getByName(p);
        ASSERT_NE(pkg, nullptr) << p;
        // For load this gives Assets/Game/fgui/load/load_fui.bytes.
        EXPECT_EQ(pkg->file(), std::string("Assets/Game/fgui/") + p + "/" + p + "_fui.bytes");
        EXPECT_TRUE(pkg->assetsLoaded());
        for (auto& [name, item] : pkg->items()) {
            // Only image items have to carry a texture; other kinds are passed over.
            if (item->type == plat::ui::PackageItemType::Image) {
                EXPECT_NE(item->texture(), nullptr) << p << "/" << name;
            }
        }
    }
    EXPECT_NE(Package::getItemByURL("ui://load/PanelLoading"), nullptr);
}

TEST_F(LayoutTest, EveryScreenHasEveryBoundNodeControllerAndTransition) {
    std::vector<ScreenCase> cases = {
        {"PanelLoading", [] { return Director::openPanel<PanelLoading>(std::any(1)); }, {"logo", "i18n"}, {}},
        {"PanelLoadingFirst",
         [] { return Director::openPanel<PanelLoadingFirst>(std::any(1)); },
         {"logo", "i18n"},
         {}},
        {"PanelWait", [] { return Director::openPanel<PanelWait>(std::any()); }, {}, {}},
        {"PanelSplash", [] { return Director::openPanel<PanelSplash>(std::any()); }, {}, {}},
        {"PanelWarpWithWhite", [] { return Director::openPanel<PanelWarpWithWhite>(std::any()); }, {}, {}},
        {"PanelWarpWithoutAnim",
         [] { return Director::openPanel<PanelWarpWithoutAnim>(std::any()); },
         {},
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = c.open();
        ASSERT_TRUE(panel->isLoaded());
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(panel->missingNodes.empty()) << "missing: " << panel->missingNodes.front();
        ASSERT_NE(panel->resNode, nullptr);
        EXPECT_EQ(namesOf(panel->resNode->controllers()), c.controllers);
        EXPECT_EQ(namesOf(panel->resNode->transitions()), c.transitions);
        // The names were read from the node itself above; here the panel's own lookup has to find
        // them too.
        for (auto& ctl : c.controllers)
            EXPECT_NE(panel->GetResController(ctl), nullptr) << ctl;
        for (auto& t : c.transitions)
            EXPECT_NE(panel->GetResTransition(t), nullptr) << t;
        // Closed before the next row opens its panel.
        panel->close(true);
    }
}

TEST_F(LayoutTest, LoadingScreenBindsItsNodesAsTheirKinds) {
    auto p = Director::openPanel<PanelLoading>(std::any(7));
    ASSERT_TRUE(p->isLoaded());
    EXPECT_NE(p->labelProgress, nullptr);
    EXPECT_NE(p->labelClickTip, nullptr);
    EXPECT_NE(p->textLicenceInfo, nullptr);
    ASSERT_NE(p->progressBardLoading, nullptr);
    // The bar counts in whole percent, not in shares from 0 to 1.
    EXPECT_EQ(p->progressBardLoading->min(), 0);
    EXPECT_EQ(p->progressBardLoading->max(), 100);
    EXPECT_NE(p->buttonAgeTip, nullptr);
    EXPECT_EQ(p->GetResController("logo")->pageCount(), 2);
    EXPECT_FALSE(p->buttonAgeTip->visible());
    EXPECT_FALSE(p->labelClickTip->visible());
    EXPECT_FALSE(p->textLicenceInfo->visible());
    // No frame has been stepped and no progress sent yet, so the label still shows its start.
    EXPECT_EQ(p->labelProgress->text(), "0%");
}

TEST_F(LayoutTest, MissingNodeIsReported) {
    struct Broken : PanelLoading {
        void getExportNodeNames() override {
            // The real nodes are bound first, so the made-up name is the only one that can be
            // missing.
            PanelLoading::getExportNodeNames();
            runBinding(resNode.get(), [this](NodeBinder& b) { b.node("CC_noSuchNode", labelProgress); });
        }
    };
    auto p = Director::openPanel<Broken>(std::any(1));
    ASSERT_EQ(p->missingNodes.size(), 1u);
    EXPECT_EQ(p->missingNodes[0], "CC_noSuchNode");
    // The base binding had already filled labelProgress, so null here shows that a failed binding
    // overwrites its target and leaves no old node behind.
    EXPECT_EQ(p->labelProgress, nullptr);
}

} // namespace
