/*
 * Checks that text set on a field comes out as drawn glyphs. Each test registers a font under one
 * shared name, builds a red field and looks at a different stage: the quads handed to the engine,
 * the pixels of a rendered bitmap, or the raw draw commands. The font is registered before the
 * field is made, and tear-down removes the name so that the next test starts without it.
 */
#include <set>

#include "UiTestUtil.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Texture.h"
#include "platform/ui/UiSystem.h"

namespace uitest {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UiGlyphs : public UiTest {
  protected:
    void TearDown() override {
        FontManager::unregisterFont("dejavu");
        UiTest::TearDown();
    }
    std::shared_ptr<TextField> field(const std::string& font, const std::string& text, bool rich = false) {
        // Both branches convert to a TextField pointer, so RichText has to stay derived from it.
        auto t = rich ? std::make_shared<RichText>() : std::make_shared<TextField>();
        t->setFont(font);
        t->setFontSize(20);
        t->setColor(Color{1, 0, 0, 1});
        t->setText(text);
        t->setXY(100, 50);
        root->addChild(t);
        return t;
    }
};

TEST_F(UiGlyphs, TtfTextDrawsTintedQuadsFromTheGlyphAtlas) {
    auto ttf = plat::TtfFont::open("dejavu", kDejaVu);
    ASSERT_TRUE(ttf);
    FontManager::registerFont("dejavu", std::static_pointer_cast<plat::Font>(ttf));
    struct Case {
        const char* text;
        bool rich;
        int glyphs;
    };
    // A space makes no quad, so "Hi yo" gives 4; markup is not drawn, so the second text gives 2,
    // for a and b.
    for (const Case& k : {Case{"Hi yo", false, 4}, Case{"a[color=#00ff00]b[/color]", true, 2}}) {
        SCOPED_TRACE(k.text);
        auto t = field("dejavu", k.text, k.rich);
        DrawList dl;
        root->buildDrawList(dl);
        plat::DrawList out;
        submitToEngine(dl, out);
        ASSERT_FALSE(out.passes().empty());
        const plat::DrawPass& ui = out.passes().back();
        EXPECT_EQ(ui.kind, plat::PassKind::Ui);
        int quads = 0;
        for (const plat::DrawItem& it : ui.items) {
            ASSERT_TRUE(it.texture);
            EXPECT_EQ(it.texture, ttf->atlasTexture());
            // Two triangles, so six indices, per glyph quad.
            quads += static_cast<int>(it.indexCount) / 6;
            std::set<float> us;
            for (const plat::Vertex& v : out.vertices(it)) {
                // Inside the field's cells, on the atlas, tinted by the text colour.
                EXPECT_GE(v.x, 100);
                EXPECT_LE(v.x, 100 + t->width() + 1);
                EXPECT_GE(v.y, 50);
                EXPECT_LE(v.y, 50 + t->height() + 1);
                EXPECT_GE(v.u, 0);
                EXPECT_LE(v.u, 1);
                us.insert(v.u);
            }
            // A quad that sampled a single atlas point would have one u value, so more than one
            // shows that an area of the atlas is mapped.
            EXPECT_GT(us.size(), 1u);
        }
        EXPECT_EQ(quads, k.glyphs);
        if (k.rich) {
            // The markup colour reaches the glyph's vertices.
            const plat::Vertex& last = out.vertices(ui.items.back()).back();
            EXPECT_EQ(last.color, toColor32(Color{0, 1, 0, 1}));
        }
        t->removeFromParent();
    }
}

TEST_F(UiGlyphs, PainterShowsGlyphsAddedToTheAtlasAfterItsFirstUse) {
    auto ttf = plat::TtfFont::open("dejavu", kDejaVu);
    ASSERT_TRUE(ttf);
    FontManager::registerFont("dejavu", std::static_pointer_cast<plat::Font>(ttf));
    // Counts pixels in the field's rectangle, which starts at (100, 50) as set in field(); the
    // text is red on black, so red above 0.5 means glyph ink.
    auto redPixels = [&](TextField& t) {
        auto bmp = renderRoot(*root, Color::black());
        int n = 0;
        for (int y = 50; y < 50 + static_cast<int>(t.height()); ++y)
            for (int x = 100; x < 100 + static_cast<int>(t.width()); ++x)
                if (bmp->pixel(x, y).r > 0.5f) ++n;
        return n;
    };
    auto first = field("dejavu", "l");
    EXPECT_GT(redPixels(*first), 10);
    first->removeFromParent();
    auto later = field("dejavu", "WM"); // new glyphs in the same atlas
    EXPECT_GT(redPixels(*later), 40);
}

TEST_F(UiGlyphs, FixedMetricsTextStillDrawsUntexturedBoxes) {
    FontManager::registerFont("dejavu", std::make_shared<plat::FixedMetricsFont>());
    field("dejavu", "ab c");
    DrawList dl;
    root->buildDrawList(dl);
    // The three visible characters share one command of 18 indices; the space adds none.
    ASSERT_EQ(dl.cmds.size(), 1u);
    EXPECT_EQ(dl.cmds[0].texture, nullptr);
    EXPECT_EQ(dl.cmds[0].indexCount, 3 * 6);
}

} // namespace
} // namespace uitest
