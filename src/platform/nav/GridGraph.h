// A walkability grid for path search: square or rectangular cells, axis aligned, in world units.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace plat {
class Tilemap;
}

namespace plat::nav {

class GridGraph {
  public:
    using Walkable = std::function<bool(Vec2i cell)>;

    // Cells minCell .. minCell + size - 1. Cell c covers origin + c * cellSize .. origin + (c + 1) *
    // cellSize. Every cell is walkable unless the predicate says otherwise (it is asked once per cell, now).
    GridGraph(Vec2i minCell, Vec2i size, Vec2 origin = {}, Vec2 cellSize = {1, 1},
              const Walkable& walkable = {});

    // The cells of the map's bounds as they are now; a cell is walkable when it has no tile. The map
    // may be moved and scaled but not rotated.
    static std::shared_ptr<GridGraph> fromTilemap(const Tilemap& map);

    Vec2i minCell() const { return min_; }
    Vec2i size() const { return size_; }
    Vec2 origin() const { return origin_; }
    Vec2 cellSize() const { return cellSize_; }

    bool contains(Vec2i c) const {
        return c.x >= min_.x && c.y >= min_.y && c.x < min_.x + size_.x && c.y < min_.y + size_.y;
    }
    bool walkable(Vec2i c) const { return contains(c) && walkable_[index(c)]; }
    void setWalkable(Vec2i c, bool on);

    // floor((p - origin) / cellSize): -0.5 lies in cell -1.
    Vec2i worldToCell(Vec2 p) const;
    Vec2 cellCenter(Vec2i c) const;

    // The walkable cell whose centre is nearest to p (ties: lowest row, then column); none when no
    // cell is walkable.
    std::optional<Vec2i> nearestWalkable(Vec2 p) const;
    // p when it lies in a walkable cell, else the nearest point of any walkable cell.
    Vec2 clampToWalkable(Vec2 p) const;

    // Dense cell index, row-major from minCell; -1 outside.
    int index(Vec2i c) const { return (c.y - min_.y) * size_.x + (c.x - min_.x); }
    Vec2i cellAt(int index) const { return {min_.x + index % size_.x, min_.y + index / size_.x}; }
    int cellCount() const { return size_.x * size_.y; }

    // The graph seekers use when they were given none (the map sets it when it loads).
    static void setActive(std::shared_ptr<GridGraph> graph);
    static GridGraph* active();

  private:
    Vec2i min_;
    Vec2i size_;
    Vec2 origin_;
    Vec2 cellSize_;
    std::vector<bool> walkable_;
};

} // namespace plat::nav
