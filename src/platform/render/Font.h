// Fonts by name: TrueType through SDL2_ttf with a glyph atlas, or fixed metrics for headless tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/DrawList.h"

namespace plat {

// Decodes one UTF-8 code point at `i` and advances it; bad bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view s, size_t& i);
std::vector<uint32_t> decodeUtf8(std::string_view s);
// CJK ideographs, kana, hangul and full-width forms.
bool isWideCodepoint(uint32_t cp);

enum class TextAlign : uint8_t { Left, Center, Right };

struct TextStyle {
    float size = 24.0f;  // pixels
    Color color = Color::white();
    TextAlign align = TextAlign::Left;
    float lineSpacing = 0;  // extra pixels between lines
};

class Font {
public:
    virtual ~Font() = default;
    const std::string& name() const { return name_; }

    // Horizontal advance of one code point at `size` pixels.
    virtual float advance(uint32_t cp, float size) = 0;
    virtual float lineHeight(float size) = 0;
    // Distance from a line's top to its baseline.
    virtual float ascent(float size) { return size; }

    // Width of the widest line and the height of all lines ('\n' breaks lines).
    Vec2 measure(std::string_view utf8, const TextStyle& st);
    float lineWidth(std::u32string_view line, float size);

    // Adds the text with its top-left at `topLeft` (target pixels) to the list as one item.
    // Returns the measured size. FixedMetricsFont adds an item without geometry.
    virtual Vec2 draw(DrawList& list, std::string_view utf8, Vec2 topLeft, const TextStyle& st, int32_t layer = 0,
                      int32_t order = 0, float z = 0);

protected:
    explicit Font(std::string name) : name_(std::move(name)) {}
    std::string name_;
};
using FontPtr = std::shared_ptr<Font>;

// Headless metrics: advance 0.5*size (1.0*size for wide glyphs), line height 1.25*size.
class FixedMetricsFont : public Font {
public:
    explicit FixedMetricsFont(std::string name = "fixed") : Font(std::move(name)) {}
    float advance(uint32_t cp, float size) override { return (isWideCodepoint(cp) ? 1.0f : 0.5f) * size; }
    float lineHeight(float size) override { return 1.25f * size; }
    float ascent(float size) override { return size; }
};

// A TrueType font. Glyphs are rendered white once per (code point, pixel size) into an atlas
// texture and tinted when drawn; a glyph the face lacks comes from the fallback font.
class TtfFont : public Font {
public:
    static std::shared_ptr<TtfFont> open(std::string name, const std::string& path, int32_t faceIndex = 0);
    static std::shared_ptr<TtfFont> openMemory(std::string name, std::vector<uint8_t> bytes, int32_t faceIndex = 0);
    ~TtfFont() override;

    void setFallback(std::shared_ptr<TtfFont> f) { fallback_ = std::move(f); }
    bool hasGlyph(uint32_t cp);

    float advance(uint32_t cp, float size) override;
    float lineHeight(float size) override;
    float ascent(float size) override;
    Vec2 draw(DrawList& list, std::string_view utf8, Vec2 topLeft, const TextStyle& st, int32_t layer = 0,
              int32_t order = 0, float z = 0) override;

    const TexturePtr& atlasTexture() const { return atlas_; }

    struct Impl;

private:
    explicit TtfFont(std::string name);
    struct Glyph {
        Rect uv;       // in the atlas, normalised
        float w = 0, h = 0;
        float minX = 0, maxY = 0;  // bearing
        float advance = 0;
        bool present = false;
    };
    const Glyph& glyph(uint32_t cp, int32_t px);
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<TtfFont> fallback_;
    std::map<std::pair<uint32_t, int32_t>, Glyph> glyphs_;
    TexturePtr atlas_;
    int32_t penX_ = 0, penY_ = 0, rowH_ = 0;
};

// Fonts registered by name. The first registered font is the default; unknown names give it.
class FontRegistry {
public:
    void add(const std::string& name, FontPtr f);
    // Opens and registers a TTF file; false (with a warning) when it cannot be read.
    bool addFile(const std::string& name, const std::string& path, int32_t faceIndex = 0);
    FontPtr get(std::string_view name) const;
    FontPtr defaultFont() const { return default_; }
    bool has(std::string_view name) const;
    // DejaVu Sans as "default" with WenQuanYi Micro Hei as its fallback (and as "cjk").
    void addSystemFonts();
    void clear();

private:
    std::map<std::string, FontPtr, std::less<>> fonts_;
    FontPtr default_;
};

} // namespace plat
