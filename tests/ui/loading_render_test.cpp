// The first loading screen drawn headless: the bar's fill at a known progress, and screenshots at
// the design size and on a wide screen with the centred and edge-anchored nodes in place.
#include <filesystem>

#include "ScreensTestUtil.h"
#include "core/ObjExtentions.h"
#include "platform/render/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Text.h"
#include "ui/PanelLoading.h"
#include "ui/PanelSplash.h"
#include "ui/RegisterFui.h"

using namespace screentest;
using V2 = plat::Vec2;

namespace {

// Opens the first loading panel on a root of a chosen size, moves its bar by progress events,
// draws the tree into a bitmap and checks pixels and positions. A test calls open, then
// progressTo, then shot; drawn earlier, the bar would not have caught up with its goal. A node's
// local point is mapped to a screen pixel before it is read, which keeps the checks valid at both
// scales. The checks use the bitmap in memory, and no test reads the saved PNG back.
class LoadingRenderTest : public ScreenTest {
  protected:
    // Can be called again for another size: the root is restarted, then package, font and panel
    // are set up in that order.
    void open(float w, float h) {
        stop();
        start(w, h);
        ASSERT_NE(addPackage("load"), nullptr);
        ASSERT_TRUE(RegisterFui::registerFont(
            "arial_btg",
            plat::TtfFont::open("arial_btg", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
        panel = Director::openPanel<PanelLoadingFirst>(std::any(1));
        ASSERT_TRUE(panel->isLoaded());
    }
    void progressTo(float p) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_PROGRESS, p);
        // The bar gains one percent a frame, so 0.5 needs 50 frames; five more are to spare.
        frames(static_cast<int>(p * 100) + 5);
    }
    std::shared_ptr<plat::ui::Bitmap> shot(const std::string& name) {
        auto bmp = plat::ui::renderRoot(*root);
        std::filesystem::create_directories(NW_SCREENSHOT_DIR);
        plat::ui::savePng(*bmp, std::string(NW_SCREENSHOT_DIR) + "/" + name);
        return bmp;
    }
    // Green has to lead red and blue by 0.2, so white or grey does not pass however bright it is.
    static bool greenish(plat::Color c) { return c.g > 0.5f && c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
    // Screen pixel of a node's local point.
    static V2 at(plat::ui::Node& n, V2 local) { return n.localToGlobal(local); }
    void TearDown() override {
        plat::ui::FontManager::unregisterFont("arial_btg");
        ScreenTest::TearDown();
    }
    std::shared_ptr<PanelLoadingFirst> panel;
};

TEST_F(LoadingRenderTest, BarFillEndsAtTheProgress) {
    open(1024, 576);
    progressTo(0.5f);
    ASSERT_FLOAT_EQ(panel->curPercent, 0.5f);
    EXPECT_EQ(panel->labelProgress->text(), "50%");
    auto bmp = shot("loading_probe.png");
    auto bar = panel->progressBardLoading->getChild("bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->width(), 300);
    float y = bar->height() / 2;
    // At 50 % the fill is 300 wide, so points up to 280 lie inside it and points from 320 outside.
    // The gap of 20 on both sides keeps clear of the edge.
    for (auto [x, filled] : std::vector<std::pair<float, bool>>{
             {20, true}, {150, true}, {280, true}, {320, false}, {450, false}, {580, false}}) {
        V2 g = at(*bar, {x, y});
        EXPECT_EQ(greenish(bmp->pixel(static_cast<int>(g.x), static_cast<int>(g.y))), filled) << "x " << x;
    }
}

TEST_F(LoadingRenderTest, ScreenshotsPlaceTheNodesByTheRules) {
    struct Size {
        float w, h, scale, offsetX;
    };
    // The height sets the scale: 1080 / 576 = 1.875. The root is then 2400 / 1.875 = 1280 wide,
    // 256 more than the design, and half of that is the offset of 128.
    for (Size s : {Size{1024, 576, 1, 0}, Size{2400, 1080, 1.875f, 128}}) {
        SCOPED_TRACE(s.w);
        open(s.w, s.h);
        EXPECT_FLOAT_EQ(root->width(), 1024 + 2 * s.offsetX);
        EXPECT_FLOAT_EQ(ObjExtentions::uiOffsetX(), s.offsetX);
        progressTo(0.4f);
        auto bmp =
            shot("loading_first_" + std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)) + ".png");
        EXPECT_EQ(bmp->width, int(s.w));
        // The layout is centred: the bar keeps its design place plus half the excess width.
        V2 bar = panel->progressBardLoading->globalPosition();
        // On the wide screen (202 + 128) * 1.875 = 618.75.
        EXPECT_NEAR(bar.x, (202 + s.offsetX) * s.scale, 0.5f);
        EXPECT_NEAR(bar.y, 440 * s.scale, 0.5f);
        // The background covers the whole screen, edges included.
        for (V2 p : {V2{1, 1}, V2{s.w - 2, 1}, V2{1, s.h - 2}, V2{s.w - 2, s.h - 2}})
            EXPECT_GT(bmp->pixel(int(p.x), int(p.y)).a, 0.99f) << p.x << "," << p.y;
        // 40 % fills 240 of the bar's width, so local x 100 lies well inside.
        V2 fill = at(*panel->progressBardLoading->getChild("bar"), {100, 12});
        EXPECT_TRUE(greenish(bmp->pixel(int(fill.x), int(fill.y))));

        // The title screen's corner buttons follow the left-top edge.
        auto splash = Director::openPanel<PanelSplash>(std::any());
        ASSERT_TRUE(splash->isLoaded());
        shot("splash_" + std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)) + ".png");
        // Nodes held to the left edge take no offset: 20 * 1.875 = 37.5. The centred start button
        // does, at (402 + 128) * 1.875 = 993.75.
        EXPECT_NEAR(splash->buttonSetting->globalPosition().x, 20 * s.scale, 0.5f);
        EXPECT_NEAR(splash->groupChannelBtn->globalPosition().x, 20 * s.scale, 0.5f);
        EXPECT_NEAR(splash->buttonStartGame->globalPosition().x, (402 + s.offsetX) * s.scale, 0.5f);
        splash->close(true);
    }
}

} // namespace
