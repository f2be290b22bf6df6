/*
 * Implements the toolkit's widgets, from images, shapes and text to loaders, buttons, bars, lists
 * and combo boxes. setupBeforeAdd and constructExtension read a widget's JSON description, and
 * drawContent later turns its state into quads and triangle fans through the helpers at the top.
 * Interactive widgets register their own touch and click listeners in the constructor or in
 * constructExtension, change their state there and dispatch an event when the user altered
 * something. They also build on each other: a list drives the selection of button rows, and a
 * combo box shows its items in a list.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/JsonUtil.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"

namespace plat::ui {

using namespace detail;

namespace {

// Key under which the widgets register their own listeners, apart from those registered under
// other keys.
const char* kInternal = "\x02toolkit";

Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, c.a * a};
}

// Unknown or missing names give None, which draws the whole texture.
FillMethod fillMethodFrom(const std::string& s) {
    if (s == "horizontal") return FillMethod::Horizontal;
    if (s == "vertical") return FillMethod::Vertical;
    if (s == "radial90") return FillMethod::Radial90;
    if (s == "radial180") return FillMethod::Radial180;
    if (s == "radial360") return FillMethod::Radial360;
    return FillMethod::None;
}

// Returning the caller's default lets a missing key keep the value the widget already has.
AlignH alignFrom(const std::string& s, AlignH def) {
    if (s == "left") return AlignH::Left;
    if (s == "center") return AlignH::Center;
    if (s == "right") return AlignH::Right;
    return def;
}

AlignV valignFrom(const std::string& s, AlignV def) {
    if (s == "top") return AlignV::Top;
    if (s == "middle") return AlignV::Middle;
    if (s == "bottom") return AlignV::Bottom;
    return def;
}

// Transforms the four corners one by one, so rotated and skewed nodes draw correctly. Positions
// and texture coordinates run in the same order: top left, top right, bottom right, bottom left.
void quad(DrawContext& dc, const UiTexture* tex, Rect r, Rect uv, Color c) {
    Vec2 p[4] = {dc.m.apply({r.x, r.y}), dc.m.apply({r.xMax(), r.y}), dc.m.apply({r.xMax(), r.yMax()}),
                 dc.m.apply({r.x, r.yMax()})};
    Vec2 t[4] = {{uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}, {uv.x, uv.yMax()}};
    dc.list.addQuad(tex, p, t, c, dc.grayed);
}

// Draws triangles from the centre to neighbouring rim points. The rim must be in order round the
// centre and is not closed here, so a full circle has to repeat its first point at the end.
void fan(DrawContext& dc, const UiTexture* tex, Vec2 center, const std::vector<Vec2>& rim, Rect box, Rect uv,
         Color c) {
    if (rim.size() < 2) return;
    auto uvOf = [&](Vec2 p) {
        // Texture coordinates follow the position in the box: x = 25 in a box 100 wide maps to a
        // quarter of uv.w. A zero side maps to 0 instead of dividing by zero.
        float u = box.w != 0 ? (p.x - box.x) / box.w : 0, v = box.h != 0 ? (p.y - box.y) / box.h : 0;
        return Vec2{uv.x + u * uv.w, uv.y + v * uv.h};
    };
    std::vector<UiVertex> v;
    std::vector<int> idx;
    v.push_back({dc.m.apply(center), c, uvOf(center)});
    for (Vec2 p : rim)
        v.push_back({dc.m.apply(p), c, uvOf(p)});
    // Three rim points make four vertices and the triangles 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    dc.list.add(tex, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()),
                dc.grayed);
}

// Where a ray from c in direction d leaves the box.
Vec2 rayToBox(Vec2 c, Vec2 d, Rect b) {
    // Finds the nearest side that the ray heads towards. From (50, 50) along (1, 0) in a 100 by
    // 100 box, t is 50 and the result is (100, 50). Components near zero are skipped to avoid huge
    // quotients.
    float t = 1e30f;
    if (d.x > 1e-6f) t = std::min(t, (b.xMax() - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (b.x - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (b.yMax() - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (b.y - c.y) / d.y);
    // No side was hit because the direction is zero, so the centre itself is returned.
    if (t > 1e29f) t = 0;
    return c + d * t;
}

} // namespace

// Draws one textured or plain box in local coordinates. A fill method other than None takes
// precedence over nine-slice scaling, and a null texture gives a solid colour.
void drawTextureBox(DrawContext& dc, const UiTexture* tex, Rect box, Color c, FillMethod fm, float amount,
                    int origin, bool clockwise, const Rect* scale9) {
    // The mesh is drawn with the root texture, while uvRect supplies the part of it that this
    // texture covers.
    const UiTexture* holder = tex ? tex->root() : nullptr;
    if (tex && !tex->valid()) return;
    Rect uv = tex ? tex->uvRect() : Rect{0, 0, 1, 1};
    c = withAlpha(c, dc.alpha);
    if (c.a <= 0 || box.w == 0 || box.h == 0) return;
    switch (fm) {
    case FillMethod::None:
        break;
    case FillMethod::Horizontal: {
        float a = clamp01(amount);
        if (a <= 0) return;
        // Origin 1 keeps the right part, and box and uv are cut alike so the picture is revealed
        // and not squeezed. At width 200 and amount 0.25 the box moves 150 to the right and
        // becomes 50 wide.
        if (origin == 1) {
            box = {box.x + box.w * (1 - a), box.y, box.w * a, box.h};
            uv = {uv.x + uv.w * (1 - a), uv.y, uv.w * a, uv.h};
        } else {
            box.w *= a;
            uv.w *= a;
        }
        quad(dc, holder, box, uv, c);
        return;
    }
    case FillMethod::Vertical: {
        float a = clamp01(amount);
        if (a <= 0) return;
        // Same cut on the other axis: origin 1 keeps the bottom part.
        if (origin == 1) {
            box = {box.x, box.y + box.h * (1 - a), box.w, box.h * a};
            uv = {uv.x, uv.y + uv.h * (1 - a), uv.w, uv.h * a};
        } else {
            box.h *= a;
            uv.h *= a;
        }
        quad(dc, holder, box, uv, c);
        return;
    }
    case FillMethod::Radial90:
    case FillMethod::Radial180:
    case FillMethod::Radial360: {
        float a = clamp01(amount);
        if (a <= 0) return;
        // The share of the method's full angle to show: Radial180 at amount 0.5 sweeps 90 degrees.
        float sweep = (fm == FillMethod::Radial90    ? 90.0f
                       : fm == FillMethod::Radial180 ? 180.0f
                                                     : 360.0f) *
                      a;
        Vec2 center;
        float start;
        if (fm == FillMethod::Radial360) {
            // Turns about the middle of the box; the origin moves the start in quarter turns, so 0
            // starts upwards and 1 to the right.
            center = {box.x + box.w / 2, box.y + box.h / 2};
            start = origin * 90.0f;
        } else if (fm == FillMethod::Radial180) {
            // Turns about the middle of the bottom edge. Origin 0 starts at -90 degrees, pointing
            // left, so a full clockwise sweep passes the top and ends pointing right.
            center = {box.x + box.w / 2, box.yMax()};
            start = -90.0f + origin * 90.0f;
        } else {
            // Turns about the bottom left corner from straight up; the origin is not used for this
            // method.
            center = {box.x, box.yMax()};
            start = 0;
        }
        // At most five degrees per step with a minimum of four steps: 90 degrees take 18 steps and
        // therefore 19 rim points.
        int steps = std::max(4, static_cast<int>(std::ceil(sweep / 5.0f)));
        std::vector<Vec2> rim;
        for (int i = 0; i <= steps; ++i) {
            float deg =
                start + (clockwise ? 1 : -1) * sweep * static_cast<float>(i) / static_cast<float>(steps);
            float r = deg * Deg2Rad;
            // Angle 0 points up and, with y growing downwards, positive angles turn clockwise: 90
            // degrees gives (1, 0).
            rim.push_back(rayToBox(center, {fsin(r), -fcos(r)}, box));
        }
        fan(dc, holder, center, rim, box, uv, c);
        return;
    }
    }
    // Slicing is skipped when the box has the texture's own size, because one plain quad then
    // gives the same picture.
    if (scale9 && tex && scale9->w > 0 && scale9->h > 0 &&
        (box.w != tex->width() || box.h != tex->height())) {
        float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // Cut lines in texture pixels, matched below by cut lines in the box. For a texture 30
        // wide with a middle of x 10 and width 10, a box 100 wide is cut at 0, 10, 90 and 100: the
        // borders keep 10 and the middle stretches to 80.
        float xs[4] = {0, scale9->x, scale9->xMax(), tw}, ys[4] = {0, scale9->y, scale9->yMax(), th};
        float bx[4] = {box.x, box.x + scale9->x, box.xMax() - (tw - scale9->xMax()), box.xMax()};
        float by[4] = {box.y, box.y + scale9->y, box.yMax() - (th - scale9->yMax()), box.yMax()};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                Rect r{bx[i], by[j], bx[i + 1] - bx[i], by[j + 1] - by[j]};
                // A box narrower than its two borders gives the middle column a negative width,
                // and that column is left out.
                if (r.w <= 0 || r.h <= 0) continue;
                Rect u{uv.x + xs[i] / tw * uv.w, uv.y + ys[j] / th * uv.h, (xs[i + 1] - xs[i]) / tw * uv.w,
                       (ys[j + 1] - ys[j]) / th * uv.h};
                quad(dc, holder, r, u, c);
            }
        return;
    }
    quad(dc, holder, box, uv, c);
}

// ---- Image -----------------------------------------------------------------------------------

Image::Image() {
    touchable_ = false;
}

void Image::setTexture(UiTexturePtr t) {
    texture_ = std::move(t);
    // Takes the texture's size when none has been set; an explicit size stays.
    if (texture_ && w_ == 0 && h_ == 0)
        setSize(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
}

void Image::setupBeforeAdd(const Json& d, BuildContext& bc) {
    std::string src = str(d, "src");
    if (!src.empty()) {
        PackageItem* it = src.rfind("ui://", 0) == 0 ? Package::getItemByURL(src)
                                                     : (bc.pkg ? bc.pkg->getItem(src) : nullptr);
        if (!it || it->type != PackageItemType::Image) {
            bc.fail("image '" + src + "' not found");
            return;
        }
        // Remembered so that drawContent can ask again for a texture that was null at this point.
        item_ = it;
        hasScale9 = it->hasScale9;
        scale9 = it->scale9;
        texture_ = it->texture();
        // Set before Node::setupBeforeAdd, so what the description says about the node is applied
        // on top of the item's size.
        setSize(it->rect.w, it->rect.h);
    }
    Node::setupBeforeAdd(d, bc);
    if (has(d, "image")) {
        const Json& b = d["image"];
        color_ = detail::color(b, "color", color_);
        fillMethod_ = fillMethodFrom(str(b, "fillMethod", "none"));
        fillAmount_ = clamp01(num(b, "fillAmount", 1));
        fillOrigin = integer(b, "fillOrigin", 0);
        fillClockwise = flag(b, "fillClockwise", true);
    }
}

void Image::drawContent(DrawContext& dc) {
    if (!texture_ && item_) texture_ = item_->texture();
    if (!texture_) return;
    drawTextureBox(dc, texture_.get(), {0, 0, w_, h_}, color_, fillMethod_, fillAmount_, fillOrigin,
                   fillClockwise, hasScale9 ? &scale9 : nullptr);
}

// ---- MovieClip -------------------------------------------------------------------------------

MovieClip::MovieClip() {
    touchable_ = false;
}

// Clamps to the existing frames and restarts the frame's time; whether the clip is playing does
// not change.
void MovieClip::setFrame(int f) {
    int n = static_cast<int>(frames.size());
    frame_ = n == 0 ? 0 : std::clamp(f, 0, n - 1);
    acc_ = 0;
}

// A negative end means the last frame, times 0 repeats without limit, and a negative endAt stays
// on the last frame played. start_ is kept as given and clamped on use, since the frame count may
// differ later.
void MovieClip::play(int start, int end, int times, int endAt) {
    int n = static_cast<int>(frames.size());
    start_ = std::max(0, start);
    end_ = end;
    times_ = times;
    endAt_ = endAt;
    settings_ = true;
    playing_ = true;
    frame_ = n == 0 ? 0 : std::min(start_, n - 1);
    acc_ = 0;
}

void MovieClip::advance(float dt) {
    int n = static_cast<int>(frames.size());
    if (!playing_ || n == 0) return;
    acc_ += dt * timeScale;
    // Several frames may pass in one call. The cap ends the loop when the delays are zero and time
    // would never run out.
    for (int guard = 0; guard < 10000 && playing_; ++guard) {
        int last = end_ < 0 || end_ >= n ? n - 1 : end_;
        // The last frame of a round also waits repeatDelay. With interval 0.1 and no delays, 0.25
        // seconds advance two frames and carry 0.05 over.
        float d = interval + frames[frame_].delay + (frame_ == last ? repeatDelay : 0);
        if (acc_ < d) break;
        acc_ -= d;
        if (frame_ < last) {
            ++frame_;
            continue;
        }
        // Counts finished rounds: times_ 2 wraps once and stops at the end of the second round. At
        // 0 the countdown is skipped.
        if (settings_ && times_ > 0 && --times_ == 0) {
            // All state is settled before the event goes out, so a PlayEnd handler can call play()
            // again without being overwritten.
            settings_ = false;
            playing_ = false;
            frame_ = endAt_ < 0 ? last : std::clamp(endAt_, 0, n - 1);
            acc_ = 0;
            dispatch(EventType::PlayEnd);
            return;
        }
        // After play() the clip wraps to its start frame; a clip that plays by default wraps to
        // frame 0.
        frame_ = settings_ ? std::min(start_, n - 1) : 0;
    }
}

void MovieClip::onUpdate(float dt) {
    advance(dt);
}

void MovieClip::setupBeforeAdd(const Json& d, BuildContext& bc) {
    std::string src = str(d, "src");
    if (!src.empty()) {
        PackageItem* it = src.rfind("ui://", 0) == 0 ? Package::getItemByURL(src)
                                                     : (bc.pkg ? bc.pkg->getItem(src) : nullptr);
        if (!it || it->type != PackageItemType::MovieClip) {
            bc.fail("movie clip '" + src + "' not found");
            return;
        }
        item_ = it;
        interval = it->interval;
        repeatDelay = it->repeatDelay;
        swing = it->swing;
        frames.clear();
        for (auto& f : it->frames) {
            // A missing image leaves a null texture but keeps the frame and its delay, so the
            // timing does not shift.
            PackageItem* img = it->owner->getItem(f.image);
            frames.push_back({img ? img->texture() : nullptr, f.delay});
            // The first image found gives the clip its size, unless it already has a width.
            if (img && w_ == 0) setSize(img->rect.w, img->rect.h);
        }
    }
    Node::setupBeforeAdd(d, bc);
    if (has(d, "movieclip")) {
        const Json& b = d["movieclip"];
        playing_ = flag(b, "playing", true);
        // Must follow the loading of the frames, because setFrame clamps against their number.
        setFrame(integer(b, "frame", 0));
        color_ = detail::color(b, "color", color_);
    }
}

void MovieClip::drawContent(DrawContext& dc) {
    if (frames.empty()) return;
    auto& f = frames[frame_];
    // Fetches a frame texture that was null at build time when the frame is first shown, and keeps
    // it.
    if (!f.texture && item_ && item_->owner && frame_ < static_cast<int>(item_->frames.size()))
        if (PackageItem* img = item_->owner->getItem(item_->frames[frame_].image)) f.texture = img->texture();
    if (f.texture)
        drawTextureBox(dc, f.texture.get(), {0, 0, w_, h_}, color_, FillMethod::None, 1, 0, true, nullptr);
}

// ---- Graph -----------------------------------------------------------------------------------

Graph::Graph() = default;

void Graph::drawRect(float w, float h, float lineSize, Color lineColor, Color fillColor) {
    setSize(w, h);
    shape_ = Shape::Rect;
    lineSize_ = lineSize;
    lineColor_ = lineColor;
    fill_ = fillColor;
}

void Graph::drawEllipse(float w, float h, Color fillColor) {
    setSize(w, h);
    shape_ = Shape::Ellipse;
    fill_ = fillColor;
    lineSize_ = 0;
}

// Leaves the node's size untouched; unlike the rectangle and the ellipse, the points carry the
// extent.
void Graph::drawPolygon(std::vector<Vec2> points, Color fillColor, float lineSize, Color lineColor) {
    shape_ = Shape::Polygon;
    polygon_ = std::move(points);
    fill_ = fillColor;
    lineSize_ = lineSize;
    lineColor_ = lineColor;
}

void Graph::clearGraphics() {
    shape_ = Shape::None;
    polygon_.clear();
    // Destroys the line mesh, so a reference obtained from lineMesh() must not be used afterwards.
    line_.reset();
}

// Creates the mesh on first use. It is drawn in addition to the current shape, whatever shape_
// says.
LineMesh& Graph::lineMesh() {
    if (!line_) line_ = std::make_unique<LineMesh>();
    return *line_;
}

void Graph::setupBeforeAdd(const Json& d, BuildContext& bc) {
    Node::setupBeforeAdd(d, bc);
    if (!has(d, "graph")) return;
    const Json& g = d["graph"];
    std::string s = str(g, "shape", "rect");
    lineSize_ = num(g, "lineSize", 0);
    lineColor_ = detail::color(g, "lineColor", Color::black());
    fill_ = detail::color(g, "fillColor", Color::white());
    if (s == "rect")
        shape_ = Shape::Rect;
    else if (s == "ellipse")
        shape_ = Shape::Ellipse;
    else if (s == "polygon") {
        shape_ = Shape::Polygon;
        polygon_.clear();
        // Entries that are not pairs of numbers are skipped; the remaining points still form the
        // polygon.
        if (has(g, "points") && g["points"].is_array())
            for (auto& p : g["points"])
                if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
                    polygon_.push_back({p[0].get<float>(), p[1].get<float>()});
    } else
        shape_ = Shape::None;
}

void Graph::drawContent(DrawContext& dc) {
    Color f = withAlpha(fill_, dc.alpha), l = withAlpha(lineColor_, dc.alpha);
    Rect uv{0, 0, 1, 1};
    switch (shape_) {
    case Shape::None:
    case Shape::Line:
        break;
    case Shape::Rect: {
        // Limited to half the shorter side so the inner rectangle cannot turn negative: 100 by 10
        // with a line of 8 uses 5, which leaves an inner height of 0.
        float s = std::min(lineSize_, std::min(w_, h_) / 2);
        if (f.a > 0) quad(dc, nullptr, {s, s, w_ - 2 * s, h_ - 2 * s}, uv, f);
        // Top and bottom span the full width and the sides fit between them, so a translucent
        // outline is not blended twice at the corners.
        if (s > 0 && l.a > 0) {
            quad(dc, nullptr, {0, 0, w_, s}, uv, l);
            quad(dc, nullptr, {0, h_ - s, w_, s}, uv, l);
            quad(dc, nullptr, {0, s, s, h_ - 2 * s}, uv, l);
            quad(dc, nullptr, {w_ - s, s, s, h_ - 2 * s}, uv, l);
        }
        break;
    }
    case Shape::Ellipse: {
        if (f.a <= 0) break;
        std::vector<Vec2> rim;
        int n = 48;
        // Runs to n inclusive: the last point repeats the first and closes the ellipse for fan().
        for (int i = 0; i <= n; ++i) {
            float r = 2 * PI * static_cast<float>(i) / static_cast<float>(n);
            rim.push_back({w_ / 2 + w_ / 2 * fcos(r), h_ / 2 + h_ / 2 * fsin(r)});
        }
        fan(dc, nullptr, {w_ / 2, h_ / 2}, rim, {0, 0, w_, h_}, uv, f);
        break;
    }
    case Shape::Polygon: {
        if (polygon_.size() < 3 || f.a <= 0) break;
        // Fans out from the first point, so the outline must be one whose whole area is visible
        // from there, such as a convex polygon.
        std::vector<Vec2> rim(polygon_.begin() + 1, polygon_.end());
        fan(dc, nullptr, polygon_[0], rim, {0, 0, w_, h_}, uv, f);
        break;
    }
    }
    // Drawn after the shape and therefore on top of it.
    if (line_ && line_->points.size() >= 1) {
        Color c = withAlpha(line_->color, dc.alpha);
        float hw = line_->lineWidth / 2;
        auto& pts = line_->points;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Vec2 a = pts[i], b = pts[i + 1];
            Vec2 dir = (b - a).normalized();
            // Half the line width at right angles to the segment. From (0, 0) to (10, 0) with
            // width 4 it is (0, 2), so the quad spans y from -2 to 2.
            Vec2 nrm{-dir.y * hw, dir.x * hw};
            Vec2 p[4] = {dc.m.apply(a + nrm), dc.m.apply(b + nrm), dc.m.apply(b - nrm), dc.m.apply(a - nrm)};
            Vec2 t[4] = {};
            dc.list.addQuad(nullptr, p, t, c, dc.grayed);
        }
        // Discs at the points round off the ends and also fill the gaps where segments meet at an
        // angle. A single point has no segment and shows as a dot.
        if (line_->roundEnds || pts.size() == 1)
            for (Vec2 p : pts) {
                std::vector<Vec2> rim;
                for (int k = 0; k <= 16; ++k) {
                    float r = 2 * PI * static_cast<float>(k) / 16.0f;
                    rim.push_back({p.x + hw * fcos(r), p.y + hw * fsin(r)});
                }
                fan(dc, nullptr, p, rim, {0, 0, 1, 1}, uv, c);
            }
        line_->dirty = false;
    }
}

// ---- TextField -------------------------------------------------------------------------------

TextField::TextField() {
    touchable_ = false;
    style_.font = "";
}

void TextField::setText(const std::string& t) {
    text_ = t;
    relayout();
}

// Colour does not affect the layout, so the existing glyphs are recoloured in place.
void TextField::setColor(Color c) {
    style_.color = c;
    recolor();
}

void TextField::recolor() {
    // Glyphs whose colour came from markup keep it.
    for (LaidGlyph& g : layout_.glyphs)
        if (!g.ownColor) g.color = style_.color;
}

// Lays the text out again, or reuses the last layout if nothing that shapes it has changed, then
// fits the node or the text according to autoSize_.
void TextField::relayout() {
    // The setSize calls below lead back here through onSizeChanged; the flag stops that recursion.
    if (laying_) return;
    laying_ = true;
    // A text input substitutes its prompt or its password mask here.
    const std::string& shown = displayText();
    bool wrap = !(autoSize_ == AutoSize::Both || autoSize_ == AutoSize::Shrink || singleLine);
    // A width of 0 tells layoutText not to wrap. It also keeps the cached layout valid when an
    // unwrapped field is resized.
    const float wrapWidth = wrap ? w_ : 0;
    const TextStyle& ls = laid_.style;
    // Colour is left out of the comparison on purpose, since the matching branch recolours the
    // glyphs. Any new setting that moves glyphs has to be added here and to the copies below.
    const bool same = laid_.valid && laid_.text == shown && ls.font == style_.font && ls.size == style_.size &&
                      ls.bold == style_.bold && ls.italic == style_.italic && ls.underline == style_.underline &&
                      laid_.ubb == ubb_ && laid_.wrap == wrapWidth && laid_.leading == leading &&
                      laid_.letterSpacing == letterSpacing;
    if (same) {
        recolor();
    } else {
        // Passed for empty plain text, so runs_ keeps its buffers for the next text.
        static const std::vector<TextRun> none;
        if (ubb_) {
            runs_ = parseUbb(shown, style_);
        } else if (!shown.empty()) {
            // Plain text is one run, converted in place.
            runs_.resize(1);
            utf8To32(shown, runs_[0].text);
            runs_[0].style = style_;
            runs_[0].ownColor = false;
        }
        layoutText(ubb_ || !shown.empty() ? runs_ : none, wrapWidth, leading, letterSpacing, layout_);
        laid_.valid = true;
        laid_.text = shown;
        laid_.style = style_;
        laid_.ubb = ubb_;
        laid_.wrap = wrapWidth;
        laid_.leading = leading;
        laid_.letterSpacing = letterSpacing;
    }
    if (autoSize_ == AutoSize::Both)
        setSize(layout_.width, layout_.height);
    else if (autoSize_ == AutoSize::Height)
        setSize(w_, layout_.height);
    // Reset first, so a text that fits again returns to full size. A layout 200 wide in a field of
    // 150 gets 0.75, applied when drawing.
    shrink_ = 1;
    if (autoSize_ == AutoSize::Shrink && layout_.width > w_ && layout_.width > 0)
        shrink_ = w_ / layout_.width;
    laying_ = false;
}

void TextField::onSizeChanged() {
    // With AutoSize::Both the size follows the text, so a size change needs no new layout. During
    // relayout the flag keeps this from re-entering.
    if (!laying_ && autoSize_ != AutoSize::Both) relayout();
}

void TextField::setupBeforeAdd(const Json& d, BuildContext& bc) {
    Node::setupBeforeAdd(d, bc);
    if (!has(d, "text") || !d["text"].is_object()) return;
    const Json& t = d["text"];
    laying_ = true;
    style_.font = str(t, "font", style_.font);
    style_.size = num(t, "size", style_.size);
    style_.color = detail::color(t, "color", style_.color);
    style_.bold = flag(t, "bold", false);
    style_.italic = flag(t, "italic", false);
    style_.underline = flag(t, "underline", false);
    align_ = alignFrom(str(t, "align"), align_);
    valign_ = valignFrom(str(t, "valign"), valign_);
    // Without a mode, a description with a size gets a fixed field and one without grows with its
    // text.
    std::string as = str(t, "autoSize", has(d, "size") ? "none" : "both");
    autoSize_ = as == "none"     ? AutoSize::None
                : as == "height" ? AutoSize::Height
                : as == "shrink" ? AutoSize::Shrink
                                 : AutoSize::Both;
    ubb_ = flag(t, "ubb", ubb_);
    singleLine = flag(t, "singleLine", singleLine);
    leading = num(t, "leading", leading);
    letterSpacing = num(t, "letterSpacing", letterSpacing);
    text_ = str(t, "text", text_);
    laying_ = false;
    // One layout after all the settings are in place.
    relayout();
}

void TextField::drawContent(DrawContext& dc) {
    if (layout_.glyphs.empty()) return;
    // Each line aligns on its own.
    const auto& tops = layout_.lineTops;
    const auto& widths = layout_.lineWidths;
    float s = shrink_;
    // Vertical alignment uses the shrunken height, because shrink_ scales both axes.
    float oy = 0;
    if (valign_ == AlignV::Middle)
        oy = (h_ - layout_.height * s) / 2;
    else if (valign_ == AlignV::Bottom)
        oy = h_ - layout_.height * s;
    size_t line = 0;
    const IFont* font = nullptr;
    std::string fontName;
    for (auto& g : layout_.glyphs) {
        // Finds the glyph's line by its y position. This relies on glyphs being stored line by
        // line with y equal to the line's top.
        while (line + 1 < tops.size() && tops[line] != g.pos.y)
            ++line;
        float lw = widths[line] * s;
        float ox = align_ == AlignH::Center ? (w_ - lw) / 2 : align_ == AlignH::Right ? w_ - lw : 0;
        // Blanks take part in the layout but draw nothing, so an underlined text shows gaps at its
        // spaces; 0x3000 is the ideographic space.
        if (g.c == ' ' || g.c == '\t' || g.c == 0x3000) continue;
        Color c = withAlpha(g.color, dc.alpha);
        // The font is looked up again just when the name changes from one drawn glyph to the next.
        if (!font || g.font != fontName) {
            fontName = g.font;
            font = FontManager::getFont(fontName);
        }
        if (!font->drawGlyph(dc, g.c, {ox + g.pos.x * s, oy + g.pos.y * s}, g.size, s, c)) {
            // Headless glyphs: a box in the glyph's cell, capital height.
            float x = ox + (g.pos.x + g.advance * 0.1f) * s, y = oy + (g.pos.y + g.size * 0.3f) * s;
            quad(dc, nullptr, {x, y, g.advance * 0.8f * s, g.size * 0.8f * s}, {0, 0, 1, 1}, c);
        }
        // The thickness is 6 percent of the glyph size but at least 1 before shrinking: size 20
        // gives 1.2 and size 10 gives 1.
        if (g.underline)
            quad(dc, nullptr,
                 {ox + g.pos.x * s, oy + (g.pos.y + g.size * 1.15f) * s, g.advance * s,
                  std::max(1.0f, g.size * 0.06f) * s},
                 {0, 0, 1, 1}, c);
    }
}

RichText::RichText() {
    ubb_ = true;
}

TextInput::TextInput() {
    touchable_ = true;
    // The field keeps its size while the user types.
    autoSize_ = AutoSize::None;
    singleLine = true;
}

const std::string& TextInput::displayText() const {
    // An empty field shows the prompt even in password mode.
    if (text_.empty()) return promptText;
    if (!password) return text_;
    // One star per code point, not per byte, so a two-byte letter shows one star. The string is a
    // member because a reference to it is returned.
    shown_.assign(utf8To32(text_).size(), '*');
    return shown_;
}

// The prompt and the password mask are plain fields: laid out again on any change.
void TextInput::setColor(Color c) {
    style_.color = c;
    relayout();
}

// Inserts at the end of the text and dispatches Changed, which a direct setText does not do.
void TextInput::insertText(const std::string& s) {
    if (!editable || s.empty()) return;
    std::u32string cur = utf8To32(text_), add = utf8To32(s);
    if (maxLength > 0) {
        if (static_cast<int>(cur.size()) >= maxLength) return;
        // The limit counts code points: with maxLength 5 and 3 present, an insert of 4 is cut to
        // 2. The check above guarantees that the subtraction cannot wrap; a maxLength of 0 means
        // no limit.
        add.resize(std::min(add.size(), static_cast<size_t>(maxLength) - cur.size()));
    }
    setText(utf32To8(cur + add));
    dispatch(EventType::Changed);
}

void TextInput::deleteBackward() {
    if (!editable || text_.empty()) return;
    std::u32string cur = utf8To32(text_);
    // Works on code points, so a multi-byte character is removed whole.
    cur.pop_back();
    setText(utf32To8(cur));
    dispatch(EventType::Changed);
}

void TextInput::setupBeforeAdd(const Json& d, BuildContext& bc) {
    TextField::setupBeforeAdd(d, bc);
    if (!has(d, "input")) return;
    const Json& b = d["input"];
    promptText = str(b, "prompt", promptText);
    maxLength = integer(b, "maxLength", maxLength);
    editable = flag(b, "editable", editable);
    password = flag(b, "password", password);
    // The base class has already laid the text out once, but the prompt and the password flag can
    // change what is shown.
    relayout();
}

// ---- Loader ----------------------------------------------------------------------------------

Loader::Loader() = default;
Loader::~Loader() = default;

void Loader::setURL(const std::string& url) {
    // The same URL is not loaded twice, except after a failure, when setting it again retries.
    if (url == url_ && !failed_) return;
    clearContent();
    url_ = url;
    loadContent();
}

void Loader::setTexture(UiTexturePtr t) {
    clearContent();
    // Forgetting the URL lets a later setURL with the earlier address load again. external_ is
    // false after clearContent, so a texture passed in here is not released by the loader.
    url_.clear();
    texture_ = std::move(t);
    updateLayout();
}

void Loader::setAutoSize(bool v) {
    autoSize_ = v;
    updateLayout();
}

void Loader::clearContent() {
    // Just textures loaded from outside a package are released; package textures belong to their
    // item and are merely let go.
    if (external_ && texture_) freeExternal(texture_);
    texture_.reset();
    external_ = false;
    if (component_) {
        component_->dispose();
        component_.reset();
    }
    clip_.reset();
    failed_ = false;
    loading_ = false;
    item_ = nullptr;
}

void Loader::loadContent() {
    if (url_.empty()) return;
    if (url_.rfind("ui://", 0) == 0) {
        PackageItem* it = Package::getItemByURL(url_);
        if (!it) {
            failed_ = true;
            return;
        }
        // Kept even when the texture is null, so that updateLayout can use the item's rect and
        // drawContent can ask for the texture again.
        item_ = it;
        if (it->type == PackageItemType::Image)
            texture_ = it->texture();
        else if (it->type == PackageItemType::MovieClip) {
            // The clip sets itself up from a minimal description that holds the URL alone, and
            // takes its frames, timing and size from the item.
            clip_ = std::make_shared<MovieClip>();
            BuildContext bc;
            bc.pkg = it->owner;
            Json d = {{"src", url_}};
            clip_->setupBeforeAdd(d, bc);
        } else {
            // Item types other than images and movie clips are created as objects by their
            // package.
            component_ = it->owner->createObject(*it);
            if (!component_) failed_ = true;
        }
        updateLayout();
        return;
    }
    // Both flags are set before the call because loadExternal may report its result before it
    // returns.
    external_ = true;
    loading_ = true;
    loadExternal();
}

// Reads the PNG immediately. The result goes through the two callbacks, which clear loading_ and
// record success or failure.
void Loader::loadExternal() {
    auto tex = UiTexture::fromPngFile(url_);
    if (tex)
        onExternalLoadSuccess(tex);
    else
        onExternalLoadFailed();
}

void Loader::freeExternal(const UiTexturePtr& tex) {
    if (tex) tex->release();
}

void Loader::onExternalLoadSuccess(UiTexturePtr tex) {
    // A result that arrives after disposal has no one left to use it, so the texture is freed at
    // once.
    if (disposed_) {
        if (tex) freeExternal(tex);
        return;
    }
    loading_ = false;
    failed_ = false;
    external_ = true;
    texture_ = std::move(tex);
    updateLayout();
}

void Loader::onExternalLoadFailed() {
    loading_ = false;
    failed_ = true;
    texture_.reset();
}

void Loader::updateLayout() {
    Vec2 cs;
    if (texture_)
        cs = {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    else if (item_ && item_->type == PackageItemType::Image)
        cs = {item_->rect.w, item_->rect.h};
    else if (component_)
        cs = component_->size();
    else if (clip_)
        cs = clip_->size();
    // Empty content leaves the present size alone.
    if (autoSize_ && (cs.x > 0 || cs.y > 0)) setSize(cs.x, cs.y);
}

void Loader::setupBeforeAdd(const Json& d, BuildContext& bc) {
    Node::setupBeforeAdd(d, bc);
    if (!has(d, "loader")) return;
    const Json& b = d["loader"];
    std::string f = str(b, "fill", "none");
    fill_ = f == "scale"              ? LoaderFill::Scale
            : f == "scaleMatchHeight" ? LoaderFill::ScaleMatchHeight
            : f == "scaleMatchWidth"  ? LoaderFill::ScaleMatchWidth
            : f == "scaleFree"        ? LoaderFill::ScaleFree
            : f == "scaleNoBorder"    ? LoaderFill::ScaleNoBorder
                                      : LoaderFill::None;
    align = alignFrom(str(b, "align"), align);
    verticalAlign = valignFrom(str(b, "valign"), verticalAlign);
    autoSize_ = flag(b, "autoSize", false);
    fillMethod = fillMethodFrom(str(b, "fillMethod", "none"));
    fillAmount = clamp01(num(b, "fillAmount", 1));
    fillOrigin = integer(b, "fillOrigin", 0);
    color_ = detail::color(b, "color", color_);
    // Read last: loading ends in updateLayout, which already needs autoSize_ from above.
    std::string u = str(b, "url");
    if (!u.empty()) setURL(u);
}

void Loader::drawContent(DrawContext& dc) {
    Vec2 cs;
    const UiTexture* tex = nullptr;
    if (!texture_ && item_ && item_->type == PackageItemType::Image) texture_ = item_->texture();
    if (texture_) {
        tex = texture_.get();
        cs = {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    } else if (component_)
        cs = component_->size();
    else if (clip_)
        cs = clip_->size();
    else
        return;
    if (cs.x <= 0 || cs.y <= 0) return;
    float sx = 1, sy = 1;
    switch (fill_) {
    case LoaderFill::None:
        break;
    case LoaderFill::Scale:
        // Fits the whole content inside: 200 by 100 in a 100 by 100 loader gets min(0.5, 1) = 0.5
        // and shows as 100 by 50.
        sx = sy = std::min(w_ / cs.x, h_ / cs.y);
        break;
    case LoaderFill::ScaleMatchHeight:
        sx = sy = h_ / cs.y;
        break;
    case LoaderFill::ScaleMatchWidth:
        sx = sy = w_ / cs.x;
        break;
    case LoaderFill::ScaleFree:
        sx = w_ / cs.x;
        sy = h_ / cs.y;
        break;
    case LoaderFill::ScaleNoBorder:
        // Covers the whole loader: the same content gets max(0.5, 1) = 1 and overflows sideways.
        sx = sy = std::max(w_ / cs.x, h_ / cs.y);
        break;
    }
    float cw = cs.x * sx, ch = cs.y * sy;
    // Negative when the content is wider than the loader: 200 centred in 100 starts at -50.
    float ox = align == AlignH::Center ? (w_ - cw) / 2 : align == AlignH::Right ? w_ - cw : 0;
    float oy = verticalAlign == AlignV::Middle   ? (h_ - ch) / 2
               : verticalAlign == AlignV::Bottom ? h_ - ch
                                                 : 0;
    // Kept for hitTest, which maps touches back through it.
    contentRect_ = {ox, oy, cw, ch};
    if (tex) {
        const Rect* s9 = item_ && item_->hasScale9 ? &item_->scale9 : nullptr;
        drawTextureBox(dc, tex, contentRect_, color_, fillMethod, fillAmount, fillOrigin, fillClockwise, s9);
        return;
    }
    Node* content = component_ ? component_.get() : clip_.get();
    // Puts the content's scale and offset below the loader's own transform; alpha and greying are
    // passed on unchanged.
    DrawContext sub{dc.list, dc.m * Affine{sx, 0, 0, sy, ox, oy}, dc.alpha, dc.grayed};
    if (clip_) clip_->setSize(cs.x, cs.y);
    Root::drawSubtreeInto(*content, sub);
}

// Offers the touch to a loaded component first and falls back to the loader's own area. It relies
// on the rectangle from the last drawContent.
Node* Loader::hitTest(Vec2 local) {
    if (!effectiveVisible() || !touchable_) return nullptr;
    if (component_ && contentRect_.w > 0 && contentRect_.h > 0) {
        // Undoes the draw scale: with the content at x 50 and 100 wide, and a component 200 wide,
        // a touch at 75 lands at 50 in the component.
        Vec2 p{(local.x - contentRect_.x) * component_->width() / contentRect_.w,
               (local.y - contentRect_.y) * component_->height() / contentRect_.h};
        if (Node* h = component_->hitTest(p)) return h;
    }
    return containsLocal(local) ? this : nullptr;
}

void Loader::dispose() {
    if (disposed_) return;
    // The content goes while the loader is still intact, and external textures are freed here.
    clearContent();
    Node::dispose();
}

// ---- Button ----------------------------------------------------------------------------------

Button::Button() {
    onTouchBegin().add(kInternal, [this](EventContext&) {
        down_ = true;
        syncState();
    });
    onTouchEnd().add(kInternal, [this](EventContext&) {
        // An end without a matching begin changes nothing.
        if (!down_) return;
        down_ = false;
        syncState();
    });
    onRollOver().add(kInternal, [this](EventContext&) {
        over_ = true;
        syncState();
    });
    onRollOut().add(kInternal, [this](EventContext&) {
        over_ = false;
        syncState();
    });
    onClick().add(kInternal, [this](EventContext&) {
        // Lists switch changeStateOnClick off for their rows and decide the selection themselves.
        if (!changeStateOnClick || mode_ == Mode::Common) return;
        bool before = selected_;
        if (mode_ == Mode::Check)
            selected_ = !selected_;
        else
            selected_ = true;
        // Clicking a radio button that is already selected stops here, without a Changed event.
        if (selected_ == before) return;
        if (relatedController && selected_ && relatedPage >= 0) relatedController->selectedIndex(relatedPage);
        syncState();
        dispatch(EventType::Changed);
    });
}

void Button::setTitle(const std::string& t) {
    // Stored even without a title child, so the text is not lost.
    title_ = t;
    if (titleObj_) titleObj_->setText(t);
}

void Button::setIcon(const std::string& u) {
    icon_ = u;
    if (iconObj_) iconObj_->setIcon(u);
}

Color Button::titleColor() const {
    return titleObj_ ? titleObj_->color() : Color::black();
}

void Button::setTitleColor(Color c) {
    if (titleObj_) titleObj_->setColor(c);
}

// Selection from code: Common buttons ignore it, and no Changed event is sent, unlike a click.
void Button::setSelected(bool s) {
    if (mode_ == Mode::Common) return;
    if (s == selected_) return;
    selected_ = s;
    // selected_ is updated first, so if the controller reports back through onControllerChanged,
    // nothing differs and the exchange ends.
    if (relatedController && s && relatedPage >= 0) relatedController->setSelectedIndex(relatedPage);
    syncState();
}

void Button::setEnabled(bool e) {
    // Disabling also greys the button and turns touches off.
    enabled_ = e;
    setGrayed(!e);
    setTouchable(e);
    syncState();
}

std::string Button::state() const {
    return buttonController_ ? buttonController_->selectedPage() : std::string();
}

void Button::setState(const std::string& page) {
    if (!buttonController_) return;
    std::string p = page;
    // Falls back to a page that means nearly the same when the controller lacks the wanted one: a
    // selected button under the pointer shows DOWN, and OVER or DISABLED show UP.
    if (buttonController_->pageIndexOf(p) < 0) {
        if (p == SELECTED_OVER)
            p = DOWN;
        else if (p == OVER || p == DISABLED)
            p = UP;
    }
    buttonController_->setSelectedPage(p);
}

// Picks the page from the flags. DISABLED wins if that page exists; then pressed or selected shows
// DOWN, or SELECTED_OVER when selected, hovered and not pressed; what is left is OVER or UP.
void Button::syncState() {
    if (!enabled_ && buttonController_ && buttonController_->pageIndexOf(DISABLED) >= 0) {
        setState(DISABLED);
        return;
    }
    if (down_ || selected_)
        setState(over_ && selected_ && !down_ ? SELECTED_OVER : DOWN);
    else
        setState(over_ ? OVER : UP);
}

void Button::constructExtension(const Json& compDesc, BuildContext& bc) {
    // Builds the children and controllers first; the lookups below depend on them.
    Component::constructExtension(compDesc, bc);
    titleObj_ = getChild("title");
    iconObj_ = getChild("icon");
    buttonController_ = getController("button");
    if (has(compDesc, "button")) {
        const Json& b = compDesc["button"];
        std::string m = str(b, "mode", "common");
        mode_ = m == "check" ? Mode::Check : m == "radio" ? Mode::Radio : Mode::Common;
        // A title in the description wins, even an empty one; otherwise the text already in the
        // title child becomes the button's title.
        if (has(b, "title"))
            title_ = str(b, "title");
        else if (titleObj_)
            title_ = titleObj_->text();
        if (has(b, "icon"))
            icon_ = str(b, "icon");
        else if (iconObj_)
            icon_ = iconObj_->icon();
        if (has(b, "sound")) clickSound = str(b, "sound");
        // A Common button cannot start selected.
        selected_ = mode_ != Mode::Common && flag(b, "selected", false);
    } else {
        if (titleObj_) title_ = titleObj_->text();
        if (iconObj_) icon_ = iconObj_->icon();
    }
    if (titleObj_) titleObj_->setText(title_);
    // An empty icon is not written, so the child keeps what it shows.
    if (iconObj_ && !icon_.empty()) iconObj_->setIcon(icon_);
    syncState();
}

void Button::setupAfterAdd(const Json& d, BuildContext& bc) {
    // A tab: the button selects a page of a controller of its parent.
    if (has(d, "override") && has(d["override"], "relatedController") && parent()) {
        const Json& o = d["override"];
        // The controller belongs to the parent, which is why this waits until the button has been
        // added.
        relatedController = parent()->getController(str(o, "relatedController"));
        relatedPage = integer(o, "relatedPage", 0);
        if (!relatedController)
            Log::warn("ui: " + (bc.pkg ? bc.pkg->file() : std::string()) + ": button '" + name() +
                      "' names a missing controller '" + str(o, "relatedController") + "'");
    }
    Component::setupAfterAdd(d, bc);
}

void Button::onControllerChanged(Controller* c) {
    Component::onControllerChanged(c);
    // Makes a tab follow its controller: it is selected exactly while the related page is active.
    // The button's own state controller is excluded, since syncState drives it.
    if (c && c == relatedController && c != buttonController_) {
        bool s = c->selectedIndex() == relatedPage;
        if (s != selected_) {
            selected_ = s;
            syncState();
        }
    }
}

// ---- ProgressBar, Slider ---------------------------------------------------------------------

ProgressBar::ProgressBar() = default;

void ProgressBar::setValue(float v) {
    // A running tween would overwrite the new value on its next step.
    Ticker::killTweensOf(this);
    value_ = v;
    update(v);
}

UiTween::Ptr ProgressBar::tweenValue(float v, float duration) {
    Ticker::killTweensOf(this);
    float from = value_;
    // The logical value jumps to the target at once; just the display moves during the tween.
    value_ = v;
    auto t = UiTween::to(from, v, duration);
    // Binding ends the tween when the bar is disposed, which the captured this depends on, and
    // lets killTweensOf find it. The tween has no node property, so it writes nothing by itself.
    t->setTarget(this);
    t->onUpdate([this](UiTween& tw) { update(tw.value()); });
    return t;
}

void ProgressBar::constructExtension(const Json& compDesc, BuildContext& bc) {
    Component::constructExtension(compDesc, bc);
    bar_ = getChild("bar");
    // A child named bar_v is tried when there is no bar, and it is what makes the widget vertical.
    if (!bar_) {
        bar_ = getChild("bar_v");
        vertical_ = bar_ != nullptr;
    }
    title_ = getChild("title");
    if (bar_) {
        // The designed size stands for 100 percent, so it must be measured before update() first
        // shrinks the bar.
        barMaxW_ = bar_->width();
        barMaxH_ = bar_->height();
    }
    // Sliders share this code, so their settings may sit under their own key.
    const char* key = has(compDesc, "progressbar") ? "progressbar"
                      : has(compDesc, "slider")    ? "slider"
                                                   : nullptr;
    if (key) {
        const Json& b = compDesc[key];
        min_ = num(b, "min", min_);
        max_ = num(b, "max", max_);
        value_ = num(b, "value", value_);
        titleType = str(b, "titleType", titleType);
    }
    update(value_);
}

void ProgressBar::update(float v) {
    // The filled share, 0 for an empty range. With min 20, max 120 and v 45 it is 0.25, so a bar
    // designed 200 wide becomes 50 and the title reads 25%.
    float r = max_ > min_ ? clamp01((v - min_) / (max_ - min_)) : 0;
    if (bar_) {
        // An image with a fill method is revealed by its fill amount; resizing it would squeeze
        // the picture.
        auto* img = dynamic_cast<Image*>(bar_.get());
        if (img && img->fillMethod() != FillMethod::None)
            img->setFillAmount(r);
        else if (vertical_)
            bar_->setHeight(barMaxH_ * r);
        else
            bar_->setWidth(barMaxW_ * r);
    }
    if (title_) {
        if (titleType == "value/max") {
            title_->setText(std::to_string(static_cast<int>(std::lround(v))) + "/" +
                            std::to_string(static_cast<int>(std::lround(max_))));
        } else if (titleType == "value") {
            title_->setText(std::to_string(static_cast<int>(std::lround(v))));
        } else {
            title_->setText(std::to_string(static_cast<int>(std::lround(r * 100))) + "%");
        }
    }
}

Slider::Slider() = default;

// Clamps and rounds before comparing, so a drag that stays within the same whole number sends no
// Changed events.
void Slider::setValueByUser(float v) {
    v = std::clamp(v, min_, max_);
    if (wholeNumbers) v = std::nearbyint(v);
    if (v == value_) return;
    setValue(v);
    dispatch(EventType::Changed);
}

void Slider::update(float v) {
    ProgressBar::update(v);
    // Centres the grip on the end of the filled part. With the bar at 10, a full width of 200,
    // half filled and a grip 20 wide, x is 10 + 100 - 10 = 100.
    if (grip_ && bar_ && !vertical_)
        grip_->setX(bar_->x() + barMaxW_ * (max_ > min_ ? clamp01((v - min_) / (max_ - min_)) : 0) -
                    grip_->width() / 2);
}

void Slider::constructExtension(const Json& compDesc, BuildContext& bc) {
    ProgressBar::constructExtension(compDesc, bc);
    grip_ = getChild("grip");
    if (has(compDesc, "slider")) {
        wholeNumbers = flag(compDesc["slider"], "wholeNumbers", false);
        changeOnClick = flag(compDesc["slider"], "changeOnClick", true);
    }
    auto valueAt = [this](Vec2 global) {
        Vec2 p = globalToLocal(global);
        // Measures against the designed width, because the bar's present width shrinks with the
        // value. With the bar at 10 and a width of 200, a touch at 60 gives a share of 0.25.
        float x0 = bar_ ? bar_->x() : 0, w = barMaxW_ > 0 ? barMaxW_ : w_;
        return min_ + (max_ - min_) * clamp01((p.x - x0) / (w > 0 ? w : 1));
    };
    onTouchBegin().add(kInternal, [this, valueAt](EventContext& ctx) {
        // Capturing keeps the moves coming when the finger leaves the slider.
        ctx.captureTouch();
        // With changeOnClick off, a press changes the value only if it began on the grip.
        if (changeOnClick || ctx.initiator == grip_.get()) setValueByUser(valueAt(ctx.position));
    });
    onTouchMove().add(kInternal,
                      [this, valueAt](EventContext& ctx) { setValueByUser(valueAt(ctx.position)); });
}

// ---- List ------------------------------------------------------------------------------------

List::List() {
    onTouchBegin().add(kInternal, [this](EventContext& ctx) {
        if (overflow_ != Overflow::Scroll) return;
        ctx.captureTouch();
        // The last position per touch, in list coordinates; the move listener turns it into steps.
        dragAcc_[ctx.touchId] = globalToLocal(ctx.position);
        scrolled_[ctx.touchId] = 0;
    });
    onTouchMove().add(kInternal, [this](EventContext& ctx) {
        auto it = dragAcc_.find(ctx.touchId);
        // Touches whose begin did not start a scroll have no entry and are ignored.
        if (it == dragAcc_.end()) return;
        Vec2 p = globalToLocal(ctx.position);
        Vec2 d = p - it->second;
        it->second = p;
        dragBy(ctx.touchId, d);
    });
    onTouchEnd().add(kInternal, [this](EventContext& ctx) {
        dragAcc_.erase(ctx.touchId);
        scrolled_.erase(ctx.touchId);
    });
}

List::~List() = default;

// In virtual mode the children cover just the visible window, so the count is kept separately.
int List::numItems() const {
    return virtual_ ? numItems_ : numChildren();
}

// Looks for a pooled row made from the same package item before creating a new one. Rows without a
// package item match an empty URL.
NodePtr List::getFromPool(const std::string& url) {
    std::string u = Package::normalizeURL(url.empty() ? defaultItem : url);
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        const PackageItem* pi = (*it)->packageItem();
        if ((pi && pi->url() == u) || (!pi && u.empty())) {
            NodePtr r = *it;
            pool_.erase(it);
            return r;
        }
    }
    // With neither a URL nor a default item there is nothing to create, and callers must cope with
    // null.
    if (u.empty()) {
        Log::error("ui: list '" + name_ + "' has no default item");
        return nullptr;
    }
    return Package::createObjectFromURL(u);
}

// Takes the pointer by value, so the row stays alive while its entry disappears from children_.
void List::returnToPool(NodePtr row) {
    if (!row) return;
    row->removeFromParent();
    pool_.push_back(row);
}

// For rows built by the caller; they get the same click handling as pooled ones.
void List::addRow(const NodePtr& row) {
    if (!row) return;
    bindRow(row);
    addChild(row);
}

NodePtr List::addItemFromPool(const std::string& url) {
    NodePtr r = getFromPool(url);
    if (!r) return nullptr;
    bindRow(r);
    addChild(r);
    return r;
}

void List::removeChildToPool(Node* row) {
    int i = getChildIndex(row);
    if (i < 0) return;
    returnToPool(children_[i]);
}

void List::removeChildrenToPool() {
    while (numChildren() > 0)
        returnToPool(children_.back());
}

void List::bindRow(const NodePtr& row) {
    // The list alone decides the selection; if the button also toggled itself on a click, the two
    // would disagree.
    if (auto* b = dynamic_cast<Button*>(row.get())) b->changeStateOnClick = false;
    std::weak_ptr<Node> self = weak_from_this();
    Node* raw = row.get();
    // The list is held weakly because a row can outlive it. The raw row pointer sits in that row's
    // own listener. The key is the list's address, so a pooled row is bound under the same key
    // every time.
    row->onClick().add(static_cast<const void*>(this), [self, raw](EventContext& ctx) {
        auto s = self.lock();
        if (!s || s->isDisposed()) return;
        static_cast<List*>(s.get())->onRowClick(raw, ctx);
    });
}

// selected_ may be shorter than the list, and a missing entry counts as not selected.
bool List::rowSelected(int i) const {
    return i >= 0 && i < static_cast<int>(selected_.size()) && selected_[i];
}

void List::setRowSelected(Node* row, bool s) {
    if (auto* b = dynamic_cast<Button*>(row)) {
        // Button::setSelected ignores Common buttons, so such a row is turned into a Radio first.
        if (b->mode() == Button::Mode::Common) b->setMode(Button::Mode::Radio);
        b->setSelected(s);
    }
}

void List::onRowClick(Node* row, EventContext& ctx) {
    int ci = getChildIndex(row);
    if (ci < 0) return;
    // In a virtual list the same row object stands for different items over time, so the item is
    // worked out at the click.
    int idx = childIndexToItemIndex(ci);
    if (idx < 0) return;
    if (static_cast<int>(selected_.size()) < numItems()) selected_.resize(numItems(), false);
    auto* btn = dynamic_cast<Button*>(row);
    if (selectionMode != SelectionMode::None && idx < static_cast<int>(selected_.size())) {
        // Multiple mode and check buttons toggle the clicked item alone and leave the others as
        // they are.
        bool flips = selectionMode == SelectionMode::Multiple || (btn && btn->mode() == Button::Mode::Check);
        if (flips) {
            selected_[idx] = !selected_[idx];
            setRowSelected(row, selected_[idx]);
        } else if (!selected_[idx]) {
            clearSelection();
            selected_[idx] = true;
            setRowSelected(row, true);
        }
        lastSelected_ = idx;
    }
    EventContext ic;
    ic.type = EventType::ClickItem;
    ic.initiator = row;
    ic.touchId = ctx.touchId;
    ic.position = ctx.position;
    ic.root_ = ctx.root_;
    // Carries a shared pointer to the row; the combo box's listener casts it back to NodePtr.
    ic.data = row->self();
    dispatch(ic);
}

// With several items selected, returns the lowest index.
int List::selectedIndex() const {
    for (size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i]) return static_cast<int>(i);
    return -1;
}

// A negative index just clears the selection.
void List::setSelectedIndex(int i) {
    clearSelection();
    if (i >= 0) addSelection(i);
}

void List::addSelection(int i, bool scrollIt) {
    if (i < 0 || i >= numItems() || selectionMode == SelectionMode::None) return;
    if (selectionMode == SelectionMode::Single) clearSelection();
    if (static_cast<int>(selected_.size()) < numItems()) selected_.resize(numItems(), false);
    selected_[i] = true;
    lastSelected_ = i;
    // Is -1 for a virtual item outside the window. The flag is stored all the same, and
    // layoutVirtual applies it when the item gets a row.
    int ci = itemIndexToChildIndex(i);
    if (ci >= 0 && ci < numChildren()) setRowSelected(children_[ci].get(), true);
    if (scrollIt) scrollToView(i);
}

void List::removeSelection(int i) {
    if (!rowSelected(i)) return;
    selected_[i] = false;
    int ci = itemIndexToChildIndex(i);
    if (ci >= 0 && ci < numChildren()) setRowSelected(children_[ci].get(), false);
}

void List::clearSelection() {
    std::fill(selected_.begin(), selected_.end(), false);
    for (auto& c : children_)
        setRowSelected(c.get(), false);
}

std::vector<int> List::selection() const {
    std::vector<int> out;
    for (size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i]) out.push_back(static_cast<int>(i));
    return out;
}

int List::childIndexToItemIndex(int c) const {
    if (c < 0 || c >= numChildren()) return -1;
    // With firstIndex_ 40, child 2 shows item 42; itemIndexToChildIndex does the reverse and gives
    // -1 outside the window.
    return virtual_ ? firstIndex_ + c : c;
}

int List::itemIndexToChildIndex(int i) const {
    if (!virtual_) return i >= 0 && i < numChildren() ? i : -1;
    int c = i - firstIndex_;
    return c >= 0 && c < numChildren() ? c : -1;
}

void List::setVirtualMode() {
    if (virtual_) return;
    virtual_ = true;
    if (overflow_ == Overflow::Visible) overflow_ = Overflow::Scroll;
    // Taken before the rows go to the pool, so the present rows become the item count.
    numItems_ = numChildren();
    removeChildrenToPool();
    refreshVirtualList();
}

void List::setItemCount(int n) {
    n = std::max(0, n);
    // Forgets selections beyond the new end.
    if (static_cast<int>(selected_.size()) > n) selected_.resize(n);
    if (virtual_) {
        numItems_ = n;
        refreshVirtualList();
        return;
    }
    while (numChildren() < n)
        if (!addItemFromPool()) break;
    while (numChildren() > n)
        returnToPool(children_.back());
    // Uses the number of rows actually made, which may be less than n.
    selected_.resize(numChildren(), false);
    if (renderer_) {
        rendering_ = true;
        for (int i = 0; i < numChildren(); ++i) {
            setRowSelected(children_[i].get(), rowSelected(i));
            renderer_(i, children_[i]);
        }
        rendering_ = false;
    }
    // Comes after the renderer calls, since they may change the size of rows.
    layoutRows();
}

Vec2 List::itemSize() const {
    // The stored size wins; the first row is used until one is set or measured.
    if (itemSize_.x > 0 || itemSize_.y > 0) return itemSize_;
    if (!children_.empty()) return children_[0]->size();
    return {};
}

void List::layoutRows() {
    float x = 0, y = 0, lineH = 0, lineW = 0;
    int inLine = 0;
    for (auto& c : children_) {
        // Hidden rows take up no space and no gap.
        if (!c->effectiveVisible()) continue;
        float cw = c->width() * std::fabs(c->scaleX()), ch = c->height() * std::fabs(c->scaleY());
        switch (layout) {
        case ListLayout::SingleColumn:
            // When the pivot is the anchor, x and y name the pivot point, so its offset is added
            // to keep the row's corner in place.
            c->setXY(c->pivotAsAnchor() ? c->pivotX() * c->width() : 0,
                     y + (c->pivotAsAnchor() ? c->pivotY() * c->height() : 0));
            y += ch + lineGap;
            break;
        case ListLayout::SingleRow:
            c->setXY(x + (c->pivotAsAnchor() ? c->pivotX() * c->width() : 0),
                     c->pivotAsAnchor() ? c->pivotY() * c->height() : 0);
            x += cw + columnGap;
            break;
        case ListLayout::FlowHorizontal: {
            // Wraps after columnCount rows, or by width when that is 0. For a width of 100, rows
            // of 40 and a gap of 5, the third would end at 130 and wraps. The inLine test keeps an
            // oversized row from wrapping away from an empty line.
            bool wrap = columnCount > 0 ? inLine >= columnCount : (inLine > 0 && x + cw > w_);
            if (wrap) {
                x = 0;
                y += lineH + lineGap;
                lineH = 0;
                inLine = 0;
            }
            c->setXY(x, y);
            x += cw + columnGap;
            // The tallest row decides where the next line starts.
            lineH = std::max(lineH, ch);
            ++inLine;
            break;
        }
        case ListLayout::FlowVertical: {
            // The same rule turned round: columnCount counts the rows in a column here, and the
            // height triggers the wrap.
            bool wrap = columnCount > 0 ? inLine >= columnCount : (inLine > 0 && y + ch > h_);
            if (wrap) {
                y = 0;
                x += lineW + columnGap;
                lineW = 0;
                inLine = 0;
            }
            c->setXY(x, y);
            y += ch + lineGap;
            lineW = std::max(lineW, cw);
            ++inLine;
            break;
        }
        }
    }
}

// Computes the full extent from one item size, since most items may have no row. Virtual items are
// therefore treated as equally large.
Vec2 List::virtualContentSize() const {
    Vec2 s = itemSize();
    if (numItems_ == 0 || (s.x <= 0 && s.y <= 0)) return {};
    if (layout == ListLayout::SingleRow) return {numItems_ * (s.x + columnGap) - columnGap, s.y};
    int per = 1;
    // The last column needs no gap, so one gap is added to the width: (320 + 10) / (100 + 10)
    // gives 3 columns.
    if (layout == ListLayout::FlowHorizontal)
        per = columnCount > 0 ? columnCount
                              : std::max(1, static_cast<int>((w_ + columnGap) / (s.x + columnGap)));
    // Rounds up, so 7 items in 3 columns need 3 lines. With rows of 50 and a gap of 5 the height
    // is 3 * 55 - 5 = 160, without a trailing gap.
    int lines = (numItems_ + per - 1) / per;
    return {per * (s.x + columnGap) - columnGap, lines * (s.y + lineGap) - lineGap};
}

void List::refreshVirtualList() {
    if (!virtual_) return;
    // Measures one row to learn the item size and puts it back in the pool, where layoutVirtual
    // can pick it up again.
    if (itemSize_.x <= 0 && itemSize_.y <= 0 && numItems_ > 0) {
        NodePtr probe = getFromPool();
        if (probe) {
            itemSize_ = probe->size();
            pool_.push_back(probe);
        }
    }
    layoutVirtual();
}

// Keeps just enough rows for the visible window and assigns them anew on every call, so scrolling
// changes what rows show and not how many items have one.
void List::layoutVirtual() {
    Vec2 s = itemSize();
    bool horizontal = layout == ListLayout::SingleRow;
    int per = 1;
    if (layout == ListLayout::FlowHorizontal)
        per = columnCount > 0 ? columnCount
                              : std::max(1, static_cast<int>((w_ + columnGap) / (s.x + columnGap)));
    float step = horizontal ? s.x + columnGap : s.y + lineGap;
    float view = horizontal ? w_ : h_;
    float pos = horizontal ? scroll_.x : scroll_.y;
    // Used as they are when step is not positive: then every item gets a row.
    int first = 0, count = numItems_;
    if (step > 0) {
        // Scrolled to 130 with a step of 55, the first line is 2. A view of 200 needs 4 lines,
        // plus one because the top line may be partly scrolled out.
        int firstLine = std::max(0, static_cast<int>(std::floor(pos / step)));
        int lines = static_cast<int>(std::ceil(view / step)) + 1;
        // Both limits are needed near the end, where the window would reach past the last item.
        first = std::min(numItems_, firstLine * per);
        count = std::min(numItems_ - first, lines * per);
    }
    // Set before any row is touched, because the conversions between row and item index read it
    // while the renderer runs.
    firstIndex_ = first;
    while (numChildren() < count)
        if (!addItemFromPool()) break;
    while (numChildren() > count)
        returnToPool(children_.back());
    if (static_cast<int>(selected_.size()) < numItems_) selected_.resize(numItems_, false);
    rendering_ = true;
    for (int k = 0; k < numChildren(); ++k) {
        int idx = first + k;
        auto& row = children_[k];
        int line = idx / per, col = idx % per;
        if (horizontal)
            row->setXY(idx * step, 0);
        else
            row->setXY(col * (s.x + columnGap), line * step);
        // The row may have shown another item before, so the selection has to be written even when
        // it is false.
        setRowSelected(row.get(), rowSelected(idx));
        if (renderer_) renderer_(idx, row);
    }
    rendering_ = false;
}

// Clamps to the content, so a list smaller than its view stays at 0. An unchanged position returns
// early and spares a virtual list from rendering again.
void List::setScrollPos(Vec2 p) {
    Vec2 content = virtual_ ? virtualContentSize() : contentSize();
    p.x = std::clamp(p.x, 0.0f, std::max(0.0f, content.x - w_));
    p.y = std::clamp(p.y, 0.0f, std::max(0.0f, content.y - h_));
    if (p == scroll_) return;
    scroll_ = p;
    if (virtual_) layoutVirtual();
}

void List::scrollToView(int index) {
    if (index < 0 || index >= numItems()) return;
    Rect r;
    if (virtual_) {
        // Computed from the index, because an item outside the window has no row to ask.
        Vec2 s = itemSize();
        int per = 1;
        if (layout == ListLayout::FlowHorizontal)
            per = columnCount > 0 ? columnCount
                                  : std::max(1, static_cast<int>((w_ + columnGap) / (s.x + columnGap)));
        if (layout == ListLayout::SingleRow)
            r = {index * (s.x + columnGap), 0, s.x, s.y};
        else
            r = {(index % per) * (s.x + columnGap), (index / per) * (s.y + lineGap), s.x, s.y};
    } else {
        auto& c = children_[index];
        r = {c->topLeft().x, c->topLeft().y, c->width(), c->height()};
    }
    Vec2 p = scroll_;
    // Moves as little as possible: an item above the view is aligned to the top, one below to the
    // bottom, and a visible one causes no move. An item from 300 to 350 in a view of 200 scrolls
    // to 150.
    if (r.y < p.y)
        p.y = r.y;
    else if (r.yMax() > p.y + h_)
        p.y = r.yMax() - h_;
    if (r.x < p.x)
        p.x = r.x;
    else if (r.xMax() > p.x + w_)
        p.x = r.xMax() - w_;
    setScrollPos(p);
}

void List::resizeToFit(int itemCount, int minSize) {
    // The size is read from the position of the last counted row, so positions must be current.
    layoutRows();
    // A negative count means all rows; larger counts are cut to the rows that exist.
    int n = itemCount < 0 ? numChildren() : std::min(itemCount, numChildren());
    if (n == 0) {
        if (layout == ListLayout::SingleRow)
            setWidth(static_cast<float>(minSize));
        else
            setHeight(static_cast<float>(minSize));
        return;
    }
    auto& last = children_[n - 1];
    if (layout == ListLayout::SingleRow)
        setWidth(std::max<float>(minSize, last->topLeft().x + last->width()));
    else
        setHeight(std::max<float>(minSize, last->topLeft().y + last->height()));
}

void List::dragBy(int touchId, Vec2 d) {
    Vec2 before = scroll_;
    // Subtracted so that the content follows the finger.
    setScrollPos(scroll_ - d);
    // Measured after clamping, so pushing against the end of the list does not count as scrolling.
    Vec2 moved = scroll_ - before;
    float& total = scrolled_[touchId];
    total += std::fabs(moved.x) + std::fabs(moved.y);
    // Once a touch has scrolled more than 10 units in total its click is cancelled; otherwise
    // ending a scroll would select the row under the finger.
    if (total > 10)
        if (Root* r = root()) r->cancelClick(touchId);
}

void List::setupBeforeAdd(const Json& d, BuildContext& bc) {
    Node::setupBeforeAdd(d, bc);
    if (!has(d, "list")) return;
    const Json& b = d["list"];
    std::string l = str(b, "layout", "column");
    layout = l == "row"      ? ListLayout::SingleRow
             : l == "flow_h" ? ListLayout::FlowHorizontal
             : l == "flow_v" ? ListLayout::FlowVertical
                             : ListLayout::SingleColumn;
    // The pair holds the line gap first and the column gap second. The separate keys below
    // override it.
    if (has(b, "gaps")) {
        Vec2 g = vec2(b, "gaps", {0, 0});
        lineGap = g.x;
        columnGap = g.y;
    }
    lineGap = num(b, "lineGap", lineGap);
    columnGap = num(b, "colGap", columnGap);
    columnCount = integer(b, "columnCount", columnCount);
    std::string di = str(b, "defaultItem");
    // A bare name is taken as an item of the package being built.
    if (!di.empty() && di.rfind("ui://", 0) != 0 && bc.pkg) di = "ui://" + bc.pkg->name() + "/" + di;
    defaultItem = di;
    std::string o = str(b, "overflow", "visible");
    overflow_ = o == "scroll" ? Overflow::Scroll : o == "hidden" ? Overflow::Hidden : Overflow::Visible;
    opaque_ = overflow_ == Overflow::Scroll;
    std::string sm = str(b, "selectionMode", "single");
    selectionMode = sm == "multiple" ? SelectionMode::Multiple
                    : sm == "none"   ? SelectionMode::None
                                     : SelectionMode::Single;
    int items = integer(b, "items", 0);
    // Must precede the switch to virtual mode, which takes its item count from the rows present.
    if (items > 0 && !defaultItem.empty()) setItemCount(items);
    if (flag(b, "virtual", false)) setVirtualMode();
}

void List::dispose() {
    if (disposed_) return;
    // Keeps the list alive until the function ends, even if disposing drops the last other
    // reference.
    auto keep = weak_from_this().lock();
    // Pooled rows have no parent, so the base class would not reach them. They are moved out
    // first, so the member is empty while they are disposed.
    auto pool = std::move(pool_);
    pool_.clear();
    for (auto& r : pool)
        r->dispose();
    // Releases whatever the renderer captured.
    renderer_ = nullptr;
    Component::dispose();
}

// ---- ComboBox --------------------------------------------------------------------------------

ComboBox::ComboBox() {
    onClick().add(kInternal, [this](EventContext&) {
        if (dropdown_ && dropdown_->parent())
            hideDropdown();
        else
            showDropdown();
    });
}

void ComboBox::setSelectedIndex(int i) {
    // An index out of range becomes -1, which shows an empty title. No event is sent; the
    // dropdown's click listener does that.
    selected_ = i >= -1 && i < static_cast<int>(items.size()) ? i : -1;
    refresh();
}

std::string ComboBox::value() const {
    // values may be shorter than items, in which case the result is empty.
    return selected_ >= 0 && selected_ < static_cast<int>(values.size()) ? values[selected_] : std::string();
}

std::string ComboBox::text() const {
    return titleObj_ ? titleObj_->text() : std::string();
}

void ComboBox::setText(const std::string& t) {
    if (titleObj_) titleObj_->setText(t);
}

void ComboBox::refresh() {
    if (titleObj_)
        titleObj_->setText(selected_ >= 0 && selected_ < static_cast<int>(items.size()) ? items[selected_]
                                                                                        : "");
}

void ComboBox::showDropdown() {
    Root* r = root();
    if (!r || items.empty()) return;
    // Built once and reused; its rows are filled again each time it opens.
    if (!dropdown_) {
        dropdown_ = std::make_shared<List>();
        dropdown_->setName("dropdown");
        dropdown_->setOverflow(Overflow::Scroll);
        dropdown_->setOpaque(true);
        dropdown_->defaultItem = dropdownItemUrl_;
        std::weak_ptr<Node> self = weak_from_this();
        dropdown_->onClickItem().add([self](EventContext& ctx) {
            auto s = self.lock();
            if (!s || s->isDisposed()) return;
            auto* cb = static_cast<ComboBox*>(s.get());
            auto row = std::any_cast<NodePtr>(ctx.data);
            // Looked up before the dropdown is hidden, while the row's place in it is known.
            int idx = cb->dropdown_->childIndexToItemIndex(cb->dropdown_->getChildIndex(row.get()));
            // Closed first, so a Changed handler finds the box in its final state. Choosing the
            // current item closes it without an event.
            cb->hideDropdown();
            if (idx != cb->selected_) {
                cb->setSelectedIndex(idx);
                cb->dispatch(EventType::Changed);
            }
        });
    }
    List& l = *dropdown_;
    l.removeChildrenToPool();
    float rowH = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        NodePtr row;
        if (!dropdownItemUrl_.empty()) row = l.addItemFromPool();
        // Without an item URL, or if the row could not be created, a plain button with a text
        // child stands in.
        if (!row) {
            auto b = std::make_shared<Button>();
            auto t = std::make_shared<TextField>();
            t->setName("title");
            t->setFontSize(std::max(12.0f, h_ * 0.6f));
            b->addChild(t);
            b->setSize(w_, h_);
            b->setOpaque(true);
            row = b;
            l.addRow(row);
        }
        row->setText(items[i]);
        // The title child is also set directly, for rows whose own setText does not pass the text
        // on to it.
        if (auto* t = dynamic_cast<Component*>(row.get()))
            if (auto title = t->getChild("title")) title->setText(items[i]);
        // The last row's height stands for all of them when the popup is sized below.
        rowH = row->height();
    }
    l.layout = ListLayout::SingleColumn;
    // With visibleItemCount 5, 12 items and rows of 30, the list is 150 high and scrolls.
    int shown = std::min<int>(visibleItemCount, static_cast<int>(items.size()));
    l.setSize(w_, rowH * shown);
    // The rows already match the count, so this brings the selection flags to the right length and
    // positions the rows.
    l.setItemCount(static_cast<int>(items.size()));
    // The lower left corner of the box in root coordinates, because the popup is shown by the
    // root.
    Vec2 g = localToRoot({0, h_});
    l.setXY(g);
    r->showPopup(dropdown_, this);
}

void ComboBox::hideDropdown() {
    if (!dropdown_) return;
    // If the list is not the root's current popup, or the box has no root any more, it is detached
    // directly.
    if (Root* r = root(); r && r->popup() == dropdown_.get())
        r->hidePopup();
    else
        dropdown_->removeFromParent();
}

void ComboBox::constructExtension(const Json& compDesc, BuildContext& bc) {
    Component::constructExtension(compDesc, bc);
    titleObj_ = getChild("title");
    if (has(compDesc, "combobox")) {
        const Json& b = compDesc["combobox"];
        items.clear();
        values.clear();
        // Entries that are not strings are taken as their JSON text, so a number 5 becomes "5".
        if (has(b, "items") && b["items"].is_array())
            for (auto& e : b["items"])
                items.push_back(e.is_string() ? e.get<std::string>() : e.dump());
        if (has(b, "values") && b["values"].is_array())
            for (auto& e : b["values"])
                values.push_back(e.is_string() ? e.get<std::string>() : e.dump());
        visibleItemCount = integer(b, "visibleItemCount", visibleItemCount);
        std::string dd = str(b, "dropdown");
        if (!dd.empty() && dd.rfind("ui://", 0) != 0 && bc.pkg) dd = "ui://" + bc.pkg->name() + "/" + dd;
        dropdownItemUrl_ = dd;
        // Without an explicit choice the first item is selected, or none if there are no items.
        selected_ = integer(b, "selected", items.empty() ? -1 : 0);
    }
    refresh();
}

void ComboBox::setupAfterAdd(const Json& d, BuildContext& bc) {
    Component::setupAfterAdd(d, bc);
}

} // namespace plat::ui
