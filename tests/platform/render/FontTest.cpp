/*
 * Tests text from UTF-8 decoding through measuring to drawn pixels. The fixed-metrics font gives
 * sizes that can be worked out by hand, while the TrueType test loads real font files, links one
 * as the fallback of the other and renders through the headless backend.
 */
#include <gtest/gtest.h>

#include "platform/render/Font.h"
#include "platform/render/VideoBackend.h"

namespace plat {
namespace {

// Both files have to be installed at these paths, or the TrueType test stops at its first
// assertion.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

TEST(Utf8, DecodesMultiByteAndReplacesBadBytes) {
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), (std::vector<uint32_t>{'a', 0xE9, 0x4E2D, 0x1F600}));
    // 0xFF cannot start a sequence. The cut-off three-byte sequence at the end gives one U+FFFD
    // for each of its two bytes.
    EXPECT_EQ(decodeUtf8("\xFFx\xE4\xB8"), (std::vector<uint32_t>{0xFFFD, 'x', 0xFFFD, 0xFFFD}));
    EXPECT_TRUE(isWideCodepoint(0x4E2D));
    EXPECT_FALSE(isWideCodepoint('A'));
}

TEST(FixedMetricsFont, MeasuresHalfWidthLatinAndFullWidthCjk) {
    FixedMetricsFont f;
    TextStyle st;
    st.size = 20;
    EXPECT_EQ(f.measure("abcd", st), (Vec2{40, 25}));
    EXPECT_EQ(f.measure("中文a", st), (Vec2{50, 25}));
    EXPECT_EQ(f.measure("ab\nabcd", st), (Vec2{40, 50}));
    DrawList l;
    EXPECT_EQ(f.draw(l, "hi", {0, 0}, st), (Vec2{20, 25}));
    ASSERT_EQ(l.itemCount(), 1u);
    EXPECT_EQ(l.passes()[0].items[0].text, "hi");
}

TEST(TtfFont, DrawsLatinAndChineseThroughTheFallback) {
    auto latin = TtfFont::open("default", kDejaVu);
    auto cjk = TtfFont::open("cjk", kWqy);
    ASSERT_TRUE(latin && cjk);
    EXPECT_FALSE(latin->hasGlyph(0x4E2D));
    EXPECT_TRUE(cjk->hasGlyph(0x4E2D));
    // From here on, measure, advance and draw on the Latin font also cover characters that it has
    // no glyph for.
    latin->setFallback(cjk);
    TextStyle st;
    st.size = 32;
    Vec2 sz = latin->measure("Go 中文", st);
    EXPECT_GT(sz.x, 2 * 28.0f);  // two ideographs at nearly a full em each
    EXPECT_GT(latin->advance(0x4E2D, 32), 28.0f);

    HeadlessVideoBackend video(256, 64);
    DrawList l;
    // The black clear lets litIn count glyph pixels alone.
    l.beginPass(PassKind::Ui, "ui", Color::black());
    latin->draw(l, "Go 中文", {4, 4}, st);
    EXPECT_EQ(l.passes()[0].items[0].text, "Go 中文");
    EXPECT_EQ(l.itemCount(), 2u);  // one mesh per glyph atlas
    video.device().execute(l);
    TexturePtr shot = video.readScreen();
    // Counts bright pixels over the full height in columns x0 up to but not including x1.
    auto litIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = x0; x < x1; ++x) n += shot->pixel(x, y).r > 128;
        return n;
    };
    float goW = latin->measure("Go ", st).x;
    EXPECT_GT(litIn(4, 4 + static_cast<int>(goW)), 20);
    EXPECT_GT(litIn(4 + static_cast<int>(goW), 4 + static_cast<int>(sz.x)), 40);
    // The text starts at x = 4, so it ends near sz.x + 4; the other 4 pixels are margin.
    EXPECT_EQ(litIn(static_cast<int>(sz.x) + 8, 256), 0);
}

TEST(FontRegistry, FirstFontIsTheDefaultForUnknownNames) {
    FontRegistry r;
    EXPECT_FALSE(r.addFile("x", "/nonexistent.ttf"));
    auto a = std::make_shared<FixedMetricsFont>("a");
    r.add("a", a);
    r.add("b", std::make_shared<FixedMetricsFont>("b"));
    // Also shows that the failed addFile left nothing behind, or "a" would not be the first font.
    EXPECT_EQ(r.get("zzz"), a);
    EXPECT_EQ(r.get("b")->name(), "b");
    EXPECT_TRUE(r.has("b"));
}

} // namespace
} // namespace plat
