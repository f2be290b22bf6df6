/*
 * Finds a way across a rectangular grid of weighted cells by A* search. Costs, parents and list
 * marks are written into the grid's own nodes, and the paths handed out are pointers to them, so
 * the grid must outlive the paths and a new search overwrites those values. The search expands the
 * open node with the lowest estimate until the end comes off the list, then follows the parents
 * back to the start. Routes through via points are joined from one such search per leg.
 */
#include "combat/AStar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

AStarGrid::AStarGrid(int32_t width, int32_t height)
    : _height(std::max<int32_t>(0, height)), _width(std::max<int32_t>(0, width)) {
    // A negative size has become 0, so such a grid has no cells. Rows are appended in order: in a
    // grid 3 wide, cell (1, 1) lands at index 1 * 3 + 1 = 4.
    _nodes.reserve(static_cast<size_t>(_width) * static_cast<size_t>(_height));
    for (int32_t y = 0; y < _height; ++y)
        for (int32_t x = 0; x < _width; ++x)
            _nodes.emplace_back(x, y);
}

AStarNode* AStarGrid::getNode(int32_t x, int32_t y) {
    return contains(x, y) ? &_nodes[static_cast<size_t>(y) * _width + x] : nullptr;
}

const AStarNode* AStarGrid::getNode(int32_t x, int32_t y) const {
    return contains(x, y) ? &_nodes[static_cast<size_t>(y) * _width + x] : nullptr;
}

void AStarGrid::setWalkable(int32_t x, int32_t y, bool value) {
    if (AStarNode* n = getNode(x, y)) n->walkable = value;
}

bool AStarGrid::isWalkable(int32_t x, int32_t y) const {
    const AStarNode* n = getNode(x, y);
    return n && n->walkable;
}

bool AStarGrid::setStartNode(int32_t x, int32_t y) {
    if (!contains(x, y)) return false;
    _startNode = getNode(x, y);
    return true;
}

bool AStarGrid::setEndNode(int32_t x, int32_t y) {
    if (!contains(x, y)) return false;
    _endNode = getNode(x, y);
    return true;
}

void AStarGrid::foreachNode(const std::function<void(AStarNode&)>& callback) {
    if (!callback) return;
    for (AStarNode& n : _nodes)
        callback(n);
}

AStar::AStar(AStarGrid* grid, bool diagEnabled) : _diagEnabled(diagEnabled), _grid(grid) {
    _open.reserve(256);
    _closed.reserve(256);
    _heuristic = [this](const AStarNode& n) { return diagonal(n); };
}

bool AStar::searchPath(plat::Vec2i start, plat::Vec2i end) {
    if (!_grid) return false;
    if (!_grid->contains(start.x, start.y) || !_grid->contains(end.x, end.y)) return false;
    _grid->setStartNode(start.x, start.y);
    _grid->setEndNode(end.x, end.y);
    return search();
}

void AStar::sortOpen() {
    // The exchange sort is part of the behaviour: it is not stable, and its order decides ties.
    const size_t count = _open.size();
    // With estimates 2a, 2b, 1 the last swaps with 2a, giving 1, 2b, 2a: the equal pair has
    // changed places, which a stable sort would not do.
    for (size_t i = 0; i + 1 < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (_open[i]->f > _open[j]->f) std::swap(_open[i], _open[j]);
}

bool AStar::search() {
    if (!_grid || !_grid->startNode() || !_grid->endNode()) return false;
    _open.clear();
    _closed.clear();
    if (++_stamp == 0) {
        // The stamp wrapped: forget every old mark so no node looks listed.
        _grid->foreachNode([](AStarNode& n) { n.listStamp_ = 0; });
        _stamp = 1;
    }
    AStarNode* node = _grid->startNode();
    AStarNode* end = _grid->endNode();
    node->g = 0;
    node->h = _heuristic(*node);
    node->f = node->g + node->h;

    const int32_t w = _grid->width();
    const int32_t h = _grid->height();
    // The end counts as reached only when it is taken off the open list, so its cost can still
    // fall while it waits. Start equal to end gives a path of one node.
    while (node != end) {
        const int32_t startX = std::max(0, node->x - 1);
        const int32_t endX = std::min(w - 1, node->x + 1);
        const int32_t startY = std::max(0, node->y - 1);
        const int32_t endY = std::min(h - 1, node->y + 1);
        for (int32_t y = startY; y <= endY; ++y) {
            for (int32_t x = startX; x <= endX; ++x) {
                AStarNode* test = _grid->getNode(x, y);
                // A blocked end is never listed, so a search for it from another cell fails, while
                // a blocked start is still searched from.
                if (test == node || !test->walkable) continue;
                const bool diagonalStep = test->x != node->x && test->y != node->y;
                if (!_diagEnabled && diagonalStep) continue;
                const float cost = diagonalStep ? _diagCost : _straightCost;
                // The multiplier is that of the cell being entered: with 3, a straight step costs
                // 3 and a diagonal one about 4.24. Below 1 the heuristic can exceed the real cost,
                // and the path found need not be the cheapest.
                const float g = node->g + cost * test->costMultiplier;
                const float hh = _heuristic(*test);
                const float f = g + hh;
                if (!isOpen(*test) && !isClosed(*test)) {
                    test->f = f;
                    test->g = g;
                    test->h = hh;
                    test->parent = node;
                    test->listStamp_ = _stamp;
                    test->inClosed_ = false;
                    _open.push_back(test);
                } else if (test->f > f) {
                    // A closed node is mended in place and stays closed.
                    test->f = f;
                    test->g = g;
                    test->h = hh;
                    test->parent = node;
                }
            }
        }
        node->listStamp_ = _stamp;
        node->inClosed_ = true;
        _closed.push_back(node);
        if (_open.empty()) return false;
        // Sorted again each round, because a lower cost may have been written into nodes already
        // on the list.
        sortOpen();
        node = _open.front();
        _open.erase(_open.begin());
    }
    buildPath();
    return true;
}

void AStar::buildPath() {
    AStarNode* start = _grid->startNode();
    AStarNode* end = _grid->endNode();
    size_t count = 1;
    for (AStarNode* n = end; n != start; n = n->parent)
        ++count;
    NodeList path(count);
    AStarNode* n = end;
    // Filled from the back, since parents lead from end to start. The start's own parent may be
    // left over from another search and is never used.
    for (size_t i = count; i-- > 0;) {
        path[i] = n;
        n = n->parent;
    }
    _path = std::move(path);
}

// After a success the end node is in neither list: it was taken off the open one and the loop
// stopped before closing it.
AStar::NodeList AStar::visited() const {
    NodeList out;
    out.reserve(_closed.size() + _open.size());
    out.insert(out.end(), _closed.begin(), _closed.end());
    out.insert(out.end(), _open.begin(), _open.end());
    return out;
}

std::optional<AStar::NodeList> AStar::searchPathWithViaPoints(plat::Vec2i start, plat::Vec2i end,
                                                              const std::vector<plat::Vec2i>& viaPoints) {
    if (!_grid) return std::nullopt;
    NodeList result;
    plat::Vec2i from = start;
    for (const plat::Vec2i& via : viaPoints) {
        if (!searchPath(from, via)) return std::nullopt;
        // Copied now, as the next leg overwrites _path. Legs A B V and V C D join as A B V C D;
        // afterwards path() holds the last leg alone.
        result.insert(result.end(), _path.begin(), _path.end());
        result.pop_back(); // the via point starts the next segment
        from = via;
    }
    if (!searchPath(from, end)) return std::nullopt;
    result.insert(result.end(), _path.begin(), _path.end());
    return result;
}

float AStar::manhattan(const AStarNode& node) const {
    const AStarNode* e = _grid->endNode();
    return _straightCost * static_cast<float>(std::abs(node.x - e->x)) +
           _straightCost * static_cast<float>(std::abs(node.y - e->y));
}

float AStar::euclidian(const AStarNode& node) const {
    const AStarNode* e = _grid->endNode();
    const float dx = static_cast<float>(node.x - e->x);
    const float dy = static_cast<float>(node.y - e->y);
    return _straightCost * plat::fsqrt(dx * dx + dy * dy);
}

// Pairs sideways and upward steps into diagonals: dx 5 and dy 2 make 2 diagonals and 7 - 4 = 3
// straight steps, about 5.83.
float AStar::diagonal(const AStarNode& node) const {
    const AStarNode* e = _grid->endNode();
    const float dx = static_cast<float>(std::abs(node.x - e->x));
    const float dy = static_cast<float>(std::abs(node.y - e->y));
    const float diag = std::min(dx, dy);
    const float straight = dx + dy;
    return _diagCost * diag + _straightCost * (straight - 2 * diag);
}
