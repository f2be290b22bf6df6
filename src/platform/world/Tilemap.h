// Tile grids: a Grid on a parent object gives the cell size, Tilemaps below it hold tiles by cell.
// worldToCell is floor(inverse-transformed point / cellSize), so -0.5 lies in cell -1; a cell's
// centre is the transform of (cell + 0.5) * cellSize. Bounds stay as authored (or as grown by
// setTile) until compressBounds shrinks them to the tiles present; an empty map has size 0.
// Each tile is drawn as its palette sprite stretched over the cell, through the map's transform.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Drawable.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"

namespace plat {

class Grid : public Component {
  public:
    Vec3 cellSize() const { return cellSize_; }
    void setCellSize(Vec3 s) { cellSize_ = s; }

  private:
    Vec3 cellSize_{1, 1, 0};
};

struct CellBounds {
    Vec2i min;
    Vec2i size;
    bool operator==(const CellBounds&) const = default;
};

class Tilemap : public Drawable {
  public:
    // Tile kinds: sprite references ("atlas:sprite" or an asset key), indexed by the cells.
    const std::vector<std::string>& palette() const { return palette_; }
    void setPalette(std::vector<std::string> p) {
        palette_ = std::move(p);
        resolved_.clear();
    }
    // A sprite given directly for a palette index; it wins over the entry's reference.
    void setPaletteSprite(int32_t index, SpritePtr s);
    // Asset keys (entries without ':') are looked up through this; unset, they draw nothing.
    using SpriteResolver = std::function<SpritePtr(const std::string& key)>;
    void setSpriteResolver(SpriteResolver r) {
        resolver_ = std::move(r);
        resolved_.clear();
    }
    // The sprite of a palette index, or null while unknown or still loading.
    SpritePtr paletteSprite(int32_t index);

    bool hasTile(Vec2i cell) const { return cells_.count(cell) != 0; }
    // The palette index at a cell, or -1.
    int32_t tileAt(Vec2i cell) const;
    void setTile(Vec2i cell, int32_t tile);
    void removeTile(Vec2i cell);
    size_t tileCount() const { return cells_.size(); }
    const std::map<Vec2i, int32_t>& tiles() const { return cells_; }
    // Grows with every change of the tiles, so that users of the cells can tell when to rebuild.
    uint32_t revision() const { return revision_; }

    CellBounds cellBounds() const { return bounds_; }
    void setCellBounds(CellBounds b) { bounds_ = b; }
    void compressBounds();

    Vec3 cellSize() const;
    Vec2i worldToCell(Vec3 world) const;
    Vec3 cellToWorld(Vec2i cell) const;
    Vec3 getCellCenterWorld(Vec2i cell) const;

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    int32_t sortingOrder() const { return Drawable::sortingOrder; }
    void setSortingOrder(int32_t o) { Drawable::sortingOrder = o; }

    void submit(DrawList& list, const Affine2& worldToTarget) override;

  private:
    friend void registerTilemapComponents();
    std::vector<std::string> palette_;
    std::map<Vec2i, int32_t> cells_;
    CellBounds bounds_{};
    uint32_t revision_ = 0;
    Color color_{};
    std::vector<SpritePtr> given_;    // by palette index, from setPaletteSprite
    std::vector<SpritePtr> resolved_; // by palette index, references once bound
    SpriteResolver resolver_;
    std::vector<Vertex> verts_;
    std::vector<int32_t> indices_;
};

void registerTilemapComponents();

} // namespace plat
