// Fonts by name and the text layout of text fields, with UBB colour markup.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {
class Font;
}

namespace plat::ui {

struct DrawContext;

class IFont {
  public:
    virtual ~IFont() = default;
    virtual float advance(char32_t c, float size) const = 0;
    virtual float lineHeight(float size) const = 0;
    // Adds the glyph's image with its cell's top-left at `cell` (local pixels), its geometry
    // scaled by `scale`. False when the font has no image for it; the caller draws a box.
    virtual bool drawGlyph(DrawContext& dc, char32_t c, Vec2 cell, float size, float scale,
                           Color color) const {
        (void)dc, (void)c, (void)cell, (void)size, (void)scale, (void)color;
        return false;
    }
};

// Headless metrics: advance 0.5 * size (1.0 * size for CJK), line height 1.25 * size.
class FixedMetricsFont : public IFont {
  public:
    float advance(char32_t c, float size) const override;
    float lineHeight(float size) const override { return 1.25f * size; }
    static bool isWide(char32_t c);
};

class FontManager {
  public:
    static void registerFont(const std::string& name, std::shared_ptr<IFont> font);
    // An engine font (a TTF loaded by the game, or the headless fixed metrics).
    static void registerFont(const std::string& name, std::shared_ptr<plat::Font> font);
    static void unregisterFont(const std::string& name);
    static IFont* getFont(const std::string& name); // the fallback when unknown
    static void setDefaultFont(const std::string& name);
    static const std::string& defaultFont();
    static void setFallbackFont(std::shared_ptr<IFont> font);
};

struct TextStyle {
    std::string font;
    float size = 12;
    Color color = Color::black();
    bool bold = false, italic = false, underline = false;
};

// One styled run of UTF-32 text.
struct TextRun {
    std::u32string text;
    TextStyle style;
    bool ownColor = false; // the colour comes from markup, not from the base style
};

std::u32string utf8To32(const std::string& s);
// The same into `out`, reusing its storage.
void utf8To32(const std::string& s, std::u32string& out);
std::string utf32To8(const std::u32string& s);

// [color=#rrggbb], [b], [i], [u], [size=n] with closing tags; other tags stay as text.
std::vector<TextRun> parseUbb(const std::string& text, const TextStyle& base);
std::string stripUbb(const std::string& text);

enum class AlignH { Left, Center, Right };
enum class AlignV { Top, Middle, Bottom };

struct LaidGlyph {
    char32_t c;
    Vec2 pos; // top-left of the glyph cell
    float advance;
    float size;
    Color color;
    bool underline;
    std::string font; // the run's font name
    bool ownColor = false; // from markup: a new base colour leaves it
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    float width = 0, height = 0; // the text's extent
    int lines = 0;
    std::vector<float> lineTops, lineWidths; // per line, in order
};

// wrapWidth <= 0: no wrapping.
TextLayout layoutText(const std::vector<TextRun>& runs, float wrapWidth, float leading, float letterSpacing);
// The same into `out`, reusing its storage.
void layoutText(const std::vector<TextRun>& runs, float wrapWidth, float leading, float letterSpacing,
                TextLayout& out);

} // namespace plat::ui
