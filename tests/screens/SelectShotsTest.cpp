// Full-frame headless pictures of the level screen and the hero choice, each with its native
// advert cell, the hero list showing an owned, a priced and a trial card, at the design size and
// at a wide screen: the screens sit in the middle, every card shows drawn art, no frame is blank.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "SelectHarness.h"
#include "platform/render/Renderer.h"

using V2 = plat::Vec2;
using plat::Color32;

namespace {

// Window size in pixels.
struct ScreenSize {
    int w, h;
};

class SelectShots : public selecttest::SelectTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    // The size is set in the constructor because it runs before SetUp, so it is in place before
    // the base fixtures set anything up.
    SelectShots() {
        windowW = GetParam().w;
        windowH = GetParam().h;
    }
    // Runs one frame so that the latest changes are drawn, reads the screen back, checks its size
    // and saves it as a PNG. Returns null when the read fails, so callers assert the result before
    // sampling it.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), windowW);
        EXPECT_EQ(shot->height(), windowH);
#ifdef NW_SCREENSHOT_DIR
        std::filesystem::path dir = std::filesystem::path(NW_SCREENSHOT_DIR) / "select";
#else
        std::filesystem::path dir = dataDir.path() / "shots";
#endif
        // The environment variable wins over both folders above and is used as it is, with no
        // subfolder added.
        if (const char* keep = std::getenv("NW_SHOT_DIR")) dir = keep;
        std::filesystem::create_directories(dir);
        // The size is part of the name, as in select_levels_1024x576.png, so the two runs do not
        // overwrite each other.
        EXPECT_TRUE(shot->savePng(
            (dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    // Samples a 7 by 7 grid from a to b and wants more than two distinct colours, so a flat fill,
    // or one with a single second colour, does not count as art. Each channel is cut to 16 steps
    // first: (200, 100, 50) and (201, 101, 51) both give 12, 6, 3 and count once.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 6; ++k)
            for (int j = 0; j <= 6; ++j) {
                // At k or j = 6 the sample lands on b itself, so b has to lie inside the picture;
                // the full-frame check passes the window size less one.
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6),
                                              static_cast<int>(a.y + (b.y - a.y) * j / 6));
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    void expectCardsDrawn(const plat::TexturePtr& shot, plat::ui::List& list) {
        for (const auto& c : list.children()) {
            // The corners are moved in by 8 units to keep the card's edge out of the samples.
            const V2 a = c->localToGlobal({8, 8});
            const V2 b = c->localToGlobal(c->size() - V2{8, 8});
            if (b.x > static_cast<float>(windowW) || a.x < 0) continue; // scrolled out of view
            EXPECT_TRUE(drawnIn(shot, a, b)) << c->name();
        }
    }
    // The screen's design frame is centred on the window.
    void expectCentred(plat::ui::Component& resNode) {
        // (512, 288) is the middle of the 1024x576 design frame. In the 2400x1080 window it must
        // land on (1200, 540), give or take 2 pixels.
        const V2 mid = resNode.localToGlobal({512, 288});
        EXPECT_NEAR(mid.x, windowW / 2.0f, 2.0f);
        EXPECT_NEAR(mid.y, windowH / 2.0f, 2.0f);
    }
    // Stands in for the SDK's report that a native advert has loaded; the user data carries the
    // point the advert belongs to.
    static void nativeLoaded(const char* point) {
        NativeAdvLoadedData d{SdkStruct::NativeData{std::string("ui://icon/map_1"), std::string("A game you may like"),
                                                    std::string("Sponsored"), {}},
                              AdvUserData{std::string(point), {}, false}};
        KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, d);
    }
};

TEST_P(SelectShots, LevelListAndHeroListWithTheirNativeCells) {
    // The map list and the advert rows are set up before either screen opens, as the screens are
    // expected to find their adverts on opening (bAdv).
    listOnly();
    offer(Panel_guanqia::AD_NATIVE, "embedded");
    offer(Panel_juesexuanze::AD_NATIVE, "embedded");
    offer(CustomRoleItem::AD_TRY_ROLE, "video");
    auto levels = openLevels(0);
    ASSERT_TRUE(levels->bAdv);
    nativeLoaded(Panel_guanqia::AD_NATIVE);
    bf().frames(40);
    auto first = cards<CustomMapItem>(levels->listMap.get()).at(0);
    EXPECT_TRUE(first->ad.comNativeAd->visible());
    auto shot = shoot("select_levels");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
    expectCentred(*levels->resNode);
    expectCardsDrawn(shot, *levels->listMap);

    // The hero list: the owned fixture hero, a priced hero and a trial hero, behind the advert cell.
    auto heroes = openHeroes(nwtest::kBattleMap);
    ASSERT_TRUE(heroes->bAdv);
    nativeLoaded(Panel_juesexuanze::AD_NATIVE);
    // The three states lead the list.
    auto& roles = heroes->allRoles;
    // Each id is erased and then put at the front, so it appears once and the last one handled
    // leads: the list starts with the owned, the priced and then the trial hero.
    for (const char* id : {selecttest::kTrialHero, selecttest::kPricedHero, nwtest::kBattleHero}) {
        roles.erase(std::remove(roles.begin(), roles.end(), id), roles.end());
        roles.insert(roles.begin(), id);
    }
    // One more than the heroes, for the advert cell.
    heroes->listRole->setItemCount(static_cast<int>(roles.size()) + 1);
    bf().frames(40);
    auto owned = heroCard(heroes->listRole.get(), nwtest::kBattleHero);
    auto priced = heroCard(heroes->listRole.get(), selecttest::kPricedHero);
    auto trial = heroCard(heroes->listRole.get(), selecttest::kTrialHero);
    ASSERT_TRUE(owned && priced && trial);
    EXPECT_FALSE(owned->groupPrice->visible());
    EXPECT_TRUE(priced->groupPrice->visible());
    EXPECT_TRUE(trial->buttonAdGet->visible());
    shot = shoot("select_heroes");
    ASSERT_TRUE(shot);
    expectCentred(*heroes->resNode);
    expectCardsDrawn(shot, *heroes->listRole);
    for (auto* card : {owned.get(), priced.get(), trial.get()}) {
        // The trial card may show its advert button in place of the start button, so the visible
        // one is sampled.
        plat::ui::Node& b = card->buttonStart->visible() ? *card->buttonStart : *card->buttonAdGet;
        EXPECT_TRUE(drawnIn(shot, b.localToGlobal({4, 4}), b.localToGlobal(b.size() - V2{4, 4})))
            << card->roleDb->id;
    }
}

// The entries share the menu shots suite's prefix.
INSTANTIATE_TEST_SUITE_P(MenuShots, SelectShots, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const auto& info) {
                             // Gives test names that end in 1024x576 or 2400x1080.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
