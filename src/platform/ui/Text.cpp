/*
 * Keeps one table of UI fonts, converts between UTF-8 and UTF-32, and turns marked-up text into
 * positioned glyphs. Markup goes through parseUbb, which splits it into styled runs, then
 * layoutText, which finds each run's font by name, measures its characters and breaks lines.
 * Registration and layout share a static table without a lock. A font registered after a layout
 * does not change that layout, since advances and positions are stored in its glyphs.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cstdlib>

#include "platform/render/Font.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/JsonUtil.h"
#include "platform/ui/Texture.h"

namespace plat::ui {

// Ranges include both ends. U+4E2D lies in the second one, so at size 12 it advances 12, while 'A'
// is in none and advances 6.
bool FixedMetricsFont::isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

float FixedMetricsFont::advance(char32_t c, float size) const {
    return isWide(c) ? size : 0.5f * size;
}

namespace {
struct Fonts {
    std::map<std::string, std::shared_ptr<IFont>> byName;
    std::string defaultName = "arial_btg";
    std::shared_ptr<IFont> fallback = std::make_shared<FixedMetricsFont>();
};
// Built on the first call, so fonts can be registered even during static initialisation of other
// sources.
Fonts& fonts() {
    static Fonts f;
    return f;
}
} // namespace

void FontManager::registerFont(const std::string& name, std::shared_ptr<IFont> font) {
    fonts().byName[name] = std::move(font);
}
namespace {
class EngineFont : public IFont {
  public:
    explicit EngineFont(std::shared_ptr<plat::Font> f)
        : f_(std::move(f)), ttf_(std::dynamic_pointer_cast<plat::TtfFont>(f_)) {}
    float advance(char32_t c, float size) const override {
        return f_->advance(static_cast<uint32_t>(c), size);
    }
    float lineHeight(float size) const override { return f_->lineHeight(size); }

    // TrueType glyphs come from the font's atlas: drawn white into a scratch list, then
    // moved into the toolkit's list with the tint and the node's transform.
    bool drawGlyph(DrawContext& dc, char32_t c, Vec2 cell, float size, float scale,
                   Color color) const override {
        // Without a TrueType font there is no atlas to draw from, and false makes the caller draw
        // its box.
        if (!ttf_) return false;
        scratch_.clear();
        plat::TextStyle st;
        st.size = size;
        st.color = Color::white();
        // Drawn at the origin and unscaled; cell and scale are applied to the vertices below. With
        // cell.x 10 and scale 2, a vertex at x 4 lands at 18 before the node's transform.
        ttf_->draw(scratch_, utf32To8(std::u32string(1, c)), {0, 0}, st);
        bool drawn = false;
        for (const plat::DrawPass& pass : scratch_.passes())
            for (const plat::DrawItem& it : pass.items) {
                if (!it.texture || it.vertexCount == 0) continue;
                auto vs = scratch_.vertices(it);
                auto is = scratch_.indices(it);
                verts_.clear();
                idx_.clear();
                for (const plat::Vertex& v : vs)
                    verts_.push_back(
                        {dc.m.apply({cell.x + v.x * scale, cell.y + v.y * scale}), color, {v.u, v.v}});
                // An item without indices uses its vertices in sequence, so 0, 1, 2... is written
                // out for addEngine.
                if (is.empty())
                    for (int i = 0; i < static_cast<int>(vs.size()); ++i)
                        idx_.push_back(i);
                else
                    idx_.assign(is.begin(), is.end());
                dc.list.addEngine(it.texture, it.blend, verts_.data(), static_cast<int>(verts_.size()),
                                  idx_.data(), static_cast<int>(idx_.size()), dc.grayed);
                drawn = true;
            }
        return drawn;
    }

  private:
    std::shared_ptr<plat::Font> f_;
    std::shared_ptr<plat::TtfFont> ttf_;
    // Buffers reused between glyphs to save allocations. They are mutable because drawGlyph is
    // const, so one font object must not draw from two threads at once.
    mutable plat::DrawList scratch_;
    mutable std::vector<UiVertex> verts_;
    mutable std::vector<int> idx_;
};
} // namespace

// The conditional has type shared_ptr<IFont>, so this calls the other overload. A null font is
// stored as a null entry, which getFont resolves to the fallback and not to the default font.
void FontManager::registerFont(const std::string& name, std::shared_ptr<plat::Font> font) {
    registerFont(name, font ? std::static_pointer_cast<IFont>(std::make_shared<EngineFont>(std::move(font)))
                            : nullptr);
}

void FontManager::unregisterFont(const std::string& name) {
    fonts().byName.erase(name);
}
// An empty or unknown name goes to the default font; a missing default or a null entry goes to the
// fallback, so the result is not null. The table keeps ownership: the pointer may dangle once the
// font is replaced or unregistered, so look it up again instead of storing it.
IFont* FontManager::getFont(const std::string& name) {
    auto& f = fonts();
    auto it = f.byName.find(name.empty() ? f.defaultName : name);
    if (it == f.byName.end()) it = f.byName.find(f.defaultName);
    return it != f.byName.end() && it->second ? it->second.get() : f.fallback.get();
}
void FontManager::setDefaultFont(const std::string& name) {
    fonts().defaultName = name;
}
const std::string& FontManager::defaultFont() {
    return fonts().defaultName;
}
// Null restores the fixed metrics, which keeps getFont's last resort non-null.
void FontManager::setFallbackFont(std::shared_ptr<IFont> font) {
    fonts().fallback = font ? std::move(font) : std::make_shared<FixedMetricsFont>();
}

std::u32string utf8To32(const std::string& s) {
    std::u32string out;
    utf8To32(s, out);
    return out;
}

void utf8To32(const std::string& s, std::u32string& out) {
    out.clear();
    // Each code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            n = 4;
        } else {
            // A byte that cannot start a sequence becomes one U+FFFD, and decoding resumes at the
            // next byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the string gives a single U+FFFD, and its remaining
        // bytes are dropped.
        if (i + n > s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        // Each following byte adds six bits: E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
}

// The lead byte carries the top bits and the length, the others six bits each: U+00E9 becomes C3
// A9.
std::string utf32To8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Keeps a stack of styles whose bottom entry is the base. The own stack runs parallel to it and
// must be pushed and popped with it. Text gathers in cur and takes the top style when flushed, so
// each style change has to flush first.
std::vector<TextRun> parseUbb(const std::string& text, const TextStyle& base) {
    std::vector<TextRun> runs;
    std::vector<TextStyle> stack{base};
    std::vector<bool> own{false};
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) runs.push_back({utf8To32(cur), stack.back(), own.back()});
        cur.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            cur.push_back(text[i++]);
            continue;
        }
        size_t close = text.find(']', i);
        if (close == std::string::npos) {
            cur.append(text, i, std::string::npos);
            break;
        }
        std::string tag = text.substr(i + 1, close - i - 1);
        bool end = !tag.empty() && tag[0] == '/';
        std::string body = end ? tag.substr(1) : tag;
        std::string name = body, value;
        if (auto eq = body.find('='); eq != std::string::npos) {
            name = body.substr(0, eq);
            value = body.substr(eq + 1);
        }
        bool known = name == "color" || name == "b" || name == "i" || name == "u" || name == "size";
        // Unknown tags, and closing tags with a value, are copied with their brackets into the
        // current run.
        if (!known || (end && !value.empty())) {
            cur.append(text, i, close - i + 1);
            i = close + 1;
            continue;
        }
        if (end) {
            flush();
            // The base style is never popped, so a surplus closing tag just disappears. Names are
            // not compared: a closing tag ends the innermost open style, so tags need proper
            // nesting.
            if (stack.size() > 1) {
                stack.pop_back();
                own.pop_back();
            }
        } else {
            TextStyle s = stack.back();
            bool ok = true;
            if (name == "color")
                ok = detail::parseColorText(value, s.color);
            else if (name == "b")
                s.bold = true;
            else if (name == "i")
                s.italic = true;
            else if (name == "u")
                s.underline = true;
            else if (name == "size") {
                char* e = nullptr;
                float v = std::strtof(value.c_str(), &e);
                // The whole value must be a positive number: "12px" stops at 'p' and an empty
                // value gives 0, so both tags stay as text.
                ok = e && *e == 0 && v > 0;
                if (ok) s.size = v;
            }
            if (!ok) {
                cur.append(text, i, close - i + 1);
                i = close + 1;
                continue;
            }
            flush();
            stack.push_back(s);
            // Inherited by nested tags: in [color=#ff0000][b]x the bold run still counts as having
            // its own colour.
            own.push_back(own.back() || name == "color");
        }
        i = close + 1;
    }
    flush();
    return runs;
}

// Goes through the parser, so exactly the tags that parseUbb would keep as text remain.
std::string stripUbb(const std::string& text) {
    std::string out;
    for (auto& r : parseUbb(text, {}))
        out += utf32To8(r.text);
    return out;
}

TextLayout layoutText(const std::vector<TextRun>& runs, float wrapWidth, float leading, float letterSpacing) {
    TextLayout L;
    layoutText(runs, wrapWidth, leading, letterSpacing, L);
    return L;
}

// Moves a pen (x, y) over the characters. lineH is the tallest line height met on the current
// line, and lineStart the index of its first glyph. Clearing the vectors keeps their capacity for
// the next call.
void layoutText(const std::vector<TextRun>& runs, float wrapWidth, float leading, float letterSpacing,
                TextLayout& L) {
    L.glyphs.clear();
    L.lineTops.clear();
    L.lineWidths.clear();
    size_t chars = 0;
    for (const TextRun& r : runs)
        chars += r.text.size();
    L.glyphs.reserve(chars);
    L.width = L.height = 0;
    L.lines = 0;
    float x = 0, y = 0, lineH = 0, lineMaxX = 0;
    size_t lineStart = 0;
    int lines = 1;
    auto newLine = [&] {
        float h = lineH > 0 ? lineH : 0;
        lineMaxX = std::max(lineMaxX, x);
        y += h + leading;
        x = 0;
        lineH = 0;
        lineStart = L.glyphs.size();
        ++lines;
    };
    float lastLineH = 0;
    for (auto& r : runs) {
        IFont* f = FontManager::getFont(r.style.font);
        float lh = f->lineHeight(r.style.size);
        for (char32_t c : r.text) {
            // Skipped so that "\r\n" makes one break.
            if (c == '\r') continue;
            if (c == '\n') {
                // Gives an empty line the height of the run's font, and lastLineH remembers it in
                // case the text ends here.
                lineH = std::max(lineH, lh);
                lastLineH = lineH;
                newLine();
                continue;
            }
            float adv = f->advance(c, r.style.size);
            // x > 0 lets the first glyph of a line stay even when it is wider than the wrap width,
            // and 0.01 absorbs float rounding.
            if (wrapWidth > 0 && x > 0 && x + adv > wrapWidth + 0.01f) {
                // Break after the last space of the line when there is one.
                size_t cut = L.glyphs.size();
                for (size_t k = L.glyphs.size(); k > lineStart; --k)
                    if (L.glyphs[k - 1].c == ' ') {
                        cut = k;
                        break;
                    }
                // Glyphs after the space move to the next line. With advance 6, no letter spacing
                // and wrap width 30, "ab cde" overflows at 'e': "ab " stays with width 18, 'c' and
                // 'd' move to x 0 and 6, and 'e' follows at 12. Without a space carry is empty and
                // the break falls just before c.
                std::vector<LaidGlyph> carry(L.glyphs.begin() + static_cast<long>(cut), L.glyphs.end());
                // Must precede newLine, which takes the glyph count as the new lineStart.
                L.glyphs.resize(cut);
                x = cut > lineStart ? L.glyphs[cut - 1].pos.x + L.glyphs[cut - 1].advance : 0;
                lineH = std::max(lineH, lh);
                lastLineH = lineH;
                newLine();
                for (auto& g : carry) {
                    g.pos = {x, y};
                    x += g.advance + letterSpacing;
                    L.glyphs.push_back(g);
                    lineH = std::max(lineH, lh);
                }
            }
            L.glyphs.push_back(
                {c, {x, y}, adv, r.style.size, r.style.color, r.style.underline, r.style.font, r.ownColor});
            x += adv + letterSpacing;
            lineH = std::max(lineH, lh);
        }
    }
    // Spacing belongs between glyphs, so the one added after the last glyph is taken off.
    if (x > 0 && letterSpacing != 0) x -= letterSpacing;
    lineMaxX = std::max(lineMaxX, x);
    // After a final '\n' the last line is empty, and the height of the line before it is used.
    float lastH = lineH > 0 ? lineH : lastLineH;
    if (lastH <= 0 && !runs.empty())
        lastH = FontManager::getFont(runs[0].style.font)->lineHeight(runs[0].style.size);
    // Lines are told apart by their glyphs' y. A blank line has no glyph and adds no entry, though
    // L.lines counts it: "a\n\nb" gives 3 lines but 2 tops.
    for (auto& g : L.glyphs) {
        if (L.lineTops.empty() || L.lineTops.back() != g.pos.y) {
            L.lineTops.push_back(g.pos.y);
            L.lineWidths.push_back(0);
        }
        L.lineWidths.back() = std::max(L.lineWidths.back(), g.pos.x + g.advance);
    }
    L.width = lineMaxX;
    L.height = runs.empty() ? 0 : y + lastH;
    L.lines = runs.empty() ? 0 : lines;
}

} // namespace plat::ui
