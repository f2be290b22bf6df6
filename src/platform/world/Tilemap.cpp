/*
 * Stores a sparse grid of palette indices and turns it into textured quads for drawing. Edits go
 * through setTile and removeTile, which keep the cell map and a revision counter in step, while
 * the bounds only grow until compressBounds is called. Coordinate conversions scale by the cell
 * size from the enclosing Grid and then pass through the object's transform. When drawn, each
 * stored index is resolved to a sprite by paletteSprite, and neighbours in map order that share a
 * texture become one mesh.
 */
#include "platform/world/Tilemap.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

// The -1 for an empty cell can't clash with a stored index, because setTile turns negative values
// into removals.
int32_t Tilemap::tileAt(Vec2i cell) const {
    auto it = cells_.find(cell);
    return it == cells_.end() ? -1 : it->second;
}

void Tilemap::setTile(Vec2i cell, int32_t tile) {
    if (tile < 0) {
        removeTile(cell);
        return;
    }
    cells_[cell] = tile;
    // Counts even when the same index is written again, so a redundant setTile still makes users
    // of the revision rebuild.
    ++revision_;
    // A zero width or height means no area yet, so the cell becomes the whole bounds instead of
    // being joined with a stale corner.
    if (bounds_.size.x == 0 || bounds_.size.y == 0) {
        bounds_ = {cell, {1, 1}};
        return;
    }
    int32_t x0 = std::min(bounds_.min.x, cell.x), y0 = std::min(bounds_.min.y, cell.y);
    // The far edges are exclusive, hence the + 1. Bounds at (0,0) of size (2,1) joined with cell
    // (-1,3) give x from -1 to 2 and y from 0 to 4, so min (-1,0) and size (3,4).
    int32_t x1 = std::max(bounds_.min.x + bounds_.size.x, cell.x + 1);
    int32_t y1 = std::max(bounds_.min.y + bounds_.size.y, cell.y + 1);
    bounds_ = {{x0, y0}, {x1 - x0, y1 - y0}};
}

void Tilemap::removeTile(Vec2i cell) {
    // Removing an empty cell leaves the revision alone. The bounds keep their size even if the
    // tile lay on their edge.
    if (cells_.erase(cell)) ++revision_;
}

void Tilemap::compressBounds() {
    if (cells_.empty()) {
        bounds_ = {};
        return;
    }
    // These inverted extremes are replaced by the first cell; the early return for an empty map
    // guarantees there is one. Cells (2,1) and (4,1) end as min (2,1), size (3,1).
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (auto& [c, t] : cells_) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x + 1);
        y1 = std::max(y1, c.y + 1);
    }
    bounds_ = {{x0, y0}, {x1 - x0, y1 - y0}};
}

Vec3 Tilemap::cellSize() const {
    const Grid* g = object().getComponentInParent<Grid>();
    return g ? g->cellSize() : Vec3{1, 1, 0};
}

Vec2i Tilemap::worldToCell(Vec3 world) const {
    Vec3 local = transform().inverseTransformPoint(world);
    Vec3 cs = cellSize();
    auto cell = [](float v, float size) {
        // floor is needed because a plain cast rounds toward zero and would put -0.5 in cell 0. A
        // zero cell size would divide by zero, so the local coordinate is then used as the cell
        // number.
        return static_cast<int32_t>(std::floor(size == 0.0f ? v : v / size));
    };
    return {cell(local.x, cs.x), cell(local.y, cs.y)};
}

Vec3 Tilemap::cellToWorld(Vec2i c) const {
    Vec3 cs = cellSize();
    return transform().transformPoint({static_cast<float>(c.x) * cs.x, static_cast<float>(c.y) * cs.y, 0});
}

Vec3 Tilemap::getCellCenterWorld(Vec2i c) const {
    Vec3 cs = cellSize();
    return transform().transformPoint(
        {(static_cast<float>(c.x) + 0.5f) * cs.x, (static_cast<float>(c.y) + 0.5f) * cs.y, 0});
}

void Tilemap::setPaletteSprite(int32_t index, SpritePtr s) {
    if (index < 0) return;
    size_t i = static_cast<size_t>(index);
    // Grows to fit the index whatever the palette's length, so a sprite can be given for an index
    // the palette doesn't have. Storing null hands the index back to its palette reference.
    if (given_.size() <= i) given_.resize(i + 1);
    given_[i] = std::move(s);
}

SpritePtr Tilemap::paletteSprite(int32_t index) {
    if (index < 0) return nullptr;
    size_t i = static_cast<size_t>(index);
    // Checked before the palette's range, since a given sprite needs no palette entry behind it.
    if (i < given_.size() && given_[i]) return given_[i];
    if (i >= palette_.size()) return nullptr;
    if (resolved_.size() < palette_.size()) resolved_.resize(palette_.size());
    // Only a non-null result counts as bound. A null one is asked for again on the next call, so a
    // sprite that arrives later is picked up without a reset.
    if (resolved_[i]) return resolved_[i];
    const std::string& ref = palette_[i];
    // The first colon splits the reference: "town:wall" asks atlas "town" for sprite "wall", and
    // further colons stay in the sprite name.
    size_t colon = ref.find(':');
    if (colon != std::string::npos) {
        Engine* e = Engine::current();
        if (e)
            resolved_[i] = e->service<SpriteAtlases>().registry.sprite(
                ref.substr(0, colon), std::string_view(ref).substr(colon + 1));
    } else if (resolver_) {
        resolved_[i] = resolver_(ref);
    }
    return resolved_[i];
}

void Tilemap::submit(DrawList& list, const Affine2& worldToTarget) {
    if (cells_.empty()) return;
    const Transform& t = transform();
    const Material& m = activeMaterial();
    Vec3 cs = cellSize();
    Color32 col = toColor32(color_ * m.tint);
    float z = t.position().z;
    TexturePtr batchTex;
    verts_.clear();
    indices_.clear();
    // Sends the quads gathered so far under the current batchTex. It must run before batchTex
    // changes, or they would be drawn with the next texture; the first call finds no vertices and
    // sends nothing.
    auto flush = [&] {
        if (!verts_.empty())
            list.addMesh(batchTex, verts_, indices_, m.blend, sortingLayer, drawOrder(), z);
        verts_.clear();
        indices_.clear();
    };
    for (auto& [c, idx] : cells_) {
        SpritePtr sp = paletteSprite(idx);
        if (!sp || !sp->texture || !sp->texture->valid()) continue;
        // Only consecutive cells share a mesh, so textures in the order A, A, B, A give three
        // meshes.
        if (sp->texture != batchTex) {
            flush();
            batchTex = sp->texture;
        }
        float tw = static_cast<float>(sp->texture->width()), th = static_cast<float>(sp->texture->height());
        // Texture coordinates are fractions of the texture size: a rect at x 16, 16 wide, in a
        // 64-wide texture gives u from 0.25 to 0.5.
        float u0 = sp->rect.x / tw, v0 = sp->rect.y / th;
        float u1 = (sp->rect.x + sp->rect.w) / tw, v1 = (sp->rect.y + sp->rect.h) / th;
        float x0 = static_cast<float>(c.x) * cs.x, y0 = static_cast<float>(c.y) * cs.y;
        float x1 = x0 + cs.x, y1 = y0 + cs.y;
        int32_t base = static_cast<int32_t>(verts_.size());
        auto put = [&](float x, float y, float u, float v) {
            Vec2 q = worldToTarget.apply(t.transformPoint({x, y, 0}).xy());
            verts_.push_back(Vertex{q.x, q.y, col, u, v});
        };
        // The rect's top edge v0 goes to the cell's upper edge y1, which keeps the sprite upright
        // where y grows upward.
        put(x0, y1, u0, v0);
        put(x1, y1, u1, v0);
        put(x1, y0, u1, v1);
        put(x0, y0, u0, v1);
        // Two triangles share the diagonal between corners 0 and 2. For the second quad of a mesh
        // base is 4, giving 4, 5, 6 and 4, 6, 7.
        for (int32_t k : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + k);
    }
    flush();
}

void registerTilemapComponents() {
    ComponentRegistry::add<Grid>(
        "Grid", PropertyTable<Grid>().accessor<Vec3>("cellSize", &Grid::cellSize, &Grid::setCellSize));
    ComponentRegistry::add<Tilemap>(
        "Tilemap", PropertyTable<Tilemap>()
                       .field("palette", &Tilemap::palette_)
                       .custom(
                           "cells",
                           [](Tilemap& m, const TplJson& j, PropertyContext&) {
                               if (!j.is_array()) return false;
                               m.cells_.clear();
                               // Counted here as well as in setTile, because an empty array clears
                               // the map without any setTile call.
                               ++m.revision_;
                               for (auto& c : j) {
                                   if (!c.is_array() || c.size() != 3 || !c[0].is_number_integer() ||
                                       !c[1].is_number_integer() || !c[2].is_number_integer())
                                       return false;
                                   // Each entry is [x, y, tile]. Going through setTile also grows
                                   // the bounds and lets a negative tile clear its cell.
                                   m.setTile({c[0].get<int32_t>(), c[1].get<int32_t>()}, c[2].get<int32_t>());
                               }
                               return true;
                           },
                           [](const Tilemap& m, PropertyContext&) {
                               TplJson a = TplJson::array();
                               for (auto& [c, t] : m.cells_)
                                   a.push_back(TplJson::array({c.x, c.y, t}));
                               return a;
                           })
                       .custom(
                           "bounds",
                           [](Tilemap& m, const TplJson& j, PropertyContext&) {
                               if (!j.is_array() || j.size() != 4) return false;
                               for (auto& v : j)
                                   if (!v.is_number_integer()) return false;
                               // Takes [x, y, width, height] as authored, without comparing it
                               // with the tiles. The revision stays put because no cell changes.
                               m.bounds_ = {{j[0].get<int32_t>(), j[1].get<int32_t>()},
                                            {j[2].get<int32_t>(), j[3].get<int32_t>()}};
                               return true;
                           },
                           [](const Tilemap& m, PropertyContext&) {
                               return TplJson::array(
                                   {m.bounds_.min.x, m.bounds_.min.y, m.bounds_.size.x, m.bounds_.size.y});
                           })
                       .field("color", &Tilemap::color_)
                       .accessor<int32_t>("order", &Tilemap::sortingOrder, &Tilemap::setSortingOrder));
}

} // namespace plat
