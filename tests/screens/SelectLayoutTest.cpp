// The level screen's and the hero choice's layouts and their cards open from the shipped "main"
// package with every bound node, controller and list row; the fixed texts exist in both languages.
#include "../ui/WidgetTestUtil.h"
#include "screens/Panel_guanqia.h"
#include "screens/Panel_juesexuanze.h"
#include "ui/CustomMapItem.h"
#include "core/mgrLanguage.h"
#include "ui/CustomRoleItem.h"

namespace {

// Run once per language; the entries share the menu layout suite's prefix.
class SelectLayout : public widgettest::WidgetTest, public ::testing::WithParamInterface<Language> {
  protected:
    // The language is set before the base fixture starts and put back after it has ended, so
    // everything the fixture builds in between sees one language. mgrLanguage::language is static
    // and would otherwise leak into later tests.
    void SetUp() override {
        saved = mgrLanguage::language;
        mgrLanguage::language = GetParam();
        widgettest::WidgetTest::SetUp();
    }
    void TearDown() override {
        widgettest::WidgetTest::TearDown();
        mgrLanguage::language = saved;
    }
    Language saved = Language::Chinese;
};

// Makes a screen without Director: the layout is created from its URL and getExportNodeNames binds
// it, but the screen is not opened. resNode stays null when the URL gives no Component, so callers
// assert it before they read a bound node, and they dispose it themselves.
template <class P> std::shared_ptr<P> bound(const char* url) {
    auto p = std::make_shared<P>();
    p->resNode = std::dynamic_pointer_cast<plat::ui::Component>(plat::ui::Package::createObjectFromURL(url));
    if (p->resNode) p->getExportNodeNames();
    return p;
}

// The ASSERT leaves this helper only, not the calling test; it keeps the page count from being
// read through a null controller. The two pages match the two languages.
void expectI18n(plat::ui::Component& c) {
    plat::ui::Controller* i18n = c.getController("i18n");
    ASSERT_NE(i18n, nullptr);
    EXPECT_EQ(i18n->pageCount(), 2);
}

TEST_P(SelectLayout, TheLevelScreenAndTheHeroChoiceBindEveryNode) {
    auto levels = bound<Panel_guanqia>(Panel_guanqia::URL);
    ASSERT_NE(levels->resNode, nullptr);
    EXPECT_TRUE(levels->missingNodes.empty()) << ::testing::PrintToString(levels->missingNodes);
    ASSERT_NE(levels->listMap, nullptr);
    // The list makes its rows from defaultItem, so another URL here would give cards that are not
    // CustomMapItem.
    EXPECT_EQ(levels->listMap->defaultItem, CustomMapItem::URL);
    expectI18n(*levels->resNode);
    // The two titles are separate nodes, so both must hold text whichever language the run uses.
    for (const char* t : {"title_zh", "title_en"})
        EXPECT_FALSE(levels->resNode->findDescendant(t)->text().empty()) << t;

    auto heroes = bound<Panel_juesexuanze>(Panel_juesexuanze::URL);
    ASSERT_NE(heroes->resNode, nullptr);
    EXPECT_TRUE(heroes->missingNodes.empty()) << ::testing::PrintToString(heroes->missingNodes);
    ASSERT_NE(heroes->listRole, nullptr);
    EXPECT_EQ(heroes->listRole->defaultItem, CustomRoleItem::URL);
    EXPECT_NE(heroes->listProp, nullptr);
    EXPECT_NE(heroes->barCoin, nullptr);
    EXPECT_NE(heroes->buttonNormal, nullptr);
    EXPECT_NE(heroes->buttonSuper, nullptr);
    expectI18n(*heroes->resNode);
    levels->resNode->dispose();
    heroes->resNode->dispose();
}

TEST_P(SelectLayout, TheCardsBindEveryNodeAndTheirAdvertCell) {
    auto map = ui.make<CustomMapItem>(CustomMapItem::URL);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->missingNodes.empty()) << ::testing::PrintToString(map->missingNodes);
    ASSERT_NE(map->buttonSuperMode, nullptr);
    // Check mode lets the button keep a selected state, which must start off on a fresh card.
    EXPECT_EQ(map->buttonSuperMode->mode(), plat::ui::Button::Mode::Check);
    EXPECT_FALSE(map->buttonSuperMode->selected());
    EXPECT_NE(map->ad.comNativeAd, nullptr);
    EXPECT_NE(map->ad.buttonNativeClose, nullptr);
    EXPECT_FALSE(map->ad.comNativeAd->visible());
    expectI18n(*map);
    // The card's fixed labels follow the language.
    EXPECT_EQ(map->getController("i18n")->selectedIndex(), mgrLanguage::controllerIndex());

    auto role = ui.make<CustomRoleItem>(CustomRoleItem::URL);
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(role->missingNodes.empty()) << ::testing::PrintToString(role->missingNodes);
    EXPECT_FALSE(role->buttonAdGet->visible());
    EXPECT_NE(role->ad.comNativeAd, nullptr);
    EXPECT_FALSE(role->ad.comNativeAd->visible());
    map->dispose();
    role->dispose();
}

TEST_P(SelectLayout, TheCardTextsReadRowsInBothLanguages) {
    const auto& rows = db::get_language_db_map();
    for (const char* id : {CustomMapItem::LANG_COIN, CustomMapItem::LANG_SPEED, CustomMapItem::LANG_MON_HP,
                           CustomMapItem::LANG_LOCKED, CustomRoleItem::LANG_START, CustomRoleItem::LANG_BUY,
                           CustomRoleItem::LANG_BOUGHT}) {
        SCOPED_TRACE(id);
        const db_d::language_db* row = rows.get(id);
        // A missing row ends the test here, since the next lines read through the pointer; the
        // trace names its id.
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->chinese.empty());
        EXPECT_FALSE(row->english.empty());
    }
}

// The suffix becomes the end of the test name, as in
// MenuLayout/SelectLayout.TheCardsBindEveryNodeAndTheirAdvertCell/zh.
INSTANTIATE_TEST_SUITE_P(MenuLayout, SelectLayout, ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) { return info.param == Language::Chinese ? "zh" : "en"; });

} // namespace
