/*
 * Stores one walkable flag per cell in a row-major array and converts between world points and
 * cells. The flags are filled at construction, from a predicate or a tilemap, and can be changed
 * later with setWalkable(). The two nearest-point queries first try the cell under the point and
 * otherwise scan the whole grid, so a miss costs time in proportion to the cell count. One shared
 * graph can be made the active one for callers that have none of their own.
 */
#include "platform/nav/GridGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/world/Tilemap.h"

namespace plat::nav {

namespace {

// The reset hook is added on first use. The flag is set before that, so later calls, including the
// hook's own, do not add it again.
std::shared_ptr<GridGraph>& activeGraph() {
    static std::shared_ptr<GridGraph> g;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // A new engine (a new test) starts without the last one's map.
        Engine::addResetHook([] { activeGraph().reset(); });
    }
    return g;
}

} // namespace

GridGraph::GridGraph(Vec2i minCell, Vec2i size, Vec2 origin, Vec2 cellSize, const Walkable& walkable)
    : min_(minCell), size_{std::max(size.x, 0), std::max(size.y, 0)}, origin_(origin), cellSize_(cellSize) {
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    // worldToCell() divides by these values.
    if (!(cellSize_.x > 0)) cellSize_.x = 1;
    if (!(cellSize_.y > 0)) cellSize_.y = 1;
    walkable_.assign(static_cast<size_t>(size_.x) * static_cast<size_t>(size_.y), true);
    if (walkable)
        for (int i = 0; i < cellCount(); ++i)
            walkable_[static_cast<size_t>(i)] = walkable(cellAt(i));
}

std::shared_ptr<GridGraph> GridGraph::fromTilemap(const Tilemap& map) {
    const CellBounds b = map.cellBounds();
    const Vec2 origin = map.cellToWorld({0, 0}).xy();
    // Measuring between two cells picks up the map's scale: at (10, 0) with cells 2 wide and high,
    // cell (1, 1) lies at (12, 2), which gives (2, 2).
    const Vec2 cell = map.cellToWorld({1, 1}).xy() - origin;
    return std::make_shared<GridGraph>(b.min, b.size, origin, cell,
                                       [&map](Vec2i c) { return !map.hasTile(c); });
}

void GridGraph::setWalkable(Vec2i c, bool on) {
    if (contains(c)) walkable_[static_cast<size_t>(index(c))] = on;
}

Vec2i GridGraph::worldToCell(Vec2 p) const {
    return {static_cast<int32_t>(std::floor((p.x - origin_.x) / cellSize_.x)),
            static_cast<int32_t>(std::floor((p.y - origin_.y) / cellSize_.y))};
}

Vec2 GridGraph::cellCenter(Vec2i c) const {
    return {origin_.x + (static_cast<float>(c.x) + 0.5f) * cellSize_.x,
            origin_.y + (static_cast<float>(c.y) + 0.5f) * cellSize_.y};
}

std::optional<Vec2i> GridGraph::nearestWalkable(Vec2 p) const {
    Vec2i c = worldToCell(p);
    if (walkable(c)) return c;
    std::optional<Vec2i> best;
    float bestD = std::numeric_limits<float>::infinity();
    for (int i = 0; i < cellCount(); ++i) {
        if (!walkable_[static_cast<size_t>(i)]) continue;
        Vec2i cell = cellAt(i);
        float d = (cellCenter(cell) - p).sqrMagnitude();
        // The strict comparison keeps the first of equal distances, and the scan runs row by row.
        if (d < bestD) {
            bestD = d;
            best = cell;
        }
    }
    return best;
}

Vec2 GridGraph::clampToWalkable(Vec2 p) const {
    if (walkable(worldToCell(p))) return p;
    // The closest point of any walkable cell, just inside it so that worldToCell gives that cell.
    const float ex = cellSize_.x * 1e-4f, ey = cellSize_.y * 1e-4f;
    // Without a walkable cell the point comes back unchanged.
    Vec2 best = p;
    float bestD = std::numeric_limits<float>::infinity();
    for (int i = 0; i < cellCount(); ++i) {
        if (!walkable_[static_cast<size_t>(i)]) continue;
        const Vec2i c = cellAt(i);
        const float x0 = origin_.x + static_cast<float>(c.x) * cellSize_.x;
        const float y0 = origin_.y + static_cast<float>(c.y) * cellSize_.y;
        // For cell 3 of width 1 at origin 0, p.x = 5 gives 3.9999. The edge itself, 4, would
        // already belong to cell 4.
        const Vec2 q{std::clamp(p.x, x0 + ex, x0 + cellSize_.x - ex),
                     std::clamp(p.y, y0 + ey, y0 + cellSize_.y - ey)};
        const float d = (q - p).sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = q;
        }
    }
    return best;
}

void GridGraph::setActive(std::shared_ptr<GridGraph> graph) {
    activeGraph() = std::move(graph);
}

// The pointer does not keep the graph alive; replacing the active graph or resetting the engine
// may free it.
GridGraph* GridGraph::active() {
    return activeGraph().get();
}

} // namespace plat::nav
