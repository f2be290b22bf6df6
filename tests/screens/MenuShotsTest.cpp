// Full-frame headless pictures of the main menu (Chinese and English, with and without the channel
// buttons), the settings, the notice and the title settings at the design size and at a wide
// screen: the background reaches every edge, the anchored groups sit where the edge rule puts them,
// they show drawn art, and no frame is blank.
#include <filesystem>
#include <set>

#include "MenuHarness.h"
#include "platform/data/Json.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_shezhi.h"
#include "screens/Panel_zhuejiemian.h"
#include "ui/CustomCoinBar.h"
#include "ui/PanelSetting.h"

using V2 = plat::Vec2;
using plat::Color32;
using plat::Json;

namespace {

// Window size in pixels; each value is one run of every test in the suite and also ends the
// picture's file name.
struct ScreenSize {
    int w, h;
};

// Fixture for the pictures. A test opens a panel, lets it run some frames, takes the picture with
// shoot and then samples pixels at places worked out from the live nodes, so no stored reference
// picture is needed.
class MenuShots : public menutest::MenuTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    // gtest builds the fixture before it calls SetUp, and GetParam is already valid here, so the
    // size is in place before any set-up reads it.
    MenuShots() {
        windowW = GetParam().w;
        windowH = GetParam().h;
    }
    // Runs one more frame, reads the screen back and saves it as, for example,
    // menu_zh_channels_1024x576.png. A failed read returns null after reporting it, so callers
    // assert the result before sampling.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        EXPECT_EQ(shot->width(), windowW);
        EXPECT_EQ(shot->height(), windowH);
        const std::filesystem::path dir = std::filesystem::path(NW_BUILD_DIR) / "screenshots" / "menu";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng(
            (dir / (name + "_" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png")).string()));
        return shot;
    }
    float scale() { return root().contentScale(); }
    // Half of the root width beyond the 1024 design units: a root 1280 wide gives 128, the design
    // width gives 0.
    float offX() { return (root().width() - 1024) / 2; }
    // The height counts only up to 648, so the vertical shift stops at (648 - 576) / 2 = 36
    // however tall the root is.
    float offY() { return (std::min(root().height(), 648.0f) - 576) / 2; }
    // Screen pixels of a design point after anchoring to the given edges.
    V2 anchored(V2 design, int dx, int dy) {
        // The first offset centres the design area, the second pushes the point towards its edge.
        // With a root 1280 wide, design x 948 and dx 1 give 948 + 128 + 128 = 1204, still 76 from
        // the right edge. With dx -1 the two offsets cancel and the design x is kept. A zero
        // leaves that axis centred.
        const V2 rootPt{design.x + (root().width() - 1024) / 2 + dx * offX(),
                        design.y + (root().height() - 576) / 2 + dy * offY()};
        return rootPt * scale();
    }
    // Tells drawn art from a flat fill by sampling a 7 by 7 grid over the box and counting
    // distinct colours.
    static bool drawnIn(const plat::TexturePtr& shot, V2 a, V2 b) {
        std::set<uint32_t> colours;
        for (int k = 0; k <= 6; ++k)
            for (int j = 0; j <= 6; ++j) {
                // Both ends are sampled: k = 6 lands exactly on b. A box that reaches the screen's
                // edge must therefore end on the last pixel, not one past it.
                const Color32 c = shot->pixel(static_cast<int>(a.x + (b.x - a.x) * k / 6),
                                              static_cast<int>(a.y + (b.y - a.y) * j / 6));
                // Each channel is cut to 16 steps, so 200 and 205 both become 12 and faint noise
                // does not count as a new colour.
                colours.insert((c.r / 16u) << 8 | (c.g / 16u) << 4 | (c.b / 16u));
            }
        // Two colours are not enough: a flat fill crossed by one other flat colour still counts as
        // not drawn.
        return colours.size() > 2;
    }
    void expectNotBlank(const plat::TexturePtr& shot) {
        EXPECT_TRUE(drawnIn(shot, {0, 0}, {static_cast<float>(windowW - 1), static_cast<float>(windowH - 1)}));
    }
    // The night sky and the ground are blue-tinted: a corner of the clear colour is not covered.
    void expectBackgroundAtEveryEdge(const plat::TexturePtr& shot) {
        // Last valid pixel on each axis, as width and height themselves lie outside the picture.
        const int w = windowW - 1, h = windowH - 1;
        // The four corners and the middle of each side.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{0, h}, std::pair{w, h}, std::pair{w / 2, 0},
                            std::pair{w / 2, h}, std::pair{0, h / 2}, std::pair{w, h / 2}}) {
            const Color32 c = shot->pixel(x, y);
            // Strictly more blue than red rules out every grey, and the floor of 20 rules out near
            // black.
            EXPECT_GT(static_cast<int>(c.b), static_cast<int>(c.r)) << "at " << x << "," << y;
            EXPECT_GE(static_cast<int>(c.b), 20) << "at " << x << "," << y;
        }
    }
    // One screen pixel of slack on each axis.
    void expectNear(V2 got, V2 want) {
        EXPECT_NEAR(got.x, want.x, 1.0f);
        EXPECT_NEAR(got.y, want.y, 1.0f);
    }
    // Channel settings with every optional feature on or off together. Some flags are booleans and
    // some are 0 or 1; the notice text is the same either way, so it is not part of the
    // difference.
    static Json channels(bool on) {
        return Json{{"isSupportInstallShortcut", on}, {"isShareEnabled", on},   {"b_advanced_setting", on ? 1 : 0},
                    {"isJumpLeisureEnabled", on},     {"open_cdkey", on ? 1 : 0}, {"open_age_tip", on ? 1 : 0},
                    {"isPayEnabled", on},             {"game_notice", "公告"}};
    }
};

TEST_P(MenuShots, MainMenuInBothLanguagesWithAndWithoutChannelButtons) {
    struct Case {
        const char* name;
        Language lang;
        bool channel;
    };
    for (const Case& c : {Case{"menu_zh_channels", Language::Chinese, true},
                          Case{"menu_zh_plain", Language::Chinese, false},
                          Case{"menu_en_channels", Language::English, true},
                          Case{"menu_en_plain", Language::English, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from the defaults, so a flag laid by the case before cannot leak into
        // this picture.
        db::tessel_db::reset();
        ASSERT_TRUE(db::tessel_db::assign(channels(c.channel)));
        // No shortcut answer: the add-to-desk button keeps its first state for the picture.
        bf().standin->answerWith("/c/getShortcutState", "/c/getShortcutStateResult",
                                 Json{{"code", 1}, {"state", c.channel ? 1 : 0}, {"bHasPrompt", false}}, 1);
        // Set before the menu opens, so that its load already runs in the case's language.
        mgrLanguage::language = c.lang;
        auto menu = open<Panel_zhuejiemian>();
        ASSERT_TRUE(menu);
        frames(20);
        auto shot = shoot(c.name);
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        expectBackgroundAtEveryEdge(shot);
        // The wanted positions are design coordinates with their edges: this group keeps to the
        // right and bottom, the left group keeps to the left and stays centred vertically.
        expectNear(menu->groupBtns->localToGlobal({0, 0}), anchored({640, 388}, 1, 1));
        expectNear(menu->groupLeft->localToGlobal({0, 0}), anchored({12, 12}, -1, 0));
        expectNear(menu->buttonSetting->guiNode()->localToGlobal({0, 0}), anchored({948, 500}, 1, 1));
        plat::ui::Node& gear = *menu->buttonSetting->guiNode();
        // The box is in the node's own units and localToGlobal turns it into screen pixels, so the
        // same numbers serve both window sizes.
        EXPECT_TRUE(drawnIn(shot, gear.localToGlobal({8, 8}), gear.localToGlobal({56, 56})));
        plat::ui::Node& up = *menu->buttonUp->guiNode();
        EXPECT_TRUE(drawnIn(shot, up.localToGlobal({6, 0}), up.localToGlobal({70, 64})));
        plat::ui::Node& bar = *menu->barQiangHuaShi;
        EXPECT_TRUE(drawnIn(shot, bar.localToGlobal({0, 0}), bar.localToGlobal(bar.size())));
        plat::ui::Node& normal = *menu->buttonStartNormal;
        EXPECT_TRUE(drawnIn(shot, normal.localToGlobal({0, 0}), normal.localToGlobal(normal.size())));
        // The share button has to follow the channel flag both ways; its art is sampled only when
        // it is shown.
        EXPECT_EQ(shown(menu->buttonShare), c.channel);
        if (c.channel) {
            plat::ui::Node& share = *menu->buttonShare->guiNode();
            EXPECT_TRUE(drawnIn(shot, share.localToGlobal({6, 0}), share.localToGlobal({70, 64})));
        }
        // The old menu is closed and given two frames, so the next case does not draw over it.
        menu->close(true);
        frames(2);
    }
}

// The three panels open in turn over one menu. The first two are closed before the next opens, so
// no picture shows two of them stacked.
TEST_P(MenuShots, SettingsNoticeAndTitleSettings) {
    ASSERT_TRUE(db::tessel_db::assign(Json{{"isSupportRecordShare", true}, {"b_advanced_setting", 1},
                                          {"s_kefu_text", "客服：help@nightwave.example"},
                                          {"game_notice", "[color=#ffcc00]新版本上线[/color]\n修复了若干问题\n感谢支持"}}));
    auto menu = open<Panel_zhuejiemian>();
    ASSERT_TRUE(menu);
    {
        auto s = open<Panel_shezhi>();
        ASSERT_TRUE(s);
        frames(30);
        auto shot = shoot("settings");
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        // The casts give both buttons one common pointer type, without which the braced list has
        // no type to deduce.
        for (plat::ui::Node* t : {static_cast<plat::ui::Node*>(s->buttonMusic.get()), static_cast<plat::ui::Node*>(s->buttonVideoRecord.get())})
            EXPECT_TRUE(drawnIn(shot, t->localToGlobal({0, 0}), t->localToGlobal(t->size())));
        s->close(true);
        frames(2);
    }
    {
        auto n = open<Panel_gonggao>();
        ASSERT_TRUE(n);
        frames(40);
        auto shot = shoot("notice");
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        plat::ui::Node& text = *n->textCom;
        // A fixed box of 280 by 90 from the text's corner, not the node's whole size.
        EXPECT_TRUE(drawnIn(shot, text.localToGlobal({0, 0}), text.localToGlobal({280, 90})));
        n->close(true);
        frames(2);
    }
    {
        auto p = open<PanelSetting>();
        ASSERT_TRUE(p);
        frames(40);
        auto shot = shoot("title_settings");
        ASSERT_TRUE(shot);
        expectNotBlank(shot);
        plat::ui::Node& music = *p->buttonSwitchMusic->guiNode();
        EXPECT_TRUE(drawnIn(shot, music.localToGlobal({0, 0}), music.localToGlobal(music.size())));
    }
}

// At 1024x576 the window has the design's own proportions; 2400x1080 is wider than those, so the
// sideways anchoring is put to work.
INSTANTIATE_TEST_SUITE_P(MenuShots, MenuShots, ::testing::Values(ScreenSize{1024, 576}, ScreenSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // hence the plain x between the numbers.
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
