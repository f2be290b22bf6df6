/*
 * Collects a frame's geometry into one shared vertex buffer and one shared index buffer, while
 * each pass holds items that refer to ranges in them. Items go to the last pass begun and take the
 * clip on top of the stack at that moment. sort() then reorders only the items, never the buffers,
 * and clear() empties the list for the next frame while keeping its storage.
 */
#include "platform/render/DrawList.h"

#include <algorithm>

namespace plat {

// The returned reference lasts until the next beginPass or clear, since passes_ may reallocate.
DrawPass& DrawList::beginPass(PassKind kind, std::string name, std::optional<Color> clear) {
    DrawPass& p = passes_.emplace_back();
    // The item storage of an earlier frame's pass, so a steady frame allocates nothing here.
    if (!spareItems_.empty()) {
        p.items = std::move(spareItems_.back());
        spareItems_.pop_back();
    }
    p.kind = kind;
    p.name = std::move(name);
    p.clearColor = clear;
    return p;
}

DrawItem& DrawList::addMesh(const TexturePtr& tex, std::span<const Vertex> verts,
                            std::span<const int32_t> indices, BlendMode blend, int32_t layer, int32_t order,
                            float z) {
    if (passes_.empty()) beginPass(PassKind::World, "default");
    DrawPass& p = passes_.back();
    // A new item makes any earlier sort of this pass stale, so the next sort() has to redo it.
    p.sorted = false;
    DrawItem& it = p.items.emplace_back();
    it.texture = tex;
    it.blend = blend;
    it.firstVertex = static_cast<uint32_t>(vertices_.size());
    it.vertexCount = static_cast<uint32_t>(verts.size());
    it.firstIndex = static_cast<uint32_t>(indices_.size());
    it.indexCount = static_cast<uint32_t>(indices.size());
    vertices_.insert(vertices_.end(), verts.begin(), verts.end());
    // Indices are copied unchanged and stay relative to the item's firstVertex: a second quad
    // still stores 0, 1, 2, 0, 2, 3 with firstVertex 4.
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    // Negating z sorts larger z first: z = 10 gives -10, ahead of -2 for z = 2. The running seq_
    // makes keys differ, so std::sort keeps insertion order for ties although it is not a stable
    // sort.
    it.key = {layer, order, -z, seq_++};
    if (!clips_.empty()) it.clip = clips_.back();
    return it;
}

DrawItem& DrawList::addQuad(const TexturePtr& tex, Rect dst, Rect uv, Color32 c, BlendMode blend,
                            int32_t layer, int32_t order, float z) {
    // uv is (u0, v0, u1, v1).
    Vertex v[4] = {
        {dst.x, dst.y, c, uv.x, uv.y},
        {dst.x + dst.w, dst.y, c, uv.w, uv.y},
        {dst.x + dst.w, dst.y + dst.h, c, uv.w, uv.h},
        {dst.x, dst.y + dst.h, c, uv.x, uv.h},
    };
    static constexpr int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    return addMesh(tex, v, idx, blend, layer, order, z);
}

void DrawList::pushClip(IntRect r) {
    if (!clips_.empty()) {
        // Nested clips intersect.
        const IntRect& o = clips_.back();
        int32_t x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        int32_t x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        // Pushing (80, 50, 40, 20) inside (0, 0, 100, 100) gives (80, 50, 20, 20). Rectangles that
        // don't overlap give a zero size, not a negative one, and are still pushed so that pops
        // stay paired.
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    clips_.push_back(r);
}

void DrawList::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

std::optional<IntRect> DrawList::currentClip() const {
    if (clips_.empty()) return std::nullopt;
    return clips_.back();
}

void DrawList::sort() {
    for (DrawPass& p : passes_) {
        if (p.sorted) continue;
        std::sort(p.items.begin(), p.items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
        p.sorted = true;
    }
}

void DrawList::clear() {
    for (DrawPass& p : passes_) {
        p.items.clear();
        // The emptied vector keeps its capacity for beginPass to pick up; clearing it first also
        // releases the items' texture references.
        spareItems_.push_back(std::move(p.items));
    }
    passes_.clear();
    vertices_.clear();
    indices_.clear();
    clips_.clear();
    seq_ = 0;
}

size_t DrawList::itemCount() const {
    size_t n = 0;
    for (const DrawPass& p : passes_)
        n += p.items.size();
    return n;
}

} // namespace plat
