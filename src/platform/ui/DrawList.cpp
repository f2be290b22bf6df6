/*
 * Gathers UI triangles into shared vertex and index arrays and splits them into draw commands by
 * texture, blend, clip and gray state. The public add calls all end in the private overload, which
 * reads the current clip from the top of clips_. A clip therefore affects just the geometry added
 * between its push and its pop.
 */
#include "platform/ui/DrawList.h"

#include <algorithm>

namespace plat::ui {

// With this scaling by 2 and o moving x by 5, tx becomes 2 * 5 + 0 = 10: the move is scaled too.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

void DrawList::clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
    clips_.clear();
}

void DrawList::add(const UiTexture* tex, const UiVertex* v, int nv, const int* idx, int ni, bool grayed) {
    add(tex, nullptr, BlendMode::Alpha, v, nv, idx, ni, grayed);
}

void DrawList::addEngine(const TexturePtr& tex, BlendMode blend, const UiVertex* v, int nv, const int* idx,
                         int ni, bool grayed) {
    add(nullptr, &tex, blend, v, nv, idx, ni, grayed);
}

void DrawList::add(const UiTexture* tex, const TexturePtr* etex, BlendMode blend, const UiVertex* v, int nv,
                   const int* idx, int ni, bool grayed) {
    if (nv <= 0 || ni <= 0) return;
    const Texture* engineTex = etex ? etex->get() : nullptr;
    bool clip = !clips_.empty();
    Rect cr = clip ? clips_.back() : Rect{};
    // An empty clip shows nothing, so the call leaves before any vertex is stored.
    if (clip && (cr.w <= 0 || cr.h <= 0)) return;
    // Incoming indices count from 0; with 10 vertices already stored, index 2 becomes 12.
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), v, v + nv);
    // Only the last command may grow, since joining an earlier one would change the draw order.
    bool merge = !cmds.empty() && cmds.back().texture == tex &&
                 cmds.back().engineTexture.get() == engineTex && cmds.back().blend == blend &&
                 cmds.back().clipped == clip && (!clip || cmds.back().clip == cr) &&
                 cmds.back().grayed == grayed;
    if (!merge) {
        DrawCmd c;
        c.texture = tex;
        if (etex) c.engineTexture = *etex;
        c.blend = blend;
        c.firstIndex = static_cast<int>(indices.size());
        c.clipped = clip;
        c.clip = cr;
        c.grayed = grayed;
        cmds.push_back(c);
    }
    for (int i = 0; i < ni; ++i)
        indices.push_back(base + idx[i]);
    cmds.back().indexCount += ni;
}

void DrawList::addQuad(const UiTexture* tex, const Vec2 corners[4], const Vec2 uvs[4], Color c, bool grayed) {
    UiVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i], c, uvs[i]};
    // The two triangles share the diagonal 0-2, so corners must follow the outline of the quad.
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    add(tex, v, 4, idx, 6, grayed);
}

void DrawList::pushClip(Rect r) {
    if (!clips_.empty()) {
        Rect p = clips_.back();
        float x0 = std::max(p.x, r.x), y0 = std::max(p.y, r.y);
        float x1 = std::min(p.xMax(), r.xMax()), y1 = std::min(p.yMax(), r.yMax());
        // Clips spanning 0..10 and 20..30 give x0 = 20 and x1 = 10; the width becomes 0 instead of
        // -10, and add drops what is drawn there.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
}

void DrawList::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

} // namespace plat::ui
