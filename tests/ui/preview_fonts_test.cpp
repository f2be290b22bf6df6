// The layout preview with the game's fonts registered the way the boot registers them: English
// and Chinese texts show glyphs, not the headless boxes.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "EngineFixture.h"
#include "platform/assets/AssetService.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Preview.h"
#include "platform/ui/Text.h"
#include "platform/ui/Texture.h"
#include "ui/RegisterFui.h"

namespace {

// Two white texts on the preview's black background. "T" and "十" both have ink in the middle of
// their outline and none in its lower corners: neither a headless box (a filled rectangle) nor a
// missing glyph's empty box looks like that.
const char* kPackage = R"({"format": "uipkg/1", "name": "fonts", "components": {"Main": {"size": [1024, 576],
  "children": [
    {"type": "text", "name": "en", "xy": [100, 100], "size": [200, 120],
     "text": {"text": "T", "size": 72, "color": "#ffffff", "autoSize": "none"}},
    {"type": "text", "name": "zh", "xy": [500, 100], "size": [200, 120],
     "text": {"text": "十", "size": 72, "color": "#ffffff", "autoSize": "none"}}
  ]}}})";

struct Ink {
    int left, top, right, bottom;
};

// The bounding box of the lit pixels inside a rectangle of the shot.
std::optional<Ink> inkIn(const plat::ui::Bitmap& b, int x0, int y0, int w, int h) {
    std::optional<Ink> ink;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (b.pixel(x, y).r < 0.5f) continue;
            if (!ink) ink = Ink{x, y, x, y};
            ink->left = std::min(ink->left, x);
            ink->top = std::min(ink->top, y);
            ink->right = std::max(ink->right, x);
            ink->bottom = std::max(ink->bottom, y);
        }
    return ink;
}

TEST(PreviewFonts, EnglishAndChineseTextsShowGlyphs) {
    nwtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "fonts");
    std::ofstream(dir.path() / "fonts" / "fonts_fui.bytes") << kPackage;
    const auto shotPath = dir.path() / "shot.png";

    bool registered = false;
    ASSERT_EQ(plat::ui::runPreview("fonts/Main", shotPath.string(), {dir.str()}, 1024, 576,
                                   [&] {
                                       registered = RegisterFui::registerUiFontFromBundles(
                                           plat::AssetService::defaultBundleDir());
                                   }),
              0);
    ASSERT_TRUE(registered) << "the packed bundles hold no " << RegisterFui::UI_FONT_KEY;
    auto shot = plat::ui::UiTexture::fromPngFile(shotPath.string());
    ASSERT_TRUE(shot);
    const plat::ui::Bitmap& b = *shot->bitmap();

    struct Case {
        const char* what;
        int x, y;
    };
    for (const Case& c : {Case{"English", 100, 100}, Case{"Chinese", 500, 100}}) {
        auto ink = inkIn(b, c.x, c.y, 200, 120);
        ASSERT_TRUE(ink) << c.what << ": nothing drawn";
        EXPECT_GT(ink->right - ink->left, 10) << c.what;
        EXPECT_GT(ink->bottom - ink->top, 10) << c.what;
        const int midX = (ink->left + ink->right) / 2, midY = (ink->top + ink->bottom) / 2;
        EXPECT_GE(b.pixel(midX, midY).r, 0.5f) << c.what << ": an empty box, not the glyph";
        EXPECT_LT(b.pixel(ink->left, ink->bottom).r, 0.5f) << c.what << ": a filled box, not the glyph";
        EXPECT_LT(b.pixel(ink->right, ink->bottom).r, 0.5f) << c.what << ": a filled box, not the glyph";
    }
    plat::ui::FontManager::unregisterFont(RegisterFui::UI_FONT);
}

} // namespace
