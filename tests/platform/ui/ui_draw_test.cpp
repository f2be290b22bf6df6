/*
 * Checks drawing from text markup down to finished pixels. The text tests read style runs and
 * measurements, the draw list tests inspect vertices and clip rectangles, and the others rasterize
 * in memory and probe single pixels. The preview test goes through a PNG on disk that it reads
 * back. With the fixture's scale of 1, node positions double as pixel positions unless a test
 * resizes the screen.
 */
#include <filesystem>

#include "UiTestUtil.h"
#include "platform/render/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Preview.h"

namespace uitest {
namespace {

class UiDraw : public UiTest {};

TEST_F(UiDraw, UbbMarkupAndLiteralTags) {
    TextStyle base;
    base.size = 10;
    // A known tag ends the current run, and adjacent closing tags leave no empty run between them.
    // [x] is unknown, so it stays as text and shares a run with d. Closing a tag brings back the
    // outer style: c is bold and still red, d is back to the base colour.
    auto runs = parseUbb("a[color=#ff0000]b[b]c[/b][/color][x]d[size=20]e[/size][i]f[/i][u]g[/u]", base);
    std::string joined;
    for (auto& r : runs)
        joined += utf32To8(r.text) + "|";
    EXPECT_EQ(joined, "a|b|c|[x]d|e|f|g|");
    EXPECT_EQ(runs[1].style.color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(runs[2].style.bold);
    EXPECT_EQ(runs[2].style.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[3].style.color, base.color);
    EXPECT_EQ(runs[4].style.size, 20);
    EXPECT_TRUE(runs[5].style.italic);
    EXPECT_TRUE(runs[6].style.underline);
    EXPECT_EQ(stripUbb("[color=#00ff00]ok[/color] [bad=1]"), "ok [bad=1]");
}

TEST_F(UiDraw, AutoSizedTextMeasuresAtOnceWithFixedMetrics) {
    auto t = std::make_shared<TextField>();
    t->setFontSize(20);
    t->setText("abc");
    EXPECT_FLOAT_EQ(t->textWidth(), 30);
    EXPECT_FLOAT_EQ(t->textHeight(), 25);
    EXPECT_FLOAT_EQ(t->width(), 30);
    // The literal is split because a is a hex digit: joined, \xBDa would be read as a single
    // escape. The width is 20 + 20 + 10 = 50.
    t->setText("\xE4\xBD\xA0\xE5\xA5\xBD"
               "a"); // two CJK glyphs and a latin one
    EXPECT_FLOAT_EQ(t->textWidth(), 50);
    t->setText("ab\ncd");
    EXPECT_FLOAT_EQ(t->textHeight(), 25 + 3 + 25);
    // Fixed width wraps at spaces.
    t->setAutoSize(AutoSize::Height);
    t->setSize(60, 10);
    t->setText("aaa bbb ccc");
    // "aaa bbb" would need 7 x 10 = 70, more than 60, so each word gets its own line. The height
    // of 10 set above gives way to the measured 81.
    EXPECT_EQ(t->layout().lines, 3);
    EXPECT_FLOAT_EQ(t->height(), 3 * 25 + 2 * 3);
    // The default font name of the game; an engine font registered under it measures the text.
    EXPECT_EQ(FontManager::defaultFont(), "arial_btg");
    // The fixture does not reset the font registry, so the test must unregister this font itself
    // at the end.
    FontManager::registerFont("arial_btg", std::make_shared<plat::FixedMetricsFont>());
    t->setAutoSize(AutoSize::Both);
    t->setText("abcd");
    EXPECT_FLOAT_EQ(t->textWidth(), 40);
    FontManager::unregisterFont("arial_btg");
}

TEST_F(UiDraw, DrawListKeepsChildOrderAndClips) {
    auto a = std::make_shared<Graph>();
    a->drawRect(10, 10, 0, Color::black(), Color{1, 0, 0, 1});
    auto b = std::make_shared<Graph>();
    b->drawRect(10, 10, 0, Color::black(), Color{0, 1, 0, 1});
    b->setSortingOrder(-5); // stored only: never reorders
    auto clip = box("clip", 100, 0, 50, 50, false);
    clip->setOverflow(Overflow::Hidden);
    auto c = std::make_shared<Graph>();
    c->drawRect(200, 200, 0, Color::black(), Color{0, 0, 1, 1});
    clip->addChild(c);
    root->addChild(a);
    root->addChild(b);
    root->addChild(clip);
    DrawList dl;
    root->buildDrawList(dl);
    ASSERT_GE(dl.cmds.size(), 2u);
    EXPECT_EQ(dl.vertices[0].color, (Color{1, 0, 0, 1}));
    // A borderless rectangle adds four vertices, so index 4 is the first corner of the second one.
    EXPECT_EQ(dl.vertices[4].color, (Color{0, 1, 0, 1}));
    EXPECT_TRUE(dl.cmds.back().clipped);
    EXPECT_EQ(dl.cmds.back().clip, (Rect{100, 0, 50, 50}));
    auto bmp = renderRoot(*root);
    // The blue rectangle covers both probes, but the clip box ends at y = 50, so y = 80 shows the
    // black background.
    EXPECT_EQ(bmp->pixel(120, 20), (Color{0, 0, 1, 1}));
    EXPECT_EQ(bmp->pixel(120, 80), (Color{0, 0, 0, 1})); // clipped away
}

TEST_F(UiDraw, ContentScaleAndAlphaReachTheVertices) {
    root->setScreenSize(2048, 1152);
    root->setDesignSize(1024, 576, Match::WidthOrHeight);
    auto g = std::make_shared<Graph>();
    g->drawRect(10, 10, 0, Color::black(), Color::white());
    g->setXY(100, 50);
    auto holder = box("h", 0, 0, 10, 10, false);
    holder->setAlpha(0.5f);
    holder->addChild(g);
    root->addChild(holder);
    DrawList dl;
    root->buildDrawList(dl);
    ASSERT_EQ(dl.vertices.size(), 4u);
    // 2048 / 1024 gives scale 2: the corner (100, 50) lands at (200, 100), and the opposite one,
    // (110, 60), at (220, 120).
    EXPECT_EQ(dl.vertices[0].pos, (Vec2{200, 100}));
    EXPECT_EQ(dl.vertices[2].pos, (Vec2{220, 120}));
    EXPECT_FLOAT_EQ(dl.vertices[0].color.a, 0.5f);
}

TEST_F(UiDraw, ImageFillAmountsCutTheQuad) {
    auto img = std::make_shared<Image>();
    img->setTexture(UiTexture::solid(100, 20, Color{1, 1, 0, 1}));
    img->setFillMethod(FillMethod::Horizontal);
    img->setFillAmount(0.25f);
    root->addChild(img);
    auto bmp = renderRoot(*root);
    // A quarter of 100 leaves 25 pixels, so x = 10 is filled and x = 40 is not.
    EXPECT_EQ(bmp->pixel(10, 10), (Color{1, 1, 0, 1}));
    EXPECT_EQ(bmp->pixel(40, 10), (Color{0, 0, 0, 1}));
    img->setFillMethod(FillMethod::Radial360);
    img->setSize(100, 100);
    img->setFillAmount(0.25f); // the quarter from twelve to three o'clock
    bmp = renderRoot(*root);
    // The centre is (50, 50): this probe lies in the upper right quarter, the next one in the
    // lower left.
    EXPECT_EQ(bmp->pixel(75, 25), (Color{1, 1, 0, 1}));
    EXPECT_EQ(bmp->pixel(25, 75), (Color{0, 0, 0, 1}));
}

TEST_F(UiDraw, LineMeshAndPaintingModeRenderASubtreeToATexture) {
    auto pad = box("pad", 300, 300, 40, 20, false);
    auto g = std::make_shared<Graph>();
    g->setSize(40, 20);
    LineMesh& lm = g->lineMesh();
    lm.lineWidth = 4;
    lm.roundEnds = true;
    lm.color = Color{1, 0, 0, 1};
    lm.points = {{5, 10}, {35, 10}};
    // The fields are written directly, without a setter, so the change has to be announced by
    // hand.
    lm.markDirty();
    pad->addChild(g);
    root->addChild(pad);
    // Scale 2 turns 40 x 20 into 80 x 40, and the pad's own (300, 300) does not shift the picture.
    // Pixel (40, 20) is local (20, 10), on the line; (40, 2) is local y = 1, off it and
    // transparent. Painting also clears the dirty flag.
    auto tex = paintToTexture(*pad, 2);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 80);
    EXPECT_EQ(tex->height(), 40);
    EXPECT_EQ(tex->bitmap()->pixel(40, 20), (Color{1, 0, 0, 1}));
    EXPECT_EQ(tex->bitmap()->pixel(40, 2).a, 0);
    EXPECT_FALSE(lm.dirty);
}

TEST_F(UiDraw, PreviewScreenshotShowsImageTextAndButtonWhereTheLayoutPlacesThem) {
    // The process id keeps test runs in parallel from overwriting each other's picture.
    auto out = std::filesystem::temp_directory_path() / ("ui_preview_" + std::to_string(::getpid()) + ".png");
    ASSERT_EQ(runPreview("sample/Main", out.string(), {dataDir()}), 0);
    auto shot = UiTexture::fromPngFile(out.string());
    // Removed before the assertion, so a picture that fails to load is not left behind.
    std::filesystem::remove(out);
    ASSERT_TRUE(shot);
    const Bitmap& b = *shot->bitmap();
    ASSERT_EQ(b.width, 1024);
    ASSERT_EQ(b.height, 576);
    Color back = Color::fromHex(0x202040FF), red{1, 0, 0, 1}, green = Color::fromHex(0x00C000FF);
    // The tolerance of 0.02 absorbs 8-bit rounding, where one step is about 0.004; alpha is not
    // compared.
    auto near = [](Color a, Color c) {
        return std::fabs(a.r - c.r) < 0.02f && std::fabs(a.g - c.g) < 0.02f && std::fabs(a.b - c.b) < 0.02f;
    };
    EXPECT_TRUE(near(b.pixel(50, 50), back));
    // The image Gem1 at (100, 100), 64 x 64, scaled up from its red atlas region.
    EXPECT_TRUE(near(b.pixel(102, 102), red));
    // The image ends at 100 + 64 = 164, so 161 is just inside and 166 just outside.
    EXPECT_TRUE(near(b.pixel(161, 161), red));
    EXPECT_TRUE(near(b.pixel(166, 132), back));
    // The caption "HELLO" at (300, 120), size 40: yellow glyphs in the first cell.
    EXPECT_TRUE(near(b.pixel(310, 150), Color{1, 1, 0, 1}));
    // The button at (600, 400), 200 x 80, green with its white title "OK" centred.
    EXPECT_TRUE(near(b.pixel(605, 405), green));
    EXPECT_TRUE(near(b.pixel(795, 475), green));
    EXPECT_TRUE(near(b.pixel(690, 440), Color::white()));
    EXPECT_TRUE(near(b.pixel(590, 440), back));
    // The loader at (900, 20) shows Gem2 (blue).
    EXPECT_TRUE(near(b.pixel(930, 50), Color{0, 0, 1, 1}));
}

TEST_F(UiDraw, PreviewReportsMissingPackagesAndComponents) {
    EXPECT_NE(runPreview("nopkg/Main", "", {dataDir()}), 0);
    EXPECT_TRUE(loggedError("no package 'nopkg'"));
    EXPECT_NE(runPreview("sample/Nope", "", {dataDir()}), 0);
    EXPECT_TRUE(loggedError("no item 'Nope'"));
    // Without a slash the name cannot be split into package and component; only the failing result
    // is checked here.
    EXPECT_NE(runPreview("justaname", "", {dataDir()}), 0);
}

} // namespace
} // namespace uitest
