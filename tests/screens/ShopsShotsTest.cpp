// Full-frame headless pictures of the shop, bonus and reward screens over the fixture battle at the
// design size and a wide screen: each screen is centred, shows its drawn plate, and no frame is blank.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "ShopsHarness.h"
#include "core/ResLoader.h"
#include "platform/render/Renderer.h"
#include "progression/mItem.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_gamebox.h"
#include "screens/Panel_gongxihuode.h"
#include "screens/Panel_gongxijiesuo.h"
#include "screens/Panel_guanxingdianji.h"
#include "screens/Panel_miji.h"
#include "screens/Panel_shop.h"
#include "screens/Panel_shop_juese.h"

using plat::Color32;
using V2 = plat::Vec2;

namespace {

// Takes shop, bonus and reward panels through one cycle inside a running battle: open, optional
// fill, freeze, picture, checks, close. The fixture reads the window size from the test parameter,
// so one test body runs for both sizes. `capture` drives the cycle, `shoot` supplies the pixels
// and writes the PNG, and `drawnIn` judges whether an area holds a picture. Prices, offers and the
// recruit list are static game state, so the test fills them before opening the panels they belong
// to.
constexpr const char* kSkills = R"([
  {"id": "s7900", "name": "n7900", "group": 7900, "icon": "ui://icon/skill_prop_0"},
  {"id": "s7901", "name": "n7901", "group": 7901, "icon": "ui://icon/skill_prop_1"},
  {"id": "s7902", "name": "n7902", "group": 7902, "icon": "ui://icon/skill_prop_2"},
  {"id": "s7903", "name": "n7903", "group": 7903, "icon": "ui://icon/skill_prop_3"}
])";

struct ScreenSize {
    int w, h;
};

class BattleScreensShotsShops : public shopstest::ShopsTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    // Set in the constructor, so the size is already in place when SetUp runs.
    BattleScreensShotsShops() {
        windowW = GetParam().w;
        windowH = GetParam().h;
    }
    void SetUp() override {
        ShopsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        nwtest::BattleFixture::useSkills(kSkills);
        ASSERT_TRUE(openHud(shopstest::kShopMap));
        offerAdverts({Panel_shop::AD_RND_SHOP, Panel_gamebox::AD_FREE_LVUP});
        // The item and skill icons, loaded at start-up by the game.
        int loaded = -1;
        // `loaded` is -1 while the callback is outstanding, then 0 or 1. The wait gives up after
        // 120 frames, and the check after it tells a failed load from a late one.
        ResLoader::loadFuiPackageAsync("Assets/Game/fgui/icon/icon", [&](bool ok) { loaded = ok; });
        ASSERT_TRUE(bf().framesUntil([&] { return loaded != -1; }, 120));
        EXPECT_EQ(loaded, 1);
    }
    // Runs one frame, then reads it back. With NW_SHOT_DIR set the PNG goes to that folder,
    // otherwise below the fixture's data folder, under a name such as shop_skills_1024x576.png. A
    // failed read returns null, so callers check the result.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        const char* keep = std::getenv("NW_SHOT_DIR");
        std::filesystem::path dir = keep ? std::filesystem::path(keep) : dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng(
            (dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    // Samples a 9 by 9 grid from a to b, both corners included, so b must lie inside the picture.
    // One or two distinct colours count as blank.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 8; ++k)
            for (int j = 0; j <= 8; ++j) {
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 8),
                                              static_cast<int>(a.y + (b.y - a.y) * j / 8));
                // Sixteen levels per channel hide slight shading: 96 and 111 both become 6. The
                // colour (200, 100, 50) is stored as 0xC63.
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        return colours.size() > 2;
    }
    // Opened, loaded, held still, captured: centred on the screen with its plate drawn.
    template <class T> void capture(const std::string& name, std::any ctx = {}, std::function<void(T&)> fill = {}) {
        SCOPED_TRACE(name);
        auto p = openLoaded<T>(std::move(ctx));
        // A failed assertion leaves this capture only; the test goes on to the next panel.
        ASSERT_TRUE(p);
        if (fill) fill(*p);
        GameManager::pause(PauseFlag::debug);
        bf().frames(40); // the open animation
        auto shot = shoot(name);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
        plat::ui::Component& res = *p->resNode;
        // The middle of the panel in its own units, mapped to the screen: about (512, 288) in the
        // 1024x576 window.
        const V2 centre = res.localToGlobal({res.width() / 2, res.height() / 2});
        EXPECT_NEAR(centre.x, windowW / 2.0f, 2.0f);
        EXPECT_NEAR(centre.y, windowH / 2.0f, 2.0f);
        plat::ui::NodePtr plate = res.getChild("plate");
        ASSERT_TRUE(plate);
        // The inset of 8 keeps the samples off the plate's border, so colours around the plate
        // cannot pass for its content.
        EXPECT_TRUE(drawnIn(shot, plate->localToGlobal({8, 8}), plate->localToGlobal(plate->size() - V2{8, 8})));
        p->close(true);
        bf().frames(1);
        // Clears a second flag that `capture` never sets itself, so it cannot stay held into the
        // next capture.
        GameManager::resume(PauseFlag::debug | PauseFlag::guang_xing_dian_ji);
    }
};

TEST_P(BattleScreensShotsShops, ShopsBonusRewardUnlockAndRecipes) {
    GameManager::curExp = 20;
    const std::string key = GameManager::mapDb ? GameManager::mapDb->priceKey : "price0";
    // Against a curExp of 20, the prices 10, 15 and 5 are covered and 30 is not, so the offer
    // holds both cases.
    for (auto [id, price] : {std::pair{"s7900", 10}, {"s7901", 30}, {"s7902", 15}, {"s7903", 5}})
        mgrSkill::skill_price_data[id][key] = price;
    std::vector<mgrSkill::Skill> offer;
    for (const char* id : {"s7900", "s7901", "s7902", "s7903"})
        if (const mgrSkill::Skill* s = mgrSkill::getSkill(id)) offer.push_back(*s);
    mgrSkill::shopSkillList = offer;
    // This opens a Panel_shop of its own. It is closed and given a frame before `capture` opens
    // the one that is pictured.
    mgrSkill::alertSkillShopPanel();
    found<Panel_shop>()->close(true);
    bf().frames(1);
    capture<Panel_shop>("shop_skills");
    mgrRole::zhaomuRoleList = std::vector<std::string>{nwtest::kBattleHero, "7160"};
    capture<Panel_shop_juese>("shop_recruit");
    capture<Panel_gamebox>("bonus_box");
    capture<Panel_guanxingdianji>("tap_challenge", {}, [](Panel_guanxingdianji& p) {
        p.spriteBar->setFillAmount(0.6f);
    });
    capture<Panel_gongxihuode>("reward", std::any(ItemInfo{"7900", 25, ""}));
    capture<Panel_gongxijiesuo>("unlock");
    capture<Panel_miji>("recipes");
}

INSTANTIATE_TEST_SUITE_P(Shops, BattleScreensShotsShops,
                         ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, hence the plain "x".
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
