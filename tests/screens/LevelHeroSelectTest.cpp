// The level screen and the hero choice: the maps of each mode, hidden maps, the native advert cell
// and its removal, heroes barred from a map, the two buttons that only log, the close on the run's
// start, and screens opened with a wrong context.
#include "SelectHarness.h"

using namespace selecttest;

namespace {

class LevelHeroSelect : public SelectTest {};

TEST_F(LevelHeroSelect, EachModeListsItsOwnMapsAndAHiddenMapNever) {
    listOnly({nwtest::kTaFangMap});
    struct Case {
        int mode;
        std::vector<std::string> maps;
    };
    const Case cases[] = {{0, kNormalMaps}, {1, {nwtest::kTaFangMap}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto p = openLevels(c.mode);
        ASSERT_TRUE(p->isLoaded());
        EXPECT_EQ(p->mode, c.mode);
        EXPECT_FALSE(p->bAdv);
        EXPECT_EQ(p->mapList, c.maps);
        EXPECT_EQ(mapIds(p->listMap.get()), c.maps);
        p->close(true);
    }
    // The hidden map comes back once the remote list no longer names it.
    db::tessel_db::hide_map.pop_back();
    auto p = openLevels(0);
    EXPECT_EQ(p->mapList.back(), kHiddenMap);
}

TEST_F(LevelHeroSelect, TheNativeCellLeadsTheListUntilItsAdvertClosesOrFails) {
    listOnly();
    offer(Panel_guanqia::AD_NATIVE, "embedded");
    offer(Panel_juesexuanze::AD_NATIVE, "embedded");
    auto p = openLevels(0);
    ASSERT_TRUE(p->bAdv);
    std::vector<std::string> withAd = {"<ad>"};
    withAd.insert(withAd.end(), kNormalMaps.begin(), kNormalMaps.end());
    EXPECT_EQ(mapIds(p->listMap.get()), withAd);
    auto first = cards<CustomMapItem>(p->listMap.get()).at(0);
    ASSERT_NE(first->ad.comAd, nullptr);
    EXPECT_FALSE(first->groupMap->visible());
    // Another point's failure changes nothing.
    answer(Panel_juesexuanze::AD_NATIVE, "", 0);
    bf().frames(1);
    EXPECT_EQ(mapIds(p->listMap.get()), withAd);
    // Its own point's close drops the cell: map cards only, each at its own index.
    mgrAdv::closeNativeAdv(Panel_guanqia::AD_NATIVE, true);
    bf().frames(1);
    EXPECT_FALSE(p->bAdv);
    EXPECT_EQ(mapIds(p->listMap.get()), kNormalMaps);
    EXPECT_TRUE(cards<CustomMapItem>(p->listMap.get()).at(0)->groupMap->visible());

    // The hero choice drops its cell on its own point's failure.
    auto h = openHeroes(nwtest::kBattleMap);
    ASSERT_TRUE(h->bAdv);
    const std::vector<std::string> heroes = h->allRoles;
    ASSERT_FALSE(heroes.empty());
    EXPECT_EQ(roleIds(h->listRole.get()).size(), heroes.size() + 1);
    EXPECT_EQ(roleIds(h->listRole.get()).front(), "<ad>");
    answer(Panel_guanqia::AD_NATIVE, "", 0);
    bf().frames(1);
    EXPECT_TRUE(h->bAdv);
    answer(Panel_juesexuanze::AD_NATIVE, "", 0);
    bf().frames(1);
    EXPECT_FALSE(h->bAdv);
    EXPECT_EQ(roleIds(h->listRole.get()), heroes);
}

TEST_F(LevelHeroSelect, AHeroBarredFromTheMapIsNotListed) {
    struct Case {
        const char* map;
        bool barredListed;
    };
    for (Case c : {Case{nwtest::kBattleMap, false}, Case{"8000", true}}) {
        SCOPED_TRACE(c.map);
        auto h = openHeroes(c.map);
        const std::vector<std::string> ids = roleIds(h->listRole.get());
        EXPECT_EQ(ids, h->allRoles);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), kBarredHero), c.barredListed ? 1 : 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), kPricedHero), 1);
        h->close(true);
    }
}

TEST_F(LevelHeroSelect, TheNormalAndSuperButtonsOnlyLog) {
    auto h = openHeroes(nwtest::kBattleMap);
    ASSERT_TRUE(h->buttonNormal && h->buttonSuper);
    const size_t panels = Director::stack(PANEL_LAYER::UI).size();
    click(*h->buttonNormal);
    click(*h->buttonSuper);
    bf().frames(5);
    EXPECT_EQ(infosWith("---> on_click_buttonNormal"), 1u);
    EXPECT_EQ(infosWith("---> on_click_buttonSuper"), 1u);
    EXPECT_EQ(Director::stack(PANEL_LAYER::UI).size(), panels);
    EXPECT_FALSE(h->isDisposed());
    EXPECT_EQ(GameManager::Inst, nullptr);
}

TEST_F(LevelHeroSelect, BackClosesAndTheRunStartClosesBothScreens) {
    listOnly();
    auto levels = openLevels(0);
    click(*levels->buttonBack);
    EXPECT_TRUE(bf().framesUntil([&] { return levels->isDisposed(); }, 120));

    levels = openLevels(0);
    auto heroes = openHeroes(nwtest::kBattleMap);
    KVEventDispatcher::DispatchEventImm(MSG::GAME_START);
    EXPECT_TRUE(bf().framesUntil([&] { return levels->isDisposed() && heroes->isDisposed(); }, 120));
}

TEST_F(LevelHeroSelect, AWrongContextLogsOneErrorAndTheScreensKeepWorking) {
    listOnly();
    struct Case {
        const char* name;
        std::any context;
    };
    const Case cases[] = {{"none", std::any()}, {"text", std::any(std::string("0"))}, {"float", std::any(0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = errorsWith("Panel_guanqia: opened without an integer game mode");
        auto p = open<Panel_guanqia>(c.context);
        EXPECT_TRUE(p->isDisposed());
        EXPECT_EQ(errorsWith("Panel_guanqia: opened without an integer game mode"), before + 1);
    }
    // No map chosen: the hero choice lists nobody.
    GameManager::setMapId("");
    auto h = open<Panel_juesexuanze>();
    ASSERT_TRUE(h->isLoaded());
    EXPECT_EQ(errorsWith("Panel_juesexuanze: no map chosen"), 1u);
    EXPECT_TRUE(h->allRoles.empty());
    EXPECT_EQ(h->listRole->numItems(), 0);
    h->close(true);
    // The screens still open as they should.
    auto p = openLevels(0);
    EXPECT_EQ(mapIds(p->listMap.get()), kNormalMaps);
}

} // namespace
