/*
 * Builds the vertices and triangles of a sprite in local units around its pivot, and provides the
 * affine maps that place them. A simple sprite is one quad, a sliced one a fixed grid of nine
 * cells, and a tiled one as many cells as its centre needs. Positions and texture coordinates are
 * worked out side by side, and flips are applied last, to the finished positions.
 */
#include "platform/render/SpriteMesh.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// One span along an axis: positions and the texture coordinates they map to.
struct Seg {
    float p0, p1, t0, t1;
};

void addQuadCell(SpriteMesh& out, const Seg& sx, const Seg& sy) {
    // Indices count from the vertices already in the mesh, so cells can be appended one after
    // another.
    auto base = static_cast<int32_t>(out.verts.size());
    out.verts.push_back({{sx.p0, sy.p0}, {sx.t0, sy.t0}});
    out.verts.push_back({{sx.p1, sy.p0}, {sx.t1, sy.t0}});
    out.verts.push_back({{sx.p1, sy.p1}, {sx.t1, sy.t1}});
    out.verts.push_back({{sx.p0, sy.p1}, {sx.t0, sy.t1}});
    for (int32_t k : {0, 1, 2, 0, 2, 3})
        out.indices.push_back(base + k);
}

// Border sizes in world units, shrunk together when they do not fit.
void fitBorders(float lo, float hi, float size, float& outLo, float& outHi) {
    // Borders of 3 and 1 in a size of 2 are halved to 1.5 and 0.5, which leaves no centre but
    // keeps their ratio.
    float sum = lo + hi;
    float k = (sum > size && sum > 0) ? size / sum : 1.0f;
    outLo = lo * k;
    outHi = hi * k;
}

// Tiles the centre span [p0, p1] with tiles of `tile` world units mapping to [t0, t1].
void tileSpan(std::vector<Seg>& segs, float p0, float p1, float t0, float t1, float tile) {
    if (p1 <= p0) return;
    // A tile with almost no width, or a negative one when the borders overlap in the rect, would
    // keep the loop from ending; the span is stretched once instead.
    if (tile <= 1e-6f) {
        segs.push_back({p0, p1, t0, t1});
        return;
    }
    // The small margin stops rounding error from adding a sliver of a tile at the end.
    for (float p = p0; p < p1 - 1e-6f; p += tile) {
        float e = std::min(p + tile, p1);
        // The last tile is cut, not squeezed: a span of 2.5 with tiles of 1 ends in a half tile
        // showing half the texture range.
        float f = (e - p) / tile;
        segs.push_back({p, e, t0, t0 + (t1 - t0) * f});
    }
}

} // namespace

void buildSpriteMesh(const Sprite& s, SpriteDrawMode mode, Vec2 size, bool flipX, bool flipY,
                     SpriteMesh& out) {
    out.clear();
    float tw = s.texture ? static_cast<float>(s.texture->width()) : 1.0f;
    float th = s.texture ? static_cast<float>(s.texture->height()) : 1.0f;
    float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100.0f;
    Vec2 natural = {s.rect.w / ppu, s.rect.h / ppu};
    // The requested size has no effect in simple mode.
    Vec2 sz = mode == SpriteDrawMode::Simple ? natural : size;

    // Puts the pivot at the local origin: pivot 0.5 and width 2 give -1 to 1.
    float x0 = -s.pivot.x * sz.x, x1 = x0 + sz.x;
    float y0 = -s.pivot.y * sz.y, y1 = y0 + sz.y;
    // Texture coordinates: u from the left, v from the top; local y grows upwards.
    float u0 = s.rect.x / tw, u1 = (s.rect.x + s.rect.w) / tw;
    float vTop = s.rect.y / th, vBottom = (s.rect.y + s.rect.h) / th;

    if (mode == SpriteDrawMode::Simple || (s.border.empty() && mode == SpriteDrawMode::Sliced)) {
        addQuadCell(out, {x0, x1, u0, u1}, {y0, y1, vBottom, vTop});
    } else if (mode == SpriteDrawMode::Sliced) {
        float l, r, b, t;
        fitBorders(s.border.left / ppu, s.border.right / ppu, sz.x, l, r);
        fitBorders(s.border.bottom / ppu, s.border.top / ppu, sz.y, b, t);
        const float xs[4] = {x0, x0 + l, x1 - r, x1};
        // Texture coordinates use the full border even if fitBorders shrank it, so the border art
        // is squeezed, not cropped.
        const float us[4] = {u0, u0 + s.border.left / tw, u1 - s.border.right / tw, u1};
        const float ys[4] = {y0, y0 + b, y1 - t, y1};
        const float vs[4] = {vBottom, vBottom - s.border.bottom / th, vTop + s.border.top / th, vTop};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                out.verts.push_back({{xs[i], ys[j]}, {us[i], vs[j]}});
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Four vertices make a row, so a + 4 lies directly above a; cell 5 uses 5, 6, 10
                // and 5, 10, 9.
                int32_t a = j * 4 + i;
                for (int32_t k : {a, a + 1, a + 5, a, a + 5, a + 4})
                    out.indices.push_back(k);
            }
    } else {
        // Tiled: borders as in sliced, the centre repeated at its natural size.
        float l, r, b, t;
        fitBorders(s.border.left / ppu, s.border.right / ppu, sz.x, l, r);
        fitBorders(s.border.bottom / ppu, s.border.top / ppu, sz.y, b, t);
        float cu0 = u0 + s.border.left / tw, cu1 = u1 - s.border.right / tw;
        float cvb = vBottom - s.border.bottom / th, cvt = vTop + s.border.top / th;
        float tileW = (s.rect.w - s.border.left - s.border.right) / ppu;
        float tileH = (s.rect.h - s.border.bottom - s.border.top) / ppu;
        // Tiles restart their texture range at every seam, so neighbouring cells cannot share
        // vertices as the sliced grid does.
        std::vector<Seg> cols, rows;
        if (l > 0) cols.push_back({x0, x0 + l, u0, cu0});
        tileSpan(cols, x0 + l, x1 - r, cu0, cu1, tileW);
        if (r > 0) cols.push_back({x1 - r, x1, cu1, u1});
        if (b > 0) rows.push_back({y0, y0 + b, vBottom, cvb});
        tileSpan(rows, y0 + b, y1 - t, cvb, cvt, tileH);
        if (t > 0) rows.push_back({y1 - t, y1, cvt, vTop});
        for (const Seg& ry : rows)
            for (const Seg& cx : cols)
                addQuadCell(out, cx, ry);
    }
    if (flipX || flipY)
        for (LocalVertex& v : out.verts) {
            // Mirrors about the pivot, so an off-centre sprite changes sides. One flip alone also
            // reverses the triangles' winding.
            if (flipX) v.pos.x = -v.pos.x;
            if (flipY) v.pos.y = -v.pos.y;
        }
}

Affine2 Affine2::trs(Vec2 t, float rotRad, Vec2 s) {
    float c = fcos(rotRad), sn = fsin(rotRad);
    // Scales first, then rotates, then moves; (a, b) is where the x axis ends up and (c, d) the y
    // axis.
    return {c * s.x, sn * s.x, -sn * s.y, c * s.y, t.x, t.y};
}

Affine2 Affine2::operator*(const Affine2& o) const {
    // The right-hand map is applied first, so the order of the operands matters.
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

std::optional<Affine2> Affine2::inverse() const {
    float det = a * d - b * c;
    // Written as a negated comparison so that a NaN determinant is refused as well. A scale of
    // zero on either axis also ends here.
    if (!(std::fabs(det) > 1e-12f)) return std::nullopt;
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine2{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

} // namespace plat
