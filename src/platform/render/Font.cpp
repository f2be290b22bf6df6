/*
 * Measures UTF-8 text and turns it into textured quads in a DrawList. Text is decoded into
 * codepoints and split into lines; TtfFont then rasterises each glyph with SDL_ttf on first use,
 * packs it into an atlas texture and caches where it lies. Faces are opened at whole pixel sizes
 * and the results scaled to the requested size. A codepoint the face lacks may come from a
 * fallback font with its own atlas, so one string can need several draw items. FontRegistry hands
 * out fonts by name, with a default for unknown names.
 */
#include "platform/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

namespace plat {

// Needs i < s.size() and moves i forward by at least one byte, so decoding loops end even on
// malformed input, which yields 0xFFFD. The bytes E4 B8 AD give 0x4, then 0x138, then 0x4E2D, six
// bits being added per continuation byte.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text. Only the lead byte is skipped, so the bytes
    // after it are decoded on their own.
    if (i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= n; ++k) {
        auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Stops on the offending byte rather than past it, so it is read again as a new start:
            // E4 41 42 gives 0xFFFD, then 'A' and 'B'.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n + 1;
    return cp;
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    // A codepoint takes at least one byte, so the byte count is an upper bound and the vector
    // never regrows.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(nextCodepoint(s, i));
    return out;
}

// The ranges are inclusive and cover East Asian scripts and fullwidth forms. Halfwidth forms from
// 0xFF61 and emoji such as 0x1F600 give false.
bool isWideCodepoint(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

namespace {

std::vector<std::u32string> splitLines(std::string_view utf8) {
    // Starts with one line, so empty text still counts as a line, and a trailing newline adds an
    // empty one. Carriage returns are dropped, which makes CR LF a single break.
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = nextCodepoint(utf8, i);
        if (cp == '\n') {
            lines.emplace_back();
        } else if (cp != '\r') {
            lines.back().push_back(static_cast<char32_t>(cp));
        }
    }
    return lines;
}

} // namespace

float Font::lineWidth(std::u32string_view line, float size) {
    float w = 0;
    for (char32_t c : line)
        w += advance(static_cast<uint32_t>(c), size);
    return w;
}

Vec2 Font::measure(std::string_view utf8, const TextStyle& st) {
    auto lines = splitLines(utf8);
    float w = 0;
    for (const auto& l : lines)
        w = std::max(w, lineWidth(l, st.size));
    float n = static_cast<float>(lines.size());
    // Spacing goes only between lines: three lines of height 20 with spacing 2 measure 3 * 20 + 2
    // * 2 = 64.
    return {w, n * lineHeight(st.size) + (n - 1) * st.lineSpacing};
}

Vec2 Font::draw(DrawList& list, std::string_view utf8, Vec2, const TextStyle& st, int32_t layer,
                int32_t order, float z) {
    // Adds an item without geometry that only records the string, so the text can still be found
    // in the draw list.
    DrawItem& it = list.addMesh(nullptr, {}, {}, BlendMode::Alpha, layer, order, z);
    it.text = std::string(utf8);
    return measure(utf8, st);
}

// --- TrueType -----------------------------------------------------------------------------

struct TtfFont::Impl {
    // SDL reads this buffer in place without copying it, so it must stay unchanged for as long as
    // a face in `sizes` is open.
    std::vector<uint8_t> bytes;
    int32_t faceIndex = 0;
    // Open faces by pixel size. A null entry marks a size that failed to open, so it is logged
    // once and not tried again.
    std::map<int32_t, TTF_Font*> sizes;
    bool ttfStarted = false;

    TTF_Font* at(int32_t px) {
        auto it = sizes.find(px);
        if (it != sizes.end()) return it->second;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The argument 1 hands rw over to SDL_ttf, which frees it with the face.
        TTF_Font* f = rw ? TTF_OpenFontIndexRW(rw, 1, px, faceIndex) : nullptr;
        if (!f) Log::warn("font size {}: {}", px, TTF_GetError());
        sizes.emplace(px, f);
        return f;
    }
};

namespace {
constexpr int32_t kAtlasSize = 1024;

// Rounds to the nearest whole pixel, at least 1: 12.4 gives 12 and 0.3 gives 1. Callers scale by
// size / px to make up the difference.
int32_t pixelSize(float size) {
    return std::max(1, static_cast<int32_t>(std::lround(size)));
}
} // namespace

TtfFont::TtfFont(std::string name) : Font(std::move(name)), impl_(std::make_unique<Impl>()) {}

TtfFont::~TtfFont() {
    // Faces must be closed before TTF_Quit, and while impl_ still holds the bytes they read from.
    for (auto& [px, f] : impl_->sizes)
        if (f) TTF_CloseFont(f);
    if (impl_->ttfStarted) TTF_Quit();
}

std::shared_ptr<TtfFont> TtfFont::openMemory(std::string name, std::vector<uint8_t> bytes,
                                             int32_t faceIndex) {
    if (TTF_Init() != 0) {
        Log::warn("fonts: {}", TTF_GetError());
        return nullptr;
    }
    std::shared_ptr<TtfFont> f(new TtfFont(std::move(name)));
    // SDL_ttf counts its TTF_Init calls. Setting this straight away lets the destructor balance
    // the count even when opening the face below fails.
    f->impl_->ttfStarted = true;
    f->impl_->bytes = std::move(bytes);
    f->impl_->faceIndex = faceIndex;
    // Opening one size shows that the data is a usable font, and leaves ready the face that
    // hasGlyph asks.
    if (!f->impl_->at(16)) return nullptr;
    return f;
}

std::shared_ptr<TtfFont> TtfFont::open(std::string name, const std::string& path, int32_t faceIndex) {
    auto bytes = FileSys::readAllBytes(FileSys::fromUtf8(path));
    if (!bytes) {
        Log::warn("font file '{}' not found", path);
        return nullptr;
    }
    return openMemory(std::move(name), std::move(*bytes), faceIndex);
}

bool TtfFont::hasGlyph(uint32_t cp) {
    // Which codepoints a font covers does not depend on size, so one fixed size answers for all.
    // The fallback is not consulted here.
    TTF_Font* f = impl_->at(16);
    return f && TTF_GlyphIsProvided32(f, cp) != 0;
}

// Returns the cached glyph, rasterising it on first use. Failures are cached too, with `present`
// left false. Don't hold the reference across another call, because a full atlas clears the cache.
const TtfFont::Glyph& TtfFont::glyph(uint32_t cp, int32_t px) {
    auto key = std::make_pair(cp, px);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    TTF_Font* f = impl_->at(px);
    if (f) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) {
            g.advance = static_cast<float>(adv);
            g.minX = static_cast<float>(std::min(0, minx));
        }
        // Rendered in white so that the vertex colour alone decides the text colour, and one
        // cached glyph serves every colour.
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
        SDL_Surface* c = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        // A glyph as large as the atlas can't be packed and is left without a picture. The limit
        // also guarantees that a glyph fits once the pen is back at zero.
        if (c && c->w > 0 && c->h > 0 && c->w < kAtlasSize && c->h < kAtlasSize) {
            if (!atlas_)
                atlas_ =
                    Texture::create(kAtlasSize, kAtlasSize,
                                    std::vector<uint8_t>(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0),
                                    name_ + "#glyphs");
            // Glyphs are packed left to right in rows, with one pixel between neighbours. At penX_
            // 1000 a glyph 30 wide needs 1031 > 1024, so it opens a new row below the tallest
            // glyph of the current one.
            if (penX_ + c->w + 1 > kAtlasSize) {
                penX_ = 0;
                penY_ += rowH_ + 1;
                rowH_ = 0;
            }
            // Checked after the row change, which may have moved penY_. The cache has to go
            // together with the atlas, since its uv values point into the old texture.
            if (penY_ + c->h + 1 > kAtlasSize) {
                // Full: start the atlas over; glyphs already drawn this frame keep their old texture.
                glyphs_.clear();
                atlas_ =
                    Texture::create(kAtlasSize, kAtlasSize,
                                    std::vector<uint8_t>(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0),
                                    name_ + "#glyphs");
                penX_ = penY_ = rowH_ = 0;
            }
            std::vector<uint8_t>& dst = atlas_->editPixels();
            SDL_LockSurface(c);
            // Copied row by row because the surface's pitch may be wider than its pixels.
            for (int y = 0; y < c->h; ++y)
                std::memcpy(dst.data() +
                                (static_cast<size_t>(penY_ + y) * kAtlasSize + static_cast<size_t>(penX_)) *
                                    4,
                            static_cast<const uint8_t*>(c->pixels) + static_cast<ptrdiff_t>(y) * c->pitch,
                            static_cast<size_t>(c->w) * 4);
            SDL_UnlockSurface(c);
            g.uv = {static_cast<float>(penX_) / kAtlasSize, static_cast<float>(penY_) / kAtlasSize,
                    static_cast<float>(penX_ + c->w) / kAtlasSize,
                    static_cast<float>(penY_ + c->h) / kAtlasSize};
            g.w = static_cast<float>(c->w);
            g.h = static_cast<float>(c->h);
            g.present = true;
            penX_ += c->w + 1;
            rowH_ = std::max(rowH_, c->h);
        }
        if (c) SDL_FreeSurface(c);
    }
    return glyphs_.emplace(key, g).first->second;
}

float TtfFont::advance(uint32_t cp, float size) {
    // hasGlyph looks at a font's own face only, so the search goes one level deep. A codepoint
    // that neither font has stays with this one.
    if (fallback_ && !hasGlyph(cp) && fallback_->hasGlyph(cp)) return fallback_->advance(cp, size);
    int32_t px = pixelSize(size);
    TTF_Font* f = impl_->at(px);
    int adv = 0;
    if (!f || TTF_GlyphMetrics32(f, cp, nullptr, nullptr, nullptr, nullptr, &adv) != 0) return 0;
    // An advance of 6 at 12 pixels becomes 6 * 12.4 / 12 = 6.2 for size 12.4, so widths follow the
    // exact size requested.
    return static_cast<float>(adv) * size / static_cast<float>(px);
}

float TtfFont::lineHeight(float size) {
    int32_t px = pixelSize(size);
    TTF_Font* f = impl_->at(px);
    // Without a usable face the size itself stands in, so lines still move down.
    return f ? static_cast<float>(TTF_FontLineSkip(f)) * size / static_cast<float>(px) : size;
}

float TtfFont::ascent(float size) {
    int32_t px = pixelSize(size);
    TTF_Font* f = impl_->at(px);
    return f ? static_cast<float>(TTF_FontAscent(f)) * size / static_cast<float>(px) : size;
}

Vec2 TtfFont::draw(DrawList& list, std::string_view utf8, Vec2 topLeft, const TextStyle& st, int32_t layer,
                   int32_t order, float z) {
    auto lines = splitLines(utf8);
    Vec2 total = measure(utf8, st);
    int32_t px = pixelSize(st.size);
    float k = st.size / static_cast<float>(px);
    Color32 col = toColor32(st.color);
    float lh = lineHeight(st.size);
    float myAscent = ascent(st.size);

    // Quads grouped by atlas texture, one draw item per texture.
    struct Batch {
        TexturePtr tex;
        std::vector<Vertex> v;
        std::vector<int32_t> i;
    };
    std::vector<Batch> batches;
    // The reference is valid only until the next call, which may grow the vector. A restarted
    // atlas is a different texture and so gets a batch of its own.
    auto batchFor = [&](const TexturePtr& t) -> Batch& {
        for (Batch& b : batches)
            if (b.tex == t) return b;
        batches.push_back({t, {}, {}});
        return batches.back();
    };

    float y = topLeft.y;
    for (const auto& line : lines) {
        float lw = lineWidth(line, st.size);
        float x = topLeft.x;
        // Lines are aligned within the widest one: at a total width of 100 a centred line of 60
        // starts 20 to the right.
        if (st.align == TextAlign::Center) x += (total.x - lw) * 0.5f;
        if (st.align == TextAlign::Right) x += total.x - lw;
        for (char32_t ch : line) {
            auto cp = static_cast<uint32_t>(ch);
            TtfFont* src = this;
            // Has to choose the same font as advance(), or the drawn text would not match its
            // measured width.
            if (fallback_ && !hasGlyph(cp) && fallback_->hasGlyph(cp)) src = fallback_.get();
            const Glyph& g = src->glyph(cp, px);
            float adv = src->advance(cp, st.size);
            if (g.present && src->atlas_) {
                // Keep baselines aligned when the fallback face has a different ascent.
                float dy = myAscent - src->ascent(st.size);
                float gx = x + g.minX * k, gy = y + dy;
                float gw = g.w * k, gh = g.h * k;
                Batch& b = batchFor(src->atlas_);
                // Indices count from the start of the batch: the second quad has base 4 and uses
                // 4, 5, 6, 4, 6, 7.
                auto base = static_cast<int32_t>(b.v.size());
                b.v.push_back({gx, gy, col, g.uv.x, g.uv.y});
                b.v.push_back({gx + gw, gy, col, g.uv.w, g.uv.y});
                b.v.push_back({gx + gw, gy + gh, col, g.uv.w, g.uv.h});
                b.v.push_back({gx, gy + gh, col, g.uv.x, g.uv.h});
                for (int32_t n : {0, 1, 2, 0, 2, 3})
                    b.i.push_back(base + n);
            }
            // The pen moves on even when the glyph has no picture, so its space is kept.
            x += adv;
        }
        y += lh + st.lineSpacing;
    }
    // No glyph had a picture, so the base class still records the string and returns the same
    // size.
    if (batches.empty()) return Font::draw(list, utf8, topLeft, st, layer, order, z);
    for (size_t n = 0; n < batches.size(); ++n) {
        DrawItem& it =
            list.addMesh(batches[n].tex, batches[n].v, batches[n].i, BlendMode::Alpha, layer, order, z);
        // Only the first item carries the string, so text split over several textures is listed
        // once.
        if (n == 0) it.text = std::string(utf8);
    }
    return total;
}

// --- registry -----------------------------------------------------------------------------

void FontRegistry::add(const std::string& name, FontPtr f) {
    // The first font added becomes the default. Adding another under the same name replaces the
    // map entry but not the default.
    if (!f) return;
    if (!default_) default_ = f;
    fonts_[name] = std::move(f);
}

bool FontRegistry::addFile(const std::string& name, const std::string& path, int32_t faceIndex) {
    auto f = TtfFont::open(name, path, faceIndex);
    if (!f) return false;
    add(name, f);
    return true;
}

FontPtr FontRegistry::get(std::string_view name) const {
    auto it = fonts_.find(name);
    // An unknown name gives the default font, which is null while nothing is registered; has()
    // tells the two cases apart.
    return it == fonts_.end() ? default_ : it->second;
}

bool FontRegistry::has(std::string_view name) const {
    return fonts_.find(name) != fonts_.end();
}

void FontRegistry::addSystemFonts() {
    auto latin = TtfFont::open("default", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    auto cjk = TtfFont::open("cjk", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (latin && cjk) latin->setFallback(cjk);
    if (latin) {
        // Unlike add(), this replaces a default set earlier, whereas the CJK font below only fills
        // an empty one.
        default_ = latin;
        fonts_["default"] = latin;
    }
    if (cjk) {
        if (!default_) default_ = cjk;
        fonts_["cjk"] = cjk;
    }
    // Fixed metrics are the last resort, so a default font exists even when neither file could be
    // opened.
    if (!default_) add("default", std::make_shared<FixedMetricsFont>("default"));
}

void FontRegistry::clear() {
    fonts_.clear();
    default_.reset();
}

} // namespace plat
